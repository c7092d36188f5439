#pragma once
// The shared SMT-LIB corpus (`../shared/smtlib` beside the repository), as
// the tests find it through the source folder CTest names.
#include <cstdlib>
#include <filesystem>

inline std::filesystem::path smtlib_corpus_root()
{
    const char *data = std::getenv("VANTOR_TEST_DATA");
    return std::filesystem::path(data ? data : ".") / ".." / ".." / "shared" / "smtlib";
}

inline bool smtlib_corpus_present() { return std::filesystem::exists(smtlib_corpus_root() / "expected.tsv"); }

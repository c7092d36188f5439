#pragma once
// The shared SMT-LIB corpus (`../shared/smtlib` beside the repository), as
// the tests find it through the source folder CTest names.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

inline std::filesystem::path smtlib_corpus_root() {
  const char *data = std::getenv("VANTOR_TEST_DATA");
  return std::filesystem::path(data ? data : ".") / ".." / ".." / "shared" / "smtlib";
}

inline bool smtlib_corpus_present() { return std::filesystem::exists(smtlib_corpus_root() / "expected.tsv"); }

// One problem of the corpus as expected.tsv lists it.
struct SmtlibCorpusRow {
  std::string file;  // relative to the corpus root
  std::string logic;
  std::string status;  // "sat" or "unsat"
  double z3_s = -1;    // the z3 column; -1 when the line has none
};

// The rows of an expected.tsv file, one per line after the header (none
// when the file is absent); fields a short line lacks stay empty.
inline std::vector<SmtlibCorpusRow> read_smtlib_expected(const std::filesystem::path &tsv_path) {
  std::vector<SmtlibCorpusRow> rows;
  std::ifstream tsv(tsv_path);
  std::string line;
  std::getline(tsv, line);  // header
  while (std::getline(tsv, line)) {
    SmtlibCorpusRow r;
    std::size_t a = line.find('\t');
    std::size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    std::size_t c = b == std::string::npos ? b : line.find('\t', b + 1);
    r.file = line.substr(0, a);
    if (b != std::string::npos) {
      r.logic = line.substr(a + 1, b - a - 1);
      r.status = line.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
    }
    if (c != std::string::npos) {
      char *end = nullptr;
      const char *z3 = line.c_str() + c + 1;
      double v = std::strtod(z3, &end);
      if (end != z3) {
        r.z3_s = v;
      }
    }
    rows.push_back(r);
  }
  return rows;
}

// The rows of the corpus's expected.tsv (none when the corpus is absent).
inline std::vector<SmtlibCorpusRow> smtlib_corpus_rows() {
  return read_smtlib_expected(smtlib_corpus_root() / "expected.tsv");
}

// Logics of the corpus whose theories the library does not decide yet; the
// corpus tests skip their problems (remove a logic here once it is built).
inline bool smtlib_logic_built(const std::string &logic) {
  static const std::set<std::string> not_built = {};
  return not_built.count(logic) == 0;
}

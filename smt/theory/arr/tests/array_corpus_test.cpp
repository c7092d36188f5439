// The array problems of the shared SMT-LIB corpus in the array solver's
// other configurations (the corpus test of the library runs the default
// one): lemmas on demand with lazy lemmas on and off, and the instance
// searches with lazy lemmas off. Every answer must be the expected one and
// every sat model must satisfy the assertions.
#include <gtest/gtest.h>

#include "smt/tests/model_check.h"
#include "smt/tests/script_run.h"
#include "tests/support/SmtlibCorpus.h"

namespace {

using namespace qsol;

struct Setting {
    const char *name;
    int mode;
    bool lazy;
};

class ArrayCorpus : public ::testing::TestWithParam<Setting> {};

TEST_P(ArrayCorpus, AnswersAndModels)
{
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << smtlib_corpus_root();
    }
    const Setting &s = GetParam();
    int problems = 0;
    for (const SmtlibCorpusRow &row : smtlib_corpus_rows()) {
        if (row.logic.rfind("QF_A", 0) != 0) {
            continue;
        }
        SCOPED_TRACE(row.file);
        std::ifstream in(smtlib_corpus_root() / row.file);
        std::stringstream text;
        text << in.rdbuf();
        Configuration config;
        config.model_generation = true;
        config.theory.arr.mode = s.mode;
        config.theory.arr.lazy_lemmas = s.lazy;
        // unconstrained 1024-bit dividers under a read are not bit-blasted
        config.preprocessor.free_input_propagation = true;
        Environment env(config);
        env.get_term_manager().set_no_bool_arguments(false);
        const std::string out = qsol::testing::run_script(env, text.str());
        ASSERT_EQ(out.substr(0, out.find('\n') + 1), row.status + "\n") << out;
        if (row.status == "sat") {
            EXPECT_EQ(qsol::testing::first_false_assertion(env), "");
        }
        ++problems;
    }
    EXPECT_GT(problems, 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, ArrayCorpus,
                         ::testing::Values(Setting{"lemmas_on_demand_lazy", 1, true},
                                           Setting{"lemmas_on_demand_eager", 1, false},
                                           Setting{"instances_eager", 0, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

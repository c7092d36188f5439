// Unsat cores from the engine's refutations (mode 1) and with every
// generated clause registered (mode 2), with and without proof
// simplification, on the unsatisfiable problems of the shared corpus split
// into their conjuncts: every core is unsatisfiable on its own.
#include "smt/theory/tests/itp_check.h"

#include <gtest/gtest.h>

namespace qsol {
namespace {

TEST(UnsatCores, CorpusCoresAreUnsatisfiableAlone)
{
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << smtlib_corpus_root();
    }
    int checked = 0, proper = 0;
    auto check = [&](const std::string &, TermManager &tm, const std::vector<Term *> &parts) {
        for (int mode : {1, 2}) {
            for (bool simplify : {false, true}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + (simplify ? " simplified" : ""));
                Configuration config;
                config.unsat_core_generation = mode;
                config.dpll.proof_simplification = simplify;
                Environment env(config, &tm);
                for (Term *f : parts) {
                    env.assert_formula(f);
                }
                ASSERT_EQ(env.solve(), 0);
                const std::vector<Term *> core = env.get_unsat_core();
                for (Term *f : core) {
                    EXPECT_NE(std::find(parts.begin(), parts.end(), f), parts.end()) << "not an assertion";
                }
                EXPECT_EQ(testing_itp::solve_alone(tm, core), 0) << "a core that is satisfiable";
                proper += core.size() < parts.size() ? 1 : 0;
                ++checked;
            }
        }
    };
    testing_itp::for_each_unsat_corpus_problem({"QF_UF", "QF_LRA", "QF_LIA", "QF_UFLRA"}, 3000, check);
    EXPECT_GT(checked, 20);
    EXPECT_GT(proper, 0) << "no core ever left an assertion out";
}

} // namespace
} // namespace qsol

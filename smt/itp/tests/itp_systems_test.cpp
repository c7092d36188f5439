// The three propositional interpolation systems, with and without proof
// simplification, on the unsatisfiable problems of the shared corpus split
// into an A half and a B half: every interpolant is implied by A,
// inconsistent with B and over the symbols common to both, as the solver
// itself checks.
#include "smt/itp/Interpolator.h"
#include "smt/theory/tests/itp_check.h"

#include <gtest/gtest.h>

namespace qsol {
namespace {

struct SystemCase {
    int mode;
    bool simplify;
};

class InterpolationSystems : public ::testing::TestWithParam<SystemCase> {};

TEST_P(InterpolationSystems, CorpusProblemsSplitInTwo)
{
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << smtlib_corpus_root();
    }
    const SystemCase c = GetParam();
    std::map<std::string, int> checked;
    int declined = 0;
    auto check = [&](const std::string &file, TermManager &tm, const std::vector<Term *> &parts) {
        const auto half = static_cast<std::ptrdiff_t>(parts.size() / 2);
        std::vector<Term *> a(parts.begin(), parts.begin() + half), b(parts.begin() + half, parts.end());
        Configuration config;
        config.interpolation = true;
        config.dpll.interpolation_mode = c.mode;
        config.dpll.proof_simplification = c.simplify;
        Environment env(config, &tm);
        testing_itp::StepBudget budget(200000);
        env.set_termination_test(&budget);
        const int ga = testing_itp::assert_in_groups(env, a, b);
        Term *itp = nullptr;
        try {
            ASSERT_EQ(env.solve(), 0);
            itp = env.get_interpolant({ga});
        } catch (const TerminationTest::terminated &) {
            ++declined;
            return;
        }
        testing_itp::expect_interpolant(tm, a, b, itp);
        ++checked[file.substr(0, file.find('/'))];
    };
    testing_itp::for_each_unsat_corpus_problem({"QF_UF", "QF_LRA", "QF_LIA", "QF_UFLRA"}, 3000, check);
    for (const char *logic : {"QF_UF", "QF_LRA", "QF_UFLRA"}) {
        EXPECT_GT(checked[logic], 0) << logic;
    }
    EXPECT_EQ(declined, 0);
}

INSTANTIATE_TEST_SUITE_P(ModesAndSimplification, InterpolationSystems,
                         ::testing::Values(SystemCase{0, false}, SystemCase{0, true}, SystemCase{1, false},
                                           SystemCase{1, true}, SystemCase{2, false}, SystemCase{2, true}),
                         [](const ::testing::TestParamInfo<SystemCase> &i) {
                             return "mode" + std::to_string(i.param.mode) + (i.param.simplify ? "_simplified" : "");
                         });

} // namespace
} // namespace qsol

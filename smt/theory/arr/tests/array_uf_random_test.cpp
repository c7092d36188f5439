// Random problems over integer arrays and user functions (see
// tests/support/RandomArrayUfScript.h). Every problem
// runs in the default setting with models (which must satisfy the
// assertions, the predicates' values at the arrays' values included) and
// within a budget of search steps, and its answer must be the one of the
// lemma-on-demand engine. Pairs of arrays that only the model must tell
// apart once took one extensionality lemma each, with a fresh index, and
// such problems ran for minutes; and two applications f(a0, a1), f(a1, s)
// that had to differ, with a0, a1 and s of three groups, got arguments of
// one value (no filter of one argument position lets such a pair through),
// and the model was refused.
#include <gtest/gtest.h>

#include "smt/env/ConfigurationSetter.h"
#include "smt/tests/script_run.h"
#include "smt/tests/step_budget.h"
#include "tests/support/RandomArrayUfScript.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qsol;

// An environment configured as the command-line runner configures one,
// with the settings.
std::unique_ptr<Environment> environment(std::initializer_list<std::pair<const char *, const char *>> settings)
{
    return qsol::testing::configured_environment(settings);
}

TEST(ArrayUfRandom, AgreesWithLemmasOnDemandWithinABudget)
{
    int sat = 0, unsat = 0;
    for (unsigned seed = 1; seed <= 120; ++seed) {
        const std::string script = test_support::RandomArrayUfScript(seed, seed % 2 ? 30 : 80).problem();
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + script);
        const std::string expected = qsol::testing::run_script(*environment({{"theory.arr.mode", "1"}}), script);
        ASSERT_TRUE(expected == "sat\n" || expected == "unsat\n") << expected;
        (expected == "sat\n" ? sat : unsat)++;
        std::unique_ptr<Environment> made = environment({{"model_generation", "true"}});
        Environment &env = *made;
        qsol::testing::StepBudget budget(20000);
        env.set_termination_test(&budget);
        const std::string out = qsol::testing::run_script(env, script + "(get-model)");
        EXPECT_EQ(out.substr(0, expected.size()), expected) << budget.asked << " steps";
        if (expected == "sat\n" && out.rfind(expected, 0) == 0) {
            // the model's definitions with the assertions, in a fresh
            // environment: the arrays' values decide the predicates
            const std::size_t open = out.find('(', expected.size()), close = out.rfind(')');
            ASSERT_NE(open, std::string::npos) << out;
            std::string check = script;
            const std::size_t decls = check.find("(define-fun e"), end = check.rfind("(check-sat)");
            check = "(set-logic QF_AUFLIA)" + out.substr(open + 1, close - open - 1) +
                    check.substr(decls, end - decls) + "(check-sat)";
            EXPECT_EQ(qsol::testing::run_script(*environment({}), check), "sat\n") << check;
        }
    }
    // the generator makes both kinds of problem
    EXPECT_GT(sat, 10);
    EXPECT_GT(unsat, 10);
}

// Arrays that only a predicate tells apart, each of its own: the model
// gives each a value of its own, without a lemma (and a fresh index) per
// pair, so the search stays within a budget far below the pairs' count.
TEST(ArrayUfRandom, ArraysOnlyThePredicateTellsApart)
{
    std::string script = "(set-logic QF_AUFLIA)(declare-fun p1 ((Array Int Int)) Bool)";
    for (int k = 0; k < 60; ++k) {
        const std::string x = "x" + std::to_string(k);
        script += "(declare-fun " + x + " () (Array Int Int))";
        script += k % 2 ? "(assert (p1 " + x + "))" : "(assert (not (p1 " + x + ")))";
    }
    std::unique_ptr<Environment> env = environment({{"model_generation", "true"}});
    qsol::testing::StepBudget budget(2000);
    env->set_termination_test(&budget);
    const std::string out = qsol::testing::run_script(*env, script + "(check-sat)(get-model)");
    ASSERT_EQ(out.substr(0, 4), "sat\n") << budget.asked << " steps";
    const std::size_t open = out.find('(', 4), close = out.rfind(')');
    const std::string check = "(set-logic QF_AUFLIA)" + out.substr(open + 1, close - open - 1) +
                              script.substr(script.find("(assert")) + "(check-sat)";
    EXPECT_EQ(qsol::testing::run_script(*environment({}), check), "sat\n") << check;
}

} // namespace

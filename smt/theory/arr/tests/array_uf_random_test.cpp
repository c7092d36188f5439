// Random problems over integer arrays and user functions, drawn as a term
// fuzzer draws them: integer variables and arrays, a function of integers,
// a function of two arrays that gives an array, predicates over integers
// and over arrays, writes, reads, products by numerals, if-then-else terms
// of both sorts, and the connectives, each new term over the earlier ones;
// the predicate over arrays is applied to most array terms. Every problem
// runs in the default setting with models (which must satisfy the
// assertions, the predicates' values at the arrays' values included) and
// within a budget of search steps, and its answer must be the one of the
// lemma-on-demand engine. Pairs of arrays that only the model must tell
// apart once took one extensionality lemma each, with a fresh index, and
// such problems ran for minutes.
#include <gtest/gtest.h>

#include "smt/env/ConfigurationSetter.h"
#include "smt/tests/script_run.h"
#include "smt/tests/step_budget.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qsol;

struct Generator {
    std::mt19937 rng;
    std::vector<std::string> ints{"v0", "v1", "v2", "0", "1", "6"}, arrays{"a0", "a1"}, bools;
    std::string defs;
    int next = 0, steps_from;
    Generator(unsigned seed, int steps) : rng(seed), steps_from(steps) {}
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
    const std::string &any(const std::vector<std::string> &v) { return v[pick(static_cast<unsigned>(v.size()))]; }
    // A new named term of the sort over the earlier ones.
    void define(const char *sort, const std::string &term, std::vector<std::string> &pool)
    {
        const std::string name = "e" + std::to_string(next++);
        defs += "(define-fun " + name + " () " + sort + " " + term + ")";
        pool.push_back(name);
    }
    std::string boolean() { return bools.empty() ? "(p1 " + any(arrays) + ")" : any(bools); }
    void step()
    {
        switch (pick(12)) {
        case 0: {
            const unsigned c = pick(7);
            const std::string k = pick(2) ? std::to_string(c) : "(- " + std::to_string(c) + ")";
            define("Int", "(* " + k + " " + any(ints) + ")", ints);
            break;
        }
        case 1:
            define("Int", "(f0 " + any(ints) + ")", ints);
            break;
        case 2:
            define("Int", "(select " + any(arrays) + " " + any(ints) + ")", ints);
            break;
        case 3:
            define("Int", "(ite " + boolean() + " " + any(ints) + " " + any(ints) + ")", ints);
            break;
        case 4:
            define("(Array Int Int)", "(store " + any(arrays) + " " + any(ints) + " " + any(ints) + ")", arrays);
            break;
        case 5:
            define("(Array Int Int)", "(f1 " + any(arrays) + " " + any(arrays) + ")", arrays);
            break;
        case 6:
            define("(Array Int Int)", "(ite " + boolean() + " " + any(arrays) + " " + any(arrays) + ")", arrays);
            break;
        case 7: {
            static const char *const ops[] = {"<=", "<", "=", "distinct"};
            define("Bool", std::string("(") + ops[pick(4)] + " " + any(ints) + " " + any(ints) + ")", bools);
            break;
        }
        case 8:
            define("Bool", "(p0 " + any(ints) + " " + any(ints) + ")", bools);
            break;
        case 9: {
            static const char *const ops[] = {"and", "or", "xor", "=>"};
            define("Bool", std::string("(") + ops[pick(4)] + " " + boolean() + " " + boolean() + ")", bools);
            break;
        }
        default:
            // the predicate over arrays, on the newest array mostly
            define("Bool", "(p1 " + (pick(3) == 0 ? any(arrays) : arrays.back()) + ")", bools);
            break;
        }
    }
    std::string problem()
    {
        for (int n = steps_from + static_cast<int>(pick(steps_from)); n > 0; --n) {
            step();
        }
        std::string goal = "(and";
        for (int n = 2 + static_cast<int>(pick(4)); n > 0; --n) {
            const std::string &b = boolean();
            goal += pick(4) == 0 ? " (not " + b + ")" : " " + b;
        }
        return "(set-logic QF_AUFLIA)(declare-fun v0 () Int)(declare-fun v1 () Int)(declare-fun v2 () Int)"
               "(declare-fun a0 () (Array Int Int))(declare-fun a1 () (Array Int Int))"
               "(declare-fun f0 (Int) Int)(declare-fun f1 ((Array Int Int) (Array Int Int)) (Array Int Int))"
               "(declare-fun p0 (Int Int) Bool)(declare-fun p1 ((Array Int Int)) Bool)" +
               defs + "(assert " + goal + "))(check-sat)";
    }
};

// An environment configured as the command-line runner configures one,
// with the settings.
std::unique_ptr<Environment> environment(std::initializer_list<std::pair<const char *, const char *>> settings)
{
    ConfigurationSetter setter;
    setter.add_options();
    for (auto [name, value] : settings) {
        setter.set_option(name, value, ConfigurationSetter::ORIGIN_BY_NAME);
    }
    Configuration config;
    setter.apply_to(config);
    auto env = std::make_unique<Environment>(config);
    env->get_term_manager().set_no_bool_arguments(false);
    return env;
}

TEST(ArrayUfRandom, AgreesWithLemmasOnDemandWithinABudget)
{
    int sat = 0, unsat = 0;
    for (unsigned seed = 1; seed <= 120; ++seed) {
        const std::string script = Generator(seed, 30).problem();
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

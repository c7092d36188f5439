// The theory manager over an environment's engine: Boolean constants that
// wait outside the e-graph while they are all it would hold reach it, with
// the assignments handed over so far at their levels, when the first
// structured atom comes; the answers around that point are right.
#include "smt/env/Environment.h"
#include "smt/theory/combination/StdTheoryManager.h"

#include <gtest/gtest.h>

namespace {

using namespace qsol;

struct QuietConfig {
    Configuration config;
    QuietConfig()
    {
        config.model_generation = true;
        // the constants stay in the search instead of being eliminated
        config.preprocessor.toplevel_propagation = false;
    }
};

struct QuietConstants : ::testing::Test, QuietConfig {
    Environment env{config};
    TermManager &tm = env.get_term_manager();
    Type *u = tm.get_type_by_name("U", false);
    Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    Term *q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
    Term *a = tm.make_constant(tm.make_symbol("a", u));
    Term *b = tm.make_constant(tm.make_symbol("b", u));
    Decl *f = tm.make_symbol("f", tm.get_function_type({u}, u));
    Term *app(Term *x)
    {
        TermList args{x};
        return tm.make_uninterpreted_function(f, args);
    }

    euf::Solver &egraph()
    {
        auto *manager = dynamic_cast<StdTheoryManager *>(env.get_theory_manager());
        EXPECT_NE(manager, nullptr);
        return manager->euf_solver()->egraph();
    }
    bool merged_with(Term *t, Term *value) { return egraph().has_term(t) && egraph().are_equal(t, value); }
};

// p holds at the level of a backtrack point when the first application
// arrives: the e-graph learns it there, keeps it while the point stands and
// loses it with the pop, after which p may be false.
TEST_F(QuietConstants, AssignmentsReachTheEGraphAtTheirLevels)
{
    env.assert_formula(tm.make_or(p, q));
    env.push_backtrack_point();
    env.assert_formula(p);
    ASSERT_EQ(env.solve_with_assumptions({tm.make_not(q)}), 1);
    EXPECT_FALSE(egraph().has_term(p)) << "a Boolean constant alone waits outside the e-graph";
    Term *fa = app(a);
    env.assert_formula(tm.make_equal(fa, b));
    ASSERT_EQ(env.solve(), 1);
    EXPECT_TRUE(merged_with(p, tm.make_true()));
    env.pop_backtrack_point();
    EXPECT_FALSE(merged_with(p, tm.make_true()));
    ASSERT_EQ(env.solve_with_assumptions({tm.make_not(p)}), 1);
    EXPECT_EQ(env.get_model_value(q), tm.make_true());
    // the application stands no more: a and b may differ
    ASSERT_EQ(env.solve_with_assumptions({tm.make_not(tm.make_equal(a, b))}), 1);
}

// Constants told while they wait, forgotten with a pop and told again,
// reach the e-graph once each; a conflict through an application is found.
TEST_F(QuietConstants, PoppedConstantsAndAConflictAfterTheWaiting)
{
    for (int round = 0; round < 3; ++round) {
        env.push_backtrack_point();
        Term *r = tm.make_constant(tm.make_symbol("r" + std::to_string(round), tm.get_bool_type()));
        env.assert_formula(tm.make_or(r, tm.make_not(p)));
        ASSERT_EQ(env.solve_with_assumptions({p}), 1);
        EXPECT_EQ(env.get_model_value(r), tm.make_true());
        env.pop_backtrack_point();
    }
    env.assert_formula(tm.make_or(p, q));
    Term *fa = app(a);
    Term *fb = app(b);
    env.assert_formula(tm.make_or(tm.make_not(p), tm.make_equal(a, b)));
    env.assert_formula(tm.make_not(tm.make_equal(fa, fb)));
    ASSERT_EQ(env.solve_with_assumptions({p}), 0);
    ASSERT_EQ(env.solve_with_assumptions({tm.make_not(p)}), 1);
    EXPECT_EQ(env.get_model_value(q), tm.make_true());
}

// Arithmetic atoms arrive inside backtrack points after searches over
// Boolean constants alone, whose levels the solvers did not hear of while
// the constants waited: the answers inside the points, after the pops and
// with assumptions at every depth are right.
TEST_F(QuietConstants, ArithmeticJoinsInsideBacktrackPoints)
{
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
    auto leq = [this](Term *l, Term *r) { return tm.make_leq(l, r); };
    Term *three = tm.make_int_number(3), *five = tm.make_int_number(5);
    env.assert_formula(tm.make_or(p, q));
    env.push_backtrack_point();
    env.assert_formula(tm.make_or(tm.make_not(p), q));
    ASSERT_EQ(env.solve_with_assumptions({p}), 1);
    env.push_backtrack_point();
    // p: x <= 3; q: 5 <= x
    env.assert_formula(tm.make_or(tm.make_not(p), leq(x, three)));
    env.assert_formula(tm.make_or(tm.make_not(q), leq(five, x)));
    EXPECT_EQ(env.solve_with_assumptions({p}), 0);
    ASSERT_EQ(env.solve_with_assumptions({tm.make_not(p)}), 1);
    EXPECT_EQ(env.get_model_value(q), tm.make_true());
    env.pop_backtrack_point();
    ASSERT_EQ(env.solve_with_assumptions({p}), 1);
    env.assert_formula(leq(x, three));
    ASSERT_EQ(env.solve_with_assumptions({q}), 1);
    env.pop_backtrack_point();
    env.assert_formula(leq(five, x));
    EXPECT_EQ(env.solve_with_assumptions({leq(x, three)}), 0);
    ASSERT_EQ(env.solve_with_assumptions({tm.make_not(p)}), 1);
    EXPECT_EQ(env.get_model_value(q), tm.make_true());
}

} // namespace

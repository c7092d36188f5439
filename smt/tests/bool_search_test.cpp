// The incremental Boolean search object: assumptions, blame of an
// inconsistent assumption, retraction, values and the first assumption past
// the consistent prefix.
#include "smt/api/qsol_bool_search.h"

#include <gtest/gtest.h>

namespace {

struct Session {
    qsol_config cfg = qsol_create_config();
    qsol_env env = qsol_create_env(cfg);
    qsol_bool_search bs = qsol_bool_search_create(env);
    ~Session()
    {
        qsol_bool_search_destroy(bs);
        qsol_destroy_env(env);
        qsol_destroy_config(cfg);
    }
    qsol_term var(const char *name)
    {
        return qsol_make_constant(env, qsol_declare_function(env, name, qsol_get_bool_type(env)));
    }
    qsol_term no(qsol_term t) { return qsol_make_not(env, t); }
    qsol_term imp(qsol_term a, qsol_term b) { return qsol_make_or(env, no(a), b); }
};

TEST(BoolSearch, BlameRetractAndPrefix)
{
    Session s;
    qsol_term a = s.var("a"), b = s.var("b"), c = s.var("c");
    // a -> b, b -> not c
    qsol_term f = qsol_make_and(s.env, s.imp(a, b), s.imp(b, s.no(c)));
    ASSERT_EQ(qsol_bool_search_assert_and_solve(s.bs, f), 0);
    for (qsol_term t : {a, b, c}) {
        ASSERT_EQ(qsol_bool_search_add_atom(s.bs, t), 0);
    }
    qsol_term blamed{nullptr};
    ASSERT_EQ(qsol_bool_search_assume(s.bs, a, 1), 0);
    EXPECT_EQ(qsol_bool_search_check(s.bs, &blamed), 1);
    ASSERT_EQ(qsol_bool_search_assume(s.bs, c, 1), 0);
    EXPECT_EQ(qsol_bool_search_check(s.bs, &blamed), 0);
    EXPECT_EQ(blamed.repr, c.repr);
    // The first assumption past the consistent prefix is c.
    blamed.repr = nullptr;
    EXPECT_EQ(qsol_bool_search_next_atom(s.bs, 0, &blamed), 0);
    EXPECT_EQ(blamed.repr, c.repr);
    ASSERT_EQ(qsol_bool_search_retract_to(s.bs, c), 0);
    EXPECT_EQ(qsol_bool_search_check(s.bs, &blamed), 1);
    // not c assumed with polarity false is c.
    ASSERT_EQ(qsol_bool_search_assume(s.bs, s.no(c), 0), 0);
    EXPECT_EQ(qsol_bool_search_check(s.bs, &blamed), 0);
    EXPECT_EQ(blamed.repr, c.repr); // the name recorded first is kept
    // Retracting to an atom never assumed empties the assumptions.
    ASSERT_EQ(qsol_bool_search_retract_to(s.bs, b), 0);
    EXPECT_EQ(qsol_bool_search_check(s.bs, &blamed), 1);
}

TEST(BoolSearch, DoubleNegationAndValues)
{
    Session s;
    qsol_term a = s.var("a"), d = s.var("d");
    ASSERT_EQ(qsol_bool_search_assert_and_solve(s.bs, s.no(a)), 0);
    ASSERT_EQ(qsol_bool_search_add_atom(s.bs, a), 0);
    EXPECT_EQ(qsol_bool_search_value(s.bs, d), -1); // not an engine atom
    int va = qsol_bool_search_value(s.bs, a);
    int vna = qsol_bool_search_value(s.bs, s.no(a));
    if (va != -1) {
        EXPECT_EQ(vna, 1 - va);
    }
    qsol_term blamed{nullptr};
    ASSERT_EQ(qsol_bool_search_reset_assumptions(s.bs), 0);
    ASSERT_EQ(qsol_bool_search_assume(s.bs, s.no(s.no(a)), 1), 0);
    EXPECT_EQ(qsol_bool_search_check(s.bs, &blamed), 0);
    EXPECT_EQ(blamed.repr, a.repr); // a was named by add_atom
}

TEST(BoolSearch, UnsatisfiableFormulaBlamesNobody)
{
    Session s;
    qsol_term a = s.var("a");
    ASSERT_EQ(qsol_bool_search_assert_and_solve(s.bs, qsol_make_and(s.env, a, s.no(a))), 0);
    qsol_term blamed{a.repr};
    EXPECT_EQ(qsol_bool_search_check(s.bs, &blamed), 0);
    EXPECT_EQ(blamed.repr, nullptr);
    EXPECT_EQ(qsol_bool_search_check(nullptr, &blamed), -1);
    EXPECT_EQ(qsol_bool_search_assume(s.bs, qsol_term{nullptr}, 1), -1);
}

} // namespace

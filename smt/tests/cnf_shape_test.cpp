// The clause-shape test, the plain clauses and the sharing counts of the
// conversion to clauses.
#include "smt/preprocess/CnfShapeAnalyzer.h"

#include <gtest/gtest.h>

namespace qsol {
namespace {

struct Shapes : ::testing::Test {
    TermManager tm;
    Term *atom(const char *name) { return tm.make_constant(tm.make_symbol(name, tm.get_bool_type())); }
    Term *a = atom("a"), *b = atom("b"), *c = atom("c");
    Term *n(Term *t) { return tm.make_not(t); }
    Term *o(Term *x, Term *y) { return tm.make_or(x, y); }
    Term *an(Term *x, Term *y) { return tm.make_and(x, y); }
    Term *iff(Term *x, Term *y) { return tm.make_iff(x, y); }
    CnfShapeAnalyzer shape{tm};
    CnfShapeAnalyzer::ClauseCache cache;
};

TEST_F(Shapes, ClauseShapes)
{
    struct Case {
        Term *f;
        bool clause;
    };
    Term *d = o(a, b);
    std::vector<Case> cases = {
        {o(o(a, n(b)), c), true},      {o(a, an(b, c)), false},   {n(an(a, n(b))), true},
        {iff(a, n(n(b))), true},       {iff(a, o(b, c)), false},  {o(c, iff(a, b)), false},
        {o(d, n(d)), true},            {a, true},                 {an(a, b), false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(shape.is_clause(cases[i].f, cache), cases[i].clause) << "case " << i;
    }
    // A cached clause inside a larger disjunction is accepted as a whole.
    Term *inner = o(a, b);
    cache[inner] = true;
    EXPECT_TRUE(shape.is_clause(o(inner, c), cache));
}

// Plain clauses, which skip the preprocessing: literals over distinct
// Boolean constants only, left to right as the conversion emits them.
TEST_F(Shapes, PlainClauses)
{
    using Lits = CnfShapeAnalyzer::Literals;
    struct Case {
        Term *f;
        bool plain;
        Lits literals;
    };
    std::vector<Case> cases = {
        {o(o(a, n(b)), c), true, {{a, false}, {b, true}, {c, false}}},
        {o(n(c), o(n(n(a)), b)), true, {{c, true}, {a, false}, {b, false}}},
        {o(a, a), false, {}},
        {o(a, o(b, n(a))), false, {}},
        {a, false, {}},
        {n(an(a, b)), false, {}},
        {o(a, an(b, c)), false, {}},
        {o(a, iff(b, c)), false, {}},
        {o(a, tm.make_true()), false, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Lits got;
        ASSERT_EQ(shape.plain_clause(cases[i].f, got), cases[i].plain) << "case " << i;
        if (cases[i].plain) {
            EXPECT_EQ(got, cases[i].literals) << "case " << i;
        }
    }
    // a disjunction wider than the walk's limit takes the general road
    Lits got;
    EXPECT_FALSE(shape.plain_clause(o(o(a, b), c), got, 3));
}

TEST_F(Shapes, SharingCountsComeAndGo)
{
    CnfShapeAnalyzer::SharingCounts counts;
    Term *f = an(o(a, b), o(a, c));
    shape.update_sharing_counts(f, counts, true);
    EXPECT_EQ(counts[a], 2);
    Term *g = o(a, b);
    shape.update_sharing_counts(g, counts, true);
    EXPECT_EQ(counts[a], 3);
    shape.update_sharing_counts(g, counts, false);
    shape.update_sharing_counts(f, counts, false);
    EXPECT_TRUE(counts.empty());
    // An atom as the whole formula counts nothing.
    shape.update_sharing_counts(a, counts, true);
    EXPECT_TRUE(counts.empty());
}

} // namespace
} // namespace qsol

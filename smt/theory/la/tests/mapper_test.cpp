// The linear term mapper: atoms to constraints (merging, numerals to the
// right side, products by numerals, non-linear products, integer
// tightening), constraint indices per polarity, binding of literals, stack
// discipline of variables and indices, and the errors.
#include "smt/theory/la/LinearTermMapper.h"

#include <gtest/gtest.h>

using namespace qsol;
using namespace qsol::la;

namespace {

// Members are built in declaration order, so tm has to stay first: the mapper and the four
// constants are made from it. Making a constant gives it no mapper number; that happens when an
// atom holding it is first mapped.
struct Env {
    TermManager tm;
    LinearTermMapper mapper{tm};
    Term *var(const std::string &name, Type *t) { return tm.make_constant(tm.make_symbol(name, t)); }
    Term *x = var("x", tm.get_int_type());
    Term *y = var("y", tm.get_int_type());
    Term *r = var("r", tm.get_real_type());
    Term *s = var("s", tm.get_real_type());
    Term *num(long v) { return tm.make_int_number(v); }
    // Takes text so that fractions such as 1/2 stay exact.
    Term *rnum(const char *v) { return tm.make_number(Number::from_str(v)); }
};

std::string text_of(LinearTermMapper &m, Term *atom, bool negated)
{
    return m.to_constraint(atom, negated).to_string();
}

TEST(LinearTermMapper, AtomsToConstraints)
{
    Env e;
    TermManager &tm = e.tm;
    struct Case {
        Term *atom;
        bool negated;
        const char *expected;
    };
    // All cases share one mapper, so their order fixes the names: the first gives x and y the
    // numbers 1 and 2, r becomes x3 at the fifth and s x4 at the eighth. Over integers a negated
    // bound becomes non-strict: not (x <= 5) is x >= 6, and not (5 <= x) is -x > -5, hence -x >=
    // -4. Over reals it stays strict. 2*x <= 5 is not divided by its coefficient.
    const Case cases[] = {
        {tm.make_leq(tm.make_plus(e.x, e.x), tm.make_times(e.num(2), e.y)), false, "2*x1 + -2*x2 <= 0"},
        {tm.make_leq(e.x, tm.make_plus(e.x, e.num(1))), false, "0 <= 1"},
        {tm.make_leq(e.x, e.num(5)), true, "1*x1 >= 6"},
        {tm.make_leq(e.num(5), e.x), true, "-1*x1 >= -4"},
        {tm.make_leq(e.r, e.rnum("5")), true, "1*x3 > 5"},
        {tm.make_leq(e.rnum("5"), e.r), true, "-1*x3 > -5"},
        {tm.make_leq(tm.make_times(e.num(2), e.x), e.num(5)), false, "2*x1 <= 5"},
        {tm.make_equal(tm.make_plus(e.r, e.s), e.rnum("1/2")), false, "1*x3 + 1*x4 = 1/2"},
        {tm.make_equal(tm.make_plus(e.r, e.s), e.rnum("1/2")), true, "!(1*x3 + 1*x4 = 1/2)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(text_of(e.mapper, c.atom, c.negated), c.expected) << tm.term_to_string(c.atom);
    }
}

TEST(LinearTermMapper, NonLinearProductsAndStackDiscipline)
{
    Env e;
    TermManager &tm = e.tm;
    Term *xy = tm.make_times(e.x, e.y);
    // The product counts as one opaque variable, so xy + xy merges into a single entry.
    Term *atom = tm.make_leq(tm.make_plus(xy, xy), e.num(3));
    Constraint c = e.mapper.to_constraint(atom, false);
    EXPECT_EQ(c.lhs.size(), 1u);
    EXPECT_EQ(e.mapper.nonlinear_vars().size(), 1u);
    EXPECT_EQ(e.mapper.term_of_var(e.mapper.nonlinear_vars()[0]), xy);

    // Taken before z is seen: the refused mapping below must not use up a number.
    const int mark = e.mapper.next_var();
    Term *z = e.var("z", tm.get_int_type());
    Constraint out;
    EXPECT_FALSE(e.mapper.to_constraint_no_new_vars(tm.make_leq(z, e.num(1)), out));
    EXPECT_EQ(e.mapper.next_var(), mark);
    // Succeeds because xy already has its variable from the first mapping.
    EXPECT_TRUE(e.mapper.to_constraint_no_new_vars(tm.make_leq(xy, e.num(1)), out));

    // Numbering starts at 1, so this drops every variable, the product's included; 0 then means
    // that x has none.
    e.mapper.truncate_vars(1);
    EXPECT_TRUE(e.mapper.nonlinear_vars().empty());
    EXPECT_EQ(e.mapper.var_of_term(e.x, true), 0);
}

TEST(LinearTermMapper, IndicesAndLiterals)
{
    Env e;
    TermManager &tm = e.tm;
    Term *a = tm.make_leq(e.x, e.num(3));
    Term *b = tm.make_leq(e.y, e.num(4));
    Constraint c;
    const int ia = e.mapper.map_literal(a, false, &c, true);
    // The negation gets an index and a constraint of its own: not (x <= 3) is x >= 4.
    const int na = e.mapper.map_literal(a, true, &c, true);
    EXPECT_NE(ia, na);
    EXPECT_EQ(e.mapper.index_of_literal(a, false, nullptr), ia);
    EXPECT_EQ(e.mapper.index_of_bound_literal(make_literal(a, true)), na);
    EXPECT_EQ(e.mapper.literal_of_index(ia), make_literal(a, false));
    EXPECT_EQ(e.mapper.constraint_of_index(na).to_string(), "1*x1 >= 4");
    const int ib = e.mapper.map_literal(b, false, nullptr, true);
    // Indices are handed out consecutively, and the lookups in between used none.
    EXPECT_EQ(ib, na + 1);
    e.mapper.unmap_term(b);
    EXPECT_FALSE(e.mapper.is_mapped_atom(b));
    // Unmapping removed the binding but not the index, so mapping b again yields the same one.
    EXPECT_EQ(e.mapper.map_literal(b, false, nullptr, false), ib);
    // An index never handed out gives the null literal.
    EXPECT_EQ(e.mapper.literal_of_index(1000), 0u);
}

TEST(LinearTermMapper, TrivialConstraintsAndErrors)
{
    Env e;
    TermManager &tm = e.tm;
    // x cancels, leaving the constant comparison 0 <= 1, whose truth needs no solver; its negation
    // is false in the same way.
    Constraint t = e.mapper.to_constraint(tm.make_leq(e.x, tm.make_plus(e.x, e.num(1))), false);
    EXPECT_TRUE(LinearTermMapper::is_trivially_true(t));
    EXPECT_FALSE(LinearTermMapper::is_trivially_false(t));
    Constraint f = e.mapper.to_constraint(tm.make_leq(e.x, tm.make_plus(e.x, e.num(1))), true);
    EXPECT_TRUE(LinearTermMapper::is_trivially_false(f));

    Term *p = e.var("p", tm.get_bool_type());
    Term *q = e.var("q", tm.get_bool_type());
    // Gives an empty string when nothing is thrown, so a missing error fails the comparisons
    // below.
    auto message = [&](Term *atom) {
        try {
            e.mapper.to_constraint(atom, false);
        } catch (const LinearTermMapper::error &err) {
            return err.message();
        }
        return std::string();
    };
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // alone.
    EXPECT_EQ(message(tm.make_and(p, q)).rfind("unsupported symbol: ", 0), 0u);
    Term *b1 = e.var("b1", tm.get_bv_type(8)), *b2 = e.var("b2", tm.get_bv_type(8));
    // Equality itself is accepted; the error comes from the type of its sides and names the left
    // one.
    EXPECT_EQ(message(tm.make_equal(b1, b2)), "unknown term type: " + tm.term_to_string(b1));
}

} // namespace

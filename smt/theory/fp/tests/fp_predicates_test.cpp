// Term predicates of the floating-point solvers and evaluation of a term
// under values of its leaves.
#include "smt/theory/fp/FpTermPredicates.h"

#include "smt/terms/StdTermSimplifier.h"

#include <gtest/gtest.h>

namespace qsol::fp {
namespace {

// Two tables of named terms drive the checks, and each assertion prints the case name, so a
// failure points to its row. The second table feeds the result of one predicate into another:
// sum_or_difference reports whether its second operand is subtracted, and offset_operand takes
// that flag.
TEST(FpPredicates, AlienLeafAtomsAndOffsets)
{
    TermManager tm;
    Type *f32 = tm.get_fp_type(8, 23);
    Term *x = tm.make_constant(tm.make_fresh_symbol("x", f32));
    Term *y = tm.make_constant(tm.make_fresh_symbol("y", f32));
    Term *r = tm.make_constant(tm.make_fresh_symbol("r", tm.get_fprounding_type()));
    TermList xs{x};
    Term *fx = tm.make_uninterpreted_function(tm.make_fresh_symbol("f", tm.get_function_type(TypeList{f32}, f32)), xs);
    Term *to_bv = tm.make_fp_to_bv(8, r, x);
    struct Case {
        const char *name;
        Term *t;
        bool alien, atom;
    };
    // An equality is an atom either way, but turns alien once one side is the application f(x).
    // The conversion yields an 8-bit word and not a truth value, hence alien and no atom.
    for (Case c : {Case{"eq of variables", tm.make_equal(x, y), false, true},
                   Case{"eq with a function", tm.make_equal(x, fx), true, true},
                   Case{"conversion to words", to_bv, true, false}, Case{"rounding variable", r, false, false},
                   Case{"comparison", tm.make_fp_lt(x, y), false, true},
                   Case{"sum", tm.make_fp_add(r, x, y), false, false}}) {
        EXPECT_EQ(is_fp_alien_term(tm, c.t), c.alien) << c.name;
        EXPECT_EQ(is_fp_atom(tm, c.t), c.atom) << c.name;
    }
    EXPECT_TRUE(is_fp_leaf_term(tm, fx));
    EXPECT_FALSE(is_fp_leaf_term(tm, tm.make_fp_add(r, x, y)));
    // sums and differences, and the terms that offset x
    struct OffsetCase {
        const char *name;
        Term *t;
        Term *offset; // of x, or null
        bool sum_or_difference, subtracted;
    };
    // A sum offsets x from either side, while a difference does so only with x on the left. x + x
    // has no operand other than x and is expected to count as no sum at all.
    for (OffsetCase c : {OffsetCase{"x + y", tm.make_fp_add(r, x, y), y, true, false},
                         OffsetCase{"y + x", tm.make_fp_add(r, y, x), y, true, false},
                         OffsetCase{"x - y", tm.make_fp_sub(r, x, y), y, true, true},
                         OffsetCase{"y - x is no offset of x", tm.make_fp_sub(r, y, x), nullptr, true, true},
                         OffsetCase{"x + x", tm.make_fp_add(r, x, x), nullptr, false, false},
                         OffsetCase{"x * y", tm.make_fp_mul(r, x, y), nullptr, false, false},
                         OffsetCase{"x", x, nullptr, false, false}}) {
        // Starts false because the rows that are no sum or difference expect false after the call.
        bool subtracted = false;
        EXPECT_EQ(sum_or_difference(tm, c.t, &subtracted), c.sum_or_difference) << c.name;
        EXPECT_EQ(subtracted, c.subtracted) << c.name;
        EXPECT_EQ(offset_operand(tm, c.t, x, subtracted), c.offset) << c.name;
    }
}

TEST(FpPredicates, EvaluationUnderLeafValues)
{
    TermManager tm;
    StdTermSimplifier simp(tm);
    tm.set_hook(&simp);
    Type *f32 = tm.get_fp_type(8, 23);
    Term *x = tm.make_constant(tm.make_fresh_symbol("x", f32));
    Term *y = tm.make_constant(tm.make_fresh_symbol("y", f32));
    Term *r = tm.make_constant(tm.make_fresh_symbol("r", tm.get_fprounding_type()));
    Term *sum = tm.make_fp_add(tm.make_round_nearest_even(), x, y);
    std::unordered_map<Term *, IEEEFloat> values;
    values.emplace(x, IEEEFloat::from_number(Number(1L), 8, 23, 0));
    // One leaf without a value is enough to give null in place of a partly evaluated term.
    EXPECT_EQ(evaluate_fp_term(tm, values, sum), nullptr); // y has no value
    values.emplace(y, IEEEFloat::from_number(Number(2L), 8, 23, 0));
    Term *three = evaluate_fp_term(tm, values, sum);
    ASSERT_NE(three, nullptr);
    // This compares term pointers, so it needs the manager to return one and the same term for
    // equal bits.
    EXPECT_EQ(three, tm.make_fp_number(IEEEFloat::from_number(Number(3L), 8, 23, 0).get_bits(), 8, 23));
    // Both x and y have values by now, so only r can cause the null.
    EXPECT_EQ(evaluate_fp_term(tm, values, tm.make_fp_add(r, x, y)), nullptr); // a rounding variable
    // A value given to the sum itself wins over its operands: the result is 7, not 1 + 2 = 3.
    values.emplace(sum, IEEEFloat::from_number(Number(7L), 8, 23, 0));
    EXPECT_EQ(evaluate_fp_term(tm, values, sum),
              tm.make_fp_number(IEEEFloat::from_number(Number(7L), 8, 23, 0).get_bits(), 8, 23));
}

} // namespace
} // namespace qsol::fp

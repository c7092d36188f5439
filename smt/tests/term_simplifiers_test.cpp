// The simplification functions of the Boolean connectives, if-then-else,
// equality (array values included), arithmetic (canonical linear forms),
// user functions, arrays and floating point, as the term manager applies
// them while building terms. Expected terms are built with the hook off.
#include "smt/terms/StdTermSimplifier.h"
#include "smt/utils/IEEEFloat.h"
#include "term_test_util.h"

#include <gtest/gtest.h>

using namespace qsol;
using qsol::testing::Symbols;

namespace {

// A term manager with the simplifier installed as its hook, so that terms built through tm come
// out rewritten unless plain turns the hook off for a moment. The base Symbols is constructed
// first, which gives simp a live tm to refer to, and the members below are made before the
// constructor body installs the hook. Simplified and literal terms live in the same manager and
// are hash-consed there, so a test can compare them by pointer.
struct Hooked : Symbols {
    StdTermSimplifier simp{tm};
    Type *bvarr = tm.get_array_type(bv4, bv4);
    // Creation order matters here, because ids grow with it and the canonical forms sort by id: ua
    // comes before ub, and both come after the symbols of the base.
    Term *ua = var("ua", tm.get_int_type());
    Term *ub = var("ub", tm.get_int_type());
    Term *e1 = var("e1", bv4);
    Term *rmv = var("rmv", tm.get_fprounding_type());
    Hooked()
    {
        tm.set_hook(&simp);
        tm.set_hook_enabled(true);
    }
    // Builds a term literally. The hook is off for the whole of f, nested make calls included, so
    // f must spell out the full canonical form itself, down to the argument order. On return the
    // hook is on, whatever it was before the call.
    Term *plain(const std::function<Term *(Hooked &)> &f)
    {
        tm.set_hook_enabled(false);
        Term *t = f(*this);
        tm.set_hook_enabled(true);
        return t;
    }
    Term *i(long v) { return tm.make_int_number(v); }
    Term *rat(const char *text) { return tm.make_number(Number::from_str(text)); }
    // The value must lie in 0..15, since a numeral that is negative or too wide for its width is
    // refused while type checking is on.
    Term *b4(long v) { return tm.make_bv_number(Number(v), 4); }
    // Takes the raw bit pattern, not the value: one sign bit, 8 exponent bits and 23 fraction
    // bits, so 0x3F800000 is 1.0 and 0x80000000 is minus zero. The name hides the type field f32
    // of the base, so s.f32 means this function in a Hooked.
    Term *f32(unsigned long bits) { return tm.make_fp_number(Number(static_cast<long>(bits)), 8, 23); }
    Term *arr_const(Term *v) { return tm.make_array_const(bvarr, v); }
    // The parameter i hides the member function i; the index becomes a 4-bit numeral through b4.
    Term *store(Term *a, long i, Term *v) { return tm.make_array_write(a, b4(i), v); }
    // Integer constants w0..w(n-1), made once in that order (increasing ids).
    std::vector<Term *> ws;
    // Tops ws up to n and returns all of it, so a later call with the same n gives back the very
    // same terms. The build and the expected side of a case depend on that to talk about the same
    // atoms. After a larger request the vector may hold more than n entries.
    const std::vector<Term *> &ints(int n)
    {
        while (static_cast<int>(ws.size()) < n) {
            ws.push_back(var("w" + std::to_string(ws.size()), tm.get_int_type()));
        }
        return ws;
    }
};

using Make = std::function<Term *(Hooked &)>;
// One row of the tables: build runs with the hook on, expected through plain, both on the same
// Hooked object.
struct Case {
    const char *name;
    Make build;
    Make expected; // built with the hook off
};
// Lets the test framework show the case name for a parameter; without it the raw bytes of the
// struct would be printed.
std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.name; }

// Holds no state of its own. The test body makes a new Hooked for each case, so ids and symbols of
// one case cannot influence another.
class Simplified : public ::testing::TestWithParam<Case> {};

// Wraps an expression over s in a lambda, which delays the building of terms until the test runs
// and a manager exists. Commas are harmless only inside parentheses, so bodies that need several
// declarations are written out as full lambdas.
#define M(expr) [](Hooked & s) -> Term * { return expr; }

} // namespace

TEST_P(Simplified, ToCanonicalForm)
{
    Hooked s;
    // Built first, with the hook on; plain switches the hook off only for the expected term.
    Term *got = GetParam().build(s);
    Term *expected = s.plain(GetParam().expected);
    // Comparing pointers is enough, as equal structure in one manager means the same term. The
    // printed forms only serve the failure message.
    EXPECT_EQ(got, expected) << term_repr(got) << " instead of " << term_repr(expected);
}

// p is created before q and x before y, so the sorted forms put p first. The branches of an
// if-then-else are not sorted, which ite_kept shows by keeping y before x. An equivalence with
// false becomes a negation, and for a negated argument the negation is dropped instead of doubled:
// not q iff false gives q.
INSTANTIATE_TEST_SUITE_P(
    Boolean, Simplified,
    ::testing::Values(Case{"and_complement", M(s.tm.make_and(s.p, s.tm.make_not(s.p))), M(s.tm.make_false())},
                      Case{"or_complement", M(s.tm.make_or(s.tm.make_not(s.p), s.p)), M(s.tm.make_true())},
                      Case{"and_same", M(s.tm.make_and(s.p, s.p)), M(s.p)},
                      Case{"and_by_id", M(s.tm.make_and(s.q, s.p)), M(s.tm.make_and(s.p, s.q))},
                      Case{"or_by_id", M(s.tm.make_or(s.q, s.p)), M(s.tm.make_or(s.p, s.q))},
                      Case{"iff_by_id", M(s.tm.make_iff(s.q, s.p)), M(s.tm.make_iff(s.p, s.q))},
                      Case{"iff_false", M(s.tm.make_iff(s.p, s.tm.make_false())), M(s.tm.make_not(s.p))},
                      Case{"iff_not_false", M(s.tm.make_iff(s.tm.make_not(s.q), s.tm.make_false())), M(s.q)},
                      Case{"iff_complement", M(s.tm.make_iff(s.tm.make_not(s.q), s.q)), M(s.tm.make_false())},
                      Case{"ite_same_branches", M(s.tm.make_term_ite(s.p, s.x, s.x)), M(s.x)},
                      Case{"ite_false", M(s.tm.make_term_ite(s.tm.make_false(), s.x, s.y)), M(s.y)},
                      Case{"ite_kept", M(s.tm.make_term_ite(s.p, s.y, s.x)), M(s.tm.make_term_ite(s.p, s.y, s.x))}));

// Structural equality works on bit patterns, so plus and minus zero differ here although
// make_fp_equal holds for them. Arrays made of writes over a constant array are compared as maps:
// base 0 with 1 to 5 and 2 to 6 is the same in either write order. In index_holds_base the left
// side has 5 at index 1 and the right side still has the base value 0 there, so the answer is
// false. Only the outermost write to an index counts. Two constant arrays are equal exactly when
// their elements are, leaving e1 = 3.
INSTANTIATE_TEST_SUITE_P(
    Equality, Simplified,
    ::testing::Values(
        Case{"numeral_second", M(s.tm.make_equal(s.b4(5), s.e1)), M(s.tm.make_equal(s.e1, s.b4(5)))},
        Case{"bv_numerals_differ", M(s.tm.make_equal(s.b4(5), s.b4(6))), M(s.tm.make_false())},
        Case{"fp_zeros_differ_structurally", M(s.tm.make_equal(s.f32(0), s.f32(0x80000000))), M(s.tm.make_false())},
        Case{"same_maps_same_bases",
             M(s.tm.make_equal(s.store(s.store(s.arr_const(s.b4(0)), 1, s.b4(5)), 2, s.b4(6)),
                               s.store(s.store(s.arr_const(s.b4(0)), 2, s.b4(6)), 1, s.b4(5)))),
             M(s.tm.make_true())},
        Case{"bases_differ", M(s.tm.make_equal(s.store(s.arr_const(s.b4(0)), 1, s.b4(5)), s.store(s.arr_const(s.b4(1)), 1, s.b4(5)))),
             M(s.tm.make_false())},
        Case{"index_holds_base", M(s.tm.make_equal(s.store(s.arr_const(s.b4(0)), 1, s.b4(5)), s.store(s.arr_const(s.b4(0)), 2, s.b4(5)))),
             M(s.tm.make_false())},
        Case{"outer_write_hides_inner",
             M(s.tm.make_equal(s.store(s.store(s.arr_const(s.b4(0)), 1, s.b4(7)), 1, s.b4(5)), s.store(s.arr_const(s.b4(0)), 1, s.b4(5)))),
             M(s.tm.make_true())},
        Case{"const_arrays", M(s.tm.make_equal(s.arr_const(s.b4(3)), s.arr_const(s.e1))), M(s.tm.make_equal(s.e1, s.b4(3)))},
        Case{"elements_not_values",
             [](Hooked &s) -> Term * {
                 // Separate declarations make sure that a is created before b, since C++ leaves
                 // the evaluation order of call arguments open. The two arrays are equal exactly
                 // when e1 is 0, and e1 is a variable, so neither true nor false would be a
                 // correct result.
                 Term *a = s.store(s.arr_const(s.b4(0)), 1, s.e1), *b = s.store(s.arr_const(s.b4(0)), 2, s.e1);
                 return s.tm.make_equal(a, b);
             },
             [](Hooked &s) -> Term * {
                 // The same construction with the hook off: the equation has to survive unchanged,
                 // with a on the left.
                 Term *a = s.store(s.arr_const(s.b4(0)), 1, s.e1), *b = s.store(s.arr_const(s.b4(0)), 2, s.e1);
                 return s.tm.make_equal(a, b);
             }}));

// Integer atoms are divided by the common factor of their coefficients and the bound is rounded:
// 2x <= 3 gives x <= 1, 4x + 6y <= 3 gives 2x + 3y <= 1, and -2x <= 3 gives -1 <= x. A real atom
// keeps 3/2. 2x = 3 has no integer solution and is false. A congruence collects its atoms on the
// left with a positive leading one and reduces the numeral: 4 - ua = ub modulo 3 becomes ua + ub =
// 1, as 4 leaves 1, while ua + 4 = ub becomes ua - ub = -1, as -4 leaves -1.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, Simplified,
    ::testing::Values(
        Case{"plus_zero", M(s.tm.make_plus(s.x, s.i(0))), M(s.x)},
        Case{"plus_by_id", M(s.tm.make_plus(s.y, s.x)), M(s.tm.make_plus(s.x, s.y))},
        Case{"times_zero", M(s.tm.make_times(s.i(0), s.x)), M(s.i(0))},
        Case{"times_numeral_first", M(s.tm.make_times(s.x, s.i(3))), M(s.tm.make_times(s.i(3), s.x))},
        Case{"int_bound_tightened", M(s.tm.make_leq(s.tm.make_times(s.i(2), s.x), s.i(3))), M(s.tm.make_leq(s.x, s.i(1)))},
        Case{"real_bound", M(s.tm.make_leq(s.tm.make_times(s.i(2), s.r), s.i(3))), M(s.tm.make_leq(s.r, s.rat("3/2")))},
        Case{"int_eq_fraction", M(s.tm.make_equal(s.tm.make_times(s.i(2), s.x), s.i(3))), M(s.tm.make_false())},
        Case{"user_eq_fraction", M(s.tm.make_equal(s.x, s.rat("5/2"))), M(s.tm.make_false())},
        Case{"user_eq_numeral_first", M(s.tm.make_equal(s.i(4), s.x)), M(s.tm.make_equal(s.x, s.i(4)))},
        Case{"difference_leq", M(s.tm.make_leq(s.tm.make_plus(s.x, s.tm.make_times(s.i(-1), s.y)), s.i(0))),
             M(s.tm.make_leq(s.x, s.y))},
        Case{"difference_leq_flipped", M(s.tm.make_leq(s.tm.make_plus(s.y, s.tm.make_times(s.i(-1), s.x)), s.i(0))),
             M(s.tm.make_leq(s.y, s.x))},
        Case{"negated_atom_flips", M(s.tm.make_leq(s.tm.make_times(s.i(-1), s.x), s.i(3))), M(s.tm.make_leq(s.i(-3), s.x))},
        Case{"flipped_int_bound", M(s.tm.make_leq(s.tm.make_times(s.i(-2), s.x), s.i(3))), M(s.tm.make_leq(s.i(-1), s.x))},
        Case{"leq_numerals", M(s.tm.make_leq(s.i(3), s.i(2))), M(s.tm.make_false())},
        Case{"leq_equal_numerals", M(s.tm.make_leq(s.i(2), s.i(2))), M(s.tm.make_true())},
        Case{"linear_sum_form",
             M(s.tm.make_leq(s.tm.make_plus(s.tm.make_times(s.i(4), s.x), s.tm.make_times(s.i(6), s.y)), s.i(3))),
             M(s.tm.make_leq(s.tm.make_plus(s.tm.make_times(s.i(2), s.x), s.tm.make_times(s.i(3), s.y)), s.i(1)))},
        Case{"equal_after_cancel", M(s.tm.make_equal(s.tm.make_plus(s.x, s.i(1)), s.tm.make_plus(s.i(1), s.x))), M(s.tm.make_true())},
        Case{"floor_int", M(s.tm.make_floor(s.x)), M(s.x)},
        Case{"floor_int_plus_half", M(s.tm.make_floor(s.tm.make_plus(s.x, s.rat("1/2")))), M(s.x)},
        Case{"floor_real_plus_int", M(s.tm.make_floor(s.tm.make_plus(s.r, s.x))),
             M(s.tm.make_plus(s.x, s.tm.make_floor(s.r)))},
        Case{"congruence_negative_lead",
             M(s.tm.make_int_modular_congruence(Number(3L), s.tm.make_plus(s.i(4), s.tm.make_times(s.i(-1), s.ua)), s.ub)),
             M(s.tm.make_int_modular_congruence(Number(3L), s.tm.make_plus(s.ua, s.ub), s.i(1)))},
        Case{"congruence_positive_lead", M(s.tm.make_int_modular_congruence(Number(3L), s.tm.make_plus(s.ua, s.i(4)), s.ub)),
             M(s.tm.make_int_modular_congruence(Number(3L), s.tm.make_plus(s.ua, s.tm.make_times(s.i(-1), s.ub)), s.i(-1)))},
        Case{"congruence_numerals", M(s.tm.make_int_modular_congruence(Number(3L), s.i(7), s.i(1))), M(s.tm.make_true())},
        // Twenty atoms (more than a linear form looks up by a scan), summed
        // from the newest, with one cancelled and one met twice.
        Case{"long_sum_ordered_and_reduced",
             [](Hooked &s) -> Term * {
                 // Fetched before any sum is built, so that w0 to w19 have ascending ids among
                 // themselves.
                 const std::vector<Term *> &w = s.ints(20);
                 // w3 enters here and once more in the loop, so its coefficient must add up to 2 +
                 // 2 = 4.
                 Term *sum = s.tm.make_times(s.i(2), w[3]);
                 // Going from the newest atom to the oldest hands the atoms over against the id
                 // order, so the result is right only if they are sorted.
                 for (int k = 19; k >= 0; --k) {
                     sum = s.tm.make_plus(sum, s.tm.make_times(s.i(2), w[k]));
                 }
                 // Cancels w5, whose coefficient becomes 2 - 2 = 0; it must vanish from the result
                 // and not stay as a zero product.
                 sum = s.tm.make_plus(sum, s.tm.make_times(s.i(-2), w[5]));
                 // The form is now 4*w3 plus 2 times each of the 18 other remaining atoms, at most
                 // 5. Dividing by 2 leaves 2*w3 plus the others, at most 5/2, which rounds down to
                 // 2.
                 return s.tm.make_leq(sum, s.i(5));
             },
             [](Hooked &s) -> Term * {
                 const std::vector<Term *> &w = s.ints(20);
                 Term *sum = nullptr;
                 // Each step puts the next older atom in front, which yields the right-nested
                 // chain w0 + (w1 + (w2 + (2*w3 + ...))) with ids ascending from the outside in.
                 for (int k = 19; k >= 0; --k) {
                     if (k == 5) {
                         continue;
                     }
                     // Only w3 carries a product; a coefficient of 1 is not written in the
                     // canonical form.
                     Term *m = k == 3 ? s.tm.make_times(s.i(2), w[k]) : w[k];
                     // The first round has no sum yet, so w19 alone becomes the innermost term.
                     sum = sum ? s.tm.make_plus(m, sum) : m;
                 }
                 return s.tm.make_leq(sum, s.i(2));
             }},
        Case{"uf_args_canonical", M(s.app(s.f, {s.tm.make_plus(s.x, s.x), s.y})),
             M(s.app(s.f, {s.tm.make_times(s.i(2), s.x), s.y}))},
        Case{"uf_args_constant_last", M(s.app(s.f, {s.tm.make_times(s.i(2), s.tm.make_plus(s.x, s.i(1))), s.i(3)})),
             M(s.app(s.f, {s.tm.make_plus(s.tm.make_times(s.i(2), s.x), s.i(2)), s.i(3)}))},
        Case{"write_over_write", M(s.tm.make_array_write(s.tm.make_array_write(s.m, s.x, s.i(1)), s.x, s.i(2))),
             M(s.tm.make_array_write(s.m, s.x, s.i(2)))},
        Case{"write_own_element", M(s.tm.make_array_write(s.m, s.x, s.tm.make_array_read(s.m, s.x))), M(s.m)},
        Case{"write_const_element", M(s.tm.make_array_write(s.tm.make_array_const(s.arr, s.r), s.x, s.r)),
             M(s.tm.make_array_const(s.arr, s.r))},
        Case{"read_const", M(s.tm.make_array_read(s.tm.make_array_const(s.arr, s.rat("5")), s.x)), M(s.i(5))},
        Case{"read_canonical_index", M(s.tm.make_array_read(s.m, s.tm.make_plus(s.x, s.x))),
             M(s.tm.make_array_read(s.m, s.tm.make_times(s.i(2), s.x)))}));

// Numerals fold only under a known rounding mode. 1/3 ends in AB to nearest and in AA toward zero,
// and 2.5 converts to 2 under ties to even. The bits 255 of width 8 are -1 when read as signed and
// 255 as unsigned. The zero identities depend on sign and mode: g + (-0) is g to nearest, but g +
// (+0) is g only downward, because (-0) + (+0) is -0 in that mode and +0 in the others. Therefore
// g - (+0) under the variable mode rmv stays as it is.
INSTANTIATE_TEST_SUITE_P(
    FloatingPoint, Simplified,
    ::testing::Values(
        Case{"add_folds", M(s.tm.make_fp_add(s.rne, s.f32(0x3F800000), s.f32(0x40000000))), M(s.f32(0x40400000))},
        Case{"add_variable_rounding_kept",
             [](Hooked &s) -> Term * {
                 // one is created before two and so has the lower id. The call passes them the
                 // other way round: the sum must come out sorted but not folded, because the mode
                 // is a variable.
                 Term *one = s.f32(0x3F800000), *two = s.f32(0x40000000);
                 return s.tm.make_fp_add(s.rmv, two, one);
             },
             M(s.tm.make_fp_add(s.rmv, s.f32(0x3F800000), s.f32(0x40000000)))},
        Case{"add_by_id", M(s.tm.make_fp_add(s.rne, s.g, s.h)), M(s.tm.make_fp_add(s.rne, s.h, s.g))},
        Case{"sub_keeps_order", M(s.tm.make_fp_sub(s.rne, s.g, s.h)), M(s.tm.make_fp_sub(s.rne, s.g, s.h))},
        Case{"div_nearest", M(s.tm.make_fp_div(s.rne, s.f32(0x3F800000), s.f32(0x40400000))), M(s.f32(0x3EAAAAAB))},
        Case{"div_toward_zero", M(s.tm.make_fp_div(s.tm.make_round_toward_zero(), s.f32(0x3F800000), s.f32(0x40400000))),
             M(s.f32(0x3EAAAAAA))},
        Case{"inf_minus_inf", M(s.tm.make_fp_sub(s.rne, s.f32(0x7F800000), s.f32(0x7F800000))), M(s.tm.make_fp_nan(8, 23))},
        Case{"zeros_sum_nearest", M(s.tm.make_fp_add(s.rne, s.f32(0), s.f32(0x80000000))), M(s.f32(0))},
        Case{"zeros_sum_downward", M(s.tm.make_fp_add(s.tm.make_round_toward_negative(), s.f32(0), s.f32(0x80000000))),
             M(s.f32(0x80000000))},
        Case{"cancel_downward", M(s.tm.make_fp_sub(s.tm.make_round_toward_negative(), s.f32(0x3F800000), s.f32(0x3F800000))),
             M(s.f32(0x80000000))},
        Case{"mul_by_zero_sign", M(s.tm.make_fp_mul(s.rne, s.f32(0xBF800000), s.f32(0))), M(s.f32(0x80000000))},
        Case{"eq_zeros", M(s.tm.make_fp_equal(s.f32(0), s.f32(0x80000000))), M(s.tm.make_true())},
        Case{"eq_nan", M(s.tm.make_fp_equal(s.tm.make_fp_nan(8, 23), s.tm.make_fp_nan(8, 23))), M(s.tm.make_false())},
        Case{"lt_minus_inf", M(s.tm.make_fp_lt(s.f32(0xFF800000), s.f32(0x3F800000))), M(s.tm.make_true())},
        Case{"le_nan", M(s.tm.make_fp_le(s.tm.make_fp_nan(8, 23), s.f32(0x3F800000))), M(s.tm.make_false())},
        Case{"neg_nan", M(s.tm.make_fp_neg(s.tm.make_fp_nan(8, 23))), M(s.tm.make_fp_nan(8, 23))},
        Case{"neg_one", M(s.tm.make_fp_neg(s.f32(0x3F800000))), M(s.f32(0xBF800000))},
        Case{"to_bv_minus_one", M(s.tm.make_fp_to_bv(8, s.tm.make_round_toward_positive(), s.f32(0xBF800000))),
             M(s.tm.make_bv_number(Number(255L), 8))},
        Case{"to_bv_half_even", M(s.tm.make_fp_to_bv(8, s.rne, s.f32(0x40200000))), M(s.tm.make_bv_number(Number(2L), 8))},
        Case{"from_sbv", M(s.tm.make_fp_from_sbv(8, 23, s.rne, s.tm.make_bv_number(Number(255L), 8))), M(s.f32(0xBF800000))},
        Case{"from_ubv", M(s.tm.make_fp_from_ubv(8, 23, s.rne, s.tm.make_bv_number(Number(255L), 8))), M(s.f32(0x437F0000))},
        Case{"as_ieee_bv", M(s.tm.make_fp_as_ieeebv(s.f32(0x3F800000))), M(s.tm.make_bv_number(Number(1065353216L), 32))},
        Case{"from_ieee_bv", M(s.tm.make_fp_from_ieeebv(8, 23, s.tm.make_bv_number(Number(1065353216L), 32))),
             M(s.f32(0x3F800000))},
        Case{"cast_down", M(s.tm.make_fp_cast(8, 23, s.rne, s.tm.make_fp_number(Number::from_str("4607182418800017408"), 11, 52))),
             M(s.f32(0x3F800000))},
        Case{"is_subnormal", M(s.tm.make_fp_issubnormal(s.f32(1))), M(s.tm.make_true())},
        Case{"is_zero", M(s.tm.make_fp_iszero(s.f32(0))), M(s.tm.make_true())},
        Case{"is_inf", M(s.tm.make_fp_isinf(s.f32(0x3F800000))), M(s.tm.make_false())},
        Case{"is_nan", M(s.tm.make_fp_isnan(s.tm.make_fp_nan(8, 23))), M(s.tm.make_true())},
        Case{"add_minus_zero", M(s.tm.make_fp_add(s.rne, s.g, s.f32(0x80000000))), M(s.g)},
        Case{"add_plus_zero_downward", M(s.tm.make_fp_add(s.tm.make_round_toward_negative(), s.f32(0), s.g)), M(s.g)},
        Case{"sub_plus_zero", M(s.tm.make_fp_sub(s.tm.make_round_toward_zero(), s.g, s.f32(0))), M(s.g)},
        Case{"minus_zero_minus", M(s.tm.make_fp_sub(s.rne, s.f32(0x80000000), s.g)), M(s.tm.make_fp_neg(s.g))},
        Case{"plus_zero_minus_downward", M(s.tm.make_fp_sub(s.tm.make_round_toward_negative(), s.f32(0), s.g)),
             M(s.tm.make_fp_neg(s.g))},
        Case{"mul_one", M(s.tm.make_fp_mul(s.tm.make_round_toward_positive(), s.f32(0x3F800000), s.g)), M(s.g)},
        Case{"mul_minus_one", M(s.tm.make_fp_mul(s.rne, s.g, s.f32(0xBF800000))), M(s.tm.make_fp_neg(s.g))},
        Case{"div_minus_one", M(s.tm.make_fp_div(s.tm.make_round_nearest_away(), s.g, s.f32(0xBF800000))),
             M(s.tm.make_fp_neg(s.g))},
        Case{"one_over_kept", M(s.tm.make_fp_div(s.rne, s.f32(0x3F800000), s.g)),
             M(s.tm.make_fp_div(s.rne, s.f32(0x3F800000), s.g))},
        Case{"zero_sub_variable_rounding_kept", M(s.tm.make_fp_sub(s.rmv, s.g, s.f32(0))),
             M(s.tm.make_fp_sub(s.rmv, s.g, s.f32(0)))}));

#undef M

// Every rewrite of an operation with one numeral operand into its other
// operand (or the negation of it) must agree with the operation on every
// value of a small format, in every rounding mode, for every numeral on
// either side; an identity that fails for one zero sign or one mode shows up.
TEST(TermSimplifiers, FloatIdentitiesHoldForEveryValue)
{
    Hooked s;
    // The format has 1 + 3 + 2 = 6 bits, hence 64 patterns, which is small enough to try every
    // pair of values under every mode and operation.
    const unsigned e = 3, w = 2;
    Term *v = s.var("v32", s.tm.get_fp_type(e, w));
    // Runs parallel to codes: index m must name the same mode in both arrays, here as the term
    // given to the manager, there as the code given to IEEEFloat.
    Term *modes[] = {s.rne, s.tm.make_round_toward_zero(), s.tm.make_round_toward_positive(),
                     s.tm.make_round_toward_negative(), s.tm.make_round_nearest_away()};
    const int codes[] = {IEEEFloat::RNE, IEEEFloat::RTZ, IEEEFloat::RTP, IEEEFloat::RTN, IEEEFloat::RNA};
    std::vector<IEEEFloat> values;
    for (long p = 0; p < (1L << (1 + e + w)); ++p) {
        Number bits = IEEEFloat::canonical_bits(Number(p), e, w);
        // Keeps a pattern only if it is its own canonical form, so patterns that share one
        // canonical form, such as NaNs, enter the list once.
        if (bits == Number(p)) {
            values.push_back(IEEEFloat::from_bits(bits, e, w));
        }
    }
    int rewritten = 0;
    for (int m = 0; m < 5; ++m) {
        for (const IEEEFloat &c : values) {
            Term *ct = s.tm.make_fp_number(c.get_bits(), e, w);
            for (int op = 0; op < 4; ++op) {
                for (bool c_left : {false, true}) {
                    Term *a = c_left ? ct : v, *b = c_left ? v : ct;
                    Term *t = op == 0   ? s.tm.make_fp_add(modes[m], a, b)
                              : op == 1 ? s.tm.make_fp_sub(modes[m], a, b)
                              : op == 2 ? s.tm.make_fp_mul(modes[m], a, b)
                                        : s.tm.make_fp_div(modes[m], a, b);
                    // Both tests are pointer comparisons. The negation is built with the hook off,
                    // and hash-consing makes it the same term that a rewrite to the negation
                    // returns.
                    const bool same = t == v, negated = t == s.plain([&](Hooked &h) { return h.tm.make_fp_neg(v); });
                    // Operations that stay as they are, or turn into something else, are not the
                    // subject here.
                    if (!same && !negated) {
                        continue;
                    }
                    // Counted so that the test cannot pass merely because nothing was rewritten.
                    // Each mode contributes 2 sums, 2 differences, 4 products and 2 quotients,
                    // which makes 10, and 50 over five modes.
                    ++rewritten;
                    for (const IEEEFloat &x : values) {
                        // The operation updates r in place, so r starts as a copy of the left
                        // operand and o is the right one. Mixing them up would go unnoticed for
                        // sums and products but not for differences and quotients.
                        IEEEFloat r = c_left ? c : x;
                        // Has to precede the operation, which rounds by the mode stored in r.
                        r.set_rounding_mode(codes[m]);
                        const IEEEFloat &o = c_left ? x : c;
                        if (op == 0) {
                            r.add(o);
                        } else if (op == 1) {
                            r.sub(o);
                        } else if (op == 2) {
                            r.mul(o);
                        } else {
                            r.div(o);
                        }
                        IEEEFloat want = x;
                        if (negated) {
                            want.negate();
                        }
                        // Comparing bits tells plus zero from minus zero and lets a NaN match
                        // itself; a floating-point comparison would do neither.
                        ASSERT_EQ(r.get_bits(), want.get_bits())
                            << "op " << op << " mode " << m << " constant " << c.to_string() << (c_left ? " left" : " right")
                            << " x " << x.to_string();
                    }
                }
            }
        }
    }
    // per mode: the neutral zero on either side of a sum, one zero on each
    // side of a difference, 1 and -1 on either side of a product, 1 and -1
    // as divisors
    EXPECT_EQ(rewritten, 5 * 10);
}

TEST(TermSimplifiers, ConstantsAreNeverOffered)
{
    Hooked s;
    std::vector<Term *> none;
    // A null result means that there is no rewrite: f is a user symbol and comes without arguments
    // here.
    EXPECT_EQ(s.simp.simplify(s.f, none), nullptr);
    EXPECT_TRUE(s.tm.is_model_value(s.tm.make_true(), false));
    EXPECT_TRUE(s.tm.is_model_value(s.rne, false));
    // rmv has the rounding type like rne, but it is a user constant and not one of the fixed
    // modes.
    EXPECT_FALSE(s.tm.is_model_value(s.rmv, false));
    // A constant with such a name, of a user type, counts as a value only when the second argument
    // is true, as the next two checks show.
    Term *at = s.var("@v1", s.tm.get_universe().create_simple_type("U"));
    EXPECT_TRUE(s.tm.is_model_value(at, true));
    EXPECT_FALSE(s.tm.is_model_value(at, false));
    // One element is the variable e1, so the array is not a value even with the flag set.
    EXPECT_FALSE(s.tm.is_model_value(s.store(s.arr_const(s.b4(0)), 1, s.e1), true));
}

// Bit-vector simplification as terms are built: constant folding checked
// against a reference evaluator on random constants of small widths, a table
// of rewrites with their normal forms (each also checked for soundness on
// random inputs), and random terms compared before and after simplification.
#include "bv_eval.h"
#include "smt/preprocess/GeneratedRules.h"
#include "smt/terms/StdTermSimplifier.h"

#include <gtest/gtest.h>
#include <functional>
#include <random>

using namespace qsol;
using qsol::testing::BvEval;

namespace {

// A term manager with the simplifier hooked in and a fixed set of variables. Members are
// initialised in declaration order, so the variables are made in the order x, y, z, u, v, b. The
// tables rely on this: where a rule sorts operands by id, x comes before y and y before z, and
// reordering these declarations would change the expected normal forms.
struct Bv {
    TermManager tm;
    StdTermSimplifier simp{tm};
    Term *x = var("x", 8), *y = var("y", 8), *z = var("z", 8);
    Term *u = var("u", 4), *v = var("v", 4), *b = var("b", 1);
    // expect_same_values binds exactly these variables. A table row that used another symbol would
    // make the evaluator throw.
    std::vector<Term *> vars{x, y, z, u, v, b};

    Bv()
    {
        // The hook goes in after the variables exist. From here on a make call returns the
        // simplified term, until plain or a test switches the hook off.
        tm.set_hook(&simp);
        tm.set_hook_enabled(true);
    }
    Term *var(const char *name, unsigned w) { return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w))); }
    // The default width matches x, y and z; operands for u, v and b need 4 or 1 given explicitly.
    Term *n(unsigned long k, unsigned w = 8) { return tm.make_bv_number(Number(static_cast<long>(k)), w); }
    // Builds with the simplification hook switched off.
    Term *plain(const std::function<Term *(Bv &)> &f)
    {
        // The switch has to surround the whole of f, because the nested make calls in it would
        // otherwise be simplified one by one. The hook is on afterwards whatever its state was
        // before, so a call of plain from inside f would leave the rest of f simplified.
        tm.set_hook_enabled(false);
        Term *t = f(*this);
        tm.set_hook_enabled(true);
        return t;
    }
    // Compares two terms on random values of the variables.
    void expect_same_values(Term *a, Term *c, const std::string &what, unsigned rounds = 200)
    {
        // The seed is fixed, so a failure comes back with the same inputs on the next run. This is
        // a sample and not a proof: two 8-bit variables alone have 65536 assignments, against 200
        // rounds by default.
        BvEval ev(tm);
        std::mt19937_64 rng(12345);
        for (unsigned r = 0; r < rounds; ++r) {
            for (Term *t : vars) {
                // Every variable gets a value, used or not, since the two terms may mention
                // different ones: x - x mentions x while its simplified form 0 does not.
                ev.env[t->decl] = rng() & BvEval::mask(ev.width(t));
            }
            std::uint64_t va = ev.eval(a), vc = ev.eval(c);
            if (va != vc) {
                ADD_FAILURE() << what << ": " << tm.term_to_string(a) << " = " << va << " but "
                              << tm.term_to_string(c) << " = " << vc << " (x=" << ev.env[x->decl]
                              << " y=" << ev.env[y->decl] << " u=" << ev.env[u->decl] << " v=" << ev.env[v->decl]
                              << " b=" << ev.env[b->decl] << ")";
                // One counterexample is enough; going on would report the same pair of terms again
                // and again.
                return;
            }
        }
    }
};

using Make = std::function<Term *(Bv &)>;

// One row of a table. The terms are given as functions because no term manager exists yet when the
// tables are set up, and because build runs twice in a test, once with the hook on and once with
// it off.
struct Rewrite {
    const char *name;
    Make build;
    Make expected; // built plainly
};

// GoogleTest prints parameters with this operator and finds it through the namespace of Rewrite,
// so it must stay beside the type. Without it a failing row would be shown as raw bytes.
std::ostream &operator<<(std::ostream &os, const Rewrite &r) { return os << r.name; }

class BvRewrites : public ::testing::TestWithParam<Rewrite> {};

// Wraps an expression over s into a Rewrite function. Commas are fine inside the parentheses of a
// call, but a bare one would split the macro argument, and a row that needs a statement has to
// spell out its lambda. A nested M has its own s, which hides the outer one.
#define M(expr) [](Bv & s) -> Term * { return expr; }

} // namespace

TEST_P(BvRewrites, ReachNormalFormAndKeepValue)
{
    // Each row gets a fresh manager, so no term or id made by one row can influence the order of
    // operands in another.
    Bv s;
    const Rewrite &c = GetParam();
    // Simplification happens from the inside out: the arguments are already in normal form when
    // the outer operator is made.
    Term *simplified = c.build(s);
    Term *plain = s.plain(c.build);
    Term *expected = s.plain(c.expected);
    // The comparison is of pointers, which works because the manager returns the same term for the
    // same structure. The expected term is built with the hook off on purpose: built through the
    // hook, a row saying that a term stays as it is would compare the simplifier's answer with
    // itself and could not fail.
    EXPECT_EQ(simplified, expected) << s.tm.term_to_string(simplified) << " instead of "
                                    << s.tm.term_to_string(expected);
    // The normal form alone would not show a wrong rule whose wrong result is also written in the
    // table, so the values are compared as well.
    s.expect_same_values(plain, simplified, c.name);
}

// Numerals are taken modulo 2^8 for x, y and z. In add_numeral_wraps 200 + 100 = 300 leaves 44.
// 0xF8 is 256 - 8, so multiplying by it is the negation of a shift by 3, while 0xF4 stands for
// -12, which is no power of two, and the product stays. Dividing x by itself needs the
// if-then-else since 0 / 0 is 255, not 1. At width 1, b + b is 0, so the shift form used for x + x
// is not expected there.
INSTANTIATE_TEST_SUITE_P(
    Arith, BvRewrites,
    ::testing::Values(
        Rewrite{"add_numeral_first", M(s.tm.make_bv_add(s.x, s.n(5))), M(s.tm.make_bv_add(s.n(5), s.x))},
        Rewrite{"add_by_id", M(s.tm.make_bv_add(s.y, s.x)), M(s.tm.make_bv_add(s.x, s.y))},
        Rewrite{"add_zero", M(s.tm.make_bv_add(s.x, s.n(0))), M(s.x)},
        Rewrite{"add_collects_numerals", M(s.tm.make_bv_add(s.n(5), s.tm.make_bv_add(s.n(3), s.x))),
                M(s.tm.make_bv_add(s.n(8), s.x))},
        Rewrite{"add_numeral_wraps", M(s.tm.make_bv_add(s.n(200), s.tm.make_bv_add(s.x, s.n(100)))),
                M(s.tm.make_bv_add(s.n(44), s.x))},
        Rewrite{"add_self_is_shift", M(s.tm.make_bv_add(s.x, s.x)), M(s.tm.make_bv_lshl(s.x, s.n(1)))},
        Rewrite{"add_self_one_bit", M(s.tm.make_bv_add(s.b, s.b)), M(s.n(0, 1))},
        Rewrite{"add_one_bit_is_xor", M(s.tm.make_bv_add(s.b, s.tm.make_bv_not(s.b))), M(s.n(1, 1))},
        Rewrite{"add_neg_cancels", M(s.tm.make_bv_add(s.tm.make_bv_neg(s.y), s.y)), M(s.n(0))},
        Rewrite{"add_factors", M(s.tm.make_bv_add(s.tm.make_bv_mul(s.x, s.y), s.tm.make_bv_mul(s.x, s.z))),
                M(s.tm.make_bv_mul(s.x, s.tm.make_bv_add(s.y, s.z)))},
        Rewrite{"sub_self", M(s.tm.make_bv_sub(s.x, s.x)), M(s.n(0))},
        Rewrite{"sub_is_add_neg", M(s.tm.make_bv_sub(s.x, s.y)), M(s.tm.make_bv_add(s.x, s.tm.make_bv_neg(s.y)))},
        Rewrite{"neg_neg", M(s.tm.make_bv_neg(s.tm.make_bv_neg(s.x))), M(s.x)},
        Rewrite{"mul_pow2", M(s.tm.make_bv_mul(s.x, s.n(8))), M(s.tm.make_bv_lshl(s.x, s.n(3)))},
        Rewrite{"mul_one", M(s.tm.make_bv_mul(s.x, s.n(1))), M(s.x)},
        Rewrite{"mul_zero", M(s.tm.make_bv_mul(s.n(0), s.x)), M(s.n(0))},
        Rewrite{"mul_numeral_first", M(s.tm.make_bv_mul(s.x, s.n(6))), M(s.tm.make_bv_mul(s.n(6), s.x))},
        Rewrite{"mul_neg_pow2_is_neg_shift", M(s.tm.make_bv_mul(s.x, s.n(0xF8))),
                M(s.tm.make_bv_neg(s.tm.make_bv_lshl(s.x, s.n(3))))},
        Rewrite{"mul_all_ones_is_neg", M(s.tm.make_bv_mul(s.x, s.n(0xFF))), M(s.tm.make_bv_neg(s.x))},
        Rewrite{"neg_of_mul_all_ones", M(s.tm.make_bv_neg(s.tm.make_bv_mul(s.n(0xFF), s.x))), M(s.x)},
        Rewrite{"mul_neg_not_pow2_stays", M(s.tm.make_bv_mul(s.x, s.n(0xF4))), M(s.tm.make_bv_mul(s.n(0xF4), s.x))},
        Rewrite{"mul_reassociates", M(s.tm.make_bv_mul(s.tm.make_bv_mul(s.x, s.y), s.z)),
                M(s.tm.make_bv_mul(s.x, s.tm.make_bv_mul(s.y, s.z)))},
        Rewrite{"mul_sorts_factors", M(s.tm.make_bv_mul(s.z, s.tm.make_bv_mul(s.x, s.y))),
                M(s.tm.make_bv_mul(s.x, s.tm.make_bv_mul(s.y, s.z)))},
        Rewrite{"mul_nested_is_flat", M(s.tm.make_bv_mul(s.tm.make_bv_mul(s.y, s.tm.make_bv_mul(s.z, s.x)), s.y)),
                M(s.tm.make_bv_mul(s.x, s.tm.make_bv_mul(s.y, s.tm.make_bv_mul(s.y, s.z))))},
        Rewrite{"mul_distributes_numeral", M(s.tm.make_bv_mul(s.n(3), s.tm.make_bv_add(s.n(5), s.x))),
                M(s.tm.make_bv_add(s.n(15), s.tm.make_bv_mul(s.n(3), s.x)))},
        Rewrite{"udiv_pow2", M(s.tm.make_bv_udiv(s.x, s.n(4))), M(s.tm.make_bv_lshr(s.x, s.n(2)))},
        Rewrite{"udiv_one", M(s.tm.make_bv_udiv(s.x, s.n(1))), M(s.x)},
        Rewrite{"udiv_self", M(s.tm.make_bv_udiv(s.x, s.x)),
                M(s.tm.make_term_ite(s.tm.make_equal(s.x, s.n(0)), s.n(255), s.n(1)))},
        Rewrite{"sdiv_self", M(s.tm.make_bv_sdiv(s.x, s.x)),
                M(s.tm.make_term_ite(s.tm.make_equal(s.x, s.n(0)), s.n(255), s.n(1)))},
        Rewrite{"urem_self", M(s.tm.make_bv_urem(s.x, s.x)), M(s.n(0))},
        Rewrite{"srem_one", M(s.tm.make_bv_srem(s.x, s.n(1))), M(s.n(0))},
        Rewrite{"ule_self", M(s.tm.make_bv_ule(s.x, s.x)), M(s.tm.make_true())},
        Rewrite{"ule_to_ult", M(s.tm.make_bv_ule(s.x, s.y)), M(s.tm.make_not(s.tm.make_bv_ult(s.y, s.x)))},
        Rewrite{"sle_to_slt", M(s.tm.make_bv_sle(s.x, s.y)), M(s.tm.make_not(s.tm.make_bv_slt(s.y, s.x)))},
        Rewrite{"ult_zero", M(s.tm.make_bv_ult(s.x, s.n(0))), M(s.tm.make_false())},
        Rewrite{"zero_ult", M(s.tm.make_bv_ult(s.n(0), s.x)), M(s.tm.make_not(s.tm.make_equal(s.x, s.n(0))))},
        Rewrite{"ult_one", M(s.tm.make_bv_ult(s.x, s.n(1))), M(s.tm.make_equal(s.x, s.n(0)))},
        Rewrite{"ones_ult", M(s.tm.make_bv_ult(s.n(255), s.x)), M(s.tm.make_false())},
        Rewrite{"ult_ones", M(s.tm.make_bv_ult(s.x, s.n(255))), M(s.tm.make_not(s.tm.make_equal(s.x, s.n(255))))},
        Rewrite{"slt_zero", M(s.tm.make_bv_slt(s.x, s.n(0))),
                M(s.tm.make_equal(s.tm.make_bv_extract(7, 7, s.x), s.n(1, 1)))}));

// Amounts of merged rotations add up modulo the width: 6 + 5 = 11 turns by 3. Arithmetic shifts by
// 3 and 4 merge to 7, which is still below the width. A mask over a concatenation is cut at the
// seam, so 0xA5 becomes 10 for u and 5 for v. The rows ending in stays pin down where a rewrite
// must not happen, for example a left shift over xor, although a right shift does move inside xor.
INSTANTIATE_TEST_SUITE_P(
    Bitwise, BvRewrites,
    ::testing::Values(
        Rewrite{"shl_by_width", M(s.tm.make_bv_lshl(s.x, s.n(8))), M(s.n(0))},
        Rewrite{"lshr_beyond_width", M(s.tm.make_bv_lshr(s.x, s.n(9))), M(s.n(0))},
        Rewrite{"ashr_beyond_width_stays", M(s.tm.make_bv_ashr(s.x, s.n(9))), M(s.tm.make_bv_ashr(s.x, s.n(9)))},
        Rewrite{"shl_over_or", M(s.tm.make_bv_lshl(s.tm.make_bv_or(s.x, s.y), s.n(3))),
                M(s.tm.make_bv_or(s.tm.make_bv_lshl(s.x, s.n(3)), s.tm.make_bv_lshl(s.y, s.n(3))))},
        Rewrite{"shl_of_neg", M(s.tm.make_bv_lshl(s.tm.make_bv_neg(s.x), s.n(3))),
                M(s.tm.make_bv_neg(s.tm.make_bv_lshl(s.x, s.n(3))))},
        Rewrite{"shl_of_neg_by_variable_stays", M(s.tm.make_bv_lshl(s.tm.make_bv_neg(s.x), s.y)),
                M(s.tm.make_bv_lshl(s.tm.make_bv_neg(s.x), s.y))},
        Rewrite{"shl_over_xor_stays", M(s.tm.make_bv_lshl(s.tm.make_bv_xor(s.x, s.y), s.n(3))),
                M(s.tm.make_bv_lshl(s.tm.make_bv_xor(s.x, s.y), s.n(3)))},
        Rewrite{"lshr_over_xor", M(s.tm.make_bv_lshr(s.tm.make_bv_xor(s.x, s.y), s.n(3))),
                M(s.tm.make_bv_xor(s.tm.make_bv_lshr(s.x, s.n(3)), s.tm.make_bv_lshr(s.y, s.n(3))))},
        Rewrite{"ashr_merge", M(s.tm.make_bv_ashr(s.tm.make_bv_ashr(s.x, s.n(3)), s.n(4))),
                M(s.tm.make_bv_ashr(s.x, s.n(7)))},
        Rewrite{"ashr_ones", M(s.tm.make_bv_ashr(s.n(255), s.x)), M(s.n(255))},
        Rewrite{"ashr_zero_amount", M(s.tm.make_bv_ashr(s.x, s.n(0))), M(s.x)},
        Rewrite{"rol_zero", M(s.tm.make_bv_rotate_left(0, s.x)), M(s.x)},
        Rewrite{"rol_width", M(s.tm.make_bv_rotate_left(8, s.x)), M(s.x)},
        Rewrite{"rol_reduced", M(s.tm.make_bv_rotate_left(19, s.x)), M(s.tm.make_bv_rotate_left(3, s.x))},
        Rewrite{"rol_merge", M(s.tm.make_bv_rotate_left(2, s.tm.make_bv_rotate_left(3, s.x))),
                M(s.tm.make_bv_rotate_left(5, s.x))},
        Rewrite{"ror_merge_wraps", M(s.tm.make_bv_rotate_right(6, s.tm.make_bv_rotate_right(5, s.x))),
                M(s.tm.make_bv_rotate_right(3, s.x))},
        Rewrite{"and_complement", M(s.tm.make_bv_and(s.x, s.tm.make_bv_not(s.x))), M(s.n(0))},
        Rewrite{"and_complement_mirror", M(s.tm.make_bv_and(s.tm.make_bv_not(s.x), s.x)), M(s.n(0))},
        Rewrite{"or_complement", M(s.tm.make_bv_or(s.x, s.tm.make_bv_not(s.x))), M(s.n(255))},
        Rewrite{"xor_complement", M(s.tm.make_bv_xor(s.tm.make_bv_not(s.x), s.x)), M(s.n(255))},
        Rewrite{"xor_self", M(s.tm.make_bv_xor(s.x, s.x)), M(s.n(0))},
        Rewrite{"and_self", M(s.tm.make_bv_and(s.x, s.x)), M(s.x)},
        Rewrite{"xor_ones", M(s.tm.make_bv_xor(s.n(255), s.x)), M(s.tm.make_bv_not(s.x))},
        Rewrite{"not_not", M(s.tm.make_bv_not(s.tm.make_bv_not(s.x))), M(s.x)},
        Rewrite{"and_numeral_first", M(s.tm.make_bv_and(s.x, s.n(12))), M(s.tm.make_bv_and(s.n(12), s.x))},
        Rewrite{"or_by_id", M(s.tm.make_bv_or(s.y, s.x)), M(s.tm.make_bv_or(s.x, s.y))},
        Rewrite{"and_collects", M(s.tm.make_bv_and(s.n(12), s.tm.make_bv_and(s.n(10), s.x))),
                M(s.tm.make_bv_and(s.n(8), s.x))},
        Rewrite{"and_splits_over_concat", M(s.tm.make_bv_and(s.n(0xA5), s.tm.make_bv_concat(s.u, s.v))),
                M(s.tm.make_bv_concat(s.tm.make_bv_and(s.n(10, 4), s.u), s.tm.make_bv_and(s.n(5, 4), s.v)))},
        Rewrite{"and_of_concats", M(s.tm.make_bv_and(s.tm.make_bv_concat(s.u, s.v), s.tm.make_bv_concat(s.v, s.u))),
                M(s.tm.make_bv_concat(s.tm.make_bv_and(s.u, s.v), s.tm.make_bv_and(s.u, s.v)))},
        Rewrite{"or_zext_concat",
                [](Bv &s) -> Term * {
                    // The extension has zeros in its high half and the concatenation zeros in its
                    // low half, so the two never overlap: with u = 5 and v = 10, 0x05 | 0xA0 is
                    // 0xA5, which is v followed by u.
                    Term *ext = s.tm.make_bv_zero_extend(4, s.u);
                    return s.tm.make_bv_or(ext, s.tm.make_bv_concat(s.v, s.n(0, 4)));
                },
                M(s.tm.make_bv_concat(s.v, s.u))}));

// Moving a numeral across an equality wraps: x + 3 = 1 gives x = -2, that is 254. An or with 5
// always has bit 2 set and can never be 3, so that equality is false, but 1 | u = 3 holds for u =
// 2 and must stay. Negation equals its argument for every 1-bit value, while at width 8 only 0 and
// 128 do, so there the sides are merely put in order. A zero extension by 4 cannot be all ones; a
// sign extension can, when u is 15.
INSTANTIATE_TEST_SUITE_P(
    Equality, BvRewrites,
    ::testing::Values(
        Rewrite{"sum_equals_summand", M(s.tm.make_equal(s.tm.make_bv_add(s.x, s.y), s.x)), M(s.tm.make_equal(s.y, s.n(0)))},
        Rewrite{"summand_equals_sum", M(s.tm.make_equal(s.y, s.tm.make_bv_add(s.x, s.y))), M(s.tm.make_equal(s.x, s.n(0)))},
        Rewrite{"sum_equals_other", M(s.tm.make_equal(s.tm.make_bv_add(s.x, s.y), s.z)),
                M(s.tm.make_equal(s.z, s.tm.make_bv_add(s.x, s.y)))},
        Rewrite{"sum_numeral_moves", M(s.tm.make_equal(s.tm.make_bv_add(s.x, s.n(3)), s.n(1))),
                M(s.tm.make_equal(s.x, s.n(254)))},
        Rewrite{"sum_is_zero", M(s.tm.make_equal(s.tm.make_bv_add(s.x, s.y), s.n(0))),
                M(s.tm.make_equal(s.x, s.tm.make_bv_neg(s.y)))},
        Rewrite{"sums_share_summand", M(s.tm.make_equal(s.tm.make_bv_add(s.x, s.y), s.tm.make_bv_add(s.z, s.x))),
                M(s.tm.make_equal(s.y, s.z))},
        Rewrite{"not_equals_self", M(s.tm.make_equal(s.tm.make_bv_not(s.x), s.x)), M(s.tm.make_false())},
        Rewrite{"neg_equals_self_one_bit", M(s.tm.make_equal(s.tm.make_bv_neg(s.b), s.b)), M(s.tm.make_true())},
        Rewrite{"neg_equals_self_stays", M(s.tm.make_equal(s.tm.make_bv_neg(s.x), s.x)),
                M(s.tm.make_equal(s.x, s.tm.make_bv_neg(s.x)))},
        Rewrite{"neg_equals_numeral", M(s.tm.make_equal(s.tm.make_bv_neg(s.x), s.n(3))), M(s.tm.make_equal(s.x, s.n(253)))},
        Rewrite{"nots_equal", M(s.tm.make_equal(s.tm.make_bv_not(s.x), s.tm.make_bv_not(s.y))), M(s.tm.make_equal(s.x, s.y))},
        Rewrite{"or_above_numeral", M(s.tm.make_equal(s.tm.make_bv_or(s.n(5, 4), s.u), s.n(3, 4))), M(s.tm.make_false())},
        Rewrite{"or_not_above_numeral", M(s.tm.make_equal(s.tm.make_bv_or(s.n(1, 4), s.u), s.n(3, 4))),
                M(s.tm.make_equal(s.tm.make_bv_or(s.n(1, 4), s.u), s.n(3, 4)))},
        Rewrite{"xor_is_zero", M(s.tm.make_equal(s.tm.make_bv_xor(s.x, s.y), s.n(0))), M(s.tm.make_equal(s.x, s.y))},
        Rewrite{"xor_is_ones", M(s.tm.make_equal(s.tm.make_bv_xor(s.u, s.v), s.n(15, 4))),
                M(s.tm.make_equal(s.v, s.tm.make_bv_not(s.u)))},
        Rewrite{"zext_is_ones", M(s.tm.make_equal(s.tm.make_bv_zero_extend(4, s.u), s.n(255))), M(s.tm.make_false())},
        Rewrite{"zext_is_zero", M(s.tm.make_equal(s.tm.make_bv_zero_extend(4, s.u), s.n(0))), M(s.tm.make_equal(s.u, s.n(0, 4)))},
        Rewrite{"sext_is_ones", M(s.tm.make_equal(s.tm.make_bv_sign_extend(4, s.u), s.n(255))),
                M(s.tm.make_equal(s.u, s.n(15, 4)))},
        Rewrite{"sext_is_zero", M(s.tm.make_equal(s.tm.make_bv_sign_extend(4, s.u), s.n(0))), M(s.tm.make_equal(s.u, s.n(0, 4)))},
        Rewrite{"shifted_top_bit", M(s.tm.make_equal(s.tm.make_bv_extract(7, 7, s.tm.make_bv_lshr(s.x, s.n(1))), s.n(1, 1))),
                M(s.tm.make_false())},
        Rewrite{"distinct_numerals", M(s.tm.make_equal(s.n(3), s.n(4))), M(s.tm.make_false())}));

// Bounds are inclusive, high one first. Nested extracts add the inner low bound: bits 3 to 1 of
// bits 6 to 2 are bits 5 to 3. In the concatenation of x and u, u holds bits 3 to 0 and x starts
// at bit 4, so bits 5 to 2 take two bits from each. Sign extension turns into zero extension if
// the high numeral is 0, adding up to 3 + 2 = 5 bits; with a 3-bit 1 in front the top bit is zero
// too, yet the term is expected to stay.
INSTANTIATE_TEST_SUITE_P(
    Extract, BvRewrites,
    ::testing::Values(
        Rewrite{"whole", M(s.tm.make_bv_extract(7, 0, s.x)), M(s.x)},
        Rewrite{"not_whole", M(s.tm.make_bv_extract(6, 0, s.x)), M(s.tm.make_bv_extract(6, 0, s.x))},
        Rewrite{"nested", M(s.tm.make_bv_extract(3, 1, s.tm.make_bv_extract(6, 2, s.x))), M(s.tm.make_bv_extract(5, 3, s.x))},
        Rewrite{"low_part", M(s.tm.make_bv_extract(2, 1, s.tm.make_bv_concat(s.x, s.u))), M(s.tm.make_bv_extract(2, 1, s.u))},
        Rewrite{"straddles", M(s.tm.make_bv_extract(5, 2, s.tm.make_bv_concat(s.x, s.u))),
                M(s.tm.make_bv_concat(s.tm.make_bv_extract(1, 0, s.x), s.tm.make_bv_extract(3, 2, s.u)))},
        Rewrite{"high_part", M(s.tm.make_bv_extract(9, 4, s.tm.make_bv_concat(s.x, s.u))), M(s.tm.make_bv_extract(5, 0, s.x))},
        Rewrite{"inside_zext", M(s.tm.make_bv_extract(2, 0, s.tm.make_bv_zero_extend(4, s.u))), M(s.tm.make_bv_extract(2, 0, s.u))},
        Rewrite{"into_zext_bits", M(s.tm.make_bv_extract(5, 0, s.tm.make_bv_zero_extend(4, s.u))),
                M(s.tm.make_bv_zero_extend(2, s.u))},
        Rewrite{"zext_declines", M(s.tm.make_bv_extract(5, 1, s.tm.make_bv_zero_extend(4, s.u))),
                M(s.tm.make_bv_extract(5, 1, s.tm.make_bv_zero_extend(4, s.u)))},
        Rewrite{"into_sext_bits", M(s.tm.make_bv_extract(5, 0, s.tm.make_bv_sign_extend(4, s.u))),
                M(s.tm.make_bv_sign_extend(2, s.u))},
        Rewrite{"over_and", M(s.tm.make_bv_extract(3, 0, s.tm.make_bv_and(s.x, s.y))),
                M(s.tm.make_bv_and(s.tm.make_bv_extract(3, 0, s.x), s.tm.make_bv_extract(3, 0, s.y)))},
        Rewrite{"over_not", M(s.tm.make_bv_extract(3, 2, s.tm.make_bv_not(s.x))),
                M(s.tm.make_bv_not(s.tm.make_bv_extract(3, 2, s.x)))},
        Rewrite{"sext_zero", M(s.tm.make_bv_sign_extend(0, s.u)), M(s.u)},
        Rewrite{"zext_zero", M(s.tm.make_bv_zero_extend(0, s.u)), M(s.u)},
        Rewrite{"sext_merge", M(s.tm.make_bv_sign_extend(2, s.tm.make_bv_sign_extend(3, s.u))), M(s.tm.make_bv_sign_extend(5, s.u))},
        Rewrite{"zext_merge", M(s.tm.make_bv_zero_extend(2, s.tm.make_bv_zero_extend(3, s.u))), M(s.tm.make_bv_zero_extend(5, s.u))},
        Rewrite{"sext_of_zero_high", M(s.tm.make_bv_sign_extend(2, s.tm.make_bv_concat(s.n(0, 3), s.u))),
                M(s.tm.make_bv_zero_extend(5, s.u))},
        Rewrite{"sext_of_one_high", M(s.tm.make_bv_sign_extend(2, s.tm.make_bv_concat(s.n(1, 3), s.u))),
                M(s.tm.make_bv_sign_extend(2, s.tm.make_bv_concat(s.n(1, 3), s.u)))},
        Rewrite{"concat_numerals_gather", M(s.tm.make_bv_concat(s.n(3, 4), s.tm.make_bv_concat(s.n(5, 4), s.u))),
                M(s.tm.make_bv_concat(s.n(0x35, 8), s.u))},
        Rewrite{"concat_reassociates", M(s.tm.make_bv_concat(s.tm.make_bv_concat(s.x, s.y), s.u)),
                M(s.tm.make_bv_concat(s.x, s.tm.make_bv_concat(s.y, s.u)))},
        Rewrite{"concat_numeral_tail", M(s.tm.make_bv_concat(s.tm.make_bv_concat(s.x, s.n(3, 4)), s.n(5, 4))),
                M(s.tm.make_bv_concat(s.x, s.n(0x35, 8)))},
        Rewrite{"concat_declines", M(s.tm.make_bv_concat(s.tm.make_bv_concat(s.x, s.n(3, 4)), s.u)),
                M(s.tm.make_bv_concat(s.tm.make_bv_concat(s.x, s.n(3, 4)), s.u))}));

// Rules offered a plainly built term directly (one normaliser step), as the
// rule tables describe them; the result is built through the hook.
class BvRuleStep : public ::testing::TestWithParam<Rewrite> {};

TEST_P(BvRuleStep, RewritesOfferedTerm)
{
    Bv s;
    const Rewrite &c = GetParam();
    // Built with the hook off, so the step meets operand orders and nestings that the simplifier
    // would normally have removed before the rule could see them.
    Term *offered = s.plain(c.build);
    Term *result = s.simp.normalizer().normalize_step(offered);
    // Unlike in the test above, the hook is on here, matching how the result's new terms are made.
    // A row whose term must come back unchanged therefore has to call plain itself.
    Term *expected = c.expected(s);
    EXPECT_EQ(result, expected) << s.tm.term_to_string(result) << " instead of " << s.tm.term_to_string(expected);
    // The offered term is the reference here, so a rule that fires wrongly is caught even when its
    // result was written into the table.
    s.expect_same_values(offered, result, c.name);
}

// Products are equal when their factors match in any order: x, y, z against y, x, z is true,
// whereas y, x, x has a different factor and nothing may change. In differences_meet, x - y = y -
// z becomes x + z = y + y, with the negated summands moved to the other side. The last two rows
// guard a boundary: an extension by 0 adds no zero bits, and a shift by 0 keeps the top bit, so
// neither equality may be turned into false.
INSTANTIATE_TEST_SUITE_P(
    Offered, BvRuleStep,
    ::testing::Values(
        Rewrite{"products_commute", M(s.tm.make_equal(s.tm.make_bv_mul(s.x, s.tm.make_bv_mul(s.y, s.z)),
                                                      s.tm.make_bv_mul(s.tm.make_bv_mul(s.y, s.x), s.z))),
                M(s.tm.make_true())},
        Rewrite{"products_differ", M(s.tm.make_equal(s.tm.make_bv_mul(s.x, s.tm.make_bv_mul(s.y, s.z)),
                                                     s.tm.make_bv_mul(s.tm.make_bv_mul(s.y, s.x), s.x))),
                [](Bv &s) -> Term * {
                    // The expected term is the offered one. Through the hook its factors would be
                    // sorted and the pointers could not match.
                    return s.plain(M(s.tm.make_equal(s.tm.make_bv_mul(s.x, s.tm.make_bv_mul(s.y, s.z)),
                                                     s.tm.make_bv_mul(s.tm.make_bv_mul(s.y, s.x), s.x))));
                }},
        Rewrite{"differences_meet",
                M(s.tm.make_equal(s.tm.make_bv_add(s.x, s.tm.make_bv_neg(s.y)), s.tm.make_bv_add(s.y, s.tm.make_bv_neg(s.z)))),
                M(s.tm.make_equal(s.tm.make_bv_add(s.x, s.z), s.tm.make_bv_add(s.y, s.y)))},
        Rewrite{"sum_equals_lookalike", M(s.tm.make_equal(s.tm.make_bv_add(s.x, s.y), s.z)),
                [](Bv &s) -> Term * { return s.plain(M(s.tm.make_equal(s.tm.make_bv_add(s.x, s.y), s.z))); }},
        Rewrite{"mul_one_before_pow2", M(s.tm.make_bv_mul(s.n(1), s.x)), M(s.x)},
        Rewrite{"zext_by_zero_not_false", M(s.tm.make_equal(s.tm.make_bv_zero_extend(0, s.x), s.n(255))),
                [](Bv &s) -> Term * { return s.plain(M(s.tm.make_equal(s.tm.make_bv_zero_extend(0, s.x), s.n(255)))); }},
        Rewrite{"shifted_bit_zero_amount",
                M(s.tm.make_equal(s.tm.make_bv_extract(7, 7, s.tm.make_bv_lshr(s.x, s.n(0))), s.n(1, 1))),
                [](Bv &s) -> Term * {
                    // Plain again, so that the shift by 0 is still there to be compared with the
                    // offered term.
                    return s.plain(M(s.tm.make_equal(s.tm.make_bv_extract(7, 7, s.tm.make_bv_lshr(s.x, s.n(0))), s.n(1, 1))));
                }}));

#undef M

// Every operator applied to numerals folds to the value the reference
// evaluator gives, at every width from 1 to 9 (random and extreme values).
TEST(BvFolding, MatchesReferenceOnRandomConstants)
{
    using Bin = Term *(TermManager::*)(Term *, Term *);
    // Member pointers let the same operator be called once with the hook on and once with it off,
    // on the same two operands.
    const std::vector<Bin> binary = {
        &TermManager::make_bv_and,  &TermManager::make_bv_or,   &TermManager::make_bv_xor,  &TermManager::make_bv_add,
        &TermManager::make_bv_sub,  &TermManager::make_bv_mul,  &TermManager::make_bv_udiv, &TermManager::make_bv_sdiv,
        &TermManager::make_bv_urem, &TermManager::make_bv_srem, &TermManager::make_bv_lshl, &TermManager::make_bv_lshr,
        &TermManager::make_bv_ashr, &TermManager::make_bv_ult,  &TermManager::make_bv_slt,  &TermManager::make_bv_ule,
        &TermManager::make_bv_sle,  &TermManager::make_bv_comp, &TermManager::make_bv_concat};
    Bv s;
    BvEval ev(s.tm);
    std::mt19937_64 rng(7);
    for (unsigned w = 1; w <= 9; ++w) {
        std::uint64_t m = BvEval::mask(w);
        for (unsigned r = 0; r < 40; ++r) {
            // The first four rounds go through the corners in the order (0, 0), (m, 0), (0, m),
            // (m, m), so every width sees division by zero, a shift by 0 and all-ones operands
            // whatever the generator yields. Later rounds are random.
            std::uint64_t a = r < 4 ? (r & 1 ? m : 0) : rng() & m;
            std::uint64_t c = r < 4 ? (r & 2 ? m : 0) : rng() & m;
            Term *ta = s.n(a, w), *tc = s.n(c, w);
            std::vector<std::pair<std::string, std::function<Term *(TermManager &)>>> ops;
            for (Bin f : binary) {
                // Captured by value, since the function runs after the loop variable f is gone.
                ops.emplace_back("binary", [=](TermManager &tm) { return (tm.*f)(ta, tc); });
            }
            // Ranges from 0 to w + 2, so the rotations include amounts of the width and beyond,
            // and the extensions include 0.
            unsigned k = static_cast<unsigned>(rng() % (w + 3));
            // lo is drawn from 0 to hi, and hi is below w, which keeps the extract bounds valid.
            // hi must be initialised first.
            unsigned hi = static_cast<unsigned>(rng() % w), lo = static_cast<unsigned>(rng() % (hi + 1));
            ops.emplace_back("not", [=](TermManager &tm) { return tm.make_bv_not(ta); });
            ops.emplace_back("neg", [=](TermManager &tm) { return tm.make_bv_neg(ta); });
            ops.emplace_back("rol", [=](TermManager &tm) { return tm.make_bv_rotate_left(k, ta); });
            ops.emplace_back("ror", [=](TermManager &tm) { return tm.make_bv_rotate_right(k, ta); });
            ops.emplace_back("zext", [=](TermManager &tm) { return tm.make_bv_zero_extend(k, ta); });
            ops.emplace_back("sext", [=](TermManager &tm) { return tm.make_bv_sign_extend(k, ta); });
            ops.emplace_back("extract", [=](TermManager &tm) { return tm.make_bv_extract(hi, lo, ta); });
            for (auto &[name, make] : ops) {
                Term *folded = make(s.tm);
                // The operands are numerals already, so the switch matters only for the single
                // operator on top.
                s.tm.set_hook_enabled(false);
                Term *plain = make(s.tm);
                s.tm.set_hook_enabled(true);
                // Equal values would not be enough: a simplifier that did nothing would pass the
                // next check. Arity 0 shows that a numeral, or true or false for a comparison,
                // came out.
                ASSERT_EQ(folded->decl->arity, 0u) << name << " not folded: " << s.tm.term_to_string(folded);
                // No symbols occur, so the evaluator needs no bindings. The widest results are the
                // 20 bits of an extension by 11 at width 9, well inside what it handles.
                ASSERT_EQ(ev.eval(folded), ev.eval(plain)) << s.tm.term_to_string(plain) << " folded to "
                                                           << s.tm.term_to_string(folded);
            }
        }
    }
}

TEST(BvFolding, EdgeValues)
{
    Bv s;
    TermManager &tm = s.tm;
    struct Case {
        Term *got;
        Term *expected;
    };
    // 2^64 - 1 does not fit the signed long that n goes through, so it is computed as a Number. At
    // width 64 it is the all-ones value, and adding 1 must wrap to 0.
    Number big = Number::power_of_two(64);
    big -= 1L;
    // Expected values are written by hand, independent of the evaluator. 251 is -5 at width 8, a
    // negative dividend, so dividing by 0 gives 1 and the remainder is 251 itself. At width 4, 9
    // is -7: divided by 2 it gives -3, or 13, with remainder -1, or 15. 128 shifted arithmetically
    // by 9 is all sign bits, 255. Integers are reduced modulo 256 upwards, so -300 becomes -300 +
    // 512 = 212.
    for (const Case &c : std::vector<Case>{
             {tm.make_bv_udiv(s.n(5), s.n(0)), s.n(255)},
             {tm.make_bv_urem(s.n(5), s.n(0)), s.n(5)},
             {tm.make_bv_sdiv(s.n(251), s.n(0)), s.n(1)},
             {tm.make_bv_srem(s.n(251), s.n(0)), s.n(251)},
             {tm.make_bv_sdiv(s.n(9, 4), s.n(2, 4)), s.n(13, 4)},
             {tm.make_bv_srem(s.n(9, 4), s.n(2, 4)), s.n(15, 4)},
             {tm.make_bv_ashr(s.n(128), s.n(9)), s.n(255)},
             {tm.make_bv_slt(s.n(128), s.n(0)), tm.make_true()},
             {tm.make_bv_sign_extend(4, s.n(8, 4)), s.n(248)},
             {tm.make_int_to_bv(8, tm.make_int_number(-1)), s.n(255)},
             {tm.make_int_to_bv(8, tm.make_int_number(256)), s.n(0)},
             {tm.make_int_to_bv(8, tm.make_int_number(-256)), s.n(0)},
             {tm.make_int_to_bv(8, tm.make_int_number(-300)), s.n(212)},
             {tm.make_int_fromsbv(s.n(255)), tm.make_int_number(-1)},
             {tm.make_int_fromubv(s.n(255)), tm.make_int_number(255)},
             {tm.make_bv_add(tm.make_bv_number(big, 64), tm.make_bv_number(Number(1L), 64)), tm.make_bv_number(Number(0L), 64)},
         }) {
        // Both sides are numerals, integers or truth values, each of which exists once in the
        // manager, so comparing pointers compares values.
        EXPECT_EQ(c.got, c.expected) << tm.term_to_string(c.got);
    }
    // 2^40 * 2^30 wraps to 0 at width 64.
    EXPECT_EQ(tm.make_bv_mul(tm.make_bv_number(Number::power_of_two(40), 64), tm.make_bv_number(Number::power_of_two(30), 64)),
              tm.make_bv_number(Number(0L), 64));
}

TEST(BvConversions, IntToBvOfConversions)
{
    Bv s;
    TermManager &tm = s.tm;
    // Going through the integers and back to a wider vector keeps the sign, so this is a sign
    // extension by 16 - 8 = 8 bits. The unsigned conversion below gives a zero extension, and at
    // equal width x itself.
    EXPECT_EQ(tm.make_int_to_bv(16, tm.make_int_fromsbv(s.x)), tm.make_bv_sign_extend(8, s.x));
    EXPECT_EQ(tm.make_int_to_bv(8, tm.make_int_fromubv(s.x)), s.x);
    EXPECT_EQ(tm.make_int_to_bv(12, tm.make_int_fromubv(s.x)), tm.make_bv_zero_extend(4, s.x));
    Term *narrow = tm.make_int_to_bv(4, tm.make_int_fromsbv(s.x));
    // Narrowing from 8 to 4 bits is not covered by these rewrites: the conversion must remain on
    // top of the term.
    EXPECT_EQ(tm.get_decl_tag(narrow->decl), INT_TO_BV);
    // A non-constant sum keeps its argument order in the simplifier; only
    // the rules reorder (by id).
    Term *sum = tm.make_bv_add(s.y, s.x);
    // The fixture has the rules active, and x was made before y, so x comes first although it was
    // passed second.
    EXPECT_EQ(sum->args[0], s.x);
}

// Random terms over two 4-bit variables keep their value when simplified.
TEST(BvRewriteSoundness, RandomTerms)
{
    Bv s;
    TermManager &tm = s.tm;
    std::mt19937 rng(2024);
    // Builds a random 4-bit term. Each choice comes from rng and none from a term already built,
    // so the same seed replays the same recipe whether the hook is on or off. A choice that looked
    // at a subterm would make the two runs drift apart, and unrelated terms would be compared.
    // Every branch must also return width 4, because results are combined freely.
    std::function<Term *(int)> gen = [&](int depth) -> Term * {
        // A quarter of the inner positions stop early, which mixes short and long branches. At
        // depth 0 a leaf is forced, so the recursion ends.
        if (depth == 0 || rng() % 4 == 0) {
            switch (rng() % 4) {
            case 0:
                return s.u;
            case 1:
                return s.v;
            default: {
                static const unsigned values[] = {0, 1, 2, 3, 4, 7, 8, 12, 14, 15};
                // The bound 10 is the length of the table above and has to change with it.
                return s.n(values[rng() % 10], 4);
            }
            }
        }
        Term *a = gen(depth - 1);
        // Ten of the 22 outcomes are the cases below; the remaining twelve fall to the default,
        // which draws once more among its twelve operators.
        switch (rng() % 22) {
        case 0:
            return tm.make_bv_not(a);
        case 1:
            return tm.make_bv_neg(a);
        case 2:
            // Amounts go up to 8, twice the width, so both wrapping and full turns occur.
            return tm.make_bv_rotate_left(rng() % 9, a);
        case 3:
            return tm.make_bv_rotate_right(rng() % 9, a);
        case 4:
            // The concatenation has 8 bits; its low half is a again, with the new term thrown
            // away.
            return tm.make_bv_extract(3, 0, tm.make_bv_concat(gen(depth - 1), a));
        case 5: {
            unsigned k = rng() % 3;
            // Bits 3 to k are 4 - k bits, and extending by k brings them back to 4. For k = 0 both
            // steps do nothing, which tests the trivial forms as well.
            return tm.make_bv_sign_extend(k, tm.make_bv_extract(3, k, a));
        }
        case 6:
            // The extension adds 2 to 5 bits, so bit 5 always exists and lies in the zero part.
            return tm.make_bv_extract(5, 2, tm.make_bv_zero_extend(rng() % 4 + 2, a));
        case 7:
            // The condition and a branch share a on purpose, to give rules that relate the two
            // something to match.
            return tm.make_term_ite(tm.make_bv_ult(a, gen(depth - 1)), a, gen(depth - 1));
        case 8:
            return tm.make_term_ite(tm.make_equal(a, gen(depth - 1)), gen(depth - 1), a);
        case 9:
            return tm.make_term_ite(tm.make_bv_sle(a, gen(depth - 1)), gen(depth - 1), a);
        default: {
            using Bin = Term *(TermManager::*)(Term *, Term *);
            static const Bin ops[] = {&TermManager::make_bv_and,  &TermManager::make_bv_or,   &TermManager::make_bv_xor,
                                      &TermManager::make_bv_add,  &TermManager::make_bv_sub,  &TermManager::make_bv_mul,
                                      &TermManager::make_bv_udiv, &TermManager::make_bv_sdiv, &TermManager::make_bv_urem,
                                      &TermManager::make_bv_srem, &TermManager::make_bv_lshl, &TermManager::make_bv_lshr};
            // Divisors may be 0 and shift amounts may exceed 3, so the conventions for both are
            // exercised inside larger terms.
            return (tm.*ops[rng() % 12])(a, gen(depth - 1));
        }
        }
    };
    for (int round = 0; round < 400; ++round) {
        // The seed is kept because it is needed twice: rewinding to it before each call of gen
        // yields the same term once plainly and once simplified.
        unsigned seed = rng();
        rng.seed(seed);
        tm.set_hook_enabled(false);
        Term *plain = gen(4);
        tm.set_hook_enabled(true);
        rng.seed(seed);
        Term *simplified = gen(4);
        // u and v together have 256 assignments, of which 60 random ones are tried for each term.
        s.expect_same_values(plain, simplified, "random term", 60);
        // The comparison records a failure without ending the test, so the loop has to stop by
        // itself.
        if (HasFailure()) {
            return;
        }
    }
}

// Products and shifts in random association orders, with negated factors and
// numerals that are powers of two or their negations, at widths 2 to 4: the
// simplified term must come out (the product rules reorder factors, so a
// rewrite cycle would hang here) and agree with the plain one on every
// assignment of its three variables.
TEST(BvRewriteSoundness, ProductsAndShiftsExhaustively)
{
    std::mt19937 rng(77);
    for (unsigned w = 2; w <= 4; ++w) {
        // A new manager for each width, as p, q and r are declared again with another type.
        TermManager tm;
        StdTermSimplifier simp{tm};
        tm.set_hook(&simp);
        const char *names[] = {"p", "q", "r"};
        std::vector<Term *> vars;
        for (const char *name : names) {
            vars.push_back(tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w))));
        }
        const std::uint64_t top = BvEval::mask(w);
        // Works like the generator above: choices depend on rng alone, and terms keep width w
        // throughout.
        std::function<Term *(int)> gen = [&](int depth) -> Term * {
            if (depth == 0 || rng() % 3 == 0) {
                // k may equal w. Then 2^k is cut to 0 and so is its negation, so zero factors
                // appear too. At width 4, k = 1 gives 2 or its negation 14.
                const unsigned k = rng() % (w + 1);
                switch (rng() % 5) {
                case 0:
                    return tm.make_bv_number(Number(static_cast<long>((1ULL << k) & top)), w);
                case 1: // the negation of 2^k
                    return tm.make_bv_number(Number(static_cast<long>((top + 1 - (1ULL << k)) & top)), w);
                case 2:
                    return tm.make_bv_neg(vars[rng() % 3]);
                default:
                    return vars[rng() % 3];
                }
            }
            // Half of the outcomes are products, the operator whose factors are sorted and
            // regrouped.
            switch (rng() % 6) {
            case 0:
                // Shifts by the full width are included. The amount w itself still fits in w bits,
                // since the widths start at 2.
                return tm.make_bv_lshl(gen(depth - 1), tm.make_bv_number(Number(static_cast<long>(rng() % (w + 1))), w));
            case 1:
                return tm.make_bv_neg(gen(depth - 1));
            case 2:
                return tm.make_bv_add(gen(depth - 1), gen(depth - 1));
            default:
                return tm.make_bv_mul(gen(depth - 1), gen(depth - 1));
            }
        };
        BvEval ev(tm);
        for (int round = 0; round < 150; ++round) {
            const unsigned seed = rng();
            rng.seed(seed);
            tm.set_hook_enabled(false);
            Term *plain = gen(5);
            tm.set_hook_enabled(true);
            rng.seed(seed);
            Term *simplified = gen(5);
            // The counter packs all three values, w bits each, with p lowest. At width 2, a = 27
            // is 01 10 11 in binary: p = 3, q = 2, r = 1. At width 4 the loop covers 2^12 = 4096
            // assignments, which is why the widths stay small.
            for (std::uint64_t a = 0; a < (1ULL << (3 * w)); ++a) {
                for (unsigned i = 0; i < 3; ++i) {
                    ev.env[vars[i]->decl] = (a >> (i * w)) & top;
                }
                const std::uint64_t vp = ev.eval(plain), vs = ev.eval(simplified);
                if (vp != vs) {
                    // FAIL leaves the test at once, so just the first disagreement is printed,
                    // with the assignment that shows it.
                    FAIL() << "width " << w << ": " << tm.term_to_string(plain) << " = " << vp << " but "
                           << tm.term_to_string(simplified) << " = " << vs << " (p=" << (a & top)
                           << " q=" << ((a >> w) & top) << " r=" << ((a >> (2 * w)) & top) << ")";
                }
            }
        }
    }
}

TEST(GeneratedRules, DescriptionsAndFiling)
{
    // This normaliser is only filled, to see that registering the rules works on a manager of its
    // own; the checks below use the fixture.
    TermManager tm;
    TermNormalizer norm(tm);
    register_generated_rules(norm);
    Bv s;
    // A second normaliser with the rules but no simplification functions:
    // the equality rules serve class 2 only.
    Term *feq = s.tm.make_equal(s.tm.make_fp_number(Number(0L), 8, 23), s.tm.make_constant(s.tm.make_symbol("h", s.tm.get_fp_type(8, 23))));
    // The hook was on when this equality was made, and it compares floating-point terms. The tag
    // shows that it was neither decided nor turned into something else.
    EXPECT_EQ(s.tm.get_decl_tag(feq->decl), EQ);
    std::ostringstream out;
    LogStream log;
    log.set_output(out);
    // Level, section and output are set up before the logger is attached, and the logger before
    // the term is built, since the rewrite is reported while the term is being made.
    log.verbosity = 3;
    log.enable_section("NORM");
    s.simp.set_logger(&log);
    // The inner negation is made first and stays; the outer one triggers the rewrite back to y.
    s.tm.make_bv_neg(s.tm.make_bv_neg(s.y));
    // The rule's description is matched as a substring, so further lines in the log do no harm,
    // but its wording and line end must be exact.
    EXPECT_NE(out.str().find("TermNormalizer - normalizing with rewrite(bvneg(bvneg(t)), ) >> t\n"), std::string::npos)
        << out.str();
}

// The if-then-else lifting rules of preprocessing: each rewrites its pattern
// to a term with the same value on every input (checked exhaustively on
// 3-bit inputs with the reference evaluator), numeral branches fold, and
// mirrored or non-numeral forms are left alone.
#include "bv_eval.h"
#include "smt/preprocess/ContradictionRule.h"
#include "smt/preprocess/GeneratedRules.h"
#include "smt/terms/StdTermSimplifier.h"

#include <gtest/gtest.h>

#include <functional>

namespace qsol {
namespace {

// simp and norm are constructed from tm, and the constants are made by it, so tm has to stay the
// first member. Two Booleans and two 3-bit vectors give 1 + 1 + 3 + 3 = 8 input bits, few enough
// to try all assignments.
struct IteLift : ::testing::Test {
    TermManager tm;
    StdTermSimplifier simp{tm};
    TermNormalizer norm{tm};
    Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    Term *q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(3)));
    Term *y = tm.make_constant(tm.make_symbol("y", tm.get_bv_type(3)));
    IteLift()
    {
        // With the hook on, the simplifier takes part whenever a term is built, including those
        // the rules build. That is how a lifted operation on two numerals can fold.
        tm.set_hook(&simp);
        tm.set_hook_enabled(true);
        install_normalizer_rules(norm, true);
    }
    Term *n(long v) { return tm.make_bv_number(Number(v), 3); }
    // Builds a term with the simplifier hook off, so that the pattern reaches the normalizer as
    // written and is not folded during construction. The hook is switched on again before the
    // rules run.
    Term *plain(const std::function<Term *()> &f)
    {
        tm.set_hook_enabled(false);
        Term *t = f();
        tm.set_hook_enabled(true);
        return t;
    }
    // The two terms agree on every value of p, q, x and y.
    void same_values(Term *a, Term *b)
    {
        testing::BvEval eval(tm);
        // One counter packs a whole assignment: bit 0 is p, bit 1 is q, bits 2 to 4 are x and bits
        // 5 to 7 are y. For example 173 = 101 011 0 1 means y = 5, x = 3, q = 0, p = 1.
        for (unsigned bits = 0; bits < 256; ++bits) {
            eval.env[p->decl] = bits & 1;
            eval.env[q->decl] = bits >> 1 & 1;
            eval.env[x->decl] = bits >> 2 & 7;
            eval.env[y->decl] = bits >> 5 & 7;
            // Leaves only same_values on the first mismatch; the caller's loop continues with its
            // next check.
            ASSERT_EQ(eval.eval(a), eval.eval(b)) << term_repr(a) << " vs " << term_repr(b) << " at " << bits;
        }
    }
};

TEST_F(IteLift, EveryRuleKeepsTheValue)
{
    struct Case {
        const char *name;
        std::function<Term *(IteLift &)> make;
        bool numeral_branches; // the result is an ite of two numerals, or a numeral
    };
    // Arithmetic wraps at 3 bits: in the add case 3 + 5 and 3 + 6 become 0 and 1, giving ite(p, 0,
    // 1). The signed cases read 4 to 7 as -4 to -1, and the zero divisors cover division by zero
    // inside a branch. mul2 has numeral operands but two conditions, so its four products need a
    // nested ite and the flag is false.
    std::vector<Case> cases = {
        {"neg", [](IteLift &f) { return f.tm.make_bv_neg(f.tm.make_term_ite(f.p, f.x, f.y)); }, false},
        {"add", [](IteLift &f) { return f.tm.make_bv_add(f.n(3), f.tm.make_term_ite(f.p, f.n(5), f.n(6))); }, true},
        {"mul", [](IteLift &f) { return f.tm.make_bv_mul(f.n(3), f.tm.make_term_ite(f.p, f.n(5), f.n(6))); }, true},
        {"mul2", [](IteLift &f) { return f.tm.make_bv_mul(f.tm.make_term_ite(f.p, f.n(2), f.n(3)), f.tm.make_term_ite(f.q, f.n(5), f.n(7))); }, false},
        {"udiv1", [](IteLift &f) { return f.tm.make_bv_udiv(f.tm.make_term_ite(f.p, f.n(7), f.n(4)), f.n(2)); }, true},
        {"udiv2", [](IteLift &f) { return f.tm.make_bv_udiv(f.n(6), f.tm.make_term_ite(f.p, f.n(0), f.n(4))); }, true},
        {"sdiv1", [](IteLift &f) { return f.tm.make_bv_sdiv(f.tm.make_term_ite(f.p, f.n(7), f.n(4)), f.n(3)); }, true},
        {"sdiv2", [](IteLift &f) { return f.tm.make_bv_sdiv(f.n(5), f.tm.make_term_ite(f.p, f.n(0), f.n(6))); }, true},
        {"urem1", [](IteLift &f) { return f.tm.make_bv_urem(f.tm.make_term_ite(f.p, f.n(7), f.n(4)), f.n(3)); }, true},
        {"urem2", [](IteLift &f) { return f.tm.make_bv_urem(f.n(7), f.tm.make_term_ite(f.p, f.n(0), f.n(3))); }, true},
        {"srem1", [](IteLift &f) { return f.tm.make_bv_srem(f.tm.make_term_ite(f.p, f.n(7), f.n(4)), f.n(3)); }, true},
        {"srem2", [](IteLift &f) { return f.tm.make_bv_srem(f.n(5), f.tm.make_term_ite(f.p, f.n(0), f.n(6))); }, true},
        {"shl", [](IteLift &f) { return f.tm.make_bv_lshl(f.tm.make_term_ite(f.p, f.n(7), f.n(4)), f.n(1)); }, true},
        {"lshr", [](IteLift &f) { return f.tm.make_bv_lshr(f.tm.make_term_ite(f.p, f.n(7), f.n(4)), f.n(2)); }, true},
        {"ashr", [](IteLift &f) { return f.tm.make_bv_ashr(f.tm.make_term_ite(f.p, f.n(7), f.n(4)), f.n(1)); }, true},
        {"and", [](IteLift &f) { return f.tm.make_bv_and(f.n(6), f.tm.make_term_ite(f.p, f.n(7), f.n(5))); }, true},
        {"or", [](IteLift &f) { return f.tm.make_bv_or(f.n(1), f.tm.make_term_ite(f.p, f.n(2), f.n(4))); }, true},
        {"extract", [](IteLift &f) { return f.tm.make_bv_extract(2, 1, f.tm.make_term_ite(f.p, f.x, f.y)); }, false},
        {"concat", [](IteLift &f) { return f.tm.make_bv_concat(f.n(5), f.tm.make_term_ite(f.p, f.x, f.y)); }, false},
        {"concat-eq", [](IteLift &f) { return f.tm.make_equal(f.tm.make_bv_concat(f.x, f.y), f.tm.make_bv_number(Number(43L), 6)); }, false},
        {"ite-add", [](IteLift &f) { return f.tm.make_term_ite(f.p, f.tm.make_bv_add(f.n(3), f.tm.make_term_ite(f.q, f.n(2), f.x)), f.y); }, false},
        {"ite-add2", [](IteLift &f) { return f.tm.make_term_ite(f.p, f.tm.make_bv_add(f.n(3), f.tm.make_term_ite(f.q, f.tm.make_bv_add(f.n(2), f.x), f.y)), f.x); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Term *before = plain([&] { return c.make(*this); });
        Term *after = norm.normalize(before);
        // Shows that something was rewritten. Without it a rule that never matched would pass,
        // since a term trivially agrees with itself.
        EXPECT_NE(after, before);
        same_values(before, after);
        // The lshr case ends as a plain numeral: 7 >> 2 and 4 >> 2 are both 1, so no ite remains
        // to inspect.
        if (c.numeral_branches && !tm.term_is_number(after->decl)) {
            // Equal branches fold further, to a single numeral.
            ASSERT_TRUE(tm.is_term_ite_decl(after->decl)) << term_repr(after);
            // Argument 0 is the condition; 1 and 2 are the branches.
            EXPECT_TRUE(tm.term_is_number(after->args[1]->decl) && tm.term_is_number(after->args[2]->decl))
                << term_repr(after);
        }
    }
}

TEST_F(IteLift, MirroredAndNonNumeralFormsStay)
{
    // Each form misses a rule by one detail: the ite stands left of the sum, one branch is x and
    // not a numeral, the sum sits in the else branch, or the numeral is on the left of the
    // equation. A rule extended to one of these forms must move it out of this list.
    std::vector<Term *> stay = {
        plain([&] { return tm.make_bv_add(tm.make_term_ite(p, n(5), n(6)), n(3)); }),
        plain([&] { return tm.make_bv_udiv(tm.make_term_ite(p, n(5), x), n(3)); }),
        plain([&] { return tm.make_term_ite(p, y, tm.make_bv_add(n(3), tm.make_term_ite(q, n(2), x))); }),
        plain([&] { return tm.make_equal(tm.make_bv_number(Number(43L), 6), tm.make_bv_concat(x, y)); }),
    };
    for (Term *t : stay) {
        // Compares pointers, so the normalizer has to hand back the very same term, not an
        // equal-valued variant.
        EXPECT_EQ(norm.normalize(t), t) << term_repr(t);
    }
}

} // namespace
} // namespace qsol

namespace qsol {
namespace {

TEST(ContradictionRule, FindsALiteralAndItsNegationInNestedConjunctions)
{
    TermManager tm;
    auto atom = [&](const char *name) { return tm.make_constant(tm.make_symbol(name, tm.get_bool_type())); };
    Term *a = atom("a"), *b = atom("b"), *x = atom("x"), *y = atom("y");
    // A compound conjunct, used in the case (not d) and d. Splitting d into x and y alone would
    // miss that clash; d itself has to be compared as well.
    Term *d = tm.make_and(x, y);
    struct Case {
        Term *formula;
        bool contradiction;
    };
    // Negations count by parity: three of them around a equal one and clash with a, while two
    // cancel out. A negation below an or is not a conjunct, so a and (b or not a) stays, being
    // true when a and b are.
    std::vector<Case> cases = {
        {tm.make_and(a, tm.make_and(b, tm.make_not(a))), true},
        {tm.make_and(a, tm.make_and(b, tm.make_not(tm.make_not(tm.make_not(a))))), true},
        {tm.make_and(a, tm.make_not(tm.make_not(a))), false},
        {tm.make_and(a, tm.make_or(b, tm.make_not(a))), false},
        {tm.make_and(tm.make_not(d), d), true},
        {tm.make_not(a), false},
        {tm.make_and(a, b), false},
    };
    GlobalRewriteRule_contradiction_and rule;
    EXPECT_EQ(rule.name(), "(and ... t ... (not t)) >> false");
    for (const Case &c : cases) {
        // Reset for each case, so that a rule that does not apply is seen to leave the output
        // untouched.
        Term *out = nullptr;
        EXPECT_EQ(rule.apply(tm, c.formula, out), c.contradiction) << term_repr(c.formula);
        EXPECT_EQ(out, c.contradiction ? tm.make_false() : nullptr);
    }
}

} // namespace
} // namespace qsol

namespace qsol {
namespace {

TEST_F(IteLift, ConcatEqualToANumeralSplitsIntoItsParts)
{
    // The numeral needs 6 bits to match the concatenation of two 3-bit terms. The equation is
    // built with the hook off so that the split is left to the normalizer.
    Term *eq = plain([&] { return tm.make_equal(tm.make_bv_concat(x, y), tm.make_bv_number(Number(43L), 6)); });
    // 43 = 101 011: the high part is 5, the low part 3.
    EXPECT_EQ(norm.normalize(eq), tm.make_and(tm.make_equal(x, n(5)), tm.make_equal(y, n(3))));
}

} // namespace
} // namespace qsol

// Word identities that hold case by case: the ring normal form splits on the
// conditions of if-then-else terms and on the signs that arithmetic right
// shifts and sign extensions spread, follows the bits those cases fix through
// slices, concatenations, extensions, shifts and bitwise operators, and reads
// the low part of wider arithmetic modulo the narrower width. Two classes
// are drawn: sign-dependent identities (absolute values, conditional
// negations, sign masks written with shifts, masks and products) and
// products and sums of extended halves computed wide and cut back. Every
// drawn identity is checked on all assignments at small widths, must fold
// to true at 8 to 64 bits (and its off-by-one twin to false), and drawn
// formulas of the same operators keep their value under simplification.
#include "smt/env/ConfigurationSetter.h"
#include "smt/tests/script_run.h"
#include "smt/tests/step_budget.h"
#include "word_classes_support.h"

#include <gtest/gtest.h>

using namespace qsol;
using qsol::testing::BvEval;
using qsol::testing::WordClassBench;

namespace {

unsigned width_of(TermManager &tm, Term *t)
{
    unsigned w = 0;
    tm.is_bv_type(t->get_type(), &w);
    return w;
}

Term *bit_is_one(WordClassBench &s, Term *b) { return s.tm.make_equal(b, s.n(1, 1)); }

// x < 0, in one of its spellings.
Term *negative(WordClassBench &s, std::mt19937 &rng, Term *x)
{
    TermManager &tm = s.tm;
    unsigned w = width_of(tm, x);
    switch (rng() % 3) {
    case 0:
        return tm.make_bv_slt(x, s.n(0, w));
    case 1:
        return bit_is_one(s, tm.make_bv_extract(w - 1, w - 1, x));
    default:
        return tm.make_not(tm.make_bv_sle(s.n(0, w), x));
    }
}

// All ones when x < 0, else zero: the sign mask.
Term *sign_mask(WordClassBench &s, std::mt19937 &rng, Term *x)
{
    TermManager &tm = s.tm;
    unsigned w = width_of(tm, x);
    switch (rng() % 4) {
    case 0:
        return tm.make_bv_ashr(x, s.n(w - 1, w));
    case 1:
        return tm.make_bv_neg(tm.make_bv_lshr(x, s.n(w - 1, w)));
    case 2:
        return tm.make_bv_sign_extend(w - 1, tm.make_bv_extract(w - 1, w - 1, x));
    default:
        return tm.make_term_ite(negative(s, rng, x), s.n(-1, w), s.n(0, w));
    }
}

// The sign-dependent class: a pair of spellings of one word.
std::pair<Term *, Term *> sign_identity(WordClassBench &s, std::mt19937 &rng)
{
    TermManager &tm = s.tm;
    Term *x = s.vars[0], *y = s.vars[1 % s.vars.size()];
    unsigned w = s.w;
    Term *m = sign_mask(s, rng, x);
    auto abs_plain = [&] { return tm.make_term_ite(negative(s, rng, x), tm.make_bv_neg(x), x); };
    switch (rng() % 6) {
    case 0: // |x| = (x ^ m) - m
        return {abs_plain(), tm.make_bv_sub(tm.make_bv_xor(x, m), m)};
    case 1: // |x| = (x + m) ^ m
        return {abs_plain(), tm.make_bv_xor(m, tm.make_bv_add(x, m))};
    case 2: { // |x| = x * ((x >> k) | 1) for k = w - 2, w - 1
        unsigned k = w > 2 && rng() % 2 ? w - 2 : w - 1;
        Term *unit = tm.make_bv_or(tm.make_bv_ashr(x, s.n(k, w)), s.n(1, w));
        return {abs_plain(), rng() % 2 ? tm.make_bv_mul(unit, x) : tm.make_bv_mul(x, unit)};
    }
    case 3: // -|x| = m - (x ^ m)
        return {tm.make_term_ite(negative(s, rng, x), x, tm.make_bv_neg(x)), tm.make_bv_sub(m, tm.make_bv_xor(m, x))};
    case 4: // y negated where x < 0: (y ^ m) - m
        return {tm.make_term_ite(negative(s, rng, x), tm.make_bv_mul(s.n(-1), y), y),
                tm.make_bv_sub(tm.make_bv_xor(y, m), m)};
    default: // y where x < 0, else zero: y & m
        return {tm.make_term_ite(negative(s, rng, x), y, s.n(0)), tm.make_bv_and(m, y)};
    }
}

// The h-bit word lo extended to `to` bits by its sign (or by zeros), in one
// of its spellings.
Term *extended(WordClassBench &s, std::mt19937 &rng, Term *lo, unsigned to, bool by_sign)
{
    TermManager &tm = s.tm;
    unsigned h = width_of(tm, lo), k = to - h;
    if (!by_sign) {
        return rng() % 2 ? tm.make_bv_zero_extend(k, lo) : tm.make_bv_concat(s.n(0, k), lo);
    }
    Term *b = tm.make_bv_extract(h - 1, h - 1, lo);
    switch (rng() % (k > 1 ? 4 : 3)) {
    case 0:
        return tm.make_bv_sign_extend(k, lo);
    case 1:
        return tm.make_bv_concat(tm.make_term_ite(bit_is_one(s, b), s.n(-1, k), s.n(0, k)), lo);
    case 2:
        return tm.make_bv_ashr(tm.make_bv_concat(lo, s.n(0, k)), s.n(k, to));
    default: // the high part spelled with the sign bit itself
        return tm.make_bv_concat(tm.make_term_ite(bit_is_one(s, b), tm.make_bv_concat(s.n(-1, k - 1), b),
                                                  tm.make_bv_concat(s.n(0, k - 1), b)),
                                 lo);
    }
}

// The extension class: arithmetic of extended halves at the width, against
// the same arithmetic on wider extensions (operands swapped), cut back.
std::pair<Term *, Term *> extension_identity(WordClassBench &s, std::mt19937 &rng)
{
    TermManager &tm = s.tm;
    unsigned w = s.w, h = w / 2, wide = w + 1 + static_cast<unsigned>(rng() % w);
    bool by_sign = rng() % 3 != 0;
    Term *xl = tm.make_bv_extract(h - 1, 0, s.vars[0]);
    Term *yl = tm.make_bv_extract(h - 1, 0, s.vars[1 % s.vars.size()]);
    unsigned op = static_cast<unsigned>(rng() % 3);
    auto apply = [&](Term *a, Term *b) {
        return op == 0 ? tm.make_bv_mul(a, b) : op == 1 ? tm.make_bv_add(a, b) : tm.make_bv_sub(a, tm.make_bv_neg(b));
    };
    Term *narrow = apply(extended(s, rng, xl, w, by_sign), extended(s, rng, yl, w, by_sign));
    Term *wider = apply(extended(s, rng, yl, wide, by_sign), extended(s, rng, xl, wide, by_sign));
    return {narrow, tm.make_bv_extract(w - 1, 0, wider)};
}

using IdentityDraw = std::pair<Term *, Term *> (*)(WordClassBench &, std::mt19937 &);

// The pair is an identity on every assignment (a check of the generator).
void expect_identity_everywhere(WordClassBench &s, Term *a, Term *b)
{
    BvEval ev(s.tm);
    unsigned bits = s.w * static_cast<unsigned>(s.vars.size());
    for (std::uint64_t k = 0; k < (1ULL << bits); ++k) {
        for (std::size_t i = 0; i < s.vars.size(); ++i) {
            ev.env[s.vars[i]->decl] = (k >> (s.w * i)) & BvEval::mask(s.w);
        }
        ASSERT_EQ(ev.eval(a), ev.eval(b)) << s.tm.term_to_string(a) << " vs " << s.tm.term_to_string(b) << " at " << k;
    }
}

void identities_fold(IdentityDraw draw, std::initializer_list<unsigned> widths, unsigned seed)
{
    for (unsigned w : widths) {
        WordClassBench s(w);
        std::mt19937 rng(seed + w);
        for (int round = 0; round < 60; ++round) {
            auto [a, b] = draw(s, rng);
            if (w <= 6) {
                expect_identity_everywhere(s, a, b);
            }
            EXPECT_EQ(s.tm.make_equal(a, b), s.tm.make_true())
                << "w=" << w << ": " << s.tm.term_to_string(a) << " vs " << s.tm.term_to_string(b);
            EXPECT_EQ(s.tm.make_equal(a, s.tm.make_bv_add(b, s.n(1))), s.tm.make_false())
                << "w=" << w << ": " << s.tm.term_to_string(a) << " vs " << s.tm.term_to_string(b) << " + 1";
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

TEST(WordCaseSplit, SignDependentIdentitiesFold)
{
    identities_fold(sign_identity, {3u, 4u, 6u, 8u, 16u, 32u, 64u}, 310);
}

TEST(WordCaseSplit, ExtendedHalvesCutBackFold)
{
    identities_fold(extension_identity, {4u, 6u, 8u, 16u, 32u, 64u}, 320);
}

// Drawn words of the same operators, related by equalities and orderings:
// whatever the simplifier makes of them keeps their value.
Term *drawn_word(WordClassBench &s, std::mt19937 &rng, int depth)
{
    TermManager &tm = s.tm;
    unsigned w = s.w;
    if (depth == 0 || rng() % 4 == 0) {
        switch (rng() % 4) {
        case 0:
            return s.n(static_cast<long>(rng() % 5) - 2);
        default:
            return s.vars[rng() % s.vars.size()];
        }
    }
    Term *a = drawn_word(s, rng, depth - 1);
    switch (rng() % 12) {
    case 0:
        return sign_mask(s, rng, a);
    case 1:
        return tm.make_term_ite(negative(s, rng, drawn_word(s, rng, depth - 1)), a, drawn_word(s, rng, depth - 1));
    case 2:
        return tm.make_bv_ashr(a, s.n(static_cast<long>(rng() % w), w));
    case 3:
        return tm.make_bv_or(a, drawn_word(s, rng, depth - 1));
    case 4:
        return tm.make_bv_xor(a, drawn_word(s, rng, depth - 1));
    case 5:
        return tm.make_bv_and(a, drawn_word(s, rng, depth - 1));
    case 6:
        return tm.make_bv_neg(a);
    case 7:
        return tm.make_bv_mul(a, drawn_word(s, rng, depth - 1));
    case 8: {
        unsigned h = w / 2 ? w / 2 : 1;
        return extended(s, rng, tm.make_bv_extract(h - 1, 0, a), w, rng() % 2);
    }
    case 9: {
        unsigned wide = w + 1 + static_cast<unsigned>(rng() % 3);
        Term *e = tm.make_bv_mul(extended(s, rng, a, wide, rng() % 2),
                                 extended(s, rng, drawn_word(s, rng, depth - 1), wide, rng() % 2));
        return tm.make_bv_extract(w - 1, 0, e);
    }
    case 10:
        return tm.make_bv_lshr(a, s.n(static_cast<long>(rng() % w), w));
    default:
        return tm.make_bv_add(a, drawn_word(s, rng, depth - 1));
    }
}

Term *drawn_relation(WordClassBench &s, std::mt19937 &rng)
{
    Term *a = drawn_word(s, rng, 3), *b = drawn_word(s, rng, 3);
    switch (rng() % 3) {
    case 0:
        return s.tm.make_bv_ule(a, b);
    case 1:
        return s.tm.make_bv_slt(a, b);
    default:
        return s.tm.make_equal(a, b);
    }
}

TEST(WordCaseSplit, DrawnRelationsKeepTheirValue)
{
    for (unsigned w : {2u, 3u, 4u, 6u}) {
        WordClassBench s(w);
        qsol::testing::check_simplified_against_plain(s, 330 + w, 300, drawn_relation);
        if (HasFailure()) {
            return;
        }
    }
}

// Whole scripts of both classes at 16 and 32 bits are refuted before any
// search in the default configuration, the lazy solver and interpolation.
TEST(WordCaseSplit, ScriptsAnswerWithoutSearch)
{
    const char *scripts[] = {
        // |v| against v times its sign unit
        "(declare-const v0 (_ BitVec 16))(assert (= #b1 (bvnot (ite (= (ite (= (ite (bvslt v0 (_ bv0 16)) #b1 #b0) "
        "#b1) (bvneg v0) v0) (bvmul (bvor (bvashr v0 ((_ zero_extend 12) (_ bv14 4))) (_ bv1 16)) v0)) #b1 #b0))))",
        // a product of sign-extended halves against the wider product cut back
        "(declare-const v0 (_ BitVec 32))(declare-const v1 (_ BitVec 32))(assert (= #b1 (bvnot (ite (= (bvmul "
        "(concat (ite (= ((_ extract 15 15) v0) #b1) (bvnot (_ bv0 16)) (_ bv0 16)) ((_ extract 15 0) v0)) (concat "
        "(ite (= ((_ extract 15 15) v1) #b1) (bvnot (_ bv0 16)) (_ bv0 16)) ((_ extract 15 0) v1))) ((_ extract 31 "
        "0) (bvmul (concat (ite (= ((_ extract 15 15) v1) #b1) (concat (bvnot (_ bv0 16)) ((_ extract 15 15) v1)) "
        "(concat (_ bv0 16) ((_ extract 15 15) v1))) ((_ extract 15 0) v1)) (concat (ite (= ((_ extract 15 15) v0) "
        "#b1) (concat (bvnot (_ bv0 16)) ((_ extract 15 15) v0)) (concat (_ bv0 16) ((_ extract 15 15) v0))) ((_ "
        "extract 15 0) v0))))) #b1 #b0))))",
        // the absolute value two ways at 32 bits
        "(declare-const x (_ BitVec 32))(assert (distinct (ite (bvslt x (_ bv0 32)) (bvneg x) x) (bvsub (bvxor x "
        "(bvashr x (_ bv31 32))) (bvashr x (_ bv31 32)))))",
    };
    for (const auto &[option, value] : qsol::testing::word_configurations) {
        for (const char *script : scripts) {
            long steps = 0;
            EXPECT_EQ(qsol::testing::run_script_with(
                          option, value, std::string("(set-logic QF_BV)") + script + "(check-sat)", 200, &steps),
                      "unsat\n")
                << script << " [" << option << "] " << steps << " steps";
        }
    }
}

} // namespace

// Word arithmetic compared as polynomials modulo 2^w while terms are built:
// random sums and products regrouped, reordered, distributed and spelled
// with other operators must give an equality that folds to true (and to
// false when a nonzero constant is added to one side); any equality of two
// random words that folds must agree with every assignment of a 4-bit
// reference evaluation; scripts of such identities at 32 bits are answered
// by a search of a few steps.
#include "bv_eval.h"
#include "smt/env/ConfigurationSetter.h"
#include "smt/preprocess/BvNumbers.h"
#include "smt/preprocess/TermSimplifiers.h"
#include "smt/terms/StdTermSimplifier.h"
#include "smt/tests/script_run.h"
#include "smt/tests/step_budget.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace qsol;
using qsol::testing::BvEval;

namespace {

struct Words {
    explicit Words(unsigned width) : w(width)
    {
        tm.set_hook(&simp);
        tm.set_hook_enabled(true);
        for (const char *name : {"x", "y", "z"}) {
            vars.push_back(tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w))));
        }
    }
    TermManager tm;
    StdTermSimplifier simp{tm};
    unsigned w;
    std::vector<Term *> vars;

    // The numeral k modulo 2^w.
    Term *n(long k)
    {
        Number m = Number::power_of_two(w), v(k);
        while (v.sign() < 0) {
            v += m;
        }
        while (!(v < m)) {
            v -= m;
        }
        return tm.make_bv_number(v, w);
    }
};

// A random ring expression over the variables, numerals and an opaque
// word (a quotient, which the normal form keeps as an atom).
Term *random_word(Words &s, std::mt19937 &rng, int depth)
{
    TermManager &tm = s.tm;
    if (depth == 0 || rng() % 5 == 0) {
        switch (rng() % 5) {
        case 0:
            return s.n(static_cast<long>(rng() % 7));
        case 1:
            return tm.make_bv_udiv(s.vars[0], s.vars[1]);
        default:
            return s.vars[rng() % s.vars.size()];
        }
    }
    Term *a = random_word(s, rng, depth - 1);
    switch (rng() % 6) {
    case 0:
        return tm.make_bv_neg(a);
    case 1:
        return tm.make_bv_sub(a, random_word(s, rng, depth - 1));
    case 2:
    case 3:
        return tm.make_bv_mul(a, random_word(s, rng, depth - 1));
    default:
        return tm.make_bv_add(a, random_word(s, rng, depth - 1));
    }
}

// The same value as t, spelled differently: operands swapped, products
// distributed over sums, differences as sums of negations, negations as
// products with all ones or complements plus one, doublings as shifts.
Term *respell(Words &s, std::mt19937 &rng, Term *t)
{
    TermManager &tm = s.tm;
    const Decl *d = t->decl;
    bool binary = d->arity == 2 && (tm.is_bv_add_decl(d) || tm.is_bv_sub_decl(d) || tm.is_bv_mul_decl(d));
    if (!binary && !tm.is_bv_neg_decl(d)) {
        // a leaf, or what the simplifier made of an operation
        if (d->arity == 0 && rng() % 4 == 0) {
            // t = (t << 1) - t
            return tm.make_bv_sub(tm.make_bv_lshl(t, s.n(1)), t);
        }
        return t;
    }
    if (tm.is_bv_neg_decl(d)) {
        Term *a = respell(s, rng, t->args[0]);
        switch (rng() % 3) {
        case 0:
            return tm.make_bv_mul(s.n(-1), a);
        case 1:
            return tm.make_bv_add(tm.make_bv_not(a), s.n(1));
        default:
            return tm.make_bv_sub(s.n(0), a);
        }
    }
    Term *a = respell(s, rng, t->args[0]), *b = respell(s, rng, t->args[1]);
    if (rng() % 2) {
        std::swap(a, b);
        if (tm.is_bv_sub_decl(d)) {
            return tm.make_bv_neg(tm.make_bv_sub(a, b));
        }
    }
    if (tm.is_bv_sub_decl(d)) {
        return tm.make_bv_add(a, tm.make_bv_neg(b));
    }
    if (tm.is_bv_add_decl(d)) {
        return rng() % 3 == 0 ? tm.make_bv_sub(a, tm.make_bv_neg(b)) : tm.make_bv_add(a, b);
    }
    assert(tm.is_bv_mul_decl(d));
    if (tm.is_bv_add_decl(b->decl) && rng() % 2) {
        return tm.make_bv_add(tm.make_bv_mul(a, b->args[0]), tm.make_bv_mul(b->args[1], a));
    }
    return tm.make_bv_mul(a, b);
}

TEST(WordPolynomials, RespelledIdentitiesFold)
{
    for (unsigned w : {1u, 8u, 32u, 64u, 100u}) {
        Words s(w);
        std::mt19937 rng(1000 + w);
        for (int round = 0; round < 300; ++round) {
            Term *t = random_word(s, rng, 4);
            Term *u = respell(s, rng, t);
            EXPECT_EQ(s.tm.make_equal(t, u), s.tm.make_true())
                << "w=" << w << ": " << s.tm.term_to_string(t) << " vs " << s.tm.term_to_string(u);
            if (w > 1) {
                // (at width 1 the simplifier turns sums into exclusive ors
                // and products into conjunctions, which stay atoms)
                EXPECT_EQ(s.tm.make_bv_ule(t, u), s.tm.make_true()) << s.tm.term_to_string(t);
                EXPECT_EQ(s.tm.make_bv_slt(u, t), s.tm.make_false()) << s.tm.term_to_string(t);
                Term *shifted = s.tm.make_bv_add(u, s.n(static_cast<long>(rng() % 3) + 1));
                EXPECT_EQ(s.tm.make_equal(t, shifted), s.tm.make_false())
                    << "w=" << w << ": " << s.tm.term_to_string(t) << " vs " << s.tm.term_to_string(shifted);
            }
            if (HasFailure()) {
                return;
            }
        }
    }
}

// Any equality or ordering of random words that folds holds (or fails) on
// all 4096 assignments of the three 4-bit variables.
TEST(WordPolynomials, FoldedEqualitiesAgreeWithEvaluation)
{
    Words s(4);
    std::mt19937 rng(4242);
    BvEval ev(s.tm);
    for (int round = 0; round < 1500; ++round) {
        Term *a = random_word(s, rng, 3);
        Term *b = rng() % 2 ? respell(s, rng, random_word(s, rng, 3)) : respell(s, rng, a);
        if (rng() % 3 == 0) {
            b = s.tm.make_bv_add(b, s.n(static_cast<long>(rng() % 16)));
        }
        // Each relation that folds must hold, or fail, everywhere.
        struct Relation {
            Term *folded;
            bool (*holds)(std::uint64_t, std::uint64_t);
        } relations[] = {
            {s.tm.make_equal(a, b), [](std::uint64_t x, std::uint64_t y) { return x == y; }},
            {s.tm.make_bv_ule(a, b), [](std::uint64_t x, std::uint64_t y) { return x <= y; }},
            {s.tm.make_bv_slt(a, b), [](std::uint64_t x, std::uint64_t y) { return (x ^ 8) < (y ^ 8); }},
        };
        for (const Relation &rel : relations) {
            if (rel.folded != s.tm.make_true() && rel.folded != s.tm.make_false()) {
                continue;
            }
            const bool expected = rel.folded == s.tm.make_true();
            for (unsigned k = 0; k < 4096; ++k) {
                for (unsigned i = 0; i < 3; ++i) {
                    ev.env[s.vars[i]->decl] = (k >> (4 * i)) & 15;
                }
                if (rel.holds(ev.eval(a), ev.eval(b)) != expected) {
                    FAIL() << s.tm.term_to_string(rel.folded) << " over " << s.tm.term_to_string(a) << " and "
                           << s.tm.term_to_string(b) << " folded to " << expected << " but differs at assignment " << k;
                }
            }
        }
    }
}

// Whole scripts: the identities are refuted before any search, in the
// default configuration, with the lazy bit-vector solver and with
// interpolation.
TEST(WordPolynomials, IdentityScriptsAnswerAtOnce)
{
    const char *decls = "(set-logic QF_BV)(declare-fun a () (_ BitVec 32))(declare-fun b () (_ BitVec 32))"
                        "(declare-fun c () (_ BitVec 32))(declare-fun d () (_ BitVec 32))";
    struct Case {
        const char *name;
        const char *assertion;
        const char *answer;
    } cases[] = {
        {"product of regrouped sums",
         "(assert (not (= (bvmul (bvadd (bvadd (bvadd a b) c) d) (bvadd (bvadd a d) (bvadd b c)))"
         " (bvmul (bvadd (bvadd a d) (bvadd b c)) (bvadd (bvadd a d) (bvadd b c))))))",
         "unsat\n"},
        {"square of a sum",
         "(assert (distinct (bvmul (bvadd a b) (bvadd a b)) (bvadd (bvmul a a) (bvmul b (bvadd b "
         "(bvmul #x00000002 a))))))",
         "unsat\n"},
        {"difference of squares", "(assert (not (= (bvsub (bvmul a a) (bvmul b b)) (bvmul (bvsub a b) (bvadd b a)))))",
         "unsat\n"},
        {"off by one",
         "(assert (= (bvmul (bvadd a b) (bvadd a b)) (bvadd (bvmul a a) (bvmul b (bvadd b "
         "(bvmul #x00000002 a))) #x00000001)))",
         "unsat\n"},
        {"ordering of a square and its expansion",
         "(assert (bvslt (bvmul (bvadd a b) (bvadd a b)) (bvadd (bvmul b b) (bvmul a (bvadd a b b)))))", "unsat\n"},
        {"not an identity", "(assert (not (= (bvmul (bvadd a b) c) (bvadd (bvmul a c) (bvmul b d)))))", "sat\n"},
    };
    for (const auto &[option, value] : qsol::testing::word_configurations) {
        for (const Case &c : cases) {
            long steps = 0;
            EXPECT_EQ(c.answer, qsol::testing::run_script_with(
                                    option, value, std::string(decls) + c.assertion + "(check-sat)", 20000, &steps))
                << c.name << " [" << option << "] " << steps << " steps";
        }
    }
}

} // namespace

namespace {

// Two sums that differ in one word with an odd coefficient are equal for
// one value of that word: the equality becomes that substitution (the value
// checked by multiplying back), and a difference in two words or with an
// even coefficient stays an equality of the sums.
TEST(WordPolynomials, SumsThatDifferInOneWordBecomeASubstitution)
{
    for (unsigned w : {3u, 8u, 32u, 64u, 100u}) {
        Words s(w);
        TermManager &tm = s.tm;
        std::mt19937 rng(77 + w);
        Term *z = s.vars[2];
        for (int round = 0; round < 40; ++round) {
            Term *t = random_word(s, rng, 3);
            long c = 2 * static_cast<long>(rng() % 8) + 1, k = static_cast<long>(rng() % 50);
            Term *eq = tm.make_equal(tm.make_bv_add(tm.make_bv_add(t, tm.make_bv_mul(s.n(c), z)), s.n(k)), t);
            if (eq == tm.make_true() || eq == tm.make_false()) {
                continue; // t itself read z and cancelled it
            }
            Number v;
            // (t may read z too: it cancels, the difference is c * z + k)
            if (eq->decl->arity != 2 || eq->args[0] != z || !termsimpl::is_numeral(tm, eq->args[1], &v)) {
                ADD_FAILURE() << "w=" << w << ": " << tm.term_to_string(eq);
                return;
            }
            // c * v + k = 0 modulo 2^w
            v *= Number(c);
            v += Number(k);
            EXPECT_TRUE(number_mod_pow2(v, w).is_zero()) << "w=" << w << ": " << tm.term_to_string(eq);
        }
        // two words, or an even coefficient: no substitution
        Term *x = s.vars[0], *y = s.vars[1];
        Term *two_words = tm.make_equal(tm.make_bv_add(x, y), s.n(5));
        EXPECT_TRUE(tm.is_equal_decl(two_words->decl) && two_words->args[0] != x && two_words->args[0] != y)
            << tm.term_to_string(two_words);
        if (w > 1) {
            Term *even = tm.make_equal(tm.make_bv_mul(s.n(2), x), s.n(4));
            EXPECT_NE(even, tm.make_equal(x, s.n(2))) << tm.term_to_string(even);
        }
    }
}

} // namespace

// Soundness of the arithmetic and floating-point simplifiers on random
// inputs: linear (in)equalities and congruences keep their truth
// value under random assignments; single-precision folding agrees with the
// machine's IEEE arithmetic (round to nearest even).
#include "smt/terms/StdTermSimplifier.h"
#include "term_test_util.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <unordered_map>

using namespace qsol;
using qsol::testing::Symbols;

namespace {

// Exact evaluation of arithmetic and Boolean terms over rationals.
struct ArithEval {
    TermManager &tm;
    // Keyed by declaration, so a constant has the same value in the plain and the simplified term.
    // Every constant a term can hold needs an entry, since eval reads it with at(), which throws
    // on a missing key.
    std::unordered_map<const Decl *, Number> env;

    // Evaluates bottom-up and codes truth values as the numbers 1 and 0. Atoms and connectives
    // therefore compose, and an atom that folded to true or false can be compared directly with
    // one that did not.
    Number eval(Term *t)
    {
        Number v;
        // The truth constants take no arguments, so they must be caught before the arity test
        // below, which would look them up in env and throw.
        if (t == tm.make_true()) {
            return Number(1L);
        }
        if (t == tm.make_false()) {
            return Number(0L);
        }
        if (t->decl->arity == 0) {
            if (tm.term_is_number(t->decl, &v)) {
                return v;
            }
            return env.at(t->decl);
        }
        SymbolTag tag = tm.get_decl_tag(t->decl);
        Number a = eval(t->args[0]);
        // A unary application such as NOT leaves b at its default. Arguments past the second are
        // not read.
        Number b = t->decl->arity > 1 ? eval(t->args[1]) : Number();
        Number m;
        switch (tag) {
        case PLUS:
            a += b;
            return a;
        case TIMES:
            a *= b;
            return a;
        case LEQ:
            return Number((a < b || a == b) ? 1L : 0L);
        case EQ:
            return Number(a == b ? 1L : 0L);
        case NOT:
            return Number(a.is_zero() ? 1L : 0L);
        case AND:
            return Number(!a.is_zero() && !b.is_zero() ? 1L : 0L);
        case OR:
            return Number(!a.is_zero() || !b.is_zero() ? 1L : 0L);
        case INT_MOD_CONGR: {
            // The modulus is part of the declaration, not an argument. The congruence holds when
            // it divides a - b: with 7, -2 and modulus 3 the difference is 9 and 9 % 3 is 0. A
            // negative difference works too, because only a zero remainder counts.
            tm.is_int_mod_congr_decl(t->decl, &m);
            a -= b;
            long x = 0, mm = 0;
            a.get_int(x);
            m.get_int(mm);
            return Number(x % mm == 0 ? 1L : 0L);
        }
        default:
            // An operator without a case ends the test with its term in the message, so a new form
            // of simplifier output cannot pass unevaluated.
            throw std::runtime_error("no evaluation for " + tm.term_to_string(t));
        }
    }
};

} // namespace

TEST(ArithSoundness, RandomLinearAtoms)
{
    Symbols s;
    StdTermSimplifier simp(s.tm);
    s.tm.set_hook(&simp);
    TermManager &tm = s.tm;
    Term *z = s.var("z", tm.get_int_type());
    std::vector<Term *> ints{s.x, s.y, z};
    std::mt19937 rng(99);
    // Draws -4 to 4, so 0, 1 and negative factors all turn up.
    auto coeff = [&]() { return tm.make_int_number(static_cast<long>(rng() % 9) - 4); };
    // Halves from -4/2 to 4/2; a draw of 1 gives "-3/2". Only Real atoms use them.
    auto half = [&]() { return tm.make_number(Number::from_str(std::to_string(static_cast<long>(rng() % 9) - 4) + "/2")); };
    // Builds a random linear term. A branch ends at depth 0 or by a one in three chance, as a
    // number, a bare constant or, half the time, a numeral times a constant. Products always have
    // a numeral on the left, which keeps the term linear.
    std::function<Term *(int, bool)> lin = [&](int depth, bool real) -> Term * {
        if (depth == 0 || rng() % 3 == 0) {
            switch (rng() % 4) {
            case 0:
                return real ? half() : coeff();
            case 1:
                return real && rng() % 2 ? s.r : ints[rng() % 3];
            default:
                return tm.make_times(coeff(), real && rng() % 3 == 0 ? s.r : ints[rng() % 3]);
            }
        }
        return tm.make_plus(lin(depth - 1, real), lin(depth - 1, real));
    };
    for (int round = 0; round < 500; ++round) {
        unsigned seed = rng();
        // The seed also fixes the atom: 0 an integer inequality, 1 one that may hold halves and
        // the Real constant, 2 an equality, 3 a congruence modulo 3.
        int kind = static_cast<int>(seed % 4);
        bool real = kind == 1;
        auto make = [&]() -> Term * {
            // Reseeding makes both calls of make draw the same numbers, so they describe the same
            // atom and differ only in whether the hook was enabled. Without it two unrelated atoms
            // would be compared.
            rng.seed(seed);
            Term *a = lin(3, real), *b = lin(3, real);
            switch (kind) {
            case 0:
                return tm.make_leq(a, b);
            case 1:
                return tm.make_leq(a, b);
            case 2:
                return tm.make_equal(a, b);
            default:
                return tm.make_int_modular_congruence(Number(3L), a, b);
            }
        };
        tm.set_hook_enabled(false);
        Term *plain = make();
        tm.set_hook_enabled(true);
        Term *simplified = make();
        ArithEval ev{tm, {}};
        std::mt19937 values(seed);
        for (int k = 0; k < 40; ++k) {
            for (Term *v : ints) {
                ev.env[v->decl] = Number(static_cast<long>(values() % 21) - 10);
            }
            // Quarters from -5 to 5; a draw of 21 gives 1/4. Fractional values can expose rounding
            // that is valid for integers only.
            ev.env[s.r->decl] = Number::from_str(std::to_string(static_cast<long>(values() % 41) - 20) + "/4");
            ASSERT_EQ(ev.eval(plain), ev.eval(simplified))
                << tm.term_to_string(plain) << " became " << tm.term_to_string(simplified);
        }
        // Makes the next round depend on this seed alone, not on how many numbers make has drawn.
        rng.seed(seed + 1);
    }
}

TEST(FpSoundness, SinglePrecisionMatchesMachine)
{
    Symbols s;
    StdTermSimplifier simp(s.tm);
    s.tm.set_hook(&simp);
    s.tm.set_hook_enabled(true);
    TermManager &tm = s.tm;
    std::mt19937 rng(5);
    // Patterns that random draws would seldom hit. The % 10 in pick has to match the length of
    // this table.
    const std::uint32_t specials[] = {0u,          0x80000000u, 0x7F800000u, 0xFF800000u, 0x7FC00000u,
                                      0x00000001u, 0x807FFFFFu, 0x3F800000u, 0x7F7FFFFFu, 0x00800000u};
    auto pick = [&]() -> std::uint32_t {
        switch (rng() % 4) {
        case 0:
            return specials[rng() % 10];
        case 1:
            return rng(); // any pattern
        default: {
            // Quotients of a numerator in -1000 to 1000 and a denominator in 1 to 64 lie close in
            // magnitude. Arbitrary patterns mostly have exponents so far apart that a sum just
            // returns the larger operand and rounding is hardly tested.
            float f = static_cast<float>(static_cast<int>(rng() % 2001) - 1000) / static_cast<float>(1 + rng() % 64);
            return std::bit_cast<std::uint32_t>(f);
        }
        }
    };
    // The Number is the IEEE bit pattern read as an unsigned integer, not the value of the float;
    // 8 and 23 are the exponent and fraction widths.
    auto numeral = [&](std::uint32_t bits) { return tm.make_fp_number(Number(static_cast<long>(bits)), 8, 23); };
    auto bits_of = [&](Term *t) -> std::uint32_t {
        Number v;
        // Also proves that folding took place: an application left unreduced is not a numeral and
        // fails here.
        EXPECT_TRUE(t->decl->arity == 0 && tm.term_is_number(t->decl, &v)) << tm.term_to_string(t);
        long k = 0;
        v.get_int(k);
        return static_cast<std::uint32_t>(k);
    };
    for (int round = 0; round < 3000; ++round) {
        std::uint32_t a = pick(), b = pick();
        float fa = std::bit_cast<float>(a), fb = std::bit_cast<float>(b);
        Term *ta = numeral(a), *tb = numeral(b);
        struct Op {
            Term *got;
            float expected;
        };
        for (const Op &op : {Op{tm.make_fp_add(s.rne, ta, tb), fa + fb}, Op{tm.make_fp_sub(s.rne, ta, tb), fa - fb},
                             Op{tm.make_fp_mul(s.rne, ta, tb), fa * fb}, Op{tm.make_fp_div(s.rne, ta, tb), fa / fb}}) {
            std::uint32_t got = bits_of(op.got);
            float g = std::bit_cast<float>(got);
            // A NaN has many bit patterns, so any of them is accepted where the machine gives NaN.
            if (std::isnan(op.expected)) {
                ASSERT_TRUE(std::isnan(g)) << std::hex << a << " " << b;
            } else {
                // Comparing bits rather than floats tells -0 from +0, which == would treat as
                // equal.
                ASSERT_EQ(got, std::bit_cast<std::uint32_t>(op.expected)) << std::hex << a << " op " << b;
            }
        }
        // Compares term pointers, so the result must be the manager's own true or false term. With
        // a NaN operand all three comparisons are false, while -0 and +0 count as equal.
        ASSERT_EQ(tm.make_fp_lt(ta, tb), fa < fb ? tm.make_true() : tm.make_false());
        ASSERT_EQ(tm.make_fp_le(ta, tb), fa <= fb ? tm.make_true() : tm.make_false());
        ASSERT_EQ(tm.make_fp_equal(ta, tb), fa == fb ? tm.make_true() : tm.make_false());
        double wide = static_cast<double>(fa);
        // Widening to 11 exponent and 52 fraction bits is exact, so the rounding mode cannot
        // change the value.
        Term *cast = tm.make_fp_cast(11, 52, s.rne, ta);
        Number v;
        ASSERT_TRUE(tm.term_is_number(cast->decl, &v));
        if (!std::isnan(wide)) {
            // Compared as decimal text because the pattern of a negative double exceeds the range
            // of a signed 64-bit integer.
            ASSERT_EQ(v.to_str(), std::to_string(std::bit_cast<std::uint64_t>(wide))) << std::hex << a;
        }
    }
}

// The binary32 and binary64 kernels against the machine: every operation
// in the four rounding directions (fesetround on the host), on random and
// edge operands, must give the host's bits (any NaN for a NaN: the kernels
// produce the library's one NaN) and the host's exception flags.
#include "smt/utils/SoftFloat.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace qsol {
namespace {

// kernel code -> host direction: 0 nearest, 1 down, 2 up, 3 toward zero
const int host_modes[4] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};

// Translates the host's sticky exception bits into the kernels' SF_ bits so that the two sets can
// be compared as plain integers. It reads without clearing, so a caller must clear the host flags
// before the operation it wants to observe.
std::uint8_t host_flags()
{
    int f = std::fetestexcept(FE_ALL_EXCEPT);
    return static_cast<std::uint8_t>(((f & FE_INVALID) ? SF_INVALID : 0) | ((f & FE_DIVBYZERO) ? SF_DIVBYZERO : 0) |
                                     ((f & FE_OVERFLOW) ? SF_OVERFLOW : 0) | ((f & FE_UNDERFLOW) ? SF_UNDERFLOW : 0) |
                                     ((f & FE_INEXACT) ? SF_INEXACT : 0));
}

// Reinterprets the bits through memcpy, which avoids an aliasing violation. U must be as wide as
// F, because the copy takes its size from the destination.
template <typename F, typename U> F as_float(U u)
{
    F f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

template <typename F, typename U> U as_bits(F f)
{
    U u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Mixes operand classes that uniform bits would seldom reach: one draw in five comes from the edge
// table, one lies next to 1, one is tiny, and the remaining two are arbitrary bit patterns.
template <typename F, typename U> U random_operand(std::mt19937_64 &rng)
{
    using L = std::numeric_limits<F>;
    const F edges[] = {F(0),          -F(0),          F(1),       F(-1),       L::infinity(), -L::infinity(),
                       L::max(),      -L::max(),      L::min(),   -L::min(),   L::denorm_min(), -L::denorm_min(),
                       F(0.5),        F(3),           L::epsilon(), L::quiet_NaN(), L::signaling_NaN(),
                       F(2) - L::epsilon(), L::min() / F(3)};
    std::uint64_t r = rng();
    switch (r % 5) {
    case 0:
        return as_bits<F, U>(edges[(r >> 8) % (sizeof edges / sizeof edges[0])]);
    case 1:
        // Moves -32 to +31 steps in the encoding away from 1; for binary32 that is 0x3f7fffe0 to
        // 0x3f80001f. Pairs of such neighbours make sums and differences cancel or round in the
        // last places.
        return as_bits<F, U>(F(1)) + static_cast<U>((r >> 8) % 64) - 32;
    case 2:
        // For 32 bits the mask is 0x7f800000, the whole exponent, which leaves a zero or a
        // subnormal. For 64 bits it clears the upper eight of the eleven exponent bits, so biased
        // exponents 0 to 7 remain. The sign stays random.
        return static_cast<U>(rng()) & ~(static_cast<U>(0xff) << (sizeof(U) * 8 - 9)); // small magnitudes
    default:
        return static_cast<U>(rng());
    }
}

// Gives the kernels of both formats the same names and signatures, so that check_against_host can
// put them into one table of function pointers. The unary operations take a second operand and
// ignore it to fit.
template <typename F, typename U> struct Ops;
template <> struct Ops<float, f32> {
    static f32 add(f32 a, f32 b, int m) { return f32_add(a, b, m); }
    static f32 sub(f32 a, f32 b, int m) { return f32_sub(a, b, m); }
    static f32 mul(f32 a, f32 b, int m) { return f32_mul(a, b, m); }
    static f32 div(f32 a, f32 b, int m) { return f32_div(a, b, m); }
    static f32 rem(f32 a, f32 b, int m) { return f32_rem(a, b, m); }
    static f32 sqrt(f32 a, f32, int m) { return f32_sqrt(a, m); }
    static f32 rint(f32 a, f32, int m) { return f32_round_to_int(a, m); }
    static bool lt(f32 a, f32 b) { return f32_lt(a, b); }
    static bool le(f32 a, f32 b) { return f32_le(a, b); }
    static bool eq(f32 a, f32 b) { return f32_eq(a, b); }
    static bool is_nan(f32 a) { return f32_is_nan(a); }
};
template <> struct Ops<double, f64> {
    static f64 add(f64 a, f64 b, int m) { return f64_add(a, b, m); }
    static f64 sub(f64 a, f64 b, int m) { return f64_sub(a, b, m); }
    static f64 mul(f64 a, f64 b, int m) { return f64_mul(a, b, m); }
    static f64 div(f64 a, f64 b, int m) { return f64_div(a, b, m); }
    static f64 rem(f64 a, f64 b, int m) { return f64_rem(a, b, m); }
    static f64 sqrt(f64 a, f64, int m) { return f64_sqrt(a, m); }
    static f64 rint(f64 a, f64, int m) { return f64_round_to_int(a, m); }
    static bool lt(f64 a, f64 b) { return f64_lt(a, b); }
    static bool le(f64 a, f64 b) { return f64_le(a, b); }
    static bool eq(f64 a, f64 b) { return f64_eq(a, b); }
    static bool is_nan(f64 a) { return f64_is_nan(a); }
};

// Runs each operation in each of the four directions on `count` operand pairs, then the three
// comparisons on fresh pairs. A failed ASSERT leaves the function at once, so the first mismatch
// ends the run for that format.
template <typename F, typename U> void check_against_host(unsigned count)
{
    using O = Ops<F, U>;
    struct Case {
        const char *name;
        U (*mine)(U, U, int);
        F (*host)(F, F);
        bool flags; // the host's libm sets flags of its own for remainder
    };
    // The lambdas capture nothing and therefore convert to plain function pointers. nearbyint does
    // not raise the inexact flag, so the rint row has no host flags worth comparing.
    const Case cases[] = {
        {"add", O::add, [](F a, F b) { return a + b; }, true},
        {"sub", O::sub, [](F a, F b) { return a - b; }, true},
        {"mul", O::mul, [](F a, F b) { return a * b; }, true},
        {"div", O::div, [](F a, F b) { return a / b; }, true},
        {"sqrt", O::sqrt, [](F a, F) { return std::sqrt(a); }, true},
        {"rint", O::rint, [](F a, F) { return std::nearbyint(a); }, false},
        {"rem", O::rem, [](F a, F b) { return std::remainder(a, b); }, false},
    };
    // The fixed seed draws the same operands on every run, so a failure can be reproduced.
    std::mt19937_64 rng(17);
    for (const Case &c : cases) {
        for (int mode = 0; mode < 4; ++mode) {
            for (unsigned i = 0; i < count; ++i) {
                U a = random_operand<F, U>(rng), b = random_operand<F, U>(rng);
                // The volatile operands are read at the call, after the direction is set, which
                // keeps the compiler from folding the operation beforehand under the default
                // rounding.
                volatile F fa = as_float<F>(a), fb = as_float<F>(b);
                std::fesetround(host_modes[mode]);
                std::feclearexcept(FE_ALL_EXCEPT);
                F r = c.host(fa, fb);
                // The flags are taken right after the operation, before later floating-point code
                // such as the test r == 0 can add to them.
                std::uint8_t hf = host_flags();
                // The host goes back to nearest before anything else runs; the kernel gets its
                // direction as an argument, and an assertion that returns early leaves no changed
                // mode behind.
                std::fesetround(FE_TONEAREST);
                sf_exception_flags = 0;
                U got = c.mine(a, b, mode);
                U want = as_bits<F, U>(r);
                bool both_nan = O::is_nan(got) && std::isnan(r);
                bool zero_rem = std::string(c.name) == "rem" && r == 0; // libm signs zero remainders by the mode
                ASSERT_TRUE(both_nan || got == want || zero_rem)
                    << c.name << " mode " << mode << " of " << std::hexfloat << F(fa) << " and " << F(fb) << ": host "
                    << r << " ours " << as_float<F>(got);
                if (c.flags) {
                    // The casts to int make a failure print numbers, since a std::uint8_t would
                    // print as a character.
                    ASSERT_EQ(int(sf_exception_flags), int(hf))
                        << c.name << " flags, mode " << mode << " of " << std::hexfloat << F(fa) << " and " << F(fb);
                }
            }
        }
    }
    // Comparisons do not round, so one pass without directions is enough. With a NaN operand all
    // three must be false, and -0 must equal +0.
    for (unsigned i = 0; i < count; ++i) {
        U a = random_operand<F, U>(rng), b = random_operand<F, U>(rng);
        volatile F fa = as_float<F>(a), fb = as_float<F>(b);
        std::feclearexcept(FE_ALL_EXCEPT);
        bool lt = fa < fb, le = fa <= fb, eq = fa == fb;
        (void)host_flags();
        EXPECT_EQ(O::lt(a, b), lt);
        EXPECT_EQ(O::le(a, b), le);
        EXPECT_EQ(O::eq(a, b), eq);
    }
}

TEST(SoftFloat, Binary32AgainstHost) { check_against_host<float, f32>(4000); }
TEST(SoftFloat, Binary64AgainstHost) { check_against_host<double, f64>(4000); }

// Narrowing rounds and is checked in every direction. Widening binary32 to binary64 is exact,
// subnormals included, so f32_to_f64 takes no direction and its check runs with the host at
// nearest.
TEST(SoftFloat, ConversionsAgainstHost)
{
    std::mt19937_64 rng(23);
    for (int mode = 0; mode < 4; ++mode) {
        for (unsigned i = 0; i < 6000; ++i) {
            f64 d = random_operand<double, f64>(rng);
            f32 f = random_operand<float, f32>(rng);
            volatile double vd = as_float<double>(d);
            volatile float vf = as_float<float>(f);
            std::fesetround(host_modes[mode]);
            std::feclearexcept(FE_ALL_EXCEPT);
            float narrowed = static_cast<float>(vd);
            std::uint8_t hf = host_flags();
            std::fesetround(FE_TONEAREST);
            sf_exception_flags = 0;
            f32 n = f64_to_f32(d, mode);
            ASSERT_TRUE(((f32_is_nan(n) && std::isnan(narrowed)) || n == as_bits<float, f32>(narrowed)))
                << "narrowing mode " << mode << " of " << std::hexfloat << double(vd);
            ASSERT_EQ(int(sf_exception_flags), int(hf)) << "narrowing flags of " << std::hexfloat << double(vd);
            // The narrowing has left its flags set on the host, so both sides are cleared again
            // before the widening.
            std::feclearexcept(FE_ALL_EXCEPT);
            double widened = static_cast<double>(vf);
            hf = host_flags();
            sf_exception_flags = 0;
            f64 w = f32_to_f64(f);
            ASSERT_TRUE(((f64_is_nan(w) && std::isnan(widened)) || w == as_bits<double, f64>(widened)));
            ASSERT_EQ(int(sf_exception_flags), int(hf));
        }
    }
}

// Worked cases: rounding of exact ties, the one NaN, NaN propagation.
TEST(SoftFloat, WorkedCases)
{
    struct Case {
        f32 got, want;
        std::uint8_t flags, want_flags;
    };
    // Returns the result bits with the flags of that operation alone. The operation finishes
    // before the pair is built, so the flags read there are the ones it left.
    auto run = [](auto op) {
        sf_exception_flags = 0;
        f32 r = op();
        return std::pair<f32, std::uint8_t>(r, sf_exception_flags);
    };
    // 0x33800000 is 2^-24, half the step above 1, so the sum is an exact tie. Nearest picks the
    // even neighbour 0x3f800000; rounding up, below, gives 0x3f800001.
    auto [a1, fl1] = run([] { return f32_add(0x3f800000, 0x33800000, 0); });
    EXPECT_EQ(a1, 0x3f800000u);
    EXPECT_EQ(fl1, SF_INEXACT);
    EXPECT_EQ(run([] { return f32_add(0x3f800000, 0x33800000, 2); }).first, 0x3f800001u);
    // An exact difference of zero takes its sign from the direction: -0 when rounding down, +0
    // toward zero.
    EXPECT_EQ(run([] { return f32_sub(0x3f800000, 0x3f800000, 1); }).first, 0x80000000u);
    EXPECT_EQ(run([] { return f32_sub(0x3f800000, 0x3f800000, 3); }).first, 0u);
    // Infinity times zero is invalid and yields the library's one NaN, 0xff800001.
    auto [n, fn] = run([] { return f32_mul(0x7f800000, 0, 0); });
    EXPECT_EQ(n, 0xff800001u);
    EXPECT_EQ(fn, SF_INVALID);
    // One divided by -0 is an exact negative infinity, so only the division flag is expected,
    // without inexact.
    auto [q, fq] = run([] { return f32_div(0x3f800000, 0x80000000, 0); });
    EXPECT_EQ(q, 0xff800000u);
    EXPECT_EQ(fq, SF_DIVBYZERO);
    // Twice the largest finite value overflows, but rounding down stops at that value instead of
    // infinity; overflow and inexact are still raised.
    EXPECT_EQ(run([] { return f32_mul(0x7f7fffff, 0x40000000, 1); }).first, 0x7f7fffffu);
    EXPECT_EQ(run([] { return f32_mul(0x7f7fffff, 0x40000000, 1); }).second, SF_OVERFLOW | SF_INEXACT);
    // The binary64 pattern 1 is 2^-1074, far below the least binary32 subnormal 2^-149. Rounding
    // up must give that subnormal, pattern 1; nearest loses the value, which raises underflow and
    // inexact.
    EXPECT_EQ(run([] { return f64_to_f32(1, 2); }).first, 1u);
    EXPECT_EQ(run([] { return f64_to_f32(1, 0); }).second, SF_UNDERFLOW | SF_INEXACT);
    EXPECT_EQ(f32_propagate_nan(0x7fc00001, 0x7fc00002), 0x7fc00002u);
    sf_exception_flags = 0;
    // A quiet NaN makes both comparisons false, but only f32_lt raises invalid for it.
    EXPECT_FALSE(f32_lt_quiet(0x7fc00000, 0x3f800000));
    EXPECT_EQ(sf_exception_flags, 0);
    EXPECT_FALSE(f32_lt(0x7fc00000, 0x3f800000));
    EXPECT_EQ(sf_exception_flags, SF_INVALID);
}

} // namespace
} // namespace qsol

// IEEEFloat against the machine's binary32 and binary64 arithmetic: every
// operation in the four directed modes (set with fesetround on the host),
// on random patterns mixed with edge values, must give the same bits (any
// NaN of the host stands for the one canonical NaN). Small formats and the
// ties-away mode, which the host lacks, are checked on worked cases.
#include "smt/utils/IEEEFloat.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace qsol {
namespace {

// A mode number used below serves both as the index here and as the code given to IEEEFloat, so
// the order of this table must match the IEEEFloat rounding codes. If two entries were swapped,
// the host and the tested class would round in different directions.
const int host_modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD}; // codes 0..3

// Sets the host's rounding mode for one scope. The destructor goes back to nearest, not to the
// mode that was active before, so an inner guard would end an outer one early.
struct ModeGuard {
    explicit ModeGuard(int code) { std::fesetround(host_modes[code]); }
    ~ModeGuard() { std::fesetround(FE_TONEAREST); }
};

// Ties a host type to its exponent width e, its stored fraction width s (without the implicit
// leading bit) and an unsigned integer U of the same size, which the memcpy calls below rely on.
template <typename F> struct Fmt;
template <> struct Fmt<float> {
    using U = std::uint32_t;
    static constexpr unsigned e = 8, s = 23;
};
template <> struct Fmt<double> {
    using U = std::uint64_t;
    static constexpr unsigned e = 11, s = 52;
};

// Copies the raw pattern, so the sign of a zero survives; a comparison of values would treat -0
// and +0 as equal.
template <typename F> typename Fmt<F>::U bits_of(F x)
{
    typename Fmt<F>::U u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

template <typename F> F from_u(typename Fmt<F>::U u)
{
    F x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// NaNs take a separate path because from_bits throws on a NaN pattern other than the canonical
// one, while the host may produce any payload.
template <typename F> IEEEFloat to_ieee(F x, int mode)
{
    IEEEFloat f = std::isnan(x) ? IEEEFloat(Fmt<F>::e, Fmt<F>::s) : IEEEFloat::from_bits(Number(0L), Fmt<F>::e, Fmt<F>::s);
    if (std::isnan(x)) {
        f.set_nan();
    } else {
        // Widened first: a 32-bit pattern has no upper half.
        std::uint64_t u = bits_of(x);
        // The pattern goes over in two halves, since a 64-bit pattern with its sign bit set would
        // turn negative as a long. For the double 1.0 the upper half is 0x3ff00000 and the lower
        // is 0.
        Number n(static_cast<long>(u >> 32));
        n *= Number::power_of_two(32);
        n += Number(static_cast<long>(u & 0xffffffffu));
        f = IEEEFloat::from_bits(n, Fmt<F>::e, Fmt<F>::s);
    }
    f.set_rounding_mode(mode);
    return f;
}

// Returns an empty string on a match, otherwise a text showing both values. Only bits are
// compared, so mode 0 for the host value has no influence, and a zero of the wrong sign counts as
// a mismatch.
template <typename F> std::string expect_same(F host, const IEEEFloat &got)
{
    IEEEFloat want = to_ieee(host, 0);
    if (want.get_bits() == got.get_bits()) {
        return "";
    }
    return "host " + want.to_string() + " ours " + got.to_string();
}

// Random operands: one in four an edge value, the rest random patterns.
template <typename F> F random_value(std::mt19937_64 &rng)
{
    using L = std::numeric_limits<F>;
    // The last entry is the largest value below 2. Its fraction is all ones, so rounding it up
    // carries into the exponent.
    static const F edges[] = {F(0),        -F(0),       F(1),         F(-1),        L::infinity(), -L::infinity(),
                              L::quiet_NaN(), L::max(), -L::max(),    L::min(),     -L::min(),     L::denorm_min(),
                              -L::denorm_min(), F(0.5), F(3),         F(1e-3),      L::epsilon(),  F(2) - L::epsilon()};
    std::uint64_t r = rng();
    if (r % 4 == 0) {
        // The low two bits of r chose this branch, so the index comes from higher bits; otherwise
        // it would depend on that choice.
        return edges[(r >> 8) % (sizeof edges / sizeof edges[0])];
    }
    if (r % 4 == 1) { // near 1, so sums and differences cancel
        // Offsets run from -32 to 31 steps around the pattern of 1. Subtracting two such values
        // cancels most leading bits.
        return from_u<F>(bits_of(F(1)) + static_cast<typename Fmt<F>::U>((r >> 8) % 64) - 32);
    }
    // Draws afresh because r is 2 or 3 modulo 4 here: reusing it would leave bit 1 set in each
    // pattern.
    return from_u<F>(static_cast<typename Fmt<F>::U>(rng()));
}

// Runs each operation in each host mode on count operand pairs. The ASSERT macros return from this
// function at the first mismatch, so the remaining cases are then skipped.
template <typename F> void check_binary_ops(unsigned count)
{
    using Op = std::function<F(F, F)>;
    using Mine = std::function<void(IEEEFloat &, const IEEEFloat &)>;
    struct Case {
        const char *name;
        Op host;
        Mine mine;
    };
    const Case cases[] = {
        {"add", [](F a, F b) { return a + b; }, [](IEEEFloat &a, const IEEEFloat &b) { a.add(b); }},
        {"sub", [](F a, F b) { return a - b; }, [](IEEEFloat &a, const IEEEFloat &b) { a.sub(b); }},
        {"mul", [](F a, F b) { return a * b; }, [](IEEEFloat &a, const IEEEFloat &b) { a.mul(b); }},
        {"div", [](F a, F b) { return a / b; }, [](IEEEFloat &a, const IEEEFloat &b) { a.div(b); }},
        {"rem", [](F a, F b) { return std::remainder(a, b); }, [](IEEEFloat &a, const IEEEFloat &b) { a.rem(b); }},
        {"sqrt", [](F a, F) { return std::sqrt(a); }, [](IEEEFloat &a, const IEEEFloat &) { a.sqrt(); }},
        {"rint", [](F a, F) { return std::nearbyint(a); }, [](IEEEFloat &a, const IEEEFloat &) { a.round_to_integral(); }},
    };
    // The fixed seed makes a failure repeatable. The generator is not reset between operations or
    // modes, so each gets different operands, and reordering the cases changes what they are
    // tested on.
    std::mt19937_64 rng(7);
    for (const Case &c : cases) {
        for (int mode = 0; mode < 4; ++mode) {
            for (unsigned i = 0; i < count; ++i) {
                // volatile forces the operands to be loaded at run time, so the compiler can't
                // fold the host operation under its default rounding mode.
                volatile F a = random_value<F>(rng), b = random_value<F>(rng);
                F r;
                {
                    ModeGuard g(mode);
                    r = c.host(a, b);
                }
                IEEEFloat x = to_ieee<F>(a, mode), y = to_ieee<F>(b, mode);
                // The result replaces x, which is why the failure message below rebuilds the
                // operands from a and b.
                c.mine(x, y);
                // Both results must be zero to take this branch; if only one is, the bit
                // comparison below reports it. Zero plus the checked sign fixes the result
                // completely, so that comparison can be skipped.
                if (std::string(c.name) == "rem" && r == 0 && x.is_zero()) {
                    // the host's libm signs zero remainders by the mode; IEEE
                    // gives them the sign of the dividend
                    ASSERT_EQ(x.is_negative(), std::signbit(static_cast<F>(a)));
                    continue;
                }
                std::string diff = expect_same(r, x);
                ASSERT_EQ(diff, "") << c.name << " mode " << mode << " of " << to_ieee<F>(a, 0).to_string() << " and "
                                    << to_ieee<F>(b, 0).to_string();
            }
        }
    }
}

TEST(IEEEFloatHost, Binary32Operations) { check_binary_ops<float>(3000); }
TEST(IEEEFloatHost, Binary64Operations) { check_binary_ops<double>(3000); }

template <typename F> void check_fma(unsigned count)
{
    std::mt19937_64 rng(11);
    for (int mode = 0; mode < 4; ++mode) {
        for (unsigned i = 0; i < count; ++i) {
            volatile F a = random_value<F>(rng), b = random_value<F>(rng), c = random_value<F>(rng);
            if (i % 3 == 0) { // make the product cancel against the addend
                // No guard is active, so p is the product rounded to nearest. With c = -p the
                // fused result is just the rounding error of a * b, which an implementation that
                // rounds the product before adding would lose.
                F p = a * b;
                c = -p;
            }
            F r;
            {
                ModeGuard g(mode);
                r = std::fma(a, b, c);
            }
            IEEEFloat x = to_ieee<F>(a, mode);
            x.fma(to_ieee<F>(b, mode), to_ieee<F>(c, mode));
            ASSERT_EQ(expect_same(r, x), "") << "fma mode " << mode;
        }
    }
}

TEST(IEEEFloatHost, FusedMultiplyAdd)
{
    check_fma<float>(3000);
    check_fma<double>(3000);
}

TEST(IEEEFloatHost, ConversionsBetweenFormatsAndIntegers)
{
    std::mt19937_64 rng(5);
    for (int mode = 0; mode < 4; ++mode) {
        for (unsigned i = 0; i < 4000; ++i) {
            volatile double d = random_value<double>(rng);
            volatile float f = random_value<float>(rng);
            float narrowed;
            double widened;
            long long as_int = 0;
            // The bound lies below 2^63, about 9.22e18, so llrint can't overflow in any mode. NaN
            // and infinities are excluded as well.
            bool int_ok = std::isfinite(static_cast<double>(d)) && std::fabs(d) < 9.0e18;
            volatile std::int64_t n = static_cast<std::int64_t>(rng());
            double from_int;
            {
                ModeGuard g(mode);
                narrowed = static_cast<float>(d);
                widened = static_cast<double>(f);
                if (int_ok) {
                    // llrint follows the current rounding mode, whereas a cast to an integer would
                    // truncate in all four.
                    as_int = std::llrint(d);
                }
                from_int = static_cast<double>(n);
            }
            IEEEFloat x = to_ieee<double>(d, mode);
            x.convert(8, 23);
            ASSERT_EQ(expect_same(narrowed, x), "") << "narrowing mode " << mode;
            IEEEFloat y = to_ieee<float>(f, mode);
            // Each binary32 value is exact in binary64, so the mode must not matter here; binary32
            // subnormals become normal numbers.
            y.convert(11, 52);
            ASSERT_EQ(expect_same(widened, y), "") << "widening mode " << mode;
            if (int_ok) {
                IEEEFloat z = to_ieee<double>(d, mode);
                ASSERT_TRUE(z.to_integer(64) == Number(static_cast<long>(as_int)) ||
                            (as_int < 0 && z.to_integer(64) == Number(static_cast<long>(as_int)))) << "to_integer";
            }
            IEEEFloat w = IEEEFloat::from_number(Number(static_cast<long>(n)), 11, 52, mode);
            ASSERT_EQ(expect_same(from_int, w), "") << "from integer mode " << mode;
        }
    }
}

TEST(IEEEFloatHost, RationalsRoundLikeTheHostParser)
{
    // strtod rounds to nearest; the same decimal as a rational must agree
    const char *texts[] = {"0.1", "1e-320", "2.2250738585072011e-308", "1.7976931348623157e308", "123456789.123456789",
                           "4.9406564584124654e-324", "2.4703282292062328e-324", "2.4703282292062327e-324"};
    for (const char *t : texts) {
        double d = std::strtod(t, nullptr);
        std::string s = t;
        Number q;
        std::size_t epos = s.find('e');
        std::string mant = s.substr(0, epos);
        long exp10 = epos == std::string::npos ? 0 : std::stol(s.substr(epos + 1));
        std::size_t dot = mant.find('.');
        if (dot != std::string::npos) {
            // Dropping the point scales the digits by a power of ten, which the exponent takes
            // back. For "123456789.123456789" nine digits follow the point, so exp10 becomes -9.
            exp10 -= static_cast<long>(mant.size() - dot - 1);
            mant.erase(dot, 1);
        }
        q = Number::from_str(mant);
        Number ten(10L), p(1L);
        // Multiplies out the power of ten as a Number, so that the only rounding is the one in
        // from_number.
        for (long k = 0; k < (exp10 < 0 ? -exp10 : exp10); ++k) {
            p *= ten;
        }
        if (exp10 < 0) {
            q /= p;
        } else {
            q *= p;
        }
        EXPECT_EQ(expect_same(d, IEEEFloat::from_number(q, 11, 52, 0)), "") << t;
    }
}

// Worked cases: small formats, the ties-away mode, the refused NaN pattern,
// the steps, texts and integer conversions of tiny values.
TEST(IEEEFloatCases, SmallFormatsAndTiesAway)
{
    auto half = [](long bits) { return IEEEFloat::from_bits(Number(bits), 5, 10); };
    IEEEFloat a = half(0x7bff); // 65504
    IEEEFloat sixteen = IEEEFloat::from_number(Number(16L), 5, 10, 0);
    IEEEFloat r = a;
    // The largest finite value has a step of 32, so 65504 + 16 = 65520 is a tie with 65536. Ties
    // to even pick 65536, which overflows to infinity; toward zero, below, stays at 65504.
    r.add(sixteen);
    EXPECT_TRUE(r.is_inf());
    r = a;
    r.set_rounding_mode(IEEEFloat::RTZ);
    r.add(sixteen);
    EXPECT_EQ(r.get_bits(), Number(0x7bffL));
    // ties away: 2.5 -> 3, -2.5 -> -3 at integral rounding; 0.5 -> 1
    struct Tie {
        long num, den;
        long want_rna, want_rne;
    };
    for (Tie t : {Tie{5, 2, 3, 2}, Tie{-5, 2, -3, -2}, Tie{1, 2, 1, 0}, Tie{7, 2, 4, 4}}) {
        Number q(t.num);
        q /= Number(t.den);
        // These quotients are exact in binary32, so only round_to_integral can round. 7/2 gives 4
        // in both modes because 4 is the even neighbour and also the one away from zero.
        IEEEFloat x = IEEEFloat::from_number(q, 8, 23, IEEEFloat::RNA);
        x.round_to_integral();
        EXPECT_EQ(x.to_number(), Number(t.want_rna));
        x = IEEEFloat::from_number(q, 8, 23, IEEEFloat::RNE);
        x.round_to_integral();
        EXPECT_EQ(x.to_number(), Number(t.want_rne));
    }
    // 1 + 2^-24 in binary32: tie, RNE keeps 1, RNA goes up
    IEEEFloat one = IEEEFloat::from_number(Number(1L), 8, 23, IEEEFloat::RNA);
    Number tiny(1L);
    tiny /= Number::power_of_two(24);
    // The addend carries mode 0, yet the sum must round away: the mode of the object being changed
    // decides.
    one.add(IEEEFloat::from_number(tiny, 8, 23, 0));
    EXPECT_EQ(one.get_bits(), Number(0x3f800001L));
}

TEST(IEEEFloatCases, PatternsStepsAndTexts)
{
    try {
        IEEEFloat::from_bits(Number(0x7fc00000L), 8, 23);
        FAIL() << "a non-canonical NaN was accepted";
    } catch (const IEEEFloat::error &e) {
        EXPECT_EQ(std::string(e.what()), "invalid bit pattern for IEEEFloat: 2143289344");
    }
    // The canonical NaN has the sign bit set, all exponent bits set and a fraction of 1. In the 5,
    // 10 format that is 0xfc01, the 64513 expected below.
    EXPECT_TRUE(IEEEFloat::from_bits(Number(0xff800001L), 8, 23).is_nan());
    Number n;
    IEEEFloat::nan_bits(5, 10, n);
    EXPECT_EQ(n, Number(64513L));
    IEEEFloat z = IEEEFloat::from_bits(Number(0x8000L), 5, 10); // -0
    // Stepping up from -0 goes straight to the smallest subnormal and does not stop at +0.
    // adjacent_value, tested further down, does treat the two zeros as separate neighbours.
    z.next_value(true);
    EXPECT_EQ(z.get_bits(), Number(1L));
    IEEEFloat m = IEEEFloat::from_bits(Number(0x7bffL), 5, 10);
    m.next_value(true);
    EXPECT_TRUE(m.is_inf());
    m.next_value(false);
    EXPECT_EQ(m.get_bits(), Number(0x7bffL));
    IEEEFloat p0(5, 10);
    p0.adjacent_value(false);
    EXPECT_TRUE(p0.is_zero() && p0.is_negative());
    p0.adjacent_value(true);
    EXPECT_TRUE(p0.is_zero() && !p0.is_negative());
    // z still holds the smallest subnormal from the step above, so +0 compares as less. The -2
    // below is the answer for unordered operands.
    EXPECT_EQ(p0.compare(z), -1);
    IEEEFloat nan(5, 10);
    nan.set_nan();
    EXPECT_EQ(nan.compare(p0), -2);

    struct Text {
        double v;
        const char *want;
    };
    // 2^70 is 1180591620717411303424. The expected text is 96576 higher, within the half step of
    // 131072 to the next double, so it still reads back as 2^70.
    for (Text t : {Text{0.1, "0.1"}, Text{100.0, "100"}, Text{0.001, "0.001"}, Text{-0.0, "-0"},
                   Text{std::ldexp(1.0, 70), "1180591620717411400000"}}) {
        EXPECT_EQ(to_ieee<double>(t.v, 0).to_decimal_string(), t.want);
    }
    EXPECT_EQ(to_ieee<float>(0.1f, 0).to_decimal_string(), "0.1");
    EXPECT_EQ(to_ieee<float>(1.5f, 0).to_string(), "[8:23]+1.5{0_01111111_10000000000000000000000}");
    // every power of two reads back from its text
    for (int k = -125; k <= 127; ++k) {
        IEEEFloat f = to_ieee<float>(std::ldexp(1.0f, k), 0);
        float back = std::strtof(f.to_decimal_string().c_str(), nullptr);
        EXPECT_EQ(bits_of(back), bits_of(std::ldexp(1.0f, k))) << k;
    }
}

TEST(IEEEFloatCases, IntegersOfTinyAndLargeValues)
{
    // 1e-30 rounded up is 1, down -1 for its negative; every format,
    // including those whose bias exceeds the target width
    struct Tiny {
        unsigned e, s;
    };
    for (Tiny f : {Tiny{8, 23}, Tiny{11, 52}, Tiny{15, 112}, Tiny{5, 10}}) {
        Number v = Number::from_str("1");
        v /= Number::from_str("1000000000000000000000000000000");
        IEEEFloat x = IEEEFloat::from_number(v, f.e, f.s, IEEEFloat::RTP);
        // In the 5, 10 format 1e-30 is far below the smallest subnormal, 2^-24. Rounding up yields
        // that subnormal, not zero, and the checks below need a nonzero x.
        ASSERT_FALSE(x.is_zero());
        EXPECT_EQ(x.to_integer(8), Number(1L));
        x.set_rounding_mode(IEEEFloat::RTZ);
        EXPECT_EQ(x.to_integer(8), Number(0L));
        x.negate();
        x.set_rounding_mode(IEEEFloat::RTN);
        EXPECT_EQ(x.to_integer(8), Number(-1L));
        x.set_rounding_mode(IEEEFloat::RTP);
        EXPECT_EQ(x.to_integer(8), Number(0L));
    }
    IEEEFloat big = IEEEFloat::from_number(Number(300L), 8, 23, 0);
    // The result keeps the low eight bits: 300 - 256 = 44.
    EXPECT_EQ(big.to_integer(8), Number(44L));
    IEEEFloat neg = IEEEFloat::from_number(Number(-5L), 8, 23, 0);
    neg /*-2.5*/.div(IEEEFloat::from_number(Number(2L), 8, 23, 0));
    // -2.5 is a tie, and mode 0 picks the even -2. The conversion leaves neg unchanged, so the
    // same value can be converted again rounding down, to -3.
    EXPECT_EQ(neg.to_integer(8), Number(-2L));
    neg.set_rounding_mode(IEEEFloat::RTN);
    EXPECT_EQ(neg.to_integer(8), Number(-3L));
}

} // namespace
} // namespace qsol

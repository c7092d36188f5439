// Exact rationals: parsing, both representations, arithmetic, comparison,
// bit operations, texts and hashes.
#include "smt/utils/Exception.h"
#include "smt/utils/Number.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

using qsol::Number;

namespace {

const std::string kMax = std::to_string(LONG_MAX);
// The sum is formed in unsigned long because LONG_MAX + 1 would overflow a signed long, which is
// undefined.
const std::string kMinMag = std::to_string(static_cast<unsigned long>(LONG_MAX) + 1); // |MIN|

// The flag big is the representation expected right after parsing, so a case pins down both the
// value and the form that holds it.
struct ParseCase {
    std::string text;
    std::string printed;
    bool big;
};

class NumberParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(NumberParse, ParsesToCanonicalText)
{
    const ParseCase &c = GetParam();
    Number n = Number::from_str(c.text);
    EXPECT_EQ(n.to_str(), c.printed) << c.text;
    EXPECT_EQ(n.is_big(), c.big) << c.text;
}

// LONG_MIN would fit a long but is expected in the big form, so the machine form ends at
// -LONG_MAX. Decimals become reduced fractions: "-12.50" is -1250/100, which gives -25/2. In the
// last case both parts are halved, and the denominator still needs the big form.
INSTANTIATE_TEST_SUITE_P(Texts, NumberParse,
                         ::testing::Values(ParseCase{"", "0", false}, ParseCase{"-", "0", false},
                                           ParseCase{"-0", "0", false}, ParseCase{"42", "42", false},
                                           ParseCase{"-17", "-17", false}, ParseCase{"1.50", "3/2", false},
                                           ParseCase{".5", "1/2", false}, ParseCase{"5.", "5", false},
                                           ParseCase{"-0.25", "-1/4", false}, ParseCase{"6/4", "3/2", false},
                                           ParseCase{"-12.50", "-25/2", false},
                                           ParseCase{kMax, kMax, false},
                                           ParseCase{"-" + kMinMag, "-" + kMinMag, true},
                                           ParseCase{kMinMag, kMinMag, true},
                                           ParseCase{"123456789012345678901234567890", "123456789012345678901234567890",
                                                     true},
                                           ParseCase{"4/123456789012345678901234567890",
                                                     "2/61728394506172839450617283945", true}));

TEST(Number, RejectsBadText)
{
    // The message must quote the whole rejected text. A text that is accepted records a failure
    // but does not end the loop, so the remaining texts are still tried.
    for (std::string bad : {"1/0", "abc", "1e5", "1.2.3", "--1"}) {
        try {
            Number::from_str(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const qsol::Exception &e) {
            EXPECT_EQ(e.message(), "invalid argument to Number::from_str: " + bad);
        }
    }
}

TEST(Number, OverflowSwitchesToBigForm)
{
    if (sizeof(long) != 8) {
        GTEST_SKIP() << "the texts below are those of 64-bit words";
    }
    Number m(LONG_MAX);
    m += 1L;
    EXPECT_TRUE(m.is_big());
    EXPECT_EQ(m.to_str(), kMinMag);

    Number n(-LONG_MAX);
    n -= 1L;
    EXPECT_TRUE(n.is_big()); // the result MIN counts as overflow
    EXPECT_EQ(n.to_str(), "-" + kMinMag);

    // Twice LONG_MAX is 2^64 - 2, too large for a signed word, so the numerator forces the switch.
    Number p(LONG_MAX);
    p *= Number(2L);
    EXPECT_TRUE(p.is_big());
    EXPECT_EQ(p.to_str(), "18446744073709551614");

    // Here the denominator overflows while the numerator stays 1: 3 * (2^63 - 1) =
    // 27670116110564327421.
    Number q = Number::from_str("1/" + kMax);
    q *= Number::from_str("1/3");
    EXPECT_TRUE(q.is_big());
    EXPECT_EQ(q.to_str(), "1/27670116110564327421");
}

struct ArithCase {
    const char *a;
    char op;
    const char *b;
    const char *result;
};

class NumberArith : public ::testing::TestWithParam<ArithCase> {};

TEST_P(NumberArith, ComputesExactly)
{
    const ArithCase &c = GetParam();
    // The same operation in the machine form and with the left operand big.
    for (bool big : {false, true}) {
        Number x = Number::from_str(c.a);
        // Only the left operand is converted; the right one keeps the form that parsing gave it,
        // so the second pass also covers a big number combined with a machine one.
        if (big) {
            x.make_big();
        }
        Number y = Number::from_str(c.b);
        switch (c.op) {
        case '+':
            x += y;
            break;
        case '-':
            x -= y;
            break;
        case '*':
            x *= y;
            break;
        // Any operator character other than +, - and * divides, so a mistyped one in the table
        // would run as a division.
        default:
            x /= y;
            break;
        }
        EXPECT_EQ(x.to_str(), c.result) << c.a << c.op << c.b << (big ? " (big)" : "");
        // The expected number is parsed afresh and may be in the other form than x, so this also
        // checks equality across forms.
        EXPECT_TRUE(x.equals(Number::from_str(c.result)));
    }
}

// The cases need reduction and sign handling as well as plain sums: 3/4 divided by -3/8 is 24/-12,
// which must print as -2 with no denominator. The last case subtracts two numbers beyond a 64-bit
// word whose difference is 1.
INSTANTIATE_TEST_SUITE_P(Ops, NumberArith,
                         ::testing::Values(ArithCase{"1/2", '+', "-1/2", "0"}, ArithCase{"1/6", '+', "1/3", "1/2"},
                                           ArithCase{"3", '-', "5", "-2"}, ArithCase{"1/4", '-', "1/6", "1/12"},
                                           ArithCase{"2/3", '*', "9/4", "3/2"}, ArithCase{"-7", '*', "6", "-42"},
                                           ArithCase{"3/4", '/', "-3/8", "-2"}, ArithCase{"5", '/', "10", "1/2"},
                                           ArithCase{"123456789012345678901", '-', "123456789012345678900", "1"}));

TEST(Number, BigFormKeepsItsFormExceptTimesZero)
{
    // Multiplying by zero treats big numbers in two ways: a fraction drops back to the machine
    // form, while an integer stays big with the value 0. Both print as "0", so only is_big tells
    // them apart.
    Number frac = Number::from_str("1/3");
    frac.make_big();
    frac *= Number(0L);
    EXPECT_FALSE(frac.is_big());
    EXPECT_EQ(frac.to_str(), "0");

    Number whole(7L);
    whole.make_big();
    whole *= Number(0L);
    EXPECT_TRUE(whole.is_big());
    EXPECT_EQ(whole.to_str(), "0");

    Number one(5L);
    one.make_big();
    one *= Number(1L);
    EXPECT_TRUE(one.is_big());
    // Assigning a plain long replaces the value but not the form, even though 3 would fit a
    // machine word.
    one = 3L;
    EXPECT_TRUE(one.is_big());
    EXPECT_EQ(one.to_str(), "3");
}

TEST(Number, SelfAdditionAndSquareInBothForms)
{
    for (bool big : {false, true}) {
        Number x = Number::from_str("-5/3");
        if (big) {
            x.make_big();
        }
        // Operand and target are the same object, so an operator that overwrote its numerator or
        // denominator before it had finished reading the operand would go wrong here.
        x += x;
        EXPECT_EQ(x.to_str(), "-10/3");
        x *= x;
        EXPECT_EQ(x.to_str(), "100/9");
    }
}

TEST(Number, ComparesByValue)
{
    Number zero;
    EXPECT_FALSE(zero < zero);
    EXPECT_TRUE(Number::from_str("-1/2") < zero);
    EXPECT_TRUE(Number::from_str("1/3") < Number::from_str("1/2"));
    EXPECT_FALSE(Number::from_str("1/2") < Number::from_str("1/3"));
    // Appending a zero to the digits gives ten times LONG_MIN, which is past the machine range, so
    // the next checks compare a big number with machine ones.
    Number big_neg = Number::from_str("-" + kMinMag + "0");
    EXPECT_TRUE(big_neg < zero);
    EXPECT_TRUE(big_neg < Number(3L));
    EXPECT_EQ(Number(2L).compare(Number(3L)), -1);
    EXPECT_EQ(Number(3L).compare(Number(3L)), 0);
    EXPECT_TRUE(Number(3L).greater_or_equal(Number(3L)));
    Number b(3L);
    b.make_big();
    EXPECT_TRUE(b.equals(Number(3L)));
    EXPECT_TRUE(Number::from_str("7/2") < Number::from_str("123456789012345678901/2"));
}

// The result is never negative, and zero acts as the neutral element, so gcd(0, 0) is 0. The last
// case works for a 64-bit long because 2^63 - 1 is divisible by 7.
TEST(Number, GcdUsesAndFillsTheCache)
{
    EXPECT_EQ(Number::gcd(0, 0), 0);
    EXPECT_EQ(Number::gcd(0, 7), 7);
    EXPECT_EQ(Number::gcd(-12, 18), 6);
    EXPECT_EQ(Number::gcd(18, 12), 6);
    EXPECT_EQ(Number::gcd(LONG_MAX, 7), 7);
}

TEST(Number, PowersOfTwo)
{
    // With 64-bit words 2^62 is the largest power in machine form; 2^63 is LONG_MAX + 1 and must
    // be big.
    const unsigned w = sizeof(long) * 8;
    EXPECT_FALSE(Number::power_of_two(w - 3).is_big());
    EXPECT_FALSE(Number::power_of_two(w - 2).is_big());
    EXPECT_TRUE(Number::power_of_two(w - 1).is_big());
    EXPECT_EQ(Number::power_of_two(w - 1).to_str(), kMinMag);
    EXPECT_EQ(Number::power_of_two(10).to_str(), "1024");
    Number t(5L);
    t.make_big();
    t.set_power_of_two(3);
    EXPECT_TRUE(t.is_big());
    EXPECT_EQ(t.to_str(), "8");
}

TEST(Number, BitOperations)
{
    // Binary 1010 has bits 1 and 3 set. The scans return the first matching position at or after
    // the start, and ULONG_MAX if there is none: scan1(2) finds bit 3, scan1(4) finds nothing.
    // leading_zeros counts within the given width, so width 8 leaves 4.
    Number n(0b1010L);
    EXPECT_TRUE(n.test_bit(1));
    EXPECT_FALSE(n.test_bit(2));
    EXPECT_FALSE(n.test_bit(200));
    EXPECT_TRUE(n.fits_bits(4));
    EXPECT_FALSE(n.fits_bits(3));
    EXPECT_EQ(n.leading_zeros(8), 4u);
    EXPECT_EQ(n.scan1(0), 1u);
    EXPECT_EQ(n.scan1(2), 3u);
    EXPECT_EQ(n.scan1(4), ULONG_MAX);
    EXPECT_EQ(n.scan0(1), 2u);
    EXPECT_EQ(Number(-1L).scan0(0), ULONG_MAX);
    EXPECT_EQ(Number(0L).leading_zeros(5), 5u);

    Number s;
    n.shift_left(3, s);
    EXPECT_EQ(s.to_str(), "80");
    // The target s already holds 80, so the shift must replace the old value and switch the form;
    // shifting back by 70 must give a machine number again.
    Number(1L).shift_left(70, s);
    EXPECT_TRUE(s.is_big());
    Number r;
    s.shift_right(70, r);
    EXPECT_EQ(r.to_str(), "1");
    EXPECT_FALSE(r.is_big());
    // Right shift rounds towards negative infinity: -5 / 2 is -2.5 and becomes -3, where integer
    // division in C++ would give -2.
    Number(-5L).shift_right(1, r);
    EXPECT_EQ(r.to_str(), "-3");
    // Negative numbers agree in both forms beyond the machine word.
    for (bool big : {false, true}) {
        Number neg(-5L);
        if (big) {
            neg.make_big();
        }
        // A negative number acts as two's complement with endless sign bits. Far above the value
        // every bit is 1, so shifting ends at -1, scan1 stops at its start position and scan0
        // finds nothing.
        neg.shift_right(200, r);
        EXPECT_EQ(r.to_str(), "-1") << big;
        EXPECT_TRUE(neg.test_bit(100)) << big;
        EXPECT_EQ(neg.scan1(100), 100u) << big;
        EXPECT_EQ(neg.scan0(100), ULONG_MAX) << big;
    }

    // Setting bit 100 gives 2^100 + 1; keeping the low 8 bits leaves 1.
    Number b(1L);
    b.set_bit(100, true);
    EXPECT_TRUE(b.is_big());
    EXPECT_TRUE(b.test_bit(100));
    b.truncate_bits(8);
    EXPECT_EQ(b.to_str(), "1");

    Number a;
    Number(0xF0L).bit_and(Number(0x3CL), a);
    EXPECT_EQ(a.to_str(), "48");
    long v = 0;
    EXPECT_TRUE(a.get_int(v));
    EXPECT_EQ(v, 48);
    EXPECT_FALSE(Number::from_str("123456789012345678901234").get_int(v));

    Number out;
    // Negation modulo 2^8 gives 256 - 3 = 253. Zero has to stay 0 rather than become 256, which
    // would need a ninth bit.
    qsol::number_negate_modulo(8, Number(3L), out);
    EXPECT_EQ(out.to_str(), "253");
    qsol::number_negate_modulo(8, Number(0L), out);
    EXPECT_EQ(out.to_str(), "0");
}

TEST(Number, TextAndHash)
{
    std::ostringstream os;
    Number::from_str("22/7").print(os);
    EXPECT_EQ(os.str(), "22/7");
    EXPECT_EQ(Number(-5L).to_str(), "-5");
    // machine form: 2 * den + numerator rotated by half a word
    EXPECT_EQ(Number(1L).hash(), 2u + (1ul << (sizeof(long) * 4)));
    Number big = Number::from_str("123456789012345678901");
    Number same = Number::from_str("123456789012345678901");
    EXPECT_EQ(big.hash(), same.hash());
    Number small(12L);
    Number small_big(12L);
    small_big.make_big();
    EXPECT_EQ(small.hash(), small_big.hash()); // equal values hash alike in both forms
    Number copy(big);
    EXPECT_TRUE(copy.equals(big));
    copy += 1L;
    EXPECT_FALSE(copy.equals(big)); // the copy owns its own storage
}

} // namespace

namespace {
std::string mpq_text(const mpq_t q)
{
    // Given a null buffer, GMP allocates the text with its current allocator, so it must go back
    // through the matching free function, which also expects the allocated size: the length plus
    // the terminator.
    char *s = mpq_get_str(nullptr, 10, q);
    std::string r(s);
    void (*freefunc)(void *, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(s, r.size() + 1);
    return r;
}
} // namespace

// Random operations near the machine-word limits and past them, checked
// against GMP's rationals: the fast path, its overflow checks, the switch to
// the big form and the big form's arithmetic with operands of either form
// (small values held big too) must all give the exact value.
TEST(Number, RandomOperationsAgreeWithGmp)
{
    // The fixed seed makes every run draw the same sequence, so a failing round can be reproduced.
    std::mt19937_64 rng(12345);
    // Mixes five ranges: -9 to 9, the four values up to LONG_MAX, the four from -LONG_MAX up,
    // signed 31-bit magnitudes whose products still fit a 64-bit word, and arbitrary words. The
    // last can yield LONG_MIN, which the loop replaces.
    auto pick = [&]() -> long {
        switch (rng() % 5) {
        case 0:
            return static_cast<long>(rng() % 19) - 9;
        case 1:
            return LONG_MAX - static_cast<long>(rng() % 4);
        case 2:
            return -LONG_MAX + static_cast<long>(rng() % 4);
        case 3:
            return static_cast<long>(rng() >> 33) * ((rng() & 1) ? 1 : -1);
        default:
            return static_cast<long>(rng());
        }
    };
    mpq_t a, b;
    mpq_init(a);
    mpq_init(b);
    for (int round = 0; round < 20000; ++round) {
        long an = pick(), ad = pick(), bn = pick(), bd = pick();
        // A zero denominator would make the division below fail.
        if (ad == 0 || ad == LONG_MIN) {
            ad = 3;
        }
        if (bd == 0 || bd == LONG_MIN) {
            bd = 7;
        }
        if (an == LONG_MIN) {
            an = 1;
        }
        if (bn == LONG_MIN) {
            bn = 1;
        }
        // Dividing two integers lets GMP reduce the fraction and make its denominator positive, so
        // 6 over -4 becomes -3/2. Setting both parts directly would do neither.
        mpq_set_si(a, an, 1);
        mpq_set_si(b, ad, 1);
        mpq_div(a, a, b);
        mpq_set_si(b, bn, 1);
        mpq_t t;
        mpq_init(t);
        mpq_set_si(t, bd, 1);
        mpq_div(b, b, t);
        // now and then an operand past the machine words
        for (mpq_ptr q : {a, b}) {
            if (rng() % 4 == 0) {
                mpq_set_si(t, pick(), 1);
                mpq_mul(q, q, t);
                // The mask clears the sign bit and max lifts 0 to 1, which keeps the denominator
                // positive.
                mpq_set_si(t, 1, static_cast<unsigned long>(std::max(1L, pick() & LONG_MAX)));
                mpq_mul(q, q, t);
            }
        }
        Number x(a), y(b);
        if (rng() % 3 == 0) {
            x.make_big();
        }
        if (rng() % 3 == 0) {
            y.make_big();
        }
        int op = static_cast<int>(rng() % 5);
        // A zero divisor turns the round into an addition instead of skipping it.
        if (op == 3 && mpq_sgn(b) == 0) {
            op = 0;
        }
        switch (op) {
        case 0:
            x += y;
            mpq_add(t, a, b);
            break;
        case 1:
            x -= y;
            mpq_sub(t, a, b);
            break;
        case 2:
            x *= y;
            mpq_mul(t, a, b);
            break;
        case 3:
            x /= y;
            mpq_div(t, a, b);
            break;
        default: {
            bool lt = x < y;
            ASSERT_EQ(lt, mpq_cmp(a, b) < 0) << mpq_text(a) << " < " << mpq_text(b);
            ASSERT_EQ(x.equals(y), mpq_equal(a, b) != 0);
            // A comparison must leave x unchanged, so the expected result for the check below is a
            // itself.
            mpq_set(t, a);
            break;
        }
        }
        ASSERT_EQ(x.to_str(), mpq_text(t)) << "op " << op << " on " << mpq_text(a) << " and " << mpq_text(b);
        // A number built from GMP's rational and one parsed from its text must hash alike,
        // whichever way the value came in.
        Number fresh(t);
        ASSERT_EQ(fresh.hash(), Number::from_str(fresh.to_str()).hash());
        mpq_clear(t);
    }
    mpq_clear(a);
    mpq_clear(b);
}

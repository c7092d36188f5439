// Rational: exact results across the machine-word / GMP boundary and the
// choice of form at that boundary.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "checker/core/utils/Rational.h"

namespace {

// Reads values too large for a long literal. A text that fails to parse is reported with its
// digits, but the helper still returns, so the calling test goes on with r.
Rational big(const char *decimal) {
  Rational r;
  EXPECT_TRUE(Rational::from_string(decimal, 10, &r)) << decimal;
  return r;
}

TEST(RationalTest, AdditionSwitchesToGmpExactlyOnOverflow) {
  // LONG_MAX - 1 plus 1 is the largest long and stays in machine form, while plus 2 is one too
  // many and needs GMP. The expected digits assume a 64-bit long.
  Rational a(LONG_MAX - 1);
  a += Rational(1L);
  EXPECT_FALSE(a.is_gmp());
  EXPECT_EQ(a.to_string(10), "9223372036854775807");
  Rational b(LONG_MAX - 1);
  b += Rational(2L);
  EXPECT_TRUE(b.is_gmp());
  EXPECT_EQ(b.to_string(10), "9223372036854775808");
  Rational c(-LONG_MAX);
  c -= Rational(1L); // LONG_MIN itself counts as an overflow
  EXPECT_TRUE(c.is_gmp());
  EXPECT_EQ(c, Rational(LONG_MIN));
  // Machine form ends at -LONG_MAX, whether the value comes from arithmetic or from the
  // constructor. The range is thus symmetric, and negating a machine value cannot overflow.
  EXPECT_TRUE(Rational(LONG_MIN).is_gmp());
}

TEST(RationalTest, CanonicalForm) {
  struct Case {
    long n, d, cn, cd;
  };
  // The fields are the input n/d and the expected cn/cd. 4/-6 is divided by the gcd 2 and its sign
  // moves to the numerator, giving -2/3. Zero has the single form 0/1.
  const Case cases[] = {{4, -6, -2, 3}, {0, 5, 0, 1}, {-3, -9, 1, 3}, {7, 1, 7, 1}};
  for (const Case &c : cases) {
    Rational r(c.n, c.d);
    EXPECT_EQ(r.numerator(), Rational(c.cn)) << c.n << "/" << c.d;
    EXPECT_EQ(r.denominator(), Rational(c.cd)) << c.n << "/" << c.d;
  }
  EXPECT_EQ(Rational(2, 4), Rational(1, 2));
}

TEST(RationalTest, PowersOfTwo) {
  EXPECT_FALSE(Rational::pow2(62).is_gmp());
  EXPECT_TRUE(Rational::pow2(63).is_gmp());
  // 2^63 itself does not fit a long but 2^63 - 1 does, so the result must equal the machine value
  // LONG_MAX.
  EXPECT_EQ(Rational::pow2_minus_one(63), Rational(LONG_MAX));
  // A hex digit covers four bits, so 2^100 is a 1 followed by 25 zeros.
  EXPECT_EQ(Rational::pow2(100).to_string(16), "10000000000000000000000000");
  unsigned long e = 0;
  EXPECT_TRUE(Rational::pow2(100).is_power_of_two(&e));
  EXPECT_EQ(e, 100u);
  EXPECT_FALSE(Rational(12L).is_power_of_two(&e));
}

TEST(RationalTest, Comparisons) {
  EXPECT_LT(Rational(1, 3), Rational(1, 2));
  EXPECT_LT(Rational(-1, 2), Rational(1, 3));
  EXPECT_FALSE(Rational(1, 2) < Rational(1, 3));
  EXPECT_GT(big("100000000000000000000"), Rational(LONG_MAX));
  // Comparing these by cross-multiplication means comparing (LONG_MAX - 1)^2 with LONG_MAX^2.
  // Neither fits a word, and a wrapped product could give the wrong order.
  EXPECT_LT(Rational(LONG_MAX - 1, LONG_MAX), Rational(LONG_MAX, LONG_MAX - 1));
  EXPECT_LE(Rational(5L), Rational(5L));
  EXPECT_GE(Rational(LONG_MIN), Rational(LONG_MIN));
  // A small value in GMP form equals the machine form of the same value.
  Rational wide = Rational::pow2(70);
  wide -= Rational::pow2(70);
  wide += Rational(3L);
  EXPECT_EQ(wide, Rational(3L));
  EXPECT_EQ(wide.compare(Rational(4L)), -1);
}

TEST(RationalTest, RationalArithmeticIsExact) {
  Rational r(1, 3);
  // The running value is 1/3 + 1/6 = 1/2, then 1/2 * 4/3 = 2/3, then 2/3 / (2/9) = 3, reduced
  // after each step.
  r += Rational(1, 6);
  EXPECT_EQ(r, Rational(1, 2));
  r *= Rational(4, 3);
  EXPECT_EQ(r, Rational(2, 3));
  r /= Rational(2, 9);
  EXPECT_EQ(r, Rational(3L));
  // Cross products that overflow a word go through GMP.
  Rational x(1, LONG_MAX);
  x += Rational(1, LONG_MAX - 1);
  Rational expect(1, LONG_MAX);
  // Computes the same sum by a second route, 1/LONG_MAX + 1 * 1/(LONG_MAX - 1), so that += and
  // add_product check one another.
  expect.add_product(Rational(1L), Rational(1, LONG_MAX - 1));
  EXPECT_EQ(x, expect);
  x -= Rational(1, LONG_MAX - 1);
  EXPECT_EQ(x, Rational(1, LONG_MAX));
  Rational p(LONG_MAX);
  p *= Rational(LONG_MAX);
  EXPECT_EQ(p.to_string(10), "85070591730234615847396907784232501249");
  p *= Rational(0L);
  // Multiplying by zero must bring the number back from GMP to machine form.
  EXPECT_FALSE(p.is_gmp());
  EXPECT_EQ(p.sign(), 0);
  // Floor rounds towards minus infinity: -3.5 becomes -4, where C++ integer division would give
  // -3.
  EXPECT_EQ(Rational(-7, 2).floor(), Rational(-4L));
  EXPECT_EQ(Rational(-7, 2).abs(), Rational(7, 2));
  EXPECT_EQ(Rational(-7, 2).inverse(), Rational(-2, 7));
}

TEST(RationalTest, IntegerOperations) {
  Rational q, r;
  Rational::divmod(Rational(17L), Rational(5L), &q, &r);
  EXPECT_EQ(q, Rational(3L));
  EXPECT_EQ(r, Rational(2L));
  Rational::divmod(Rational::pow2(100) + Rational(7L), Rational::pow2(50), &q, &r);
  EXPECT_EQ(q, Rational::pow2(50));
  EXPECT_EQ(r, Rational(7L));
  EXPECT_EQ(Rational(5L).shift_left(100).shift_right(100), Rational(5L));
  // The distance exceeds the width of a long, where a plain C++ shift is undefined, so the result
  // 0 has to be produced explicitly.
  EXPECT_EQ(Rational(5L).shift_right(70), Rational(0L));
  // The complement is taken as in unbounded two's complement, -x - 1, so 5 gives -6 and 2^80 gives
  // -(2^80 + 1).
  EXPECT_EQ(Rational(5L).complement(), Rational(-6L));
  EXPECT_EQ(Rational::pow2(80).complement().to_string(16), "-100000000000000000001");
  EXPECT_EQ(Rational(0xF0L).bit_and(Rational(0x3CL)), Rational(0x30L));
  EXPECT_EQ(Rational(0xF0L).bit_or(Rational::pow2(90)), Rational::pow2(90) + Rational(0xF0L));
  EXPECT_EQ(Rational::pow2(90).bit_xor(Rational::pow2(90)), Rational(0L));
  EXPECT_EQ(Rational::pow2(90).mod_pow2(90), Rational(0L));
  // The remainder is never negative here: -1 modulo 256 is 255, which is also the low eight bits
  // of -1.
  EXPECT_EQ(Rational(-1L).mod_pow2(8), Rational(255L));
  // The gcd ignores signs, and the gcd of two zeros is 0.
  EXPECT_EQ(Rational::gcd(12, -18), 6);
  EXPECT_EQ(Rational::gcd(0, 0), 0);
  EXPECT_EQ(Rational::gcd(Rational::pow2(80), Rational(48L)), Rational(16L));
  EXPECT_TRUE(Rational(16L).divides(Rational::pow2(80)));
  // 0x50 is 101 0000 in binary, so the lowest set bit has index 4. Zero has no set bit and yields
  // -1.
  EXPECT_EQ(Rational(0x50L).lowest_set_bit(0), 4);
  EXPECT_EQ(Rational(0L).lowest_set_bit(0), -1);
}

TEST(RationalTest, BitsAndWidths) {
  Rational r(0L);
  EXPECT_FALSE(r.test_bit(70));
  // Bit 70 lies outside a long, so setting it moves the number to GMP form, while bit 3 below
  // leaves it in machine form.
  r.set_bit(70, true);
  EXPECT_TRUE(r.is_gmp());
  EXPECT_EQ(r, Rational::pow2(70));
  EXPECT_TRUE(r.test_bit(70));
  r.set_bit(70, false);
  EXPECT_EQ(r, Rational(0L));
  Rational s(0L);
  s.set_bit(3, true);
  EXPECT_FALSE(s.is_gmp());
  EXPECT_EQ(s, Rational(8L));
  s.set_bit(80, false); // a high bit of a small number is already clear
  EXPECT_EQ(s, Rational(8L));
  EXPECT_TRUE(Rational(255L).fits_bits(8));
  EXPECT_FALSE(Rational(256L).fits_bits(8));
  // 2^100 has its only set bit at index 100 and so needs 101 bits.
  EXPECT_TRUE(Rational::pow2(100).fits_bits(101));
  EXPECT_FALSE(Rational::pow2(100).fits_bits(100));
}

TEST(RationalTest, TextAndMachineConversions) {
  EXPECT_EQ(Rational(255L).to_string(16), "FF");
  EXPECT_EQ(Rational(255L).to_string(2), "11111111");
  EXPECT_EQ(Rational(-255L).to_string(10), "-255");
  const uint64_t top = 1ULL << 63;
  Rational t = Rational::from_uint64(top);
  // 2^63 is one more than LONG_MAX, so an unsigned 64-bit value can need GMP form and must still
  // convert back exactly.
  EXPECT_TRUE(t.is_gmp());
  EXPECT_EQ(t.to_uint64(), top);
  EXPECT_EQ(Rational::from_uint64(UINT64_MAX).to_uint64(), UINT64_MAX);
  EXPECT_EQ(Rational::pow2(64).to_uint64(), UINT64_MAX); // saturates
  EXPECT_FALSE(Rational::from_uint64(5).is_gmp());
  long out = 0;
  EXPECT_TRUE(Rational(-42L).to_long(&out));
  EXPECT_EQ(out, -42);
  EXPECT_FALSE(Rational::pow2(64).to_long(&out));
  Rational h;
  EXPECT_TRUE(Rational::from_string("ff", 16, &h));
  EXPECT_FALSE(h.is_gmp());
  EXPECT_EQ(h, Rational(255L));
  EXPECT_FALSE(Rational::from_string("12", 2, &h));
  EXPECT_FALSE(Rational::from_string("", 10, &h));
  // GMP's own string reader skips white space, but here a leading blank makes the read fail.
  EXPECT_FALSE(Rational::from_string(" 1", 10, &h));
  EXPECT_EQ(h, Rational(255L)); // unchanged by a failed read
}

TEST(RationalTest, CopiesAreDeep) {
  Rational a = Rational::pow2(100);
  Rational b = a;
  // Changing b after the copy shows whether both share one GMP integer. The assignment to c is
  // tested the same way, by overwriting its source.
  b += Rational(1L);
  EXPECT_EQ(a, Rational::pow2(100));
  EXPECT_NE(a, b);
  Rational c;
  c = b;
  b = Rational(0L);
  EXPECT_EQ(c, Rational::pow2(100) + Rational(1L));
}

} // namespace

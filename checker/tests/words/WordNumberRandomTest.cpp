// Random cross-check of the word-number operations against a reference built
// on 128-bit machine integers, at every width from 1 to 127 (so across the
// 63/64-bit boundary where values move from machine words to GMP integers).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "checker/core/utils/WordNumberMgr.h"

namespace {

using u128 = unsigned __int128;
using s128 = __int128;

// A xorshift generator. The state must start non-zero, because zero maps to itself and the
// sequence would never leave it. The tests use fixed seeds, so a failing round can be repeated.
struct Rng {
  uint64_t state;
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  u128 wide() { return (static_cast<u128>(next()) << 64) | next(); }
  // Gives a value from 0 to n - 1. n must be positive, since zero would divide by zero.
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

// The w low bits set, for example 255 for w = 8. A shift by the full 128 bits is undefined in C++,
// hence the separate branch.
u128 mask(int w) { return w >= 128 ? ~static_cast<u128>(0) : (static_cast<u128>(1) << w) - 1; }

// Reads the low w bits as two's complement by subtracting 2^w when the top bit is set: for w = 4,
// 9 becomes 9 - 16 = -7. w must be at least 1.
s128 signed_of(u128 v, int w) {
  const bool negative = (v >> (w - 1)) & 1;
  return negative ? static_cast<s128>(v) - static_cast<s128>(static_cast<u128>(1) << w)
                  : static_cast<s128>(v);
}

// Takes digits from the low end and inserts them in front. Zero is answered first, because the
// loop would leave the text empty.
std::string hex(u128 v) {
  if (v == 0)
    return "0";
  std::string out;
  while (v != 0) {
    out.insert(out.begin(), "0123456789ABCDEF"[static_cast<int>(v & 15)]);
    v >>= 4;
  }
  return out;
}

class WordRandomTest : public ::testing::Test {
protected:
  void SetUp() override { mgr_ = WordNumberMgr_create(nullptr); }
  void TearDown() override { WordNumberMgr_destroy(mgr_); }

  // Goes through hex text because the reference value can be wider than 64 bits.
  WordNumber *word(u128 v, int w) {
    return WordNumberMgr_sized_string_to_word_number(mgr_, hex(v).c_str(), 16, w);
  }

  // The result must be the unique word of that width and value.
  void expect(WordNumber *got, u128 value, int width, const std::string &what) {
    // ASSERT leaves only this helper, so a null result is reported without being formatted below,
    // and the calling test carries on.
    ASSERT_NE(got, nullptr) << what;
    // Compares addresses, which relies on the manager handing out one object for a given width and
    // value. A result with the right value but the wrong width fails too.
    EXPECT_EQ(got, word(value, width))
        << what << ": got " << WordNumber_to_based_string(got, 16, false) << ", expected 0uh"
        << width << "_" << hex(value);
  }

  WordNumberMgr *mgr_ = nullptr;
};

TEST_F(WordRandomTest, OperationsMatchTheReference) {
  Rng rng{0x9E3779B97F4A7C15ULL};
  for (int round = 0; round < 3000; ++round) {
    const int w = 1 + rng.below(127);
    const u128 m = mask(w);
    // Mix uniform values with the values at the edges of the signed range.
    auto pick = [&]() -> u128 {
      // Four of the six outcomes are edge values, the other two are uniform. For w = 4 the edges
      // are 0, 15, 8 (the smallest signed value, -8) and 7 (the largest).
      switch (rng.below(6)) {
      case 0:
        return 0;
      case 1:
        return m;
      case 2:
        return static_cast<u128>(1) << (w - 1);
      case 3:
        return (static_cast<u128>(1) << (w - 1)) - 1;
      default:
        return rng.wide() & m;
      }
    };
    const u128 a = pick();
    const u128 b = pick();
    WordNumber *wa = word(a, w);
    WordNumber *wb = word(b, w);
    const std::string at = " a=" + hex(a) + " b=" + hex(b) + " w=" + std::to_string(w);
    // Unsigned 128-bit arithmetic wraps modulo 2^128. Since 2^w divides that, masking afterwards
    // gives the exact result modulo 2^w, even for products.
    expect(WordNumberMgr_plus(mgr_, wa, wb), (a + b) & m, w, "plus" + at);
    expect(WordNumberMgr_minus(mgr_, wa, wb), (a - b) & m, w, "minus" + at);
    expect(WordNumberMgr_times(mgr_, wa, wb), (a * b) & m, w, "times" + at);
    expect(WordNumberMgr_unary_minus(mgr_, wa), (0 - a) & m, w, "neg" + at);
    expect(WordNumberMgr_not(mgr_, wa), ~a & m, w, "not" + at);
    expect(WordNumberMgr_and(mgr_, wa, wb), a & b, w, "and" + at);
    expect(WordNumberMgr_or(mgr_, wa, wb), a | b, w, "or" + at);
    expect(WordNumberMgr_xor(mgr_, wa, wb), a ^ b, w, "xor" + at);
    expect(WordNumberMgr_xnor(mgr_, wa, wb), ~(a ^ b) & m, w, "xnor" + at);
    expect(WordNumberMgr_implies(mgr_, wa, wb), (~a | b) & m, w, "implies" + at);
    // Division by zero is undefined in the reference, so these four checks need a non-zero b.
    if (b != 0) {
      expect(WordNumberMgr_unsigned_divide(mgr_, wa, wb), a / b, w, "udiv" + at);
      expect(WordNumberMgr_unsigned_mod(mgr_, wa, wb), a % b, w, "umod" + at);
      const s128 sa = signed_of(a, w);
      const s128 sb = signed_of(b, w);
      // C++ truncates towards zero and gives the remainder the sign of the dividend: -7 / 2 is -3
      // with remainder -1. The smallest value divided by -1 wraps: for w = 4, -8 / -1 = 8, whose
      // bit pattern is -8 again.
      expect(WordNumberMgr_signed_divide(mgr_, wa, wb), static_cast<u128>(sa / sb) & m, w,
             "sdiv" + at);
      expect(WordNumberMgr_signed_mod(mgr_, wa, wb), static_cast<u128>(sa % sb) & m, w,
             "smod" + at);
    }
    EXPECT_EQ(WordNumber_unsigned_less(wa, wb), a < b) << at;
    EXPECT_EQ(WordNumber_signed_less(wa, wb), signed_of(a, w) < signed_of(b, w)) << at;
    EXPECT_EQ(WordNumber_equal(wa, wb), a == b) << at;
    if (w <= 64) {
      EXPECT_EQ(WordNumber_get_unsigned_value(wa), static_cast<uint64_t>(a)) << at;
      EXPECT_EQ(WordNumber_get_signed_value(wa), static_cast<int64_t>(signed_of(a, w))) << at;
    }

    // k runs from 0 to w + 2, so shifts by the whole width and beyond occur as well. Logical
    // shifts must then give zero.
    const int k = rng.below(w + 3);
    const std::string kt = at + " k=" + std::to_string(k);
    expect(WordNumberMgr_left_shift(mgr_, wa, k), k >= w ? 0 : (a << k) & m, w, "lsl" + kt);
    expect(WordNumberMgr_unsigned_right_shift(mgr_, wa, k), k >= w ? 0 : a >> k, w, "lsr" + kt);
    // Clamping to w - 1 leaves only copies of the sign bit for large k: with w = 4, a = 9 (-7) and
    // k = 6 the shift is by 3, giving -1, masked to 15.
    const u128 asr = w == 1 ? a : static_cast<u128>(signed_of(a, w) >> std::min(k, w - 1)) & m;
    expect(WordNumberMgr_signed_right_shift(mgr_, wa, k), asr, w, "asr" + kt);
    // Rotation by k equals rotation by k modulo w. For w = 4, a = 9 and r = 1, rotating left gives
    // 3 and rotating right gives 12.
    const int r = k % w;
    const u128 rol = r == 0 ? a : ((a << r) | (a >> (w - r))) & m;
    const u128 ror = r == 0 ? a : ((a >> r) | (a << (w - r))) & m;
    expect(WordNumberMgr_left_rotate(mgr_, wa, k), rol, w, "rol" + kt);
    expect(WordNumberMgr_right_rotate(mgr_, wa, k), ror, w, "ror" + kt);

    // e is at most 127 - w, so the extended word has no more than 127 bits.
    const int e = rng.below(128 - w);
    const bool negative = (a >> (w - 1)) & 1;
    // Fills the added positions with the sign bit: w = 4, e = 2 and a = 9 give 9 | 48 = 57, binary
    // 111001.
    const u128 sext = negative ? (a | (mask(w + e) & ~m)) : a;
    expect(WordNumberMgr_unsigned_extend(mgr_, wa, e), a, w + e, "uext" + at);
    expect(WordNumberMgr_signed_extend(mgr_, wa, e), sext, w + e, "sext" + at);
    const int low = rng.below(w);
    // w - low is at least 1, so below gets a valid argument and low <= high < w holds.
    const int high = low + rng.below(w - low);
    expect(WordNumberMgr_bit_select(mgr_, wa, high, low), (a >> low) & mask(high - low + 1),
           high - low + 1, "select" + at);
    // w + wc is at most 128, so shifting a left by wc loses no bits of the reference.
    const int wc = 1 + rng.below(128 - w);
    const u128 c = rng.wide() & mask(wc);
    expect(WordNumberMgr_concatenate(mgr_, wa, word(c, wc)), (a << wc) | c, w + wc, "concat" + at);
  }
}

TEST_F(WordRandomTest, TextRoundTripsInEveryBase) {
  Rng rng{12345};
  for (int round = 0; round < 500; ++round) {
    const int w = 1 + rng.below(127);
    const u128 v = rng.wide() & mask(w);
    WordNumber *wv = word(v, w);
    for (int base : {2, 8, 10, 16}) {
      // The text carries base and width along with the digits, so the parser needs nothing else to
      // find the same word object again.
      const std::string text = WordNumber_to_based_string(wv, base, false);
      char *error = nullptr;
      EXPECT_EQ(WordNumberMgr_parsed_string_to_word_number(mgr_, text.c_str(), &error), wv) << text;
      const std::string signed_text = WordNumber_to_based_string(wv, base, true);
      if (signed_text[0] == '-')
        continue; // a negative decimal reading is not a constant
      EXPECT_EQ(WordNumberMgr_parsed_string_to_word_number(mgr_, signed_text.c_str(), &error), wv)
          << signed_text;
    }
  }
}

} // namespace

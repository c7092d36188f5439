// Word-number values: accessors, comparisons and printing.
//
// Printing follows the model syntax of word constants: "0", the signedness
// letter, the base letter, the width, "_" and the digits. Bases 2, 8 and 16
// print the raw bit pattern whatever the signedness; base 10 signed prints
// the magnitude of a negative reading after a leading "-". The text goes into
// one process-wide buffer that only grows, so it stays valid until the next
// printing (every operation that makes a word number prints its key).
#include "checker/core/utils/WordNumber.h"

#include <cassert>
#include <climits>
#include <cstdlib>
#include <string>

#include "checker/core/utils/error_stops.h"

namespace {

// Reads, orders and prints words that are stored as a width plus a raw bit pattern; signedness is
// never stored but chosen by the caller of each operation. Signed comparisons all go through one
// three-way helper, which looks at the sign bits first, while the unsigned ones compare the raw
// values directly. Printing builds its text in the single string returned here, so a caller must
// use or copy one result before asking for the next.
std::string &print_buffer() {
  static std::string buffer;
  return buffer;
}

// The signed reading of a word: value, or value - 2^width when the sign bit
// is set.
Rational signed_reading(const WordNumber *w) {
  if (!WordNumber_get_sign_bit(w))
    return w->value();
  return w->value() - Rational::pow2(static_cast<unsigned long>(w->width()));
}

// Returns a negative, zero or positive number, like a three-way compare. With different signs the
// negative operand is smaller, whatever the widths.
int signed_compare(const WordNumber *a, const WordNumber *b) {
  const bool neg_a = WordNumber_get_sign_bit(a);
  const bool neg_b = WordNumber_get_sign_bit(b);
  if (neg_a != neg_b)
    return neg_a ? -1 : 1;
  // Raw patterns already order correctly for two non-negative words, and for two negative words of
  // one width, where both readings subtract the same power of two. Negative words of different
  // widths need the real readings: 15 of width 4 is -1 and 128 of width 8 is -128, so the raw
  // order would be the wrong way round.
  if (!neg_a || a->width() == b->width())
    return a->value().compare(b->value());
  return signed_reading(a).compare(signed_reading(b));
}

} // namespace

int WordNumber_get_width(const WordNumber *self) {
  assert(self != nullptr && "WordNumber_get_width: null word");
  return self->width();
}

bool WordNumber_get_bit(const WordNumber *self, int i) {
  assert(self != nullptr && i >= 0 && "WordNumber_get_bit: bad argument");
  // Positions at or above the width read as 0, so a caller may probe past the top bit.
  if (i >= self->width())
    return false;
  return self->value().test_bit(static_cast<unsigned long>(i));
}

bool WordNumber_get_sign_bit(const WordNumber *self) {
  return WordNumber_get_bit(self, self->width() - 1);
}

uint64_t WordNumber_get_unsigned_value(const WordNumber *self) {
  assert(self != nullptr && "WordNumber_get_unsigned_value: null word");
  return self->value().to_uint64();
}

int64_t WordNumber_get_signed_value(const WordNumber *self) {
  const uint64_t v = WordNumber_get_unsigned_value(self);
  const int w = self->width();
  // A word of 64 bits or more has no free bits to fill, and shifting a 64-bit value by 64 or more
  // is undefined, so this test must come before the shift below.
  if (w >= 64 || !WordNumber_get_sign_bit(self))
    return static_cast<int64_t>(v);
  // Copies the sign into the bits above the width: 10 of width 4 (binary 1010) gets ones from bit
  // 4 upwards and reads as -6.
  return static_cast<int64_t>(v | (~0ULL << w));
}

bool WordNumber_is_zero(const WordNumber *self) {
  assert(self != nullptr && "WordNumber_is_zero: null word");
  return self->value().sign() == 0;
}

// Widths take no part: 5 of width 4 equals 5 of width 8. The pointer test is only a shortcut.
bool WordNumber_equal(const WordNumber *a, const WordNumber *b) {
  return a == b || a->value() == b->value();
}

bool WordNumber_not_equal(const WordNumber *a, const WordNumber *b) {
  return !WordNumber_equal(a, b);
}

bool WordNumber_unsigned_less(const WordNumber *a, const WordNumber *b) {
  return a->value() < b->value();
}

bool WordNumber_unsigned_less_or_equal(const WordNumber *a, const WordNumber *b) {
  return a->value() <= b->value();
}

bool WordNumber_unsigned_greater(const WordNumber *a, const WordNumber *b) {
  return b->value() < a->value();
}

bool WordNumber_unsigned_greater_or_equal(const WordNumber *a, const WordNumber *b) {
  return a->value() >= b->value();
}

bool WordNumber_signed_less(const WordNumber *a, const WordNumber *b) {
  return signed_compare(a, b) < 0;
}

bool WordNumber_signed_less_or_equal(const WordNumber *a, const WordNumber *b) {
  return signed_compare(a, b) <= 0;
}

bool WordNumber_signed_greater(const WordNumber *a, const WordNumber *b) {
  return signed_compare(a, b) > 0;
}

bool WordNumber_signed_greater_or_equal(const WordNumber *a, const WordNumber *b) {
  return signed_compare(a, b) >= 0;
}

WordNumber *WordNumber_min(WordNumber *a, WordNumber *b, bool is_signed) {
  const bool a_smaller = is_signed ? WordNumber_signed_less(a, b) : WordNumber_unsigned_less(a, b);
  // On a tie this returns b, while the maximum returns a, so for equal operands the pair still
  // yields both records.
  return a_smaller ? a : b;
}

WordNumber *WordNumber_max(WordNumber *a, WordNumber *b, bool is_signed) {
  const bool a_smaller = is_signed ? WordNumber_signed_less(a, b) : WordNumber_unsigned_less(a, b);
  return a_smaller ? b : a;
}

int WordNumber_max_width() { return INT_MAX; }

char *WordNumber_Internal_value_to_based_string(int width, const Rational &value, int base,
                                                bool is_signed) {
  char base_letter = 0;
  switch (base) {
  case 2:
    base_letter = 'b';
    break;
  case 8:
    base_letter = 'o';
    break;
  case 10:
    base_letter = 'd';
    break;
  case 16:
    base_letter = 'h';
    break;
  default:
    Utils_stop_invalid_code("core/utils/BigWordNumber", __LINE__,
                            "WordNumber_Internal_value_to_based_string");
  }
  const char *sign_letter = is_signed ? "s" : "u";
  // The width test comes first because width - 1 becomes an unsigned bit position. Only a decimal
  // signed print with the top bit set needs a magnitude.
  const bool negative_decimal = base == 10 && is_signed && width >= 1 &&
                                value.test_bit(static_cast<unsigned long>(width - 1));
  std::string digits;
  if (!negative_decimal) {
    digits = value.to_string(base);
  } else if (width == 1) {
    digits = value.to_string(10);
  } else {
    const unsigned long low_bits = static_cast<unsigned long>(width - 1);
    // The magnitude is 2^(width-1) minus the bits below the sign. For width 8, 255 gives 128 - 127
    // = 1 and prints "-0sd8_1"; 128 gives 128 - 0 and prints "-0sd8_128".
    const Rational magnitude = Rational::pow2(low_bits) - value.mod_pow2(low_bits);
    digits = magnitude.to_string(10);
  }
  std::string &out = print_buffer();
  // Overwrites the text of the previous call.
  out.clear();
  if (negative_decimal)
    out.push_back('-');
  out.push_back('0');
  out.append(sign_letter);
  out.push_back(base_letter);
  out.append(std::to_string(width));
  out.push_back('_');
  out.append(digits);
  return out.data();
}

char *WordNumber_to_based_string(const WordNumber *self, int base, bool is_signed) {
  assert(self != nullptr && "WordNumber_to_based_string: null word");
  return WordNumber_Internal_value_to_based_string(self->width(), self->value(), base, is_signed);
}

int WordNumber_based_print(FILE *out, const WordNumber *self, int base, bool is_signed) {
  const char *text = WordNumber_to_based_string(self, base, is_signed);
  if (text == nullptr)
    return -1;
  // The result is that of fprintf: the number of characters written, or a negative number on an
  // output error.
  return std::fprintf(out, "%s", text);
}

#pragma once
// WordNumber: a constant of the word (bit-vector) type, a width in bits and a
// non-negative value below 2^width. Word numbers are made only by their
// manager (WordNumberMgr.h), which keeps one record per (width, value), so
// callers compare them by pointer and never free them. Signedness is not part
// of a word number: the signed operations read the value as two's complement.
//
// The accessors and predicates below need no manager.

#include <cstdint>
#include <cstdio>
#include <utility>

#include "checker/core/utils/Rational.h"

class WordNumber {
public:
  WordNumber(int width, Rational value) : width_(width), value_(new Rational(std::move(value))) {}
  ~WordNumber() { delete value_; }
  WordNumber(const WordNumber &) = delete;
  WordNumber &operator=(const WordNumber &) = delete;

  int width() const { return width_; }
  const Rational &value() const { return *value_; }

private:
  int width_;
  Rational *value_; // owned
};

typedef WordNumber *WordNumber_ptr;

int WordNumber_get_width(const WordNumber *self);
// Bit i of the value; bits at or above the width read false.
bool WordNumber_get_bit(const WordNumber *self, int i);
bool WordNumber_get_sign_bit(const WordNumber *self);
// Meaningful for widths up to 64.
uint64_t WordNumber_get_unsigned_value(const WordNumber *self);
int64_t WordNumber_get_signed_value(const WordNumber *self);
bool WordNumber_is_zero(const WordNumber *self);

// Value comparisons; widths are not compared.
bool WordNumber_equal(const WordNumber *a, const WordNumber *b);
bool WordNumber_not_equal(const WordNumber *a, const WordNumber *b);
bool WordNumber_unsigned_less(const WordNumber *a, const WordNumber *b);
bool WordNumber_unsigned_less_or_equal(const WordNumber *a, const WordNumber *b);
bool WordNumber_unsigned_greater(const WordNumber *a, const WordNumber *b);
bool WordNumber_unsigned_greater_or_equal(const WordNumber *a, const WordNumber *b);
bool WordNumber_signed_less(const WordNumber *a, const WordNumber *b);
bool WordNumber_signed_less_or_equal(const WordNumber *a, const WordNumber *b);
bool WordNumber_signed_greater(const WordNumber *a, const WordNumber *b);
bool WordNumber_signed_greater_or_equal(const WordNumber *a, const WordNumber *b);

// Short names used by the expression layers.
inline bool WordNumber_neq(const WordNumber *a, const WordNumber *b) {
  return WordNumber_not_equal(a, b);
}
inline bool WordNumber_ult(const WordNumber *a, const WordNumber *b) {
  return WordNumber_unsigned_less(a, b);
}
inline bool WordNumber_ule(const WordNumber *a, const WordNumber *b) {
  return WordNumber_unsigned_less_or_equal(a, b);
}
inline bool WordNumber_ugt(const WordNumber *a, const WordNumber *b) {
  return WordNumber_unsigned_greater(a, b);
}
inline bool WordNumber_uge(const WordNumber *a, const WordNumber *b) {
  return WordNumber_unsigned_greater_or_equal(a, b);
}
inline bool WordNumber_slt(const WordNumber *a, const WordNumber *b) {
  return WordNumber_signed_less(a, b);
}
inline bool WordNumber_sle(const WordNumber *a, const WordNumber *b) {
  return WordNumber_signed_less_or_equal(a, b);
}
inline bool WordNumber_sgt(const WordNumber *a, const WordNumber *b) {
  return WordNumber_signed_greater(a, b);
}
inline bool WordNumber_sge(const WordNumber *a, const WordNumber *b) {
  return WordNumber_signed_greater_or_equal(a, b);
}

// The smaller / larger by the signed or unsigned order; on equality min
// answers b and max answers a.
WordNumber *WordNumber_min(WordNumber *a, WordNumber *b, bool is_signed);
WordNumber *WordNumber_max(WordNumber *a, WordNumber *b, bool is_signed);

int WordNumber_max_width();

// The constant in model syntax ("0uh8_FF", "-0sd8_5", ...) for base 2, 8, 10
// or 16. The text lives in a buffer shared by every printing and overwritten
// by the next operation that makes a word number; copy it to keep it.
char *WordNumber_to_based_string(const WordNumber *self, int base, bool is_signed);
// Writes that text with "%s"; answers the character count or -1.
int WordNumber_based_print(FILE *out, const WordNumber *self, int base, bool is_signed);

// The printer behind the two above and behind the manager's keys.
char *WordNumber_Internal_value_to_based_string(int width, const Rational &value, int base,
                                                bool is_signed);

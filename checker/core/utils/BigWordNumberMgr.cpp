// The word-number manager: unique word numbers, their constructors, the
// parser of word constants and the operations.
//
// Uniqueness: every operation computes a fresh value, prints the key of
// (width, value) (the base-16 unsigned text, "0uh8_FF" for 255 of width 8)
// and looks it up; a new pair gets a record, a known one returns the record
// made before. Values are arbitrary-precision integers (Rational) and are
// reduced modulo 2^width by keeping the remainder of the floor division by
// that power of two, so every width computes exactly.
#include "checker/core/utils/WordNumberMgr.h"

#include <cassert>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/object.h"

namespace {
// Creates and combines fixed-width words, keeping one record for each pair of width and value.
// Constructors, the parser and the operations work out a plain integer and hand it to the
// manager's lookup, which returns the existing record or stores a new one. Negative numbers exist
// only as two's complement patterns, so signed operations negate, compute on magnitudes and negate
// back. The manager owns the records, so word pointers are valid only until it is destroyed. It is
// placed in the environment at start and removed from there at the end.
constexpr const char *kModule = "core/utils/BigWordNumberMgr";
}

class WordNumberMgr : public EnvObject {
public:
  explicit WordNumberMgr(PellumEnv *env) : EnvObject(env) {}
  // Deletes the object itself, so it must have been made with new and must not be touched
  // afterwards. All word records die with the table.
  void finalize(void *) override { delete this; }

  // The unique word number of (width, value).
  WordNumber *find(int width, Rational value) {
    assert(width >= 1 && "WordNumberMgr: width out of range");
    // The copy into a string is needed because the printer reuses its buffer. The width is part of
    // the key, so 5 of width 4 ("0uh4_5") and 5 of width 8 ("0uh8_5") stay separate records. The
    // value is stored as given: the arithmetic operations reduce it below 2^width before they
    // call.
    std::string key = WordNumber_Internal_value_to_based_string(width, value, 16, false);
    auto it = table_.find(key);
    if (it != table_.end())
      return it->second.get();
    auto record = std::make_unique<WordNumber>(width, std::move(value));
    // The raw pointer is taken before the record moves into the table. Records live on the heap,
    // so their addresses do not change when the table grows.
    WordNumber *result = record.get();
    table_.emplace(std::move(key), std::move(record));
    return result;
  }

private:
  // Private, so that code outside the class cannot delete a manager directly; finalize does it
  // from inside.
  ~WordNumberMgr() override = default;
  std::unordered_map<std::string, std::unique_ptr<WordNumber>> table_;
};

namespace {

unsigned long uwidth(const WordNumber *w) { return static_cast<unsigned long>(w->width()); }

// 2^w - 1 - a
Rational not_value(const WordNumber *a) { return a->value().complement().mod_pow2(uwidth(a)); }

// Two's complement negation: invert, then add one. For width 4, 6 becomes 9 + 1 = 10. The final
// reduction matters for 0, where 15 + 1 = 16 must wrap back to 0.
Rational negate_value(const WordNumber *a) {
  Rational r = not_value(a);
  r += Rational(1L);
  return r.mod_pow2(uwidth(a));
}

bool is_negative(const WordNumber *a) { return WordNumber_get_sign_bit(a); }

// Ones in the low width bits, such as 0xFF for 8. The width must be 1 to 64, since 0 would shift
// by 64, which is undefined; callers run check_width64 first.
uint64_t low_mask(int width) { return ~0ULL >> (64 - width); }

// Guards the constructors that build their pattern in a 64-bit integer, where a larger width would
// need an undefined shift.
void check_width64(int width, const char *function) {
  if (width < 1 || width > 64)
    Utils_stop_invalid_code(kModule, __LINE__, function);
}

} // namespace

// ---------------------------------------------------------------------------
// Lifecycle

void WordNumber_init(PellumEnv *env) {
  PellumEnv_set_value(env, ENV_WORD_NUMBER_MGR, WordNumberMgr_create(env));
}

void WordNumber_quit(PellumEnv *env) {
  // Taking the manager out of the environment before destroying it leaves no entry that points to
  // a dead object.
  auto *mgr = static_cast<WordNumberMgr *>(PellumEnv_remove_value(env, ENV_WORD_NUMBER_MGR));
  if (mgr != nullptr)
    WordNumberMgr_destroy(mgr);
}

WordNumberMgr *WordNumberMgr_create(PellumEnv *env) { return new WordNumberMgr(env); }

void WordNumberMgr_destroy(WordNumberMgr *self) {
  assert(self != nullptr && "WordNumberMgr_destroy: null manager");
  Object_destroy(self, nullptr);
}

int WordNumberMgr_max_width() { return INT_MAX; }

// ---------------------------------------------------------------------------
// Constructors

WordNumber *WordNumberMgr_integer_to_word_number(WordNumberMgr *self, uint64_t value, int width) {
  return self->find(width, Rational::from_uint64(value));
}

WordNumber *WordNumberMgr_signed_integer_to_word_number(WordNumberMgr *self, int64_t value,
                                                        int width) {
  check_width64(width, "WordNumberMgr_signed_integer_to_word_number");
  // The cast gives the 64-bit two's complement pattern and the mask cuts it to the width: -3 of
  // width 4 becomes 13 (binary 1101). Higher bits are dropped without an error.
  return self->find(width, Rational::from_uint64(static_cast<uint64_t>(value) & low_mask(width)));
}

WordNumber *WordNumberMgr_signed_min_value(WordNumberMgr *self, int width) {
  check_width64(width, "WordNumberMgr_signed_min_value");
  // Only the sign bit is set: width 8 gives 128, which reads as -128.
  return self->find(width, Rational::from_uint64(1ULL << (width - 1)));
}

WordNumber *WordNumberMgr_signed_max_value(WordNumberMgr *self, int width) {
  check_width64(width, "WordNumberMgr_signed_max_value");
  // All bits below the sign: width 8 gives 127, and width 1 gives 0.
  return self->find(width, Rational::from_uint64((1ULL << (width - 1)) - 1));
}

WordNumber *WordNumberMgr_unsigned_max_value(WordNumberMgr *self, int width) {
  check_width64(width, "WordNumberMgr_unsigned_max_value");
  return self->find(width, Rational::from_uint64(low_mask(width)));
}

// The width follows from the number of digits, leading zeros included: "0F" in base 16 gives 15 of
// width 8. Base 10 is not accepted because a decimal digit has no whole number of bits. Returns
// null for an empty string, a width above INT_MAX or digits that do not convert.
WordNumber *WordNumberMgr_string_to_word_number(WordNumberMgr *self, const char *digits, int base) {
  int bits_per_digit = 0;
  switch (base) {
  case 2:
    bits_per_digit = 1;
    break;
  case 8:
    bits_per_digit = 3;
    break;
  case 16:
    bits_per_digit = 4;
    break;
  default:
    Utils_stop_invalid_code(kModule, __LINE__, "WordNumberMgr_string_to_word_number");
  }
  const size_t count = std::char_traits<char>::length(digits);
  // Dividing the limit rather than multiplying the count keeps the test itself from overflowing.
  if (count == 0 || count > static_cast<size_t>(INT_MAX / bits_per_digit))
    return nullptr;
  Rational value;
  if (!Rational::from_string(digits, base, &value))
    return nullptr;
  return self->find(static_cast<int>(count) * bits_per_digit, std::move(value));
}

WordNumber *WordNumberMgr_sized_string_to_word_number(WordNumberMgr *self, const char *digits,
                                                      int base, int width) {
  Rational value;
  if (!Rational::from_string(digits, base, &value))
    return nullptr;
  return self->find(width, std::move(value));
}

// A word from the manager is already the unique record of its pair, so it is returned unchanged.
WordNumber *WordNumberMgr_normalize_word_number(WordNumberMgr *, WordNumber *word) { return word; }

// ---------------------------------------------------------------------------
// Parsing word constants

namespace {

std::string &parse_message() {
  static std::string message;
  return message;
}

// Always returns null, so callers can fail in one statement. The message lives in a shared string
// that the next reported failure overwrites; the caller must not free it. With a null error
// pointer the text is dropped.
WordNumber *parse_failure(char **error, std::string text) {
  if (error == nullptr)
    return nullptr;
  std::string &message = parse_message();
  message = std::move(text);
  *error = message.data();
  return nullptr;
}

int base_of_letter(char letter) {
  // The cast is required because toupper is undefined for negative char values. Base letters are
  // accepted in either case, while the signedness letter is matched in lower case only.
  switch (std::toupper(static_cast<unsigned char>(letter))) {
  case 'B':
    return 2;
  case 'O':
    return 8;
  case 'D':
    return 10;
  case 'H':
    return 16;
  default:
    return 0;
  }
}

} // namespace

// Works from left to right. For "0uh8_F_F" it reads unsigned, base 16 and width 8, joins the
// digits to "FF" and looks up 255 of width 8. Most malformed input gives null and a message, but
// an unknown base letter goes to the invalid-code stop instead.
WordNumber *WordNumberMgr_parsed_string_to_word_number(WordNumberMgr *self, const char *text,
                                                       char **error) {
  assert(self != nullptr && text != nullptr &&
         "WordNumberMgr_parsed_string_to_word_number: null argument");
  // The first character is tested before the second is read, so an empty string is not read past
  // its end.
  if (text[0] == '\0' || text[1] == '\0') {
    return parse_failure(error, std::string("malformed Word constant ") + text);
  }
  // 1. signedness and base letter (the leading "0" is not examined)
  const char *p = text + 1;
  bool is_signed = false;
  if (*p == 's' || *p == 'u') {
    is_signed = *p == 's';
    ++p;
  }
  const int base = base_of_letter(*p);
  if (base == 0)
    Utils_stop_invalid_code(kModule, __LINE__, "WordNumberMgr_parsed_string_to_word_number");
  ++p;

  // 2. optional width
  long width = -1;
  if (*p != '_') {
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // taken for a failure here.
    errno = 0;
    width = std::strtol(p, &end, 10);
    if (errno == ERANGE || width > INT_MAX || width < INT_MIN) {
      return parse_failure(error,
                           "overflow or underflow in the width specifier of a Word constant");
    }
    if (end == p || *end != '_') {
      // The scanners never deliver this; other callers get an answer.
      return parse_failure(error, std::string("malformed Word constant ") + text);
    }
    // Leaves p on the "_", as when no width was given; the digit loop skips it.
    p = end;
  }

  // 3. value digits without "_"
  std::string digits;
  for (; *p != '\0'; ++p) {
    if (*p != '_')
      digits.push_back(*p);
  }

  // 4. implicit width
  if (width == -1) {
    // Each digit stands for a fixed number of bits, so "0ub_0101" has width 4 and "0uo_17" width
    // 6. With no digits at all the width becomes 0, which the range check refuses.
    switch (base) {
    case 2:
      width = static_cast<long>(digits.size());
      break;
    case 8:
      width = 3L * static_cast<long>(digits.size());
      break;
    case 16:
      width = 4L * static_cast<long>(digits.size());
      break;
    default:
      return parse_failure(error, "decimal Word constant without width specifier");
    }
  }

  // 5. width range
  if (width < 1 || width > INT_MAX) {
    return parse_failure(error,
                         "width of a Word constant is out of range 1.." + std::to_string(INT_MAX));
  }

  // 6. value
  Rational value;
  if (!Rational::from_string(digits.c_str(), base, &value)) {
    return parse_failure(error, std::string("value of a Word constant ") + text +
                                    " has digits not valid in its base");
  }

  // 7. value below 2^width
  const unsigned long w = static_cast<unsigned long>(width);
  // Too large a value is refused, not wrapped: "0uh4_1F" fails because 31 needs five bits.
  if (!value.fits_bits(w)) {
    return parse_failure(error, std::string("value of a Word constant ") + text +
                                    " is outside of its width");
  }

  // 8. a signed decimal constant may reach 2^(width-1), the most negative value
  if (is_signed && base == 10 && !value.fits_bits(w - 1) && value != Rational::pow2(w - 1)) {
    return parse_failure(error, std::string("value of a decimal Signed Word constant ") + text +
                                    " is outside of its width");
  }
  return self->find(static_cast<int>(width), std::move(value));
}

// ---------------------------------------------------------------------------
// Arithmetic

WordNumber *WordNumberMgr_plus(WordNumberMgr *self, WordNumber *a, WordNumber *b) {
  // The result takes the width of the first operand and drops the carry: for width 4, 9 + 12 = 21
  // gives 5.
  return self->find(a->width(), (a->value() + b->value()).mod_pow2(uwidth(a)));
}

WordNumber *WordNumberMgr_minus(WordNumberMgr *self, WordNumber *a, WordNumber *b) {
  // Adds the two's complement of b, so the sum never goes below zero: for width 4, 3 - 5 is 3 + 11
  // = 14, which reads as -2. The negation uses b's own width, so both operands must have the same
  // width.
  return self->find(a->width(), (a->value() + negate_value(b)).mod_pow2(uwidth(a)));
}

WordNumber *WordNumberMgr_times(WordNumberMgr *self, WordNumber *a, WordNumber *b) {
  // The full product is formed first and then cut: for width 4, 7 * 5 = 35 gives 3.
  return self->find(a->width(), (a->value() * b->value()).mod_pow2(uwidth(a)));
}

WordNumber *WordNumberMgr_unary_minus(WordNumberMgr *self, WordNumber *a) {
  return self->find(a->width(), negate_value(a));
}

WordNumber *WordNumberMgr_unsigned_divide(WordNumberMgr *self, WordNumber *a, WordNumber *b) {
  assert(!WordNumber_is_zero(b) && "WordNumberMgr_unsigned_divide: division by zero");
  Rational q, r;
  Rational::divmod(a->value(), b->value(), &q, &r);
  // A quotient is never larger than its dividend, so it needs no reduction.
  return self->find(a->width(), std::move(q));
}

WordNumber *WordNumberMgr_unsigned_mod(WordNumberMgr *self, WordNumber *a, WordNumber *b) {
  assert(!WordNumber_is_zero(b) && "WordNumberMgr_unsigned_mod: division by zero");
  Rational q, r;
  Rational::divmod(a->value(), b->value(), &q, &r);
  return self->find(a->width(), std::move(r));
}

// Signed division and remainder work on magnitudes: a negative operand is
// replaced by its negation, the unsigned operation applied, and the result
// negated when exactly one operand was negative (quotient) or when the
// dividend was (remainder).
WordNumber *WordNumberMgr_signed_divide(WordNumberMgr *self, WordNumber *a, WordNumber *b) {
  assert(!WordNumber_is_zero(b) && "WordNumberMgr_signed_divide: division by zero");
  const bool neg_a = is_negative(a);
  const bool neg_b = is_negative(b);
  const Rational ma = neg_a ? negate_value(a) : a->value();
  const Rational mb = neg_b ? negate_value(b) : b->value();
  Rational q, r;
  Rational::divmod(ma, mb, &q, &r);
  WordNumber *quotient = self->find(a->width(), std::move(q));
  // The quotient is cut towards zero. For width 4, -7 / 2 (patterns 9 and 2) divides 7 by 2 and
  // negates 3 to 13, which reads as -3. The most negative value divided by -1 wraps to itself: -8
  // / -1 gives magnitude 8, which is not negated and reads as -8 again.
  return neg_a != neg_b ? WordNumberMgr_unary_minus(self, quotient) : quotient;
}

WordNumber *WordNumberMgr_signed_mod(WordNumberMgr *self, WordNumber *a, WordNumber *b) {
  assert(!WordNumber_is_zero(b) && "WordNumberMgr_signed_mod: division by zero");
  const bool neg_a = is_negative(a);
  const Rational ma = neg_a ? negate_value(a) : a->value();
  const Rational mb = is_negative(b) ? negate_value(b) : b->value();
  Rational q, r;
  Rational::divmod(ma, mb, &q, &r);
  WordNumber *remainder = self->find(a->width(), std::move(r));
  // The remainder has the sign of the dividend, which matches a quotient cut towards zero: -7 mod
  // 2 gives -1, and 7 mod -2 gives 1.
  return neg_a ? WordNumberMgr_unary_minus(self, remainder) : remainder;
}

// ---------------------------------------------------------------------------
// Bitwise operations

WordNumber *WordNumberMgr_not(WordNumberMgr *self, WordNumber *a) {
  return self->find(a->width(), not_value(a));
}

WordNumber *WordNumberMgr_and(WordNumberMgr *self, WordNumber *a, WordNumber *b) {
  // Bitwise results of two words of one width stay within that width, so no reduction follows here
  // or in the operations below.
  return self->find(a->width(), a->value().bit_and(b->value()));
}

WordNumber *WordNumberMgr_or(WordNumberMgr *self, WordNumber *a, WordNumber *b) {
  return self->find(a->width(), a->value().bit_or(b->value()));
}

WordNumber *WordNumberMgr_xor(WordNumberMgr *self, WordNumber *a, WordNumber *b) {
  return self->find(a->width(), a->value().bit_xor(b->value()));
}

WordNumber *WordNumberMgr_xnor(WordNumberMgr *self, WordNumber *a, WordNumber *b) {
  // The intermediate xor gets its own record in the table as well.
  return WordNumberMgr_not(self, WordNumberMgr_xor(self, a, b));
}

WordNumber *WordNumberMgr_iff(WordNumberMgr *self, WordNumber *a, WordNumber *b) {
  return WordNumberMgr_xnor(self, a, b);
}

WordNumber *WordNumberMgr_implies(WordNumberMgr *self, WordNumber *a, WordNumber *b) {
  // Bit by bit, "not a, or b": a result bit is 0 only where a has 1 and b has 0.
  return self->find(a->width(), not_value(a).bit_or(b->value()));
}

// ---------------------------------------------------------------------------
// Shifts and rotations

WordNumber *WordNumberMgr_left_shift(WordNumberMgr *self, WordNumber *a, int k) {
  assert(k >= 0 && "WordNumberMgr_left_shift: negative count");
  // Every bit has left the word, so the answer is given without building a possibly huge shifted
  // number.
  if (k >= a->width())
    return self->find(a->width(), Rational());
  return self->find(a->width(),
                    a->value().shift_left(static_cast<unsigned long>(k)).mod_pow2(uwidth(a)));
}

WordNumber *WordNumberMgr_unsigned_right_shift(WordNumberMgr *self, WordNumber *a, int k) {
  assert(k >= 0 && "WordNumberMgr_unsigned_right_shift: negative count");
  if (k >= a->width())
    return self->find(a->width(), Rational());
  return self->find(a->width(), a->value().shift_right(static_cast<unsigned long>(k)));
}

WordNumber *WordNumberMgr_signed_right_shift(WordNumberMgr *self, WordNumber *a, int k) {
  assert(k >= 0 && "WordNumberMgr_signed_right_shift: negative count");
  // The only bit is the sign bit, which a signed shift repeats, so any count leaves the word as it
  // is.
  if (a->width() == 1)
    return a;
  if (!is_negative(a))
    return WordNumberMgr_unsigned_right_shift(self, a, k);
  // The plain shift brings in zeros, so a negative word is inverted before and after to bring in
  // ones. For width 4 and k = 1, 1010 becomes 0101, then 0010, then 1101: -6 turns into -3. A
  // count of the width or more ends with all ones, that is -1.
  WordNumber *shifted = WordNumberMgr_unsigned_right_shift(self, WordNumberMgr_not(self, a), k);
  return WordNumberMgr_not(self, shifted);
}

namespace {

// Rotation left by r bits, 0 <= r < w.
Rational rotate_left_value(const WordNumber *a, unsigned long r) {
  const unsigned long w = uwidth(a);
  if (r == 0)
    return a->value();
  // The bits that fall off the top come back at the bottom. For 1001 of width 4 and r = 1, the
  // high part is 0010, the low part is 1001 shifted right by 3, or 0001, and the result is 0011.
  Rational high = a->value().shift_left(r).mod_pow2(w);
  return high.bit_or(a->value().shift_right(w - r));
}

} // namespace

WordNumber *WordNumberMgr_left_rotate(WordNumberMgr *self, WordNumber *a, int k) {
  assert(k >= 0 && "WordNumberMgr_left_rotate: negative count");
  // Rotating by the full width changes nothing, so the count is reduced to the range the helper
  // requires.
  const unsigned long r = static_cast<unsigned long>(k % a->width());
  return self->find(a->width(), rotate_left_value(a, r));
}

WordNumber *WordNumberMgr_right_rotate(WordNumberMgr *self, WordNumber *a, int k) {
  assert(k >= 0 && "WordNumberMgr_right_rotate: negative count");
  const unsigned long r = static_cast<unsigned long>(k % a->width());
  // Rotating right by r equals rotating left by width - r. Zero is kept apart because width - 0
  // would be outside the helper's range.
  return self->find(a->width(), rotate_left_value(a, r == 0 ? 0 : uwidth(a) - r));
}

// ---------------------------------------------------------------------------
// Extension, concatenation and selection

WordNumber *WordNumberMgr_unsigned_extend(WordNumberMgr *self, WordNumber *a, int k) {
  assert(k >= 0 && static_cast<long>(a->width()) + k <= INT_MAX &&
         "WordNumberMgr_unsigned_extend: bad count");
  // The new high bits are zeros, so the value stays the same and only the width in the key
  // changes.
  return self->find(a->width() + k, a->value());
}

WordNumber *WordNumberMgr_signed_extend(WordNumberMgr *self, WordNumber *a, int k) {
  assert(k >= 0 && static_cast<long>(a->width()) + k <= INT_MAX &&
         "WordNumberMgr_signed_extend: bad count");
  if (k == 0)
    return a;
  if (!is_negative(a))
    return self->find(a->width() + k, a->value());
  // Builds k ones just above the old sign bit. Extending 1010 of width 4 by 4 gives 11110000, and
  // with the old bits 11111010, still -6.
  Rational ones = Rational::pow2_minus_one(static_cast<unsigned long>(k)).shift_left(uwidth(a));
  return self->find(a->width() + k, ones.bit_or(a->value()));
}

WordNumber *WordNumberMgr_concatenate(WordNumberMgr *self, WordNumber *a, WordNumber *b) {
  assert(static_cast<long>(a->width()) + b->width() <= INT_MAX &&
         "WordNumberMgr_concatenate: width out of range");
  // The first operand becomes the high part: 0xA and 0xB of width 4 give 0xAB of width 8. The
  // shift leaves zeros where b goes, so the or cannot mix the two.
  Rational high = a->value().shift_left(uwidth(b));
  return self->find(a->width() + b->width(), high.bit_or(b->value()));
}

// Both bounds are included. Bits 5 to 2 of 10110100 are found by shifting right by 2 to 101101 and
// keeping four bits, 1101. The upper bound is not checked against the width.
WordNumber *WordNumberMgr_bit_select(WordNumberMgr *self, WordNumber *a, int high, int low) {
  assert(0 <= low && low <= high && "WordNumberMgr_bit_select: bad bounds");
  const unsigned long width = static_cast<unsigned long>(high - low + 1);
  return self->find(high - low + 1,
                    a->value().shift_right(static_cast<unsigned long>(low)).mod_pow2(width));
}

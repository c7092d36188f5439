#pragma once
// The word-number manager: the only maker of word numbers (WordNumber.h).
//
// It keeps exactly one WordNumber per (width, value), so equality of word
// numbers is pointer equality and word numbers can be shared children of
// hash-consed nodes. Every constructor and every arithmetic, bitwise, shift,
// extension and selection operation returns the manager's unique record of the
// result; the manager owns them all until it is destroyed. One manager lives
// in each environment under ENV_WORD_NUMBER_MGR.
//
// Preconditions the callers keep: operands of binary operations have equal
// widths (the result takes the first operand's width); divisors are non-zero;
// shift and rotation counts are non-negative; bit selections satisfy
// 0 <= low <= high < width; the 64-bit constructors take widths up to 64.

#include <cstdint>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/WordNumber.h"

class WordNumberMgr;
typedef WordNumberMgr *WordNumberMgr_ptr;

// Package lifecycle: creates / destroys the environment's manager.
void WordNumber_init(PellumEnv *env);
void WordNumber_quit(PellumEnv *env);

WordNumberMgr *WordNumberMgr_create(PellumEnv *env);
void WordNumberMgr_destroy(WordNumberMgr *self);
int WordNumberMgr_max_width();

// Constructors.
// The value is taken as given (not reduced): pass a value below 2^width.
WordNumber *WordNumberMgr_integer_to_word_number(WordNumberMgr *self, uint64_t value, int width);
// The low `width` bits (1..64) of the two's complement of value.
WordNumber *WordNumberMgr_signed_integer_to_word_number(WordNumberMgr *self, int64_t value,
                                                        int width);
WordNumber *WordNumberMgr_signed_min_value(WordNumberMgr *self, int width);
WordNumber *WordNumberMgr_signed_max_value(WordNumberMgr *self, int width);
WordNumber *WordNumberMgr_unsigned_max_value(WordNumberMgr *self, int width);
// A word constant of the model syntax ("0ub8_1111_0000", "0sd8_128", ...).
// On a malformed constant answers null and, when `error` is not null, stores
// there a message that stays valid until the next failing parse.
WordNumber *WordNumberMgr_parsed_string_to_word_number(WordNumberMgr *self, const char *text,
                                                       char **error);
// Digits in base 2, 8 or 16; the width is the digit count times 1, 3 or 4.
// Null when a digit is not valid in the base.
WordNumber *WordNumberMgr_string_to_word_number(WordNumberMgr *self, const char *digits, int base);
// Digits in a base with the width given (not checked against the value).
WordNumber *WordNumberMgr_sized_string_to_word_number(WordNumberMgr *self, const char *digits,
                                                      int base, int width);
// The word itself: word numbers are unique already.
WordNumber *WordNumberMgr_normalize_word_number(WordNumberMgr *self, WordNumber *word);

// Arithmetic modulo 2^width.
WordNumber *WordNumberMgr_plus(WordNumberMgr *self, WordNumber *a, WordNumber *b);
WordNumber *WordNumberMgr_minus(WordNumberMgr *self, WordNumber *a, WordNumber *b);
WordNumber *WordNumberMgr_times(WordNumberMgr *self, WordNumber *a, WordNumber *b);
WordNumber *WordNumberMgr_unary_minus(WordNumberMgr *self, WordNumber *a);
WordNumber *WordNumberMgr_unsigned_divide(WordNumberMgr *self, WordNumber *a, WordNumber *b);
WordNumber *WordNumberMgr_unsigned_mod(WordNumberMgr *self, WordNumber *a, WordNumber *b);
// Signed readings; the quotient rounds toward zero, the remainder has the
// dividend's sign.
WordNumber *WordNumberMgr_signed_divide(WordNumberMgr *self, WordNumber *a, WordNumber *b);
WordNumber *WordNumberMgr_signed_mod(WordNumberMgr *self, WordNumber *a, WordNumber *b);

// Bitwise operations.
WordNumber *WordNumberMgr_not(WordNumberMgr *self, WordNumber *a);
WordNumber *WordNumberMgr_and(WordNumberMgr *self, WordNumber *a, WordNumber *b);
WordNumber *WordNumberMgr_or(WordNumberMgr *self, WordNumber *a, WordNumber *b);
WordNumber *WordNumberMgr_xor(WordNumberMgr *self, WordNumber *a, WordNumber *b);
WordNumber *WordNumberMgr_xnor(WordNumberMgr *self, WordNumber *a, WordNumber *b);
WordNumber *WordNumberMgr_iff(WordNumberMgr *self, WordNumber *a, WordNumber *b);
WordNumber *WordNumberMgr_implies(WordNumberMgr *self, WordNumber *a, WordNumber *b);

// Shifts and rotations by k >= 0 bits.
WordNumber *WordNumberMgr_left_shift(WordNumberMgr *self, WordNumber *a, int k);
WordNumber *WordNumberMgr_unsigned_right_shift(WordNumberMgr *self, WordNumber *a, int k);
WordNumber *WordNumberMgr_signed_right_shift(WordNumberMgr *self, WordNumber *a, int k);
WordNumber *WordNumberMgr_left_rotate(WordNumberMgr *self, WordNumber *a, int k);
WordNumber *WordNumberMgr_right_rotate(WordNumberMgr *self, WordNumber *a, int k);

// Extension by k bits, concatenation (a high, b low) and bit selection.
WordNumber *WordNumberMgr_unsigned_extend(WordNumberMgr *self, WordNumber *a, int k);
WordNumber *WordNumberMgr_signed_extend(WordNumberMgr *self, WordNumber *a, int k);
WordNumber *WordNumberMgr_concatenate(WordNumberMgr *self, WordNumber *a, WordNumber *b);
WordNumber *WordNumberMgr_bit_select(WordNumberMgr *self, WordNumber *a, int high, int low);

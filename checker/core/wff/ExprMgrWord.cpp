// The expression manager's word operators (shifts, rotations, selections,
// casts, extension, resizing, word constants) and its remaining constructors
// (toint, floor, ranges, unions, set membership, NEXT and ATTIME).
//
// Word constants fold through the word-number manager; a bit selection of a
// bit-encoded word goes to the bit-level word operators of the encoders. The
// constructors that need declared types or constants ask the symbol table
// through exprSymb.h and behave as without a table when none is given.
#include <cassert>
#include <cstdint>

#include "checker/core/enc/operators.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/exprInt.h"
#include "checker/core/wff/exprSymb.h"
#include "checker/core/wff/exprWords.h"

using namespace expr;

// ---------------------------------------------------------------------------
// Width-independent word-number helpers

namespace words {

// Turns a signed integer into a word of the given width. Up to 64 bits the manager converts it
// directly; beyond that a negative value is built from its magnitude and then negated at the full
// width.
WordNumber *of_int(ExprMgr *m, int64_t v, int width) {
  if (width <= 64)
    return WordNumberMgr_signed_integer_to_word_number(m->words(), v, width);
  if (v >= 0)
    return WordNumberMgr_integer_to_word_number(m->words(), static_cast<uint64_t>(v), width);
  // Adding 1 before negating keeps the negation in range for INT64_MIN, whose magnitude does not
  // fit int64_t. For -5 the steps are -4, 4 and then 5.
  const uint64_t magnitude = static_cast<uint64_t>(-(v + 1)) + 1;
  return WordNumberMgr_unary_minus(
      m->words(), WordNumberMgr_integer_to_word_number(m->words(), magnitude, width));
}

// Starts from all ones, the complement of zero. A signed maximum needs a clear sign bit: for width
// 4, bits 2 to 0 of 1111 give 111, and one zero bit in front gives 0111, which is 7.
WordNumber *max_value(ExprMgr *m, int width, bool is_signed) {
  WordNumber *ones =
      WordNumberMgr_not(m->words(), WordNumberMgr_integer_to_word_number(m->words(), 0, width));
  if (!is_signed)
    return ones;
  // A signed one-bit word has a sign bit alone, so its maximum is 0. The selection below would ask
  // for bit -1 here.
  if (width == 1)
    return WordNumberMgr_integer_to_word_number(m->words(), 0, 1);
  WordNumber *low = WordNumberMgr_bit_select(m->words(), ones, width - 2, 0);
  return WordNumberMgr_unsigned_extend(m->words(), low, 1);
}

bool is_max_of_type(ExprMgr *m, const Node *n) {
  if (!is_word(n))
    return false;
  // Compares pointers, not values, so it depends on the word manager giving out one object per
  // value and width.
  return wn(n) == max_value(m, WordNumber_get_width(wn(n)), is_sword(n));
}

} // namespace words

namespace {

// The amount of a shift or rotation: the unsigned value of an unsigned word,
// the signed value of a signed word, or a NUMBER's integer. False when the
// amount is not a constant of those kinds.
bool shift_amount(const Node *b, int64_t *out) {
  if (is_num(b)) {
    *out = num_value(b);
    return true;
  }
  // Reads an unsigned word of any width and caps it at INT64_MAX, so that a huge amount still
  // compares as larger than the width instead of wrapping round.
  if (is_uword(b)) {
    const WordNumber *w = wn(b);
    // Amounts beyond 64 bits are certainly out of range for any word.
    if (WordNumber_get_width(w) > 64) {
      // Starts at bit 63, because a set bit there or above already exceeds what int64_t can hold.
      for (int i = 63; i < WordNumber_get_width(w); ++i)
        if (WordNumber_get_bit(w, i)) {
          *out = INT64_MAX;
          return true;
        }
    }
    // A word of exactly 64 bits has not been through the loop and can still have its top bit set,
    // hence the cap.
    const uint64_t u = WordNumber_get_unsigned_value(w);
    *out = u > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(u);
    return true;
  }
  // The value may be negative; shift_like() then leaves the operation symbolic.
  if (is_sword(b)) {
    *out = WordNumber_get_signed_value(wn(b));
    return true;
  }
  return false;
}

using WordShiftOp = WordNumber *(*)(WordNumberMgr *, WordNumber *, int);

// Common path of the two shifts and two rotations. It folds only if a is a word constant and b a
// constant amount of at least 0; otherwise it builds a plain node of the given type. range_msg is
// the text reported for an amount that is too large.
Node *shift_like(ExprMgr *m, int type, Node *a, Node *b, WordShiftOp op, const char *range_msg) {
  int64_t amount = 0;
  if (!is_word(a) || !shift_amount(b, &amount) || amount < 0)
    return find(m, type, a, b);
  if (amount == 0)
    return a;
  const int width = WordNumber_get_width(wn(a));
  // An amount equal to the width is accepted: for an 8-bit word 8 goes to op and 9 is reported.
  // The test is made on the 64-bit value, before the amount is narrowed to int.
  if (amount > width)
    ErrorMgr_error_message_and_node(m->errors(), range_msg, b);
  // The result takes the node type of a, so a signed word stays signed.
  return word(m, node_get_type(a), op(m->words(), wn(a), static_cast<int>(amount)));
}

// Words given as a vector of bits, as opposed to the number nodes that is_word() accepts.
bool is_bit_encoded_word(const Node *n) {
  return is_type(n, UNSIGNED_WORD) || is_type(n, SIGNED_WORD);
}

Node *colon(ExprMgr *m, int high, int low) {
  return find(m, COLON, number(m, high), number(m, low));
}

// Every element of the set is a declared constant of st.
bool all_declared_constants(SymbTable *st, Set_t set) {
  // Stops at the first member that is not declared. An empty set passes.
  for (Set_Iterator_t it = Set_first_iter(set); !Set_is_end_iter(it); it = Set_next_iter(it))
    if (!expr_st::is_declared_constant(st, Set_get_member(set, it)))
      return false;
  return true;
}

// The tests shared by NEXT and ATTIME: operands that live at no time.
bool is_timeless(ExprMgr *m, Node *a, SymbTable *st) {
  // Decides whether NEXT and ATTIME can be left off. Boolean, number and word constants and ranges
  // between two numbers qualify without a table; names and unions of names need one, and without
  // it they count as timed.
  if (ExprMgr_is_true(m, a) || ExprMgr_is_false(m, a) || is_num(a) || is_word(a))
    return true;
  if (is_type(a, TWODOTS) && is_num(node_get_left(a)) && is_num(node_get_right(a)))
    return true;
  if (st == nullptr)
    return false;
  if (expr_st::is_declared_constant(st, a))
    return true;
  if (!is_type(a, UNION))
    return false;
  // The set is made just for this test, so it is released before the answer is returned.
  Set_t set = Set_make_from_union(m->nodes(), a);
  const bool constant = all_declared_constants(st, set);
  Set_release(set);
  return constant;
}

} // namespace

// ---------------------------------------------------------------------------
// Shifts, rotations, selections, casts

Expr_ptr ExprMgr_left_shift(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  return shift_like(self, LSHIFT, a, b, WordNumberMgr_left_shift,
                    "Right operand of shift is out of range");
}

Expr_ptr ExprMgr_right_shift(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  // The choice follows the signedness of a constant. If a is not a constant, shift_like() returns
  // a symbolic node and op is not used.
  const WordShiftOp op =
      is_sword(a) ? WordNumberMgr_signed_right_shift : WordNumberMgr_unsigned_right_shift;
  return shift_like(self, RSHIFT, a, b, op, "Right operand of shift is out of range");
}

// A rotation by more than the width is reported as out of range; it is not reduced modulo the
// width.
Expr_ptr ExprMgr_left_rotate(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  return shift_like(self, LROTATE, a, b, WordNumberMgr_left_rotate,
                    "Right operand of rotate is out of range");
}

Expr_ptr ExprMgr_right_rotate(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  return shift_like(self, RROTATE, a, b, WordNumberMgr_right_rotate,
                    "Right operand of rotate is out of range");
}

// Has three outcomes: a constant word is cut directly, a bit-encoded word goes to the encoders'
// operator, and the rest stays a BIT_SELECTION node. The constant result is unsigned even if w is
// signed.
Expr_ptr ExprMgr_bit_select(ExprMgr *self, Expr_ptr w, Expr_ptr r) {
  const bool numeric_range =
      is_type(r, COLON) && is_num(node_get_left(r)) && is_num(node_get_right(r));
  if (numeric_range && is_word(w)) {
    const int high = num_value(node_get_left(r));
    const int low = num_value(node_get_right(r));
    // A range outside the word is left as a symbolic selection.
    if (0 <= low && low <= high && high < WordNumber_get_width(wn(w)))
      return word(self, NUMBER_UNSIGNED_WORD,
                  WordNumberMgr_bit_select(self->words(), wn(w), high, low));
  }
  // The same range check applies as for constants. A word of width 0 is kept away from the
  // bit-level operator.
  if (numeric_range && is_bit_encoded_word(w) && node_word_get_width(w) != 0) {
    const int high = num_value(node_get_left(r));
    const int low = num_value(node_get_right(r));
    if (0 <= low && low <= high && high < node_word_get_width(w))
      return node_word_bit_select(w, r, self->environment());
  }
  return find(self, BIT_SELECTION, w, r);
}

// Uses the declared width of w to shorten selections on zero-extended words. Without a table, or
// if the bounds do not evaluate to numbers, it falls back to the untyped selection.
Expr_ptr ExprMgr_bit_select_typed(ExprMgr *self, SymbTable *st, Expr_ptr w, Expr_ptr r) {
  if (st == nullptr || !is_type(r, COLON))
    return ExprMgr_bit_select(self, w, r);
  Node *high_c = expr_st::eval_to_constant(st, node_get_left(r));
  Node *low_c = expr_st::eval_to_constant(st, node_get_right(r));
  if (!is_num(high_c) || !is_num(low_c))
    return ExprMgr_bit_select(self, w, r);
  const int high = num_value(high_c);
  const int low = num_value(low_c);
  // Built from the evaluated bounds, so that equal ranges written differently give the same node.
  Node *range = find(self, COLON, high_c, low_c);
  // Peels one EXTEND per round. On each round the selection from the current w equals the one
  // asked for, since low and high stay the same and w is replaced only if both lie inside x.
  for (;;) {
    const int width = expr_st::unsigned_word_width(st, w);
    if (width < 0)
      break;
    // The selection covers the whole word, so no node is needed. With x of 8 bits extended by 8,
    // bits 7 to 0 first move on to x and are then answered with x itself.
    if (low == 0 && high == width - 1)
      return w;
    if (!is_type(w, EXTEND))
      break;
    Node *x = node_get_left(w);
    const int inner = expr_st::unsigned_word_width(st, x);
    if (inner < 0)
      break;
    // Wholly within the added bits, which are zero for an unsigned word. With an inner width of 8,
    // bits 10 to 9 give a two-bit zero.
    if (low >= inner) {
      WordNumber *zero = WordNumberMgr_integer_to_word_number(self->words(), 0, high - low + 1);
      return word(self, NUMBER_UNSIGNED_WORD, zero);
    }
    // Straddles the border. With an inner width of 8, bits 11 to 4 become bits 7 to 4 of x,
    // extended by 11 - 8 + 1 = 4, which again makes 8 bits.
    if (high >= inner) {
      Node *part = ExprMgr_bit_select_typed(self, st, x, colon(self, inner - 1, low));
      return ExprMgr_extend(self, st, part, number(self, high - inner + 1));
    }
    w = x; // the selection lies inside x
  }
  return ExprMgr_bit_select(self, w, range);
}

// The operand a supplies the high bits, which ExprMgr_resize relies on when it puts the sign in
// front. The constant result is unsigned whatever the operands were.
Expr_ptr ExprMgr_concatenate(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  if (is_word(a) && is_word(b))
    return word(self, NUMBER_UNSIGNED_WORD, WordNumberMgr_concatenate(self->words(), wn(a), wn(b)));
  return find(self, CONCATENATION, a, b);
}

// Any non-zero constant word is TRUE, whatever its width.
Expr_ptr ExprMgr_cast_bool(ExprMgr *self, Expr_ptr a) {
  if (is_word(a))
    return boolean(self, !WordNumber_is_zero(wn(a)));
  return find(self, CAST_BOOL, a, nullptr);
}

Expr_ptr ExprMgr_word1(ExprMgr *self, Expr_ptr a) {
  if (ExprMgr_is_true(self, a))
    return word(self, NUMBER_UNSIGNED_WORD,
                WordNumberMgr_integer_to_word_number(self->words(), 1, 1));
  if (ExprMgr_is_false(self, a))
    return word(self, NUMBER_UNSIGNED_WORD,
                WordNumberMgr_integer_to_word_number(self->words(), 0, 1));
  return find(self, CAST_WORD1, a, nullptr);
}

// A reinterpretation: the same word number is put under a signed node, so the bits stay as they
// are. The 4-bit 1111 changes from 15 to -1.
Expr_ptr ExprMgr_signed(ExprMgr *self, Expr_ptr a) {
  if (is_uword(a))
    return word(self, NUMBER_SIGNED_WORD, wn(a));
  return find(self, CAST_SIGNED, a, nullptr);
}

Expr_ptr ExprMgr_unsigned(ExprMgr *self, Expr_ptr a) {
  if (is_sword(a))
    return word(self, NUMBER_UNSIGNED_WORD, wn(a));
  return find(self, CAST_UNSIGNED, a, nullptr);
}

// The amount may be a constant expression, so it is evaluated first; if that gives nothing, k
// itself is used. A negative amount is not folded.
Expr_ptr ExprMgr_extend(ExprMgr *self, SymbTable *st, Expr_ptr w, Expr_ptr k) {
  Node *amount = expr_st::eval_to_constant(st, k);
  if (amount == nullptr)
    amount = k;
  if (is_word(w) && is_num(amount) && num_value(amount) >= 0) {
    const int bits = num_value(amount);
    // The signedness of w decides the filling. Extending 1010 by 2 gives 001010 if it is unsigned
    // and 111010 if it is signed.
    WordNumber *x = is_uword(w) ? WordNumberMgr_unsigned_extend(self->words(), wn(w), bits)
                                : WordNumberMgr_signed_extend(self->words(), wn(w), bits);
    return word(self, node_get_type(w), x);
  }
  // The node carries the evaluated amount, which lets different spellings of one width share a
  // node.
  return find(self, EXTEND, w, amount);
}

// Same operation with the table as the last argument.
Expr_ptr ExprMgr_word_extend(ExprMgr *self, Expr_ptr w, Expr_ptr k, SymbTable *st) {
  return ExprMgr_extend(self, st, w, k);
}

// Folds a constant word to a new width. It stays symbolic if the size is not a positive number or
// w is not a constant.
Expr_ptr ExprMgr_resize(ExprMgr *self, SymbTable *st, Expr_ptr w, Expr_ptr n) {
  Node *size = expr_st::eval_to_constant(st, n);
  if (size == nullptr)
    size = n;
  if (!is_num(size) || !is_word(w) || num_value(size) <= 0)
    return find(self, WRESIZE, w, size);
  const int target = num_value(size);
  const int width = WordNumber_get_width(wn(w));
  if (target == width)
    return w;
  if (target > width)
    return ExprMgr_extend(self, st, w, number(self, target - width));
  // An unsigned word is cut to its low bits, losing the high ones.
  if (is_uword(w))
    return ExprMgr_bit_select(self, w, colon(self, target - 1, 0));
  // A signed word keeps its sign bit; resized to one bit it is the sign bit.
  Node *sign = ExprMgr_bit_select(self, w, colon(self, width - 1, width - 1));
  // Handled apart because the range for the remaining bits would start at -1.
  if (target == 1)
    return ExprMgr_signed(self, sign);
  // Takes the low target - 1 bits to follow the sign. Resizing 10000101 to 4 bits joins sign 1 and
  // rest 101 to 1101. The cast back is needed because selection and concatenation deliver unsigned
  // words.
  Node *rest = ExprMgr_bit_select(self, w, colon(self, target - 2, 0));
  return ExprMgr_signed(self, ExprMgr_concatenate(self, sign, rest));
}

Expr_ptr ExprMgr_sizeof(ExprMgr *self, Expr_ptr w) {
  if (is_word(w))
    return number(self, WordNumber_get_width(wn(w)));
  return find(self, WSIZEOF, w, nullptr);
}

// Builds the word constant of value v and width s. With no table, or if either one does not
// evaluate to a constant, the node is kept as written; once both are constants, an unusable width
// or value is reported as an error.
Expr_ptr ExprMgr_word_constant(ExprMgr *self, SymbTable *st, int kind, Expr_ptr v, Expr_ptr s) {
  assert((kind == UWCONST || kind == SWCONST) && "ExprMgr_word_constant: bad kind");
  if (st == nullptr)
    return find(self, kind, v, s);
  Node *value = expr_st::eval_to_constant(st, v);
  Node *size = expr_st::eval_to_constant(st, s);
  const bool constants = (is_num(value) || is_word(value)) && (is_num(size) || is_word(size));
  if (!constants)
    return find(self, kind, v, s);

  int64_t width = 0;
  if (is_num(size)) {
    width = num_value(size);
  } else {
    // Checked before the value is read into width: a size word wider than 64 bits is refused
    // whatever its value, and a narrower one must fit an int.
    const bool fits = is_uword(size) ? WordNumber_get_width(wn(size)) <= 64 &&
                                           WordNumber_get_unsigned_value(wn(size)) <= INT32_MAX
                                     : WordNumber_get_width(wn(size)) <= 64 &&
                                           WordNumber_get_signed_value(wn(size)) >= INT32_MIN &&
                                           WordNumber_get_signed_value(wn(size)) <= INT32_MAX;
    if (!fits)
      ErrorMgr_report_error(
          self->errors(), "size specifier of swconst/uwconst operator is not representable as int");
    width = is_uword(size) ? static_cast<int64_t>(WordNumber_get_unsigned_value(wn(size)))
                           : WordNumber_get_signed_value(wn(size));
  }
  // The accepted widths run from 1 to WordNumber_max_width().
  if (width <= 0 || width > WordNumber_max_width())
    ErrorMgr_report_error(self->errors(), "size specifier is out of range [0, %i]",
                          WordNumber_max_width());
  // A word was let through as a constant above, but as the value it is an error; a number is
  // required.
  if (!is_num(value))
    ErrorMgr_report_error(self->errors(),
                          "value specifier of swconst/uwconst operator is not an integer constant");

  const int64_t val = num_value(value);
  const int w = static_cast<int>(width);
  // A 32-bit value fits any width of 33 bits or more.
  bool representable = true;
  if (w <= 32) {
    // For width 8 the upper limit is 256 for UWCONST and 128 for SWCONST, and both kinds accept
    // values down to -128. The shifts are done in 64 bits, since a width of 32 would overflow an
    // int.
    const int64_t limit = int64_t{1} << (kind == UWCONST ? w : w - 1);
    const int64_t neg_limit = -(int64_t{1} << (w - 1));
    representable = val >= 0 ? val < limit : val >= neg_limit;
  }
  if (!representable)
    ErrorMgr_report_error(
        self->errors(),
        "value specifier of swconst/uwconst operator is not representable with provided width");
  // A negative value is stored by its bit pattern, also for UWCONST: -1 at width 8 becomes
  // 11111111.
  WordNumber *x =
      val >= 0 ? WordNumberMgr_integer_to_word_number(self->words(), static_cast<uint64_t>(val), w)
               : words::of_int(self, val, w);
  return word(self, kind == UWCONST ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD, x);
}

// ---------------------------------------------------------------------------
// Other constructors

Expr_ptr ExprMgr_toint(ExprMgr *self, Expr_ptr a) {
  // Numbers are integers already, so no cast is put round them. A constant word is not folded here
  // and gets a CAST_TOINT node.
  if (is_type(a, INTEGER) || is_num(a))
    return a;
  return find(self, CAST_TOINT, a, nullptr);
}

Expr_ptr ExprMgr_floor(ExprMgr *self, SymbTable *st, Expr_ptr a) {
  // Rounding down does nothing to an expression that the table types as integer.
  if (expr_st::is_integer_typed(st, a))
    return a;
  return find(self, FLOOR, a, nullptr);
}

Expr_ptr ExprMgr_int_to_word(ExprMgr *self, Expr_ptr width, Expr_ptr a) {
  // The operands change places: the expression goes left and the width right.
  return find(self, CAST_TO_UNSIGNED_WORD, a, width);
}

Expr_ptr ExprMgr_function_call(ExprMgr *self, Expr_ptr f, Expr_ptr args) {
  return find(self, NFUNCTION, f, args);
}

// A null bound yields the other operand, and a range with equal bounds shrinks to a single value,
// so 3..3 becomes 3.
Expr_ptr ExprMgr_range(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  if (a == nullptr)
    return b;
  if (b == nullptr || a == b)
    return a;
  if (is_num(a) && is_num(b) && num_value(a) == num_value(b))
    return a;
  return find(self, TWODOTS, a, b);
}

// Null acts as the empty operand, so a union can be built up from nothing.
Expr_ptr ExprMgr_union(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  if (a == nullptr)
    return b;
  if (b == nullptr || a == b)
    return a;
  Node *u = find(self, UNION, a, b);
  // Turned into a set to count distinct members: a union that names one element repeatedly is
  // replaced by that element. With two or more, the node u is returned as built, repetitions
  // included.
  Set_t set = Set_make_from_union(self->nodes(), u);
  Node *result = Set_get_size(set) == 1 ? Set_get_member(set, Set_first_iter(set)) : u;
  Set_release(set);
  return result;
}

// Both sides are treated as sets, a single value being a set of one. If b contains all of a, the
// answer is TRUE.
Expr_ptr ExprMgr_setin(ExprMgr *self, Expr_ptr a, Expr_ptr b, SymbTable *st) {
  Set_t sa = Set_make_from_union(self->nodes(), a);
  Set_t sb = Set_make_from_union(self->nodes(), b);
  Node *result = nullptr;
  if (Set_contains(sb, sa)) {
    // Without containment, FALSE is certain only if both sides consist of declared constants. With
    // red, green and blue declared, red in {green, blue} is FALSE, while a variable x in the same
    // set stays a SETIN node.
    result = self->true_node();
  } else if (st != nullptr && all_declared_constants(st, sa) && all_declared_constants(st, sb)) {
    result = self->false_node();
  } else {
    result = find(self, SETIN, a, b);
  }
  // All three outcomes come down to here, because both sets have to be released.
  Set_release(sa);
  Set_release(sb);
  return result;
}

// A constant has the same value in the next state, so it is returned without a wrapper.
Expr_ptr ExprMgr_next(ExprMgr *self, Expr_ptr a, SymbTable *st) {
  if (is_timeless(self, a, st))
    return a;
  return find(self, NEXT, a, nullptr);
}

// Constants are returned bare and their step is dropped, so an ATTIME node built here has an
// operand that passed none of the timeless tests. The step is stored as a number node on the
// right, where ExprMgr_attime_get_time reads it.
Expr_ptr ExprMgr_attime(ExprMgr *self, Expr_ptr a, int time, SymbTable *st) {
  if (is_timeless(self, a, st))
    return a;
  return find(self, ATTIME, a, number(self, time));
}

// Bit-level word operators: the word operators of the expression language
// as boolean circuits over bit-encoded words.
//
// A bit-encoded word is an UNSIGNED_WORD or SIGNED_WORD node: left the list of
// bit expressions, most significant first; right the NUMBER of the width.
// Addition is a ripple-carry adder, comparisons read the carry out of
// not(w) + v, multiplication is shift-and-add modulo 2^n, division is
// restoring division over n steps (signed division on absolute values,
// truncating toward zero). Every bit is combined through the expression
// manager's simplifying constructors, so constant bits fold while the
// circuits are built. Results are UNSIGNED_WORD nodes.
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/operators.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Each operator turns its operands into vectors of bit expressions with index i worth 2^i,
// combines them position by position and packs the result into a word node again. Word constants
// are expanded to bits on the way in, so one circuit serves both forms. The adder is the base for
// the rest: subtraction, negation and the order comparisons call it, division calls comparison and
// subtraction, and signed division wraps the unsigned one. No state is kept between calls, since
// each operator fetches the managers it needs from the environment.
constexpr const char *kSource = "core/enc/operators";

using Bits = std::vector<Node *>; // index 0 the least significant bit

// Bundles the managers for the length of one operator call. The pointers are borrowed from the
// environment, so creating and dropping a context costs only the lookups.
struct WordCtx {
  explicit WordCtx(PellumEnv *env)
      : env(env), nodes(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR)),
        em(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER)),
        errors(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER)),
        words(PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR)) {}
  PellumEnv *env;
  NodeMgr *nodes;
  ExprMgr *em;
  ErrorMgr *errors;
  WordNumberMgr *words;

  Node *T() const { return ExprMgr_true(em); }
  Node *F() const { return ExprMgr_false(em); }
  Node *and_(Node *a, Node *b) const { return ExprMgr_and(em, a, b); }
  Node *or_(Node *a, Node *b) const { return ExprMgr_or(em, a, b); }
  Node *not_(Node *a) const { return ExprMgr_not(em, a); }
  Node *xor_(Node *a, Node *b) const { return ExprMgr_xor(em, a, b); }
  Node *iff_(Node *a, Node *b) const { return ExprMgr_iff(em, a, b); }
  Node *ite(Node *g, Node *t, Node *e) const { return ExprMgr_ite(em, g, t, e, nullptr); }
};

bool is_bit_word(const Node *n) {
  return n != nullptr && (node_get_type(n) == UNSIGNED_WORD || node_get_type(n) == SIGNED_WORD);
}
bool is_word_constant(const Node *n) {
  return n != nullptr &&
         (node_get_type(n) == NUMBER_UNSIGNED_WORD || node_get_type(n) == NUMBER_SIGNED_WORD);
}

// The operand test of the binary operators: words of either form only.
void check_operands(const Node *w, const Node *v, const char *function) {
  // Only the kind of node is tested here, not the widths; equal widths are up to the caller.
  const bool first_ok = is_bit_word(w) || is_word_constant(w);
  const bool second_ok = is_bit_word(v) || is_word_constant(v);
  if (!first_ok || !second_ok)
    Utils_stop_invalid_code(kSource, __LINE__, function);
}

// The width is stored as given and not compared with the list, so callers must pass the true
// number of bits.
Node *word_node(WordCtx &c, Node *bits, int width) {
  return NodeMgr_find_node(c.nodes, UNSIGNED_WORD, bits,
                           NodeMgr_find_node(c.nodes, NUMBER, node_from_int(width), nullptr));
}

// A word constant becomes the bit-encoded word of its constant bits.
Node *as_bit_word(Node *w, PellumEnv *env) {
  // A word already in bit form comes back unchanged, so converting twice does no harm.
  if (!is_word_constant(w))
    return w;
  return node_word_create_from_wordnumber(node_to_ptr<WordNumber>(node_get_left(w)), env);
}

// The list runs from the most significant bit, so it is read in order and then reversed: 6 in
// three bits is the list (1 1 0) and becomes {0, 1, 1}. Constants must go through as_bit_word
// first, because their left child is no list.
Bits bits_of(Node *w) {
  Bits out;
  for (Node *it = node_get_left(w); it != nullptr; it = node_get_right(it))
    out.push_back(node_get_left(it));
  return Bits(out.rbegin(), out.rend());
}

// The word of bits (index 0 least significant) over shared list cells.
Node *word_of_bits(WordCtx &c, const Bits &bits) {
  // Each bit is put in front of the earlier ones, so the last and most significant ends up at the
  // head: {0, 1, 1} gives (1 1 0). No bits give a null list and width 0.
  Node *list = nullptr;
  for (Node *bit : bits)
    list = NodeMgr_find_node(c.nodes, CONS, bit, list);
  return word_node(c, list, static_cast<int>(bits.size()));
}

// Builds the node that stands in for a result bit when the divisor is zero. Its line comes from
// the expression the error manager has as context, or is 0 when there is none.
Node *divide_failure(WordCtx &c) {
  Node *context = ErrorMgr_get_context_expr(c.errors);
  const int line = context != nullptr ? node_get_lineno(context) : 0;
  return ErrorMgr_make_failure(c.errors, "Division by zero", 0, line);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and access

Node *node_word_create(Node *bits, int width, PellumEnv *env) {
  WordCtx c(env);
  return word_node(c, bits, width);
}

// Index 0 of the array is the least significant bit, the same order node_word_to_array produces.
Node *node_word_create_from_array(array_t *bits, PellumEnv *env) {
  WordCtx c(env);
  Bits v;
  for (int i = 0; i < array_n(bits); ++i)
    v.push_back(array_fetch(Node *, bits, i));
  return word_of_bits(c, v);
}

namespace {
// Words made of bits are as wide as the boolean encoding takes at most: a
// constant near the type system's limit is refused before its bits exist.
void check_bit_count(const WordCtx &c, int width) { BoolEnc_check_bit_count(c.errors, width); }
}  // namespace

Node *node_word_create_filled(Node *bit, int width, PellumEnv *env) {
  WordCtx c(env);
  check_bit_count(c, width);
  return word_of_bits(c, Bits(static_cast<size_t>(width), bit));
}

Node *node_word_create_from_wordnumber(WordNumber *value, PellumEnv *env) {
  WordCtx c(env);
  check_bit_count(c, WordNumber_get_width(value));
  // Bit 0 goes in first as the least significant: 5 in four bits gives {T, F, T, F}.
  Bits v;
  for (int i = 0; i < WordNumber_get_width(value); ++i)
    v.push_back(WordNumber_get_bit(value, i) ? c.T() : c.F());
  return word_of_bits(c, v);
}

Node *node_word_create_from_integer(uint64_t value, int width, PellumEnv *env) {
  WordCtx c(env);
  return node_word_create_from_wordnumber(
      WordNumberMgr_integer_to_word_number(c.words, value, width), env);
}

// Reads the stored width, which only the bit form has; a word constant has to be converted before
// this call.
int node_word_get_width(Node *w) { return node_get_int(node_get_right(w)); }

// The head of the list is the most significant bit. The word must be in bit form and have at least
// one bit.
Node *node_word_msb(Node *w) { return node_get_left(node_get_left(w)); }

// The array is newly allocated and passes to the caller, least significant bit first.
array_t *node_word_to_array(Node *w) {
  const Bits bits = bits_of(w);
  array_t *out = array_alloc(Node *, static_cast<int>(bits.size()));
  for (Node *bit : bits)
    array_insert_last(Node *, out, bit);
  return out;
}

// ---------------------------------------------------------------------------
// Bitwise

Node *node_word_apply_binary(Node *w, Node *v, int op, PellumEnv *env) {
  check_operands(w, v, "node_word_apply_binary");
  WordCtx c(env);
  const Bits a = bits_of(as_bit_word(w, env));
  const Bits b = bits_of(as_bit_word(v, env));
  // The result takes the width of the first operand and the loop fills only positions both words
  // have, so the operands must be equally wide.
  Bits out(a.size());
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    switch (op) {
    case IMPLIES:
      out[i] = ExprMgr_implies(c.em, a[i], b[i]);
      break;
    case IFF:
      out[i] = ExprMgr_iff(c.em, a[i], b[i]);
      break;
    case OR:
      out[i] = ExprMgr_or(c.em, a[i], b[i]);
      break;
    case XOR:
      out[i] = ExprMgr_xor(c.em, a[i], b[i]);
      break;
    case XNOR:
      out[i] = ExprMgr_xnor(c.em, a[i], b[i]);
      break;
    case AND:
      out[i] = ExprMgr_and(c.em, a[i], b[i]);
      break;
    default:
      // An operator without a case of its own becomes a plain node over the two bits, with no
      // simplification.
      out[i] = NodeMgr_find_node(c.nodes, op, a[i], b[i]);
      break;
    }
  }
  return word_of_bits(c, out);
}

Node *node_word_and(Node *w, Node *v, PellumEnv *env) {
  return node_word_apply_binary(w, v, AND, env);
}
Node *node_word_or(Node *w, Node *v, PellumEnv *env) {
  return node_word_apply_binary(w, v, OR, env);
}
Node *node_word_xor(Node *w, Node *v, PellumEnv *env) {
  return node_word_apply_binary(w, v, XOR, env);
}
Node *node_word_xnor(Node *w, Node *v, PellumEnv *env) {
  return node_word_apply_binary(w, v, XNOR, env);
}
Node *node_word_implies(Node *w, Node *v, PellumEnv *env) {
  return node_word_apply_binary(w, v, IMPLIES, env);
}
Node *node_word_iff(Node *w, Node *v, PellumEnv *env) {
  return node_word_apply_binary(w, v, IFF, env);
}

Node *node_word_apply_unary(Node *w, int op, PellumEnv *env) {
  WordCtx c(env);
  Bits bits = bits_of(as_bit_word(w, env));
  // The vector is a private copy, so replacing its bits leaves the operand's nodes as they were.
  // Only NOT is simplified; another operator becomes a plain node with a null right child.
  for (Node *&bit : bits)
    bit = op == NOT ? c.not_(bit) : NodeMgr_find_node(c.nodes, op, bit, nullptr);
  return word_of_bits(c, bits);
}

Node *node_word_not(Node *w, PellumEnv *env) { return node_word_apply_unary(w, NOT, env); }

Node *node_word_and_bits(Node *w, PellumEnv *env) {
  WordCtx c(env);
  // True is the neutral start of a conjunction, so a word without bits yields true.
  Node *result = c.T();
  for (Node *it = node_get_left(as_bit_word(w, env)); it != nullptr; it = node_get_right(it))
    result = c.and_(node_get_left(it), result);
  return result;
}

Node *node_word_or_bits(Node *w, PellumEnv *env) {
  WordCtx c(env);
  // False is the neutral start of a disjunction, so a word without bits yields false.
  Node *result = c.F();
  for (Node *it = node_get_left(as_bit_word(w, env)); it != nullptr; it = node_get_right(it))
    result = c.or_(node_get_left(it), result);
  return result;
}

// ---------------------------------------------------------------------------
// Comparison

Node *node_word_equal(Node *w, Node *v, PellumEnv *env) {
  // Two words are equal when iff holds at every position. The result is a single boolean
  // expression, not a word of width 1.
  return node_word_and_bits(node_word_iff(w, v, env), env);
}

Node *node_word_notequal(Node *w, Node *v, PellumEnv *env) {
  return node_word_or_bits(node_word_xor(w, v, env), env);
}

// With a carry in of 1 the sum is 2^n - w + v, which carries out exactly when w <= v. In four
// bits, w = 5 and v = 5 give 10 + 5 + 1 = 16, a carry; w = 6 and v = 5 give 9 + 5 + 1 = 15, none.
Node *node_word_unsigned_le(Node *w, Node *v, PellumEnv *env) {
  WordCtx c(env);
  Node *carry = nullptr;
  node_word_adder(node_word_not(w, env), v, c.T(), &carry, env);
  return carry;
}

// Without the extra 1 the sum is 2^n - 1 - w + v, so equal words no longer carry: 5 and 5 give 10
// + 5 = 15, while 5 and 6 give 10 + 6 = 16.
Node *node_word_unsigned_lt(Node *w, Node *v, PellumEnv *env) {
  WordCtx c(env);
  Node *carry = nullptr;
  node_word_adder(node_word_not(w, env), v, c.F(), &carry, env);
  return carry;
}

Node *node_word_unsigned_ge(Node *w, Node *v, PellumEnv *env) {
  return node_word_unsigned_le(v, w, env);
}
Node *node_word_unsigned_gt(Node *w, Node *v, PellumEnv *env) {
  return node_word_unsigned_lt(v, w, env);
}

// With equal signs, two's complement words compare like unsigned ones, so unsigned_op decides.
// With different signs the result is true exactly when w is the negative one: -3 (1101) against 2
// (0010) fails as 13 <= 2 but holds through the second term. That term fits only "less"
// comparisons, so unsigned_op must be the unsigned le or lt.
Node *node_word_signed_op(Node *w, Node *v, Node *(*unsigned_op)(Node *, Node *, PellumEnv *),
                          PellumEnv *env) {
  check_operands(w, v, "node_word_signed_op");
  WordCtx c(env);
  Node *ww = as_bit_word(w, env);
  Node *vv = as_bit_word(v, env);
  Node *sw = node_word_msb(ww);
  Node *sv = node_word_msb(vv);
  Node *u = unsigned_op(ww, vv, env);
  return c.or_(c.and_(c.iff_(sw, sv), u), c.and_(sw, c.not_(sv)));
}

Node *node_word_signed_le(Node *w, Node *v, PellumEnv *env) {
  return node_word_signed_op(w, v, node_word_unsigned_le, env);
}
Node *node_word_signed_lt(Node *w, Node *v, PellumEnv *env) {
  return node_word_signed_op(w, v, node_word_unsigned_lt, env);
}
// The operands are swapped instead of passing an unsigned "greater" test, which the sign term of
// node_word_signed_op would not suit.
Node *node_word_signed_ge(Node *w, Node *v, PellumEnv *env) {
  return node_word_signed_le(v, w, env);
}
Node *node_word_signed_gt(Node *w, Node *v, PellumEnv *env) {
  return node_word_signed_lt(v, w, env);
}

// ---------------------------------------------------------------------------
// Arithmetic

Node *node_word_full_adder(Node *a, Node *b, Node *carry_in, Node **carry_out, PellumEnv *env) {
  // A carry leaves the position when both bits are set, or when exactly one is and a carry comes
  // in: 1, 0 and carry 1 give sum 0 and carry 1. Here carry_out must not be null, unlike in
  // node_word_adder.
  WordCtx c(env);
  Node *x = c.xor_(a, b);
  *carry_out = c.or_(c.and_(a, b), c.and_(x, carry_in));
  return c.xor_(x, carry_in);
}

// The carry runs from the least significant bit upward, so position i depends on all lower ones.
// The final carry is the bit worth 2^n, which the comparisons read; callers that don't need it may
// pass null. Both words must have the same width.
Node *node_word_adder(Node *w, Node *v, Node *carry_in, Node **carry_out, PellumEnv *env) {
  check_operands(w, v, "node_word_adder");
  WordCtx c(env);
  const Bits a = bits_of(as_bit_word(w, env));
  const Bits b = bits_of(as_bit_word(v, env));
  Bits sum(a.size());
  Node *carry = carry_in;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    Node *next = nullptr;
    sum[i] = node_word_full_adder(a[i], b[i], carry, &next, env);
    carry = next;
  }
  if (carry_out != nullptr)
    *carry_out = carry;
  return word_of_bits(c, sum);
}

// The final carry is dropped, so the sum wraps modulo 2^n: in four bits 9 + 8 gives 1.
Node *node_word_plus(Node *w, Node *v, PellumEnv *env) {
  WordCtx c(env);
  Node *carry = nullptr;
  return node_word_adder(w, v, c.F(), &carry, env);
}

// Adds the complement of v and 1, which equals w - v modulo 2^n. In four bits 3 - 5 is 3 + 10 + 1
// = 14, the pattern of -2.
Node *node_word_minus(Node *w, Node *v, PellumEnv *env) {
  WordCtx c(env);
  Node *carry = nullptr;
  return node_word_adder(w, node_word_not(v, env), c.T(), &carry, env);
}

// Computes not(w) + 1, with a zero word as second operand since the adder needs two. The smallest
// signed value maps to itself: in four bits 8 gives 7 + 1 = 8.
Node *node_word_unary_minus(Node *w, PellumEnv *env) {
  WordCtx c(env);
  Node *carry = nullptr;
  Node *zero = node_word_create_filled(c.F(), node_word_get_width(as_bit_word(w, env)), env);
  return node_word_adder(node_word_not(w, env), zero, c.T(), &carry, env);
}

Node *node_word_times(Node *w, Node *v, PellumEnv *env) {
  check_operands(w, v, "node_word_times");
  WordCtx c(env);
  const Bits a = bits_of(as_bit_word(w, env));
  const Bits b = bits_of(as_bit_word(v, env));
  const size_t n = a.size();
  Bits r(n);
  // The row for bit 0 of w needs no adder, as there is nothing to add it to yet.
  for (size_t i = 0; i < n; ++i)
    r[i] = c.and_(a[0], b[i]);
  for (size_t i = 1; i < n; ++i) {
    Node *carry = c.F();
    // Row i adds v shifted by i places, in place, and stops at bit n - 1, so higher product bits
    // are never built. In four bits, 5 * 7 starts with 7, skips row 1 and adds 28 in row 2, which
    // leaves 35 modulo 16 = 3.
    for (size_t j = 0; j + i < n; ++j) {
      Node *next = nullptr;
      r[i + j] = node_word_full_adder(r[i + j], c.and_(a[i], b[j]), carry, &next, env);
      carry = next;
    }
  }
  return word_of_bits(c, r);
}

// Brings down one dividend bit per step, most significant first, and subtracts the divisor
// whenever it fits. For 7 / 2 in three bits the running remainder is 1 (quotient bit 0), then 3
// (bit 1, leaving 1), then 3 again (bit 1, leaving 1), so the quotient is 3 and the remainder 1.
// The remainder pointer may be null.
Node *node_word_unsigned_divide_reminder(Node *w, Node *v, Node **remainder, PellumEnv *env) {
  check_operands(w, v, "node_word_unsigned_divide_reminder");
  WordCtx c(env);
  Node *divisor = as_bit_word(v, env);
  const Bits a = bits_of(as_bit_word(w, env));
  const size_t n = a.size();
  // Leaves early for an empty word, because n - 1 in the shift below would wrap around for an
  // unsigned n of 0.
  if (n == 0) {
    if (remainder != nullptr)
      *remainder = word_of_bits(c, Bits());
    return word_of_bits(c, Bits());
  }
  Bits q(n);
  Bits r(n, c.F());
  for (size_t step = n; step-- > 0;) {
    // Shifts from the top down so that each bit is read before it is overwritten. The bit pushed
    // out is zero: before a shift, r is no larger than the dividend bits taken so far, and those
    // are at most n - 1.
    for (size_t k = n - 1; k >= 1; --k)
      r[k] = r[k - 1];
    r[0] = a[step];
    Node *rw = word_of_bits(c, r);
    Node *g = node_word_unsigned_ge(rw, divisor, env);
    q[step] = g;
    // The difference is built in every step but selected only where g holds; elsewhere it has
    // wrapped, and the shifted r is kept.
    const Bits d = bits_of(node_word_minus(rw, divisor, env));
    for (size_t k = 0; k < n; ++k)
      r[k] = c.ite(g, d[k], r[k]);
  }
  // The loop works without regard to a zero divisor. Afterwards, each bit of quotient and
  // remainder is made conditional on the divisor having some bit set, with the failure node as the
  // other branch.
  Node *nonzero = node_word_or_bits(divisor, env);
  Node *failure = divide_failure(c);
  for (size_t k = 0; k < n; ++k) {
    q[k] = c.ite(nonzero, q[k], failure);
    r[k] = c.ite(nonzero, r[k], failure);
  }
  if (remainder != nullptr)
    *remainder = word_of_bits(c, r);
  return word_of_bits(c, q);
}

namespace {

// Each bit: ite(sign, bit of -x, bit of x).
Node *conditional_negate(WordCtx &c, Node *sign, Node *x) {
  // Both forms are built whatever the sign is, because the sign is an expression and not a known
  // value. The word x must already be in bit form.
  const Bits plain = bits_of(x);
  const Bits negated = bits_of(node_word_unary_minus(x, c.env));
  Bits out(plain.size());
  for (size_t k = 0; k < plain.size(); ++k)
    out[k] = c.ite(sign, negated[k], plain[k]);
  return word_of_bits(c, out);
}

} // namespace

// Divides the absolute values and then restores the signs: in four bits, -7 / 2 computes 7 / 2 = 3
// with remainder 1 and returns -3 and -1. The smallest value is handled too, since its negation
// keeps the pattern 1000, which the unsigned division reads as 8; -8 / -1 therefore wraps back to
// -8.
Node *node_word_signed_divide_reminder_simple(Node *w, Node *v, Node **remainder, PellumEnv *env) {
  check_operands(w, v, "node_word_signed_divide_reminder_simple");
  WordCtx c(env);
  Node *ww = as_bit_word(w, env);
  Node *vv = as_bit_word(v, env);
  Node *sw = node_word_msb(ww);
  Node *sv = node_word_msb(vv);
  Node *abs_w = conditional_negate(c, sw, ww);
  Node *abs_v = conditional_negate(c, sv, vv);
  Node *r = nullptr;
  Node *q = node_word_unsigned_divide_reminder(abs_w, abs_v, &r, env);
  // The remainder takes the sign of the dividend, so that quotient * v + remainder gives w again:
  // -3 * 2 - 1 = -7.
  if (remainder != nullptr)
    *remainder = conditional_negate(c, sw, r);
  return conditional_negate(c, c.xor_(sw, sv), q);
}

Node *node_word_unsigned_divide(Node *w, Node *v, PellumEnv *env) {
  Node *r = nullptr;
  return node_word_unsigned_divide_reminder(w, v, &r, env);
}

// Quotient and remainder come out of the same circuit, so this builds the full division and keeps
// only the second result.
Node *node_word_unsigned_mod(Node *w, Node *v, PellumEnv *env) {
  Node *r = nullptr;
  node_word_unsigned_divide_reminder(w, v, &r, env);
  return r;
}

Node *node_word_signed_divide(Node *w, Node *v, PellumEnv *env) {
  Node *r = nullptr;
  return node_word_signed_divide_reminder_simple(w, v, &r, env);
}

Node *node_word_signed_mod(Node *w, Node *v, PellumEnv *env) {
  Node *r = nullptr;
  node_word_signed_divide_reminder_simple(w, v, &r, env);
  return r;
}

// ---------------------------------------------------------------------------
// Structure

Node *node_word_extend(Node *w, Node *n, bool is_signed, PellumEnv *env) {
  // The number n is how many bits to add, not the final width, and must not be negative. New bits
  // go in front of the list, at the most significant end, and the old list is reused as the tail.
  // Adding two bits to 101 gives 11101 when signed (still -3) and 00101 when unsigned (still 5).
  WordCtx c(env);
  Node *word = as_bit_word(w, env);
  const int count = node_get_int(n);
  Node *fill = is_signed ? node_word_msb(word) : c.F();
  Node *list = node_get_left(word);
  for (int i = 0; i < count; ++i)
    list = NodeMgr_find_node(c.nodes, CONS, fill, list);
  return word_node(c, list, node_word_get_width(word) + count);
}

// The first operand supplies the high bits: 10 and 011 give 10011 with width 5. The widths may
// differ.
Node *node_word_concat(Node *w, Node *v, PellumEnv *env) {
  WordCtx c(env);
  Node *a = as_bit_word(w, env);
  Node *b = as_bit_word(v, env);
  Node *list = NodeMgr_list_append(c.nodes, node_get_left(a), node_get_left(b));
  return word_node(c, list, node_word_get_width(a) + node_word_get_width(b));
}

// The range r holds the high position on the left and the low one on the right, both included and
// counted from the least significant bit. A word constant is answered with a new constant instead
// of a bit list, so callers must accept both forms.
Node *node_word_bit_select(Node *w, Node *r, PellumEnv *env) {
  WordCtx c(env);
  const int high = node_get_int(node_get_left(r));
  const int low = node_get_int(node_get_right(r));
  if (is_word_constant(w)) {
    WordNumber *x = node_to_ptr<WordNumber>(node_get_left(w));
    if (low < 0 || low > high || high >= WordNumber_get_width(x))
      Utils_stop_invalid_code(kSource, __LINE__, "node_word_bit_select");
    return NodeMgr_find_node(c.nodes, NUMBER_UNSIGNED_WORD,
                             node_from_ptr(WordNumberMgr_bit_select(c.words, x, high, low)),
                             nullptr);
  }
  const Bits bits = bits_of(w);
  if (low < 0 || low > high || high >= static_cast<int>(bits.size()))
    Utils_stop_invalid_code(kSource, __LINE__, "node_word_bit_select");
  // The end of an iterator range is excluded, hence the + 1. Selecting 2 down to 1 from 0110 takes
  // {1, 1} out of {0, 1, 1, 0}. The check above has to precede this, as the iterators are not
  // tested.
  return word_of_bits(c, Bits(bits.begin() + low, bits.begin() + high + 1));
}

// Ties every bit separately to the given time, so the result is still a word of the same width
// that the other operators can take.
Node *node_word_at_time(Node *w, int time, PellumEnv *env) {
  WordCtx c(env);
  Bits bits = bits_of(as_bit_word(w, env));
  for (Node *&bit : bits)
    bit = ExprMgr_attime(c.em, bit, time, nullptr);
  return word_of_bits(c, bits);
}

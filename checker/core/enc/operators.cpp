// Leaf operators: the operations the BDD encoding applies to the constant
// leaves of its decision diagrams (NUMBERs, TRUE and FALSE, FAILURE nodes and
// sorted CONS lists standing for value sets).
//
// Every binary operator passes a FAILURE operand on unchanged (the first one
// when both are failures). Integer division and remainder by zero answer a
// "Division by zero" FAILURE leaf stamped with the scanner's current line;
// the later stages report it. Operands of any other unsuitable kind are user
// errors carrying the operator's text.
#include "checker/core/enc/operators.h"

#include <cstdint>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Computes the results of operators on constant leaves, one pair of leaves at a time. The
// operators share one path: a FAILURE operand goes straight out, then a LeafCtx fetches the
// managers, the operand kinds are checked, and the result is built as a leaf. The arithmetic,
// comparison and boolean operators are thin wrappers that hand a symbol for error messages and a
// small function to a shared helper. Constants are compared by address throughout, which rests on
// NodeMgr_find_node giving back the same node for the same content.
struct LeafCtx {
  explicit LeafCtx(PellumEnv *env)
      : env(env), nodes(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR)),
        exprs(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER)),
        errors(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER)) {}
  PellumEnv *env;
  NodeMgr *nodes;
  ExprMgr *exprs;
  ErrorMgr *errors;
};

bool is_failure(const Node *n) { return n != nullptr && node_is_failure(n); }
bool is_number(const Node *n) { return n != nullptr && node_get_type(n) == NUMBER; }
// Only TRUE and FALSE count as booleans here; the NUMBERs 0 and 1 do not, so they are unsuitable
// operands for the logical operators.
bool is_bool_leaf(const Node *n) {
  return n != nullptr && (node_get_type(n) == TRUEEXP || node_get_type(n) == FALSEEXP);
}

// Keeps the low 32 bits of the 64-bit result, so overflow wraps around: 2147483647 + 1 becomes
// -2147483648. Going through unsigned types drops the high bits without signed overflow.
Node *number(LeafCtx &c, int64_t v) {
  const int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
  return NodeMgr_find_node(c.nodes, NUMBER, node_from_int(wrapped), nullptr);
}
Node *boolean(LeafCtx &c, bool v) { return v ? ExprMgr_true(c.exprs) : ExprMgr_false(c.exprs); }

// The FAILURE operand to pass on, if any.
Node *failure_of(Node *a, Node *b) {
  if (is_failure(a))
    return a;
  if (is_failure(b))
    return b;
  return nullptr;
}

using IntOp = int64_t (*)(int64_t, int64_t);
using IntCmp = bool (*)(int64_t, int64_t);
using BoolOp = Node *(*)(ExprMgr *, Node *, Node *);

// The operation runs on 64-bit values, wide enough for the sum, difference or product of two
// 32-bit operands; wrapping happens only once, in number().
Node *integer_op(Node *a, Node *b, PellumEnv *env, const char *text, IntOp op) {
  if (Node *f = failure_of(a, b))
    return f;
  LeafCtx c(env);
  // The lines below read both operands as integers, so they count on this error call not coming
  // back.
  if (!is_number(a) || !is_number(b))
    ErrorMgr_error_unsuitable_constants(c.errors, text, a, b);
  return number(c, op(node_get_int(a), node_get_int(b)));
}

// Unlike integer_op, nothing is wrapped here: the operands are compared by value and the answer is
// a TRUE or FALSE leaf.
Node *integer_cmp(Node *a, Node *b, PellumEnv *env, const char *text, IntCmp cmp) {
  if (Node *f = failure_of(a, b))
    return f;
  LeafCtx c(env);
  if (!is_number(a) || !is_number(b))
    ErrorMgr_error_unsuitable_constants(c.errors, text, a, b);
  return boolean(c, cmp(node_get_int(a), node_get_int(b)));
}

// The operation is an ExprMgr constructor. Given two constants it folds to a constant, so the
// result is again a leaf.
Node *boolean_op(Node *a, Node *b, PellumEnv *env, const char *text, BoolOp op) {
  if (Node *f = failure_of(a, b))
    return f;
  LeafCtx c(env);
  if (!is_bool_leaf(a) || !is_bool_leaf(b))
    ErrorMgr_error_unsuitable_constants(c.errors, text, a, b);
  return op(c.exprs, a, b);
}

// The elements of a value set: a CONS list, or one node standing alone.
std::vector<Node *> set_elements(Node *n) {
  std::vector<Node *> out;
  // Null stands for the empty set and gives no elements.
  if (n == nullptr)
    return out;
  if (node_get_type(n) != CONS) {
    out.push_back(n);
    return out;
  }
  for (Node *it = n; it != nullptr; it = node_get_right(it))
    out.push_back(node_get_left(it));
  return out;
}

// Quotient or remainder of a by b: truncating toward zero with the option
// use_ansi_c_div_op, otherwise with a remainder that takes b's sign when the
// truncated one is negative.
Node *division(Node *a, Node *b, PellumEnv *env, const char *text, bool want_quotient) {
  // The FAILURE test comes before the zero test, so a failure in either operand wins over a new
  // "Division by zero".
  if (Node *f = failure_of(a, b))
    return f;
  LeafCtx c(env);
  // The divisor is tested before the operand kinds, so a zero divisor gives the failure leaf even
  // when a is not a number. It also keeps the / and % below from dividing by zero.
  if (is_number(b) && node_get_int(b) == 0)
    return ErrorMgr_make_failure(c.errors, "Division by zero", 0, pellum_yylineno);
  if (!is_number(a) || !is_number(b))
    ErrorMgr_error_unsuitable_constants(c.errors, text, a, b);
  const int64_t x = node_get_int(a);
  const int64_t y = node_get_int(b);
  // In 64 bits, -2147483648 / -1 is an ordinary 2147483648; in 32 bits it would overflow. number()
  // then wraps it back to -2147483648.
  int64_t q = x / y;
  int64_t r = x % y;
  // Both corrections go together so that q * y + r stays equal to x. For -7 and 2, truncation
  // gives q = -3 and r = -1; the correction makes them -4 and 1, and -4 * 2 + 1 is -7 again.
  if (!get_use_ansi_c_div_op(env) && r < 0) {
    q -= 1;
    r += y;
  }
  return number(c, want_quotient ? q : r);
}

} // namespace

// Compares addresses, not contents. Two value sets are equal only if they are the same list node,
// which is why node_union keeps a fixed element order.
Node *node_equal(Node *a, Node *b, PellumEnv *env) {
  if (Node *f = failure_of(a, b))
    return f;
  LeafCtx c(env);
  return boolean(c, a == b);
}

Node *node_not_equal(Node *a, Node *b, PellumEnv *env) {
  if (Node *f = failure_of(a, b))
    return f;
  LeafCtx c(env);
  return boolean(c, a != b);
}

// Tests inclusion: every element of a must occur in b. {1, 2} in {1, 2, 3} is true, {1, 4} is
// false, and an empty a is true for any b that is not a FAILURE.
Node *node_setin(Node *a, Node *b, PellumEnv *env) {
  if (Node *f = failure_of(a, b))
    return f;
  LeafCtx c(env);
  const std::vector<Node *> in = set_elements(b);
  for (Node *x : set_elements(a)) {
    bool found = false;
    for (Node *y : in)
      found = found || x == y;
    if (!found)
      return boolean(c, false);
  }
  return boolean(c, true);
}

// Merges two lists sorted by node address, keeping a shared element once. With addresses p < q <
// r, {p, r} and {q, r} give {p, q, r}. Both inputs must already be in that order without repeats,
// or duplicates could survive.
Node *node_union(Node *a, Node *b, PellumEnv *env) {
  // An empty side returns the other operand untouched, so a lone constant stays a bare node here,
  // whereas a merge of two nonempty operands gives a CONS list even for one element.
  if (a == nullptr)
    return b;
  if (b == nullptr)
    return a;
  if (Node *f = failure_of(a, b))
    return f;
  LeafCtx c(env);
  const std::vector<Node *> xs = set_elements(a);
  const std::vector<Node *> ys = set_elements(b);
  std::vector<Node *> merged;
  size_t i = 0;
  size_t j = 0;
  while (i < xs.size() && j < ys.size()) {
    if (xs[i] == ys[j]) {
      merged.push_back(xs[i]);
      ++i;
      // Both sides advance on a match; this is what removes the duplicate.
      ++j;
    } else if (reinterpret_cast<uintptr_t>(xs[i]) < reinterpret_cast<uintptr_t>(ys[j])) {
      merged.push_back(xs[i++]);
    } else {
      merged.push_back(ys[j++]);
    }
  }
  while (i < xs.size())
    merged.push_back(xs[i++]);
  while (j < ys.size())
    merged.push_back(ys[j++]);
  // Built from the last element to the first, since each CONS needs its tail to exist already.
  Node *list = nullptr;
  for (auto it = merged.rbegin(); it != merged.rend(); ++it)
    list = NodeMgr_find_node(c.nodes, CONS, *it, list);
  return list;
}

Node *node_bit_range(Node *a, Node *b, PellumEnv *env) {
  if (Node *f = failure_of(a, b))
    return f;
  LeafCtx c(env);
  if (!is_number(a) || !is_number(b))
    ErrorMgr_error_unsuitable_constants(c.errors, "bit-selection-range", a, b);
  return NodeMgr_find_node(c.nodes, RANGE, a, b);
}

// 65536 * 65536 is 4294967296 in 64 bits and becomes 0 once wrapped to 32.
Node *node_times(Node *a, Node *b, PellumEnv *env) {
  return integer_op(a, b, env, "*", [](int64_t x, int64_t y) { return x * y; });
}
Node *node_minus(Node *a, Node *b, PellumEnv *env) {
  return integer_op(a, b, env, "-", [](int64_t x, int64_t y) { return x - y; });
}
Node *node_plus(Node *a, Node *b, PellumEnv *env) {
  return integer_op(a, b, env, "+", [](int64_t x, int64_t y) { return x + y; });
}
Node *node_ge(Node *a, Node *b, PellumEnv *env) {
  return integer_cmp(a, b, env, ">=", [](int64_t x, int64_t y) { return x >= y; });
}
Node *node_le(Node *a, Node *b, PellumEnv *env) {
  return integer_cmp(a, b, env, "<=", [](int64_t x, int64_t y) { return x <= y; });
}
Node *node_gt(Node *a, Node *b, PellumEnv *env) {
  return integer_cmp(a, b, env, ">", [](int64_t x, int64_t y) { return x > y; });
}
Node *node_lt(Node *a, Node *b, PellumEnv *env) {
  return integer_cmp(a, b, env, "<", [](int64_t x, int64_t y) { return x < y; });
}
Node *node_implies(Node *a, Node *b, PellumEnv *env) {
  return boolean_op(a, b, env, "implies", ExprMgr_implies);
}
Node *node_xor(Node *a, Node *b, PellumEnv *env) {
  return boolean_op(a, b, env, "xor", ExprMgr_xor);
}
Node *node_iff(Node *a, Node *b, PellumEnv *env) {
  return boolean_op(a, b, env, "<->", ExprMgr_iff);
}
Node *node_or(Node *a, Node *b, PellumEnv *env) { return boolean_op(a, b, env, "|", ExprMgr_or); }
Node *node_and(Node *a, Node *b, PellumEnv *env) { return boolean_op(a, b, env, "&", ExprMgr_and); }

// With the default rule -7 mod 2 is 1; with use_ansi_c_div_op it is -1.
Node *node_mod(Node *a, Node *b, PellumEnv *env) { return division(a, b, env, "mod", false); }
Node *node_divide(Node *a, Node *b, PellumEnv *env) { return division(a, b, env, "/", true); }

// The unused second operand gives unary operators the same function type as binary ones.
Node *node_unary_minus(Node *a, Node * /*b*/, PellumEnv *env) {
  if (is_failure(a))
    return a;
  LeafCtx c(env);
  if (!is_number(a))
    ErrorMgr_error_unsuitable_constant(c.errors, "- (unary)", a);
  // Widening before negating avoids overflow on -2147483648, which wraps back to itself.
  return number(c, -int64_t{node_get_int(a)});
}

Node *node_not(Node *a, Node * /*b*/, PellumEnv *env) {
  if (is_failure(a))
    return a;
  LeafCtx c(env);
  if (!is_bool_leaf(a))
    ErrorMgr_error_unsuitable_constant(c.errors, "!", a);
  return ExprMgr_not(c.exprs, a);
}

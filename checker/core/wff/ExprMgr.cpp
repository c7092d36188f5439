// The expression manager: lifecycle, boolean connectives, relations and
// integer/word arithmetic.
//
// Each constructor tries its rules in a fixed order and the first rule that
// applies gives the result; when none does it answers the shared node of its
// own operator with the operands as given (never reordered). Constant folding
// of words goes through the word-number manager, of NUMBERs through 32-bit
// two's-complement arithmetic.
#include "checker/core/wff/ExprMgr.h"

#include <cassert>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/exprInt.h"
#include "checker/core/wff/exprSymb.h"
#include "checker/core/wff/exprWords.h"

using namespace expr;

namespace {

bool is_t(const ExprMgr *m, Node *e) { return ExprMgr_is_true(m, e); }
bool is_f(const ExprMgr *m, Node *e) { return ExprMgr_is_false(m, e); }

using WordBinOp = WordNumber *(*)(WordNumberMgr *, WordNumber *, WordNumber *);

// The bitwise rule: both operands same-signedness words.
Node *bitwise(ExprMgr *m, Node *a, Node *b, WordBinOp op) {
  // A null answer means the rule does not apply, so callers chain it as "if (Node *r =
  // bitwise(...)) return r;" and go on to their next rule. The result takes the type of a, which
  // stands for both operands only because mixed signedness was refused here. PLUS, MINUS and TIMES
  // use it too, not just the bit operators.
  if (!same_signed_words(a, b))
    return nullptr;
  return word(m, node_get_type(a), op(m->words(), wn(a), wn(b)));
}

// CASE and IFTHENELSE nodes are read the same way by ExprMgr_ite: the left child is a COLON of
// guard and value, the right child is the else part.
bool is_case_like(const Node *n) { return is_type(n, CASE) || is_type(n, IFTHENELSE); }

// Both operands NUMBERs.
bool both_num(const Node *a, const Node *b) { return is_num(a) && is_num(b); }
// Looser than same_signed_words: a signed and an unsigned constant also pass, and the comparison
// then follows the first operand.
bool both_words(const Node *a, const Node *b) { return is_word(a) && is_word(b); }

// Word comparison with the signedness of the first operand.
bool word_less(const Node *a, const Node *b) {
  // The same bits order differently by type: with 8 bits, 0xFF < 0x01 is false for unsigned words
  // (255 < 1) and true for signed ones (-1 < 1).
  return is_uword(a) ? WordNumber_unsigned_less(wn(a), wn(b))
                     : WordNumber_signed_less(wn(a), wn(b));
}
bool word_less_eq(const Node *a, const Node *b) {
  return is_uword(a) ? WordNumber_unsigned_less_or_equal(wn(a), wn(b))
                     : WordNumber_signed_less_or_equal(wn(a), wn(b));
}

} // namespace

// ---------------------------------------------------------------------------
// Lifecycle and accessors

ExprMgr::ExprMgr(PellumEnv *env)
    : EnvObject(env), nodes_(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR)),
      errors_(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER)),
      words_(PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR)) {
  // The node manager has to be registered in the environment before this object is built, because
  // the constructor body already asks it for nodes.
  assert(nodes_ != nullptr && "ExprMgr: the node manager must exist");
  // The two constants are looked up once and kept, so the accessors and the rules can hand them
  // out without another search.
  true_ = NodeMgr_find_node(nodes_, TRUEEXP, nullptr, nullptr);
  false_ = NodeMgr_find_node(nodes_, FALSEEXP, nullptr, nullptr);
}

// The destructor is private, so an ExprMgr has to be created with new and can only be deleted from
// inside the class, as here.
void ExprMgr::finalize(void *) { delete this; }

ExprMgr *ExprMgr_create(PellumEnv *env) { return new ExprMgr(env); }

void ExprMgr_destroy(ExprMgr *self) {
  if (self != nullptr)
    Object_destroy(self, nullptr);
}

NodeMgr *ExprMgr_get_node_manager(const ExprMgr *self) { return self->nodes(); }
Expr_ptr ExprMgr_true(const ExprMgr *self) { return self->true_node(); }
Expr_ptr ExprMgr_false(const ExprMgr *self) { return self->false_node(); }

bool ExprMgr_is_true(const ExprMgr *self, Expr_ptr e) {
  // The pointer test settles the usual case; the type test also accepts a TRUEEXP node other than
  // the cached one. Rules must therefore call this test rather than compare with true_node().
  return e == self->true_node() || is_type(e, TRUEEXP);
}
bool ExprMgr_is_false(const ExprMgr *self, Expr_ptr e) {
  return e == self->false_node() || is_type(e, FALSEEXP);
}

Expr_ptr ExprMgr_number(ExprMgr *self, int value) { return number(self, value); }

bool ExprMgr_is_number(const ExprMgr *, Expr_ptr e, int value) {
  return is_num(e) && num_value(e) == value;
}

Expr_ptr ExprMgr_boolean_range(ExprMgr *self) {
  // The list is built from its tail, since a shared node can only be looked up once its children
  // exist. The order FALSE, TRUE is part of its identity.
  Node *tail = find(self, CONS, self->true_node(), nullptr);
  return find(self, CONS, self->false_node(), tail);
}

bool ExprMgr_is_boolean_range(ExprMgr *self, Expr_ptr e) {
  // Pointer comparison is enough because find answers shared nodes. A list holding TRUE before
  // FALSE is a different node and is not recognised.
  return e == ExprMgr_boolean_range(self);
}

// Compares two constants: n must be a NUMBER, while x may be a NUMBER or a word. Symbolic operands
// are not accepted, so callers have to check first.
bool ExprMgr_is_ge_to_number(ExprMgr *self, Expr_ptr x, Expr_ptr n) {
  if (!is_num(n))
    PELLUM_INVALID_CODE("core/wff/ExprMgr");
  if (is_num(x))
    return num_value(x) >= num_value(n);
  if (!is_word(x))
    PELLUM_INVALID_CODE("core/wff/ExprMgr");
  // n is turned into a word of x's width so that both sides can be compared, and the type of x
  // picks the order. For n = 100 and the 8-bit pattern 200, the unsigned test holds (200 >= 100)
  // and the signed one does not (-56 >= 100).
  WordNumber *w = words::of_int(self, num_value(n), WordNumber_get_width(wn(x)));
  return is_uword(x) ? WordNumber_unsigned_greater_or_equal(wn(x), w)
                     : WordNumber_signed_greater_or_equal(wn(x), w);
}

bool ExprMgr_is_equal_to_zero(ExprMgr *, Expr_ptr x) {
  if (is_num(x))
    return num_value(x) == 0;
  if (is_word(x))
    return WordNumber_is_zero(wn(x));
  PELLUM_INVALID_CODE("core/wff/ExprMgr");
}

Expr_ptr ExprMgr_word_max_value(ExprMgr *self, int width, int type) {
  if (type != NUMBER_UNSIGNED_WORD && type != NUMBER_SIGNED_WORD)
    return nullptr;
  // For width 8 this gives 255 as an unsigned word and 127 as a signed one.
  return word(self, type, words::max_value(self, width, type == NUMBER_SIGNED_WORD));
}

// ---------------------------------------------------------------------------
// Boolean connectives

Expr_ptr ExprMgr_and(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  // A null operand counts as TRUE, the neutral element, so a conjunction can be accumulated
  // starting from null. These tests come first so that the rules further down see two real nodes.
  if (a == nullptr && b == nullptr)
    return self->true_node();
  if (a == nullptr)
    return b;
  if (is_t(self, a))
    return b;
  if (b == nullptr)
    return a;
  if (is_t(self, b))
    return a;
  if (is_f(self, a))
    return a;
  if (is_f(self, b))
    return b;
  if (a == b)
    return a;
  // Reached only when neither operand is a boolean constant. Two word constants of the same
  // signedness are folded bit by bit; a mixed pair falls through to an AND node.
  if (Node *r = bitwise(self, a, b, WordNumberMgr_and))
    return r;
  return find(self, AND, a, b);
}

Expr_ptr ExprMgr_and_nil(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  // Replacing null by TRUE up front means the answer is a real node for every mix of null
  // operands.
  return ExprMgr_and(self, a != nullptr ? a : self->true_node(),
                     b != nullptr ? b : self->true_node());
}

namespace {

// The complement rules of OR over two AND nodes: (x & y) | (x & !y) is x.
Node *or_complement(Node *a, Node *b) {
  // Returns the common operand, or null when the rule does not apply. AND keeps its operands in
  // the order given, so the shared one can sit on either side of each node, which is why four
  // pairings are tried. For (p & q) | (!q & p) the fourth pairing matches: a1 == b2 is p, and b1
  // is the negation of a2, so the result is p.
  if (!is_type(a, AND) || !is_type(b, AND))
    return nullptr;
  Node *a1 = node_get_left(a);
  Node *a2 = node_get_right(a);
  Node *b1 = node_get_left(b);
  Node *b2 = node_get_right(b);
  if (a1 == b1 && (is_not_of(b2, a2) || is_not_of(a2, b2)))
    return a1;
  if (a2 == b2 && (is_not_of(b1, a1) || is_not_of(a1, b1)))
    return a2;
  if (a2 == b1 && (is_not_of(b2, a1) || is_not_of(a1, b2)))
    return a2;
  if (a1 == b2 && (is_not_of(b1, a2) || is_not_of(a2, b1)))
    return a1;
  return nullptr;
}

} // namespace

Expr_ptr ExprMgr_or(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  // Null has no special meaning here, unlike in ExprMgr_and.
  if (is_t(self, a))
    return a;
  if (is_t(self, b))
    return b;
  if (is_f(self, a))
    return b;
  if (is_f(self, b))
    return a;
  if (a == b)
    return a;
  if (Node *r = bitwise(self, a, b, WordNumberMgr_or))
    return r;
  if (Node *r = or_complement(a, b))
    return r;
  return find(self, OR, a, b);
}

Expr_ptr ExprMgr_not(ExprMgr *self, Expr_ptr a) {
  if (is_t(self, a))
    return self->false_node();
  if (is_f(self, a))
    return self->true_node();
  // Stripping an existing NOT keeps double negations from being built: not(not(p)) answers the
  // very node p.
  if (is_type(a, NOT))
    return node_get_left(a);
  // A word constant is negated bitwise and keeps its type, so a signed word stays signed.
  if (is_word(a))
    return word(self, node_get_type(a), WordNumberMgr_not(self->words(), wn(a)));
  return find(self, NOT, a, nullptr);
}

// No implication node is ever built: what the shortcuts leave over becomes OR(NOT a, b).
Expr_ptr ExprMgr_implies(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  if (is_t(self, a))
    return b;
  if (is_f(self, a))
    return self->true_node();
  if (is_t(self, b))
    return self->true_node();
  if (is_f(self, b))
    return ExprMgr_not(self, a);
  // !b -> b holds exactly when b does, so b is the answer.
  if (is_not_of(a, b))
    return b;
  if (Node *r = bitwise(self, a, b, WordNumberMgr_implies))
    return r;
  // a -> !a holds exactly when a is false, which is what b already says.
  if (is_not_of(b, a))
    return b;
  // Going through ExprMgr_not and ExprMgr_or instead of find lets their rules apply as well, for
  // instance the removal of a double negation when a is itself a NOT.
  return ExprMgr_or(self, ExprMgr_not(self, a), b);
}

namespace {

// IFF and XNOR: the same simplifications, their own node type and word op.
Expr_ptr equivalence(ExprMgr *self, Expr_ptr a, Expr_ptr b, int type, WordBinOp op) {
  if (is_t(self, a))
    return b;
  if (is_t(self, b))
    return a;
  if (is_f(self, a))
    return ExprMgr_not(self, b);
  if (is_f(self, b))
    return ExprMgr_not(self, a);
  if (Node *r = bitwise(self, a, b, op))
    return r;
  // Equal symbolic operands are not folded to TRUE here: over words the operation gives a word,
  // not a boolean, and this function has no types to tell the two apart. ExprMgr_iff_typed adds
  // that step.
  return find(self, type, a, b);
}

}  // namespace

Expr_ptr ExprMgr_iff(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  return equivalence(self, a, b, IFF, WordNumberMgr_iff);
}

Expr_ptr ExprMgr_iff_typed(ExprMgr *self, SymbTable *st, Expr_ptr a, Expr_ptr b) {
  Node *r = ExprMgr_iff(self, a, b);
  // Only an IFF over exactly a and b is still open. The operands are checked too because a
  // shortcut may return an operand that is itself an IFF, as iff(TRUE, p <-> q) does.
  if (!is_type(r, IFF) || node_get_left(r) != a || node_get_right(r) != b)
    return r;
  const bool words_both = expr_st::is_word_typed(st, a) && expr_st::is_word_typed(st, b);
  // a <-> a becomes TRUE only when a symbol table is given and it does not show word operands.
  // Without a table the IFF node stays.
  if (st != nullptr && a == b && !words_both)
    return self->true_node();
  return r;
}

Expr_ptr ExprMgr_xnor(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  return equivalence(self, a, b, XNOR, WordNumberMgr_xnor);
}

Expr_ptr ExprMgr_xor(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  if (is_t(self, a))
    return ExprMgr_not(self, b);
  if (is_t(self, b))
    return ExprMgr_not(self, a);
  if (is_f(self, a))
    return b;
  if (is_f(self, b))
    return a;
  if (Node *r = bitwise(self, a, b, WordNumberMgr_xor))
    return r;
  // Equal symbolic operands stay an XOR node; there is no a == b rule as in AND and OR.
  return find(self, XOR, a, b);
}

// Builds "if g then t else e". The loop applies the shortcuts and absorbs else branches that yield
// the same value; what remains becomes CASE(COLON(g, t), e). Without a symbol table the rewrites
// that turn a branch into AND or OR are skipped, since they need to know that the branch is not a
// set.
Expr_ptr ExprMgr_ite(ExprMgr *self, Expr_ptr g, Expr_ptr t, Expr_ptr e, SymbTable *st) {
  for (;;) {
    if (is_t(self, g))
      return t;
    if (is_f(self, g))
      return e;
    if (t == e)
      return t;
    if (is_t(self, t) && is_f(self, e))
      return g;
    if (is_f(self, t) && is_t(self, e))
      return ExprMgr_not(self, g);
    if (is_f(self, t)) {
      // A failure node as the else part marks a case with no further branch. The result is reduced
      // to the guard alone, so the warning is issued here, before the failure node drops out of
      // the expression.
      if (e != nullptr && node_is_failure(e)) {
        ErrorMgr_warning_failure_node(self->errors(), e);
        return ExprMgr_not(self, g);
      }
      // (g ? FALSE : e) equals !g & e only for a plain value. A set-valued e must stay a branch,
      // because a connective over it would not mean the same.
      if (st != nullptr && !expr_st::is_set_typed(st, e))
        return ExprMgr_and(self, ExprMgr_not(self, g), e);
    }
    if (is_t(self, t)) {
      if (e != nullptr && node_is_failure(e)) {
        ErrorMgr_warning_failure_node(self->errors(), e);
        return g;
      }
      if (st != nullptr && !expr_st::is_set_typed(st, e))
        return ExprMgr_or(self, g, e);
    }
    if (is_f(self, e) && st != nullptr && !expr_st::is_set_typed(st, t))
      return ExprMgr_and(self, g, t);
    if (is_t(self, e) && st != nullptr && !expr_st::is_set_typed(st, t))
      return ExprMgr_or(self, ExprMgr_not(self, g), t);
    // An else part whose first value equals t: merge the guards.
    if (is_case_like(e) && is_type(node_get_left(e), COLON) &&
        node_get_right(node_get_left(e)) == t) {
      // (g1 ? t : (g2 ? t : r)) becomes (g1 | g2 ? t : r). The loop then starts again because the
      // wider guard may now be TRUE, or the shorter else part may equal t or be a constant. Each
      // pass moves e down to its own right child, so the loop ends.
      g = ExprMgr_or(self, g, node_get_left(node_get_left(e)));
      e = node_get_right(e);
      continue;
    }
    break;
  }
  // Inside the then part g is known to hold, so an inner case that tests g first always takes its
  // first value: g ? (g ? x : y) : e becomes g ? x : e. This is done once, after the loop, and the
  // new t is not run through the shortcuts again.
  if (is_case_like(t) && is_type(node_get_left(t), COLON) && node_get_left(node_get_left(t)) == g)
    t = node_get_right(node_get_left(t));
  return find(self, CASE, find(self, COLON, g, t), e);
}

// ---------------------------------------------------------------------------
// Relations

Expr_ptr ExprMgr_equal(ExprMgr *self, Expr_ptr a, Expr_ptr b, SymbTable *st) {
  if (a == b)
    return self->true_node();
  // Not covered by the pointer test above, since is_t also accepts TRUEEXP nodes other than the
  // cached one.
  if (is_t(self, a) && is_t(self, b))
    return self->true_node();
  if (is_t(self, a) && is_f(self, b))
    return self->false_node();
  if (is_f(self, a) && is_f(self, b))
    return self->true_node();
  if (is_f(self, a) && is_t(self, b))
    return self->false_node();
  // An operand compared with its own negation can never be equal to it.
  if (is_not_of(a, b) || is_not_of(b, a))
    return self->false_node();
  if (both_num(a, b))
    return boolean(self, num_value(a) == num_value(b));
  if (both_words(a, b))
    return boolean(self, WordNumber_equal(wn(a), wn(b)));
  if (st != nullptr) {
    // Two names of declared constants stand for different values once the pointer test has ruled
    // out the same node.
    if (expr_st::is_declared_constant(st, a) && expr_st::is_declared_constant(st, b))
      return self->false_node();
    // TRUE = b may be replaced by b only if b is known to be boolean. Otherwise, or without a
    // symbol table, the EQUAL node is kept.
    if (is_t(self, a) && expr_st::is_boolean_typed(st, b))
      return b;
    if (is_t(self, b) && expr_st::is_boolean_typed(st, a))
      return a;
    if (is_f(self, a) && expr_st::is_boolean_typed(st, b))
      return ExprMgr_not(self, b);
    if (is_f(self, b) && expr_st::is_boolean_typed(st, a))
      return ExprMgr_not(self, a);
  }
  return find(self, EQUAL, a, b);
}

// Mirrors ExprMgr_equal rule by rule with the answers negated, but the leftover case is a NOTEQUAL
// node rather than NOT over EQUAL. A rule changed in one of the two has to be changed in the
// other.
Expr_ptr ExprMgr_notequal(ExprMgr *self, Expr_ptr a, Expr_ptr b, SymbTable *st) {
  if (a == b)
    return self->false_node();
  if ((is_t(self, a) && is_t(self, b)) || (is_f(self, a) && is_f(self, b)))
    return self->false_node();
  if ((is_t(self, a) && is_f(self, b)) || (is_f(self, a) && is_t(self, b)))
    return self->true_node();
  if (is_not_of(a, b) || is_not_of(b, a))
    return self->true_node();
  if (both_num(a, b))
    return boolean(self, num_value(a) != num_value(b));
  if (both_words(a, b))
    return boolean(self, WordNumber_not_equal(wn(a), wn(b)));
  if (st != nullptr) {
    if (expr_st::is_declared_constant(st, a) && expr_st::is_declared_constant(st, b))
      return self->true_node();
    if (is_t(self, a) && expr_st::is_boolean_typed(st, b))
      return ExprMgr_not(self, b);
    if (is_t(self, b) && expr_st::is_boolean_typed(st, a))
      return ExprMgr_not(self, a);
    if (is_f(self, a) && expr_st::is_boolean_typed(st, b))
      return b;
    if (is_f(self, b) && expr_st::is_boolean_typed(st, a))
      return a;
  }
  return find(self, NOTEQUAL, a, b);
}

Expr_ptr ExprMgr_lt(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  if (a == b)
    return self->false_node();
  if (both_num(a, b))
    return boolean(self, num_value(a) < num_value(b));
  if (both_words(a, b))
    return boolean(self, word_less(a, b));
  // No unsigned word is below zero. The rule needs only b to be constant, so a may be symbolic.
  if (is_unsigned_zero_word(b))
    return self->false_node();
  // Likewise the largest value of a word type is below nothing, whatever b is.
  if (words::is_max_of_type(self, a))
    return self->false_node();
  return find(self, LT, a, b);
}

Expr_ptr ExprMgr_gt(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  if (a == b)
    return self->false_node();
  if (both_num(a, b))
    return boolean(self, num_value(a) > num_value(b));
  // For constants a > b is the negation of a <= b, so two comparison helpers serve all four
  // relations.
  if (both_words(a, b))
    return boolean(self, !word_less_eq(a, b));
  if (is_unsigned_zero_word(a))
    return self->false_node();
  if (words::is_max_of_type(self, b))
    return self->false_node();
  return find(self, GT, a, b);
}

Expr_ptr ExprMgr_le(ExprMgr *self, Expr_ptr a, Expr_ptr b, SymbTable *st) {
  if (a == b)
    return self->true_node();
  if (both_num(a, b))
    return boolean(self, num_value(a) <= num_value(b));
  if (both_words(a, b))
    return boolean(self, word_less_eq(a, b));
  // An unsigned a <= 0 can only mean a = 0, so it is passed on to ExprMgr_equal. This is the one
  // place where st is used.
  if (is_unsigned_zero_word(b))
    return ExprMgr_equal(self, a, b, st);
  if (is_unsigned_zero_word(a))
    return self->true_node();
  if (words::is_max_of_type(self, b))
    return self->true_node();
  return find(self, LE, a, b);
}

Expr_ptr ExprMgr_ge(ExprMgr *self, Expr_ptr a, Expr_ptr b, SymbTable *st) {
  if (a == b)
    return self->true_node();
  if (both_num(a, b))
    return boolean(self, num_value(a) >= num_value(b));
  if (both_words(a, b))
    return boolean(self, !word_less(a, b));
  // The mirror case: 0 >= b for an unsigned zero means b = 0. The operands keep their order in the
  // EQUAL node.
  if (is_unsigned_zero_word(a))
    return ExprMgr_equal(self, a, b, st);
  if (is_unsigned_zero_word(b))
    return self->true_node();
  if (words::is_max_of_type(self, a))
    return self->true_node();
  return find(self, GE, a, b);
}

// ---------------------------------------------------------------------------
// Arithmetic

Expr_ptr ExprMgr_plus(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  // The sum is formed in 64 bits, so the C++ addition cannot overflow; number() then brings it
  // back to 32 bits. 2147483647 + 1 gives 2147483648, which wraps to -2147483648.
  if (both_num(a, b))
    return number(self, int64_t{num_value(a)} + num_value(b));
  if (Node *r = bitwise(self, a, b, WordNumberMgr_plus))
    return r;
  // Runs after folding, so at most one operand is still a usable constant. Zero may be a NUMBER or
  // a word, and the other operand is returned untouched.
  if (ExprMgr_is_number(self, a, 0) || is_zero_word(a))
    return b;
  if (ExprMgr_is_number(self, b, 0) || is_zero_word(b))
    return a;
  return find(self, PLUS, a, b);
}

Expr_ptr ExprMgr_minus(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  if (both_num(a, b))
    return number(self, int64_t{num_value(a)} - num_value(b));
  if (Node *r = bitwise(self, a, b, WordNumberMgr_minus))
    return r;
  // 0 - b is not b, so unlike in ExprMgr_plus the left zero turns into a negation.
  if (ExprMgr_is_number(self, a, 0) || is_zero_word(a))
    return ExprMgr_unary_minus(self, b);
  if (ExprMgr_is_number(self, b, 0) || is_zero_word(b))
    return a;
  return find(self, MINUS, a, b);
}

Expr_ptr ExprMgr_times(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  // The product of two 32-bit values fits in 64 bits. 65536 * 65536 is 4294967296, whose low 32
  // bits make the NUMBER 0.
  if (both_num(a, b))
    return number(self, int64_t{num_value(a)} * num_value(b));
  if (Node *r = bitwise(self, a, b, WordNumberMgr_times))
    return r;
  if (ExprMgr_is_number(self, a, 0) || ExprMgr_is_number(self, b, 0))
    return number(self, 0);
  // A zero word is returned as it stands, which keeps its type and width; the NUMBER 0 of the rule
  // above would lose both.
  if (is_zero_word(a))
    return a;
  if (is_zero_word(b))
    return b;
  if (ExprMgr_is_number(self, b, 1))
    return a;
  if (ExprMgr_is_number(self, a, 1))
    return b;
  return find(self, TIMES, a, b);
}

Expr_ptr ExprMgr_divide(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  if (both_num(a, b)) {
    // The divisor has to be tested before the 64-bit division, as an integer division by zero is
    // undefined in C++. The node b is passed along for the report.
    if (num_value(b) == 0)
      ErrorMgr_error_division_by_zero(self->errors(), b);
    // The quotient is truncated towards zero, so -7 / 2 gives -3. Dividing -2147483648 by -1 would
    // overflow in 32 bits; here it gives 2147483648, which wraps back to -2147483648.
    return number(self, int64_t{num_value(a)} / num_value(b));
  }
  if (is_uword(a) && is_uword(b)) {
    if (WordNumber_is_zero(wn(b)))
      ErrorMgr_error_division_by_zero(self->errors(), b);
    return word(self, NUMBER_UNSIGNED_WORD,
                WordNumberMgr_unsigned_divide(self->words(), wn(a), wn(b)));
  }
  if (is_sword(a) && is_sword(b)) {
    if (WordNumber_is_zero(wn(b)))
      ErrorMgr_error_division_by_zero(self->errors(), b);
    return word(self, NUMBER_SIGNED_WORD, WordNumberMgr_signed_divide(self->words(), wn(a), wn(b)));
  }
  if (ExprMgr_is_number(self, b, 1))
    return a;
  if (ExprMgr_is_number(self, a, 0))
    return number(self, 0);
  return find(self, DIVIDE, a, b);
}

Expr_ptr ExprMgr_mod(ExprMgr *self, Expr_ptr a, Expr_ptr b) {
  // The type of the divisor selects the branch, and folding needs a dividend of the same kind. Any
  // other pairing stays a MOD node.
  if (is_num(b)) {
    if (!is_num(a))
      return find(self, MOD, a, b);
    if (num_value(b) == 0)
      ErrorMgr_error_division_by_zero(self->errors(), b);
    // The remainder takes the sign of the dividend, matching the truncating division above: -7 mod
    // 2 gives -1.
    return number(self, int64_t{num_value(a)} % num_value(b));
  }
  if (is_uword(b)) {
    if (!is_uword(a))
      return find(self, MOD, a, b);
    if (WordNumber_is_zero(wn(b)))
      ErrorMgr_error_division_by_zero(self->errors(), b);
    return word(self, NUMBER_UNSIGNED_WORD,
                WordNumberMgr_unsigned_mod(self->words(), wn(a), wn(b)));
  }
  if (is_sword(b)) {
    if (!is_sword(a))
      return find(self, MOD, a, b);
    if (WordNumber_is_zero(wn(b)))
      ErrorMgr_error_division_by_zero(self->errors(), b);
    return word(self, NUMBER_SIGNED_WORD, WordNumberMgr_signed_mod(self->words(), wn(a), wn(b)));
  }
  return find(self, MOD, a, b);
}

Expr_ptr ExprMgr_unary_minus(ExprMgr *self, Expr_ptr a) {
  // Widening comes before the negation because -(-2147483648) does not fit in 32 bits; the result
  // wraps to -2147483648 again.
  if (is_num(a))
    return number(self, -int64_t{num_value(a)});
  if (is_word(a))
    return word(self, node_get_type(a), WordNumberMgr_unary_minus(self->words(), wn(a)));
  return find(self, UMINUS, a, nullptr);
}

// On an operand that is neither a NUMBER nor a word constant the sum is left
// symbolic (PLUS of the operand and n).
Expr_ptr ExprMgr_plus_number(ExprMgr *self, Expr_ptr a, Expr_ptr n) {
  assert(is_num(n) && "ExprMgr_plus_number: n must be a NUMBER");
  if (is_num(a))
    return number(self, int64_t{num_value(a)} + num_value(n));
  if (is_word(a)) {
    // n is first made a word with a's width and type. Passed on as a NUMBER it would not match the
    // word rule of ExprMgr_plus, and a nonzero n would leave an unfolded PLUS node.
    WordNumber *w = words::of_int(self, num_value(n), WordNumber_get_width(wn(a)));
    return ExprMgr_plus(self, a, word(self, node_get_type(a), w));
  }
  return ExprMgr_plus(self, a, n);
}

Expr_ptr ExprMgr_increment(ExprMgr *self, Expr_ptr a) {
  if (is_num(a))
    return number(self, int64_t{num_value(a)} + 1);
  if (is_word(a)) {
    // The one has to have the width of a, and the result keeps a's type, so signed and unsigned
    // words stay what they were.
    WordNumber *one = words::of_int(self, 1, WordNumber_get_width(wn(a)));
    return word(self, node_get_type(a), WordNumberMgr_plus(self->words(), wn(a), one));
  }
  // A symbolic operand becomes PLUS(a, 1). Repeated calls nest, as in PLUS(PLUS(x, 1), 1), because
  // ExprMgr_plus does not gather constants from inside its operands.
  return ExprMgr_plus(self, a, number(self, 1));
}

Expr_ptr ExprMgr_decrement(ExprMgr *self, Expr_ptr a) {
  if (is_num(a))
    return number(self, int64_t{num_value(a)} - 1);
  if (is_word(a)) {
    WordNumber *one = words::of_int(self, 1, WordNumber_get_width(wn(a)));
    return word(self, node_get_type(a), WordNumberMgr_minus(self->words(), wn(a), one));
  }
  // Symbolic operands give MINUS(a, 1), not PLUS with -1, so the result is a different node from
  // the one ExprMgr_plus_number builds for -1.
  return ExprMgr_minus(self, a, number(self, 1));
}

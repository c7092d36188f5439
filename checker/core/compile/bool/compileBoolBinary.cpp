// Booleanization of binary operators. The operand types choose the regime:
// words are folded when both operands are constants and otherwise become
// bit-level circuits; booleans become connectives of the expression manager
// with short circuits on a deciding left operand; scalar operands
// (enumerations, bounded integers) go through the BDD encoding, equalities
// first distributed over case expressions on either side.
#include <functional>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/bool/boolInt.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/operators.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/RangeCheck.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

Node *find(BoolCtx *ctx, int type, Node *l, Node *r) {
  return NodeMgr_find_node(ctx->nodes, type, l, r);
}
// The number is stored as a pointer in the constant's left child, so the node must already be
// known to be a word constant; callers test this with compile_bool_is_word_constant first.
WordNumber *wn(Node *constant) { return node_to_ptr<WordNumber>(node_get_left(constant)); }

Node *truth(BoolCtx *ctx, bool value) {
  return value ? ExprMgr_true(ctx->exprs) : ExprMgr_false(ctx->exprs);
}

// Both operands are word constants.
Node *fold_words(BoolCtx *ctx, int op, Node *a, Node *b, bool is_signed) {
  WordNumber *x = wn(a);
  WordNumber *y = wn(b);
  WordNumberMgr *m = ctx->words;
  // The folded word takes the node type of the left operand, so its kind follows the left side
  // even if the right one differs. CONCATENATION below is the exception and always yields an
  // unsigned constant.
  const int kind = node_get_type(a);
  auto word = [&](WordNumber *r) { return compile_bool_word_constant(ctx, kind, r); };
  // Comparisons fold to a boolean constant, the other operators to a word constant. Signedness
  // matters just for the four orderings, DIVIDE and MOD.
  switch (op) {
  case EQDEF:
  case EQUAL:
    return truth(ctx, WordNumber_equal(x, y));
  case NOTEQUAL:
    return truth(ctx, WordNumber_neq(x, y));
  case LT:
    return truth(ctx, is_signed ? WordNumber_slt(x, y) : WordNumber_ult(x, y));
  case GT:
    return truth(ctx, is_signed ? WordNumber_sgt(x, y) : WordNumber_ugt(x, y));
  case LE:
    return truth(ctx, is_signed ? WordNumber_sle(x, y) : WordNumber_ule(x, y));
  case GE:
    return truth(ctx, is_signed ? WordNumber_sge(x, y) : WordNumber_uge(x, y));
  case IMPLIES:
    return word(WordNumberMgr_implies(m, x, y));
  case IFF:
    return word(WordNumberMgr_iff(m, x, y));
  case OR:
    return word(WordNumberMgr_or(m, x, y));
  case XOR:
    return word(WordNumberMgr_xor(m, x, y));
  case XNOR:
    return word(WordNumberMgr_xnor(m, x, y));
  case AND:
    return word(WordNumberMgr_and(m, x, y));
  case PLUS:
    return word(WordNumberMgr_plus(m, x, y));
  case MINUS:
    return word(WordNumberMgr_minus(m, x, y));
  case TIMES:
    return word(WordNumberMgr_times(m, x, y));
  case DIVIDE:
    return word(is_signed ? WordNumberMgr_signed_divide(m, x, y)
                          : WordNumberMgr_unsigned_divide(m, x, y));
  case MOD:
    return word(is_signed ? WordNumberMgr_signed_mod(m, x, y)
                          : WordNumberMgr_unsigned_mod(m, x, y));
  case CONCATENATION:
    return compile_bool_word_constant(ctx, NUMBER_UNSIGNED_WORD,
                                      WordNumberMgr_concatenate(m, x, y));
  default:
    ErrorMgr_internal_error(ctx->errors, "expr2bexpr_recur_binary: illegal word expression");
  }
}

// Bit-level counterpart of fold_words, for when at least one operand is not a constant. Both
// switches accept the same operators and must stay in step, because the operand values alone
// decide which one is reached.
Node *word_circuit(BoolCtx *ctx, int op, Node *a, Node *b, bool is_signed) {
  PellumEnv *env = ctx->env;
  switch (op) {
  case EQDEF:
  case EQUAL:
    return node_word_equal(a, b, env);
  case NOTEQUAL:
    return node_word_notequal(a, b, env);
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND:
    return node_word_apply_binary(a, b, op, env);
  case CONCATENATION:
    return node_word_concat(a, b, env);
  case LT:
    return is_signed ? node_word_signed_lt(a, b, env) : node_word_unsigned_lt(a, b, env);
  case GT:
    return is_signed ? node_word_signed_gt(a, b, env) : node_word_unsigned_gt(a, b, env);
  case LE:
    return is_signed ? node_word_signed_le(a, b, env) : node_word_unsigned_le(a, b, env);
  case GE:
    return is_signed ? node_word_signed_ge(a, b, env) : node_word_unsigned_ge(a, b, env);
  case PLUS:
    return node_word_plus(a, b, env);
  case MINUS:
    return node_word_minus(a, b, env);
  case TIMES:
    return node_word_times(a, b, env);
  case DIVIDE:
    return is_signed ? node_word_signed_divide(a, b, env) : node_word_unsigned_divide(a, b, env);
  case MOD:
    return is_signed ? node_word_signed_mod(a, b, env) : node_word_unsigned_mod(a, b, env);
  default:
    ErrorMgr_internal_error(ctx->errors, "expr2bexpr_recur_binary: illegal expression");
  }
}

// Brings a constant into the bit-vector form that the circuits take, for the case where just one
// operand is constant. A word that is already a vector passes through unchanged.
Node *as_bits(BoolCtx *ctx, Node *w) {
  return compile_bool_is_word_constant(w) ? node_word_create_from_wordnumber(wn(w), ctx->env) : w;
}

// Booleanizes both operands first and then picks folding or a circuit, so subexpressions that
// reduce to constants are folded too.
Node *word_regime(BoolCtx *ctx, Node *e, Node *c, bool in_next, SymbType *ltype, SymbType *rtype) {
  const int op = node_get_type(e);
  Node *l = node_get_left(e);
  Node *r = node_get_right(e);
  // A boolean paired with a word is wrapped in a CAST_WORD1, so that both sides are words before
  // they are booleanized.
  if (SymbType_is_boolean(rtype)) {
    r = find(ctx, CAST_WORD1, r, nullptr);
  } else if (SymbType_is_boolean(ltype)) {
    l = find(ctx, CAST_WORD1, l, nullptr);
    // Signedness is read from ltype below, so when the left side was the boolean it must come from
    // the word on the right.
    ltype = rtype;
  }
  const bool is_signed = SymbType_is_signed_word(ltype);
  Node *a = expr2bexpr_recur(ctx, l, c, in_next);
  Node *b = expr2bexpr_recur(ctx, r, c, in_next);
  if (compile_bool_is_word_constant(a) && compile_bool_is_word_constant(b))
    return fold_words(ctx, op, a, b, is_signed);
  a = as_bits(ctx, a);
  b = as_bits(ctx, b);
  // Set after the operands are done, because booleanizing a nested word operation sets the context
  // to that inner expression; errors raised while building this circuit should name e.
  ErrorMgr_set_context_expr(ctx->errors, e);
  return word_circuit(ctx, op, a, b, is_signed);
}

Node *boolean_regime(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  const int op = node_get_type(e);
  ExprMgr *em = ctx->exprs;
  auto rec = [&](Node *x) { return expr2bexpr_recur(ctx, x, c, in_next); };
  // Right operand first, then left.
  auto right_first = [&](const std::function<Node *(Node *, Node *)> &combine) {
    // The order in which operands are booleanized matters where both hold nondeterministic values,
    // since each declares fresh determinization variables on the way.
    Node *b = rec(node_get_right(e));
    Node *a = rec(node_get_left(e));
    return combine(a, b);
  };
  switch (op) {
  case EQDEF:
  case IFF:
  case EQUAL:
    return right_first([&](Node *a, Node *b) { return ExprMgr_iff(em, a, b); });
  // A false left side makes the implication true without booleanizing the right side at all, so no
  // determinization variables are declared for it. OR and AND stop early in the same way on a true
  // and a false left side.
  case IMPLIES: {
    Node *a = rec(node_get_left(e));
    if (ExprMgr_is_false(em, a))
      return ExprMgr_true(em);
    return ExprMgr_implies(em, a, rec(node_get_right(e)));
  }
  case OR: {
    Node *a = rec(node_get_left(e));
    if (ExprMgr_is_true(em, a))
      return a;
    return ExprMgr_or(em, a, rec(node_get_right(e)));
  }
  case AND: {
    Node *a = rec(node_get_left(e));
    if (ExprMgr_is_false(em, a))
      return a;
    return ExprMgr_and(em, a, rec(node_get_right(e)));
  }
  case XOR:
    return right_first([&](Node *a, Node *b) { return ExprMgr_xor(em, a, b); });
  case XNOR:
    return right_first([&](Node *a, Node *b) { return ExprMgr_xnor(em, a, b); });
  case NOTEQUAL:
    return right_first([&](Node *a, Node *b) { return ExprMgr_not(em, ExprMgr_iff(em, a, b)); });
  // Orderings treat FALSE as 0 and TRUE as 1. LT is !a & b, which holds just for a = 0, b = 1; LE
  // is !a | b, which fails just for a = 1, b = 0. GT and GE mirror them.
  case LT:
    return right_first([&](Node *a, Node *b) { return ExprMgr_and(em, ExprMgr_not(em, a), b); });
  case GT:
    return right_first([&](Node *a, Node *b) { return ExprMgr_and(em, a, ExprMgr_not(em, b)); });
  case LE:
    return right_first([&](Node *a, Node *b) { return ExprMgr_or(em, ExprMgr_not(em, a), b); });
  case GE:
    return right_first([&](Node *a, Node *b) { return ExprMgr_or(em, a, ExprMgr_not(em, b)); });
  // Arithmetic on booleans has no connective, so the whole expression is evaluated through the BDD
  // encoding, as for scalars.
  case MOD:
  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE:
    return expr2bexpr_via_add(ctx, e, c, in_next);
  // Two booleans are joined as one-bit words. The rewritten node has word operands, so the
  // recursion ends up in word_regime and does not come back here.
  case CONCATENATION: {
    Node *rewrite = find(ctx, CONCATENATION, find(ctx, CAST_WORD1, node_get_left(e), nullptr),
                         find(ctx, CAST_WORD1, node_get_right(e), nullptr));
    return expr2bexpr_recur(ctx, rewrite, c, in_next);
  }
  default:
    ErrorMgr_internal_error(ctx->errors, "impossible code location");
  }
}

bool is_conditional(const Node *n) {
  return n != nullptr && (node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE);
}

// The comparison op distributed over the arms of the conditional cond; the
// other operand goes on the left (cond_on_right) or on the right.
Node *distribute(BoolCtx *ctx, int op, Node *other, Node *cond, bool cond_on_right) {
  auto compare = [&](Node *value) {
    return cond_on_right ? find(ctx, op, other, value) : find(ctx, op, value, other);
  };
  // The end of the arm chain is the default value, which is compared like an arm's value. A
  // FAILURE there is kept as it is, since it stands for no value that could be compared.
  if (!is_conditional(cond)) {
    if (cond != nullptr && node_get_type(cond) == FAILURE)
      return cond;
    return compare(cond);
  }
  // An arm is a COLON of condition and value, and only the value is compared. With other = x, "c1
  // : 1; c2 : 2; FAILURE" becomes "c1 : x = 1; c2 : x = 2; FAILURE". Only the chain on the right
  // is walked; a conditional nested in an arm's value stays inside that arm's comparison.
  Node *arm = node_get_left(cond);
  Node *rest = distribute(ctx, op, other, node_get_right(cond), cond_on_right);
  return find(ctx, CASE, find(ctx, COLON, node_get_left(arm), compare(node_get_right(arm))), rest);
}

// Sets the care condition of the range check for the evaluation of one
// comparison and takes it away afterwards (a memoised evaluation does not
// consume it).
class RangeCare {
public:
  RangeCare(PellumEnv *env, Node *care) : env_(env) { Utils_range_check_set_care(env_, care); }
  // Resets to no condition rather than to an earlier one, so these scopes are not meant to be
  // nested.
  ~RangeCare() { Utils_range_check_set_care(env_, nullptr); }
  RangeCare(const RangeCare &) = delete;
  RangeCare &operator=(const RangeCare &) = delete;

private:
  PellumEnv *env_;
};

// Either pushes the comparison into the arms of a conditional operand and starts again on the
// result, or evaluates it whole through the BDD encoding under its guard.
Node *scalar_equality(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  const int op = node_get_type(e);
  // Following identifiers exposes a conditional that stands behind a name, which the test below
  // would otherwise miss.
  Node *a = Compile_follow_identifier(ctx->st, node_get_left(e), c);
  Node *b = Compile_follow_identifier(ctx->st, node_get_right(e), c);
  Node *guard = compile_bool_arm_guard(ctx, e);
  // If both sides are conditional, the right one is distributed first and the left one is repeated
  // in each arm, to be distributed when that arm's comparison is booleanized. The operand order is
  // kept in either case.
  if (is_conditional(a) || is_conditional(b)) {
    // The arms of the distributed comparison are read under their own
    // conditions (recorded when the conditional is booleanized) and this
    // comparison's.
    Node *d = is_conditional(b) ? distribute(ctx, op, a, b, true) : distribute(ctx, op, b, a, false);
    // The distributed expression is a different node from e, so the guard found for e has to be
    // recorded for it before the recursion.
    compile_bool_add_arm_guard(ctx, d, guard);
    // The context is null here because a and b were already resolved in c.
    return expr2bexpr_recur(ctx, d, nullptr, in_next);
  }
  // The flag is off only during this evaluation and is set to true afterwards, whatever it was
  // before.
  PellumEnv_set_flag(ctx->env, "eucrif", false);
  Node *result = nullptr;
  bool completed = false;
  {
    // The guard is read in the frame of the comparison's operands (a next
    // context shifts the whole evaluation afterwards).
    RangeCare scope(ctx->env, guard);
    // Failures are caught so that the flag is turned on again on both paths; the failure is then
    // passed on through ErrorMgr_exit.
    completed = ErrorMgr_catch(ctx->errors, [&] { result = expr2bexpr_via_add(ctx, e, c, in_next); });
  }
  PellumEnv_set_flag(ctx->env, "eucrif", true);
  if (!completed)
    ErrorMgr_exit(ctx->errors, 1);
  return result;
}

Node *scalar_regime(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  switch (node_get_type(e)) {
  case EQDEF:
  case EQUAL:
    return scalar_equality(ctx, e, c, in_next);
  // Rewritten as a negated EQUAL so that inequalities also go through scalar_equality and get its
  // distribution over conditionals.
  case NOTEQUAL:
    return expr2bexpr_recur(
        ctx, find(ctx, NOT, find(ctx, EQUAL, node_get_left(e), node_get_right(e)), nullptr), c,
        in_next);
  // Orderings and arithmetic are evaluated whole, without distribution over conditionals.
  case LT:
  case GT:
  case LE:
  case GE:
  case MOD:
  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE:
    return expr2bexpr_via_add(ctx, e, c, in_next);
  // Also reached when just one operand is boolean, because boolean_regime requires both to be.
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND:
  case CONCATENATION:
    ErrorMgr_internal_error(ctx->errors,
                            "Only booleans can have above operators,but here are scalars");
  default:
    ErrorMgr_internal_error(ctx->errors, "Unexpected operators");
  }
}

} // namespace

// Chooses the regime from the operand types as read in context c, before either operand is
// booleanized.
Node *expr2bexpr_recur_binary(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  SymbType *ltype = compile_bool_type(ctx, node_get_left(e), c);
  SymbType *rtype = compile_bool_type(ctx, node_get_right(e), c);
  if (ltype == nullptr || rtype == nullptr || SymbType_is_error(ltype) ||
      SymbType_is_error(rtype)) {
    ErrorMgr_internal_error(ctx->errors, "expr2bexpr_recur_binary: operands have invalid types");
  }
  // One word operand is enough, and this test must come before the boolean one so that word_regime
  // can cast a boolean partner. A boolean paired with an enumeration or integer falls through to
  // scalar_regime.
  if (SymbType_is_word(ltype) || SymbType_is_word(rtype))
    return word_regime(ctx, e, c, in_next, ltype, rtype);
  if (SymbType_is_boolean(ltype) && SymbType_is_boolean(rtype))
    return boolean_regime(ctx, e, c, in_next);
  return scalar_regime(ctx, e, c, in_next);
}

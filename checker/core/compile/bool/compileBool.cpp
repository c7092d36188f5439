// Booleanization of model expressions. A recursive walk over hash-consed
// nodes, memoised in the symbol table's handled hash "cbeh" under the key
// CONTEXT(CONTEXT(context, expr), NUMBER(2 * layer given + in next)); an
// expression without a context is keyed by its own address plus
// 1 + 2 * (2 * layer given + in next), which no node's address can be (a
// circuit's hundreds of thousands of gates need no key nodes).
// Boolean structure is rebuilt through the simplifying constructors of the
// expression manager; word expressions become bit vectors and circuits
// (compileBoolBinary.cpp for the binary operators); scalar subexpressions
// are evaluated by the BDD encoding into an ADD and read back as an
// if-then-else over the encoding bits, nondeterministic leaves becoming
// choices over determinization variables of the caller's layer.
#include "checker/core/compile/bool/compileBool.h"
#include <cassert>
#include <cstdint>
#include <cstdlib>

#include <memory>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/PredicateNormaliser.h"
#include "checker/core/compile/bool/boolInt.h"
#include "checker/core/compile/compileLineScope.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/AddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/operators.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

Node *number(BoolCtx *ctx, int value) {
  return NodeMgr_find_node(ctx->nodes, NUMBER, node_from_int(value), nullptr);
}
Node *find(BoolCtx *ctx, int type, Node *l, Node *r) {
  return NodeMgr_find_node(ctx->nodes, type, l, r);
}

[[noreturn]] void user_error(BoolCtx *ctx, const char *message) {
  ErrorMgr_report_error(ctx->errors, "%s", message);
}

WordNumber *word_number_of(Node *constant) {
  return node_to_ptr<WordNumber>(node_get_left(constant));
}

Node *memo_key(BoolCtx *ctx, Node *expr, Node *context, bool in_next) {
  const int flags = 2 * (ctx->det_layer != nullptr ? 1 : 0) + (in_next ? 1 : 0);
  static_assert(alignof(Node) >= 8, "flat memo keys use the three low bits of a node's address");
  if (context == nullptr) return reinterpret_cast<Node *>(reinterpret_cast<std::uintptr_t>(expr) + 1 + 2 * flags);
  Node *x = find(ctx, CONTEXT, context, expr);
  Node *&flag_number = ctx->flag_numbers[flags];
  if (flag_number == nullptr) flag_number = number(ctx, flags);
  return find(ctx, CONTEXT, x, flag_number);
}

// The expression of a memo key made without a context, or null for a key
// made with one (a node's own address, whose low bits are clear).
const Node *flat_memo_key_expr(const void *key) {
  const auto bits = reinterpret_cast<std::uintptr_t>(key);
  if ((bits & 1) == 0) return nullptr;
  return reinterpret_cast<const Node *>(bits & ~std::uintptr_t{7});
}

int constant_int(BoolCtx *ctx, Node *expr, Node *context) {
  Node *value = Compile_eval_to_constant(ctx->st, expr, context);
  if (value == nullptr)
    ErrorMgr_error_number_expected(ctx->errors);
  return compile_flatten_get_int(value);
}

// --- identifiers -----------------------------------------------------------

Node *bool_identifier(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  SymbLookup *lookup = SymbTable_resolve_symbol(ctx->st, e, c);
  Node *name = SymbLookup_get_resolved_name(lookup);
  if (SymbLookup_is_parameter(lookup)) {
    return expr2bexpr_recur(ctx, SymbTable_get_actual_parameter_in_context(ctx->st, name), nullptr,
                            in_next);
  }
  if (SymbLookup_is_define(lookup)) {
    Node *body = SymbTable_get_define_expanded_body(ctx->st, name);
    if (body == nullptr)
      ErrorMgr_error_undefined(ctx->errors, name);
    return expr2bexpr_recur(ctx, body, nullptr, in_next);
  }
  if (SymbLookup_is_var(lookup)) {
    SymbType *type = SymbTable_get_var_type(ctx->st, name);
    if (SymbType_is_boolean(type))
      return in_next ? find(ctx, NEXT, name, nullptr) : name;
    if (SymbType_is_word(type)) {
      Node *word = BoolEnc_get_var_encoding(ctx->bool_enc, name);
      return in_next ? node_word_apply_unary(word, NEXT, ctx->env) : word;
    }
    user_error(ctx, "Unexpected non boolean variable");
  }
  StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(ctx->env, ENV_STREAM_MANAGER),
                         PellumEnv_get<MasterPrinter>(ctx->env, ENV_SEXP_PRINTER), "%N", e);
  user_error(ctx, "Unexpected data structure");
}

// --- assignments -----------------------------------------------------------

Node *bool_assignment(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  Node *lhs = node_get_left(e);
  Node *rhs = node_get_right(e);
  SymbType *ltype = compile_bool_type(ctx, lhs, c);
  SymbType *rtype = compile_bool_type(ctx, rhs, c);
  const int lt = node_get_type(lhs);
  Node *var = (lt == SMALLINIT || lt == NEXT) ? node_get_left(lhs) : lhs;
  Node *name = SymbLookup_get_resolved_name(SymbTable_resolve_symbol(ctx->st, var, c));
  if (name == nullptr || !SymbTable_is_symbol_var(ctx->st, name)) {
    user_error(ctx, "Unexpected data structure, variable was expected");
  }
  if (ltype != nullptr && SymbType_is_boolean(ltype) && rtype != nullptr &&
      (SymbType_is_boolean(rtype) || SymbType_get_tag(rtype) == SYMB_TYPE_SET_INT)) {
    if (ctx->det_layer == nullptr && !SymbType_is_boolean(rtype)) {
      StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(ctx->env, ENV_STREAM_MANAGER),
                             PellumEnv_get<MasterPrinter>(ctx->env, ENV_WFF_PRINTER),
                             "Attempting to booleanize the formula: '%N'", e);
      ErrorMgr_internal_error(
          ctx->errors, "Unexpected non-deterministic formula: determinization layer not specified");
    }
    Node *target = lt == NEXT ? find(ctx, NEXT, name, nullptr) : name;
    return ExprMgr_iff(ctx->exprs, target, expr2bexpr_recur(ctx, rhs, c, in_next));
  }
  Node *left = lt == SMALLINIT ? node_get_left(lhs) : lhs;
  return expr2bexpr_recur_binary(ctx, find(ctx, EQDEF, left, rhs), c, in_next);
}

// --- conditionals ----------------------------------------------------------


bool is_conditional(const Node *n) {
  return n != nullptr && (node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE);
}

Node *as_bits(BoolCtx *ctx, Node *w) {
  return compile_bool_is_word_constant(w)
             ? node_word_create_from_wordnumber(word_number_of(w), ctx->env)
             : w;
}

Node *bool_word_case(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  struct Arm {
    Node *cond;
    array_t *bits;
  };
  std::vector<Arm> arms;
  int width = -1;
  Node *deflt = nullptr;
  Node *rest = e;
  for (; is_conditional(rest); rest = node_get_right(rest)) {
    Node *arm = node_get_left(rest);
    Node *b = expr2bexpr_recur(ctx, node_get_left(arm), c, in_next);
    if (ExprMgr_is_false(ctx->exprs, b))
      continue;
    Node *v = as_bits(ctx, expr2bexpr_recur(ctx, node_get_right(arm), c, in_next));
    if (width < 0)
      width = node_word_get_width(v);
    if (ExprMgr_is_true(ctx->exprs, b)) {
      deflt = v;
      break;
    }
    arms.push_back({b, node_word_to_array(v)});
  }
  if (deflt == nullptr) {
    if (node_get_type(rest) == FAILURE) {
      deflt = rest;
    } else {
      deflt = as_bits(ctx, expr2bexpr_recur(ctx, rest, c, in_next));
      if (width < 0)
        width = node_word_get_width(deflt);
    }
  }
  if (arms.empty() && node_get_type(deflt) == FAILURE) {
    ErrorMgr_report_error_node(ctx->errors, e, "%s",
                               "Error: in conditional expression all conditions are false and "
                               "there is no default case :  ");
  }
  const bool failure_default = node_get_type(deflt) == FAILURE;
  array_t *deflt_bits = failure_default ? nullptr : node_word_to_array(deflt);
  Node *bits = nullptr; // built most significant first
  for (int i = 0; i < width; ++i) {
    Node *bit = failure_default ? deflt : array_fetch(Node *, deflt_bits, i);
    for (auto it = arms.rbegin(); it != arms.rend(); ++it) {
      bit = ExprMgr_ite(ctx->exprs, it->cond, array_fetch(Node *, it->bits, i), bit, ctx->st);
    }
    bits = find(ctx, CONS, bit, bits);
  }
  if (deflt_bits != nullptr)
    array_free(deflt_bits);
  for (Arm &arm : arms)
    array_free(arm.bits);
  return node_word_create(bits, width, ctx->env);
}

Node *expr2bexpr_case(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  SymbType *type = compile_bool_type(ctx, e, c);
  if (type != nullptr && SymbType_is_word(type))
    return bool_word_case(ctx, e, c, in_next);
  Node *arm = node_get_left(e);
  if (c == nullptr) {
    // The arm is read under its condition, the rest under its negation,
    // both within the conditional's own guard.
    Node *guard = compile_bool_arm_guard(ctx, e);
    Node *cond = node_get_left(arm);
    Node *not_cond = ExprMgr_not(ctx->exprs, cond);
    compile_bool_add_arm_guard(ctx, node_get_right(arm),
                               guard == nullptr ? cond : ExprMgr_and(ctx->exprs, guard, cond));
    compile_bool_add_arm_guard(ctx, node_get_right(e),
                               guard == nullptr ? not_cond : ExprMgr_and(ctx->exprs, guard, not_cond));
  }
  Node *b = expr2bexpr_recur(ctx, node_get_left(arm), c, in_next);
  if (ExprMgr_is_true(ctx->exprs, b))
    return expr2bexpr_recur(ctx, node_get_right(arm), c, in_next);
  if (ExprMgr_is_false(ctx->exprs, b))
    return expr2bexpr_recur(ctx, node_get_right(e), c, in_next);
  Node *rest = expr2bexpr_recur(ctx, node_get_right(e), c, in_next);
  Node *value = expr2bexpr_recur(ctx, node_get_right(arm), c, in_next);
  return ExprMgr_ite(ctx->exprs, b, value, rest, ctx->st);
}

// --- unary operators -------------------------------------------------------

Node *expr2bexpr_recur_unary(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  SymbType *type = compile_bool_type(ctx, node_get_left(e), c);
  if (type == nullptr || SymbType_is_error(type)) {
    ErrorMgr_internal_error(ctx->errors, "expr2bexpr_recur_unary: operand has invalid type");
  }
  const bool is_not = node_get_type(e) == NOT;
  if (SymbType_is_word(type)) {
    Node *w = expr2bexpr_recur(ctx, node_get_left(e), c, in_next);
    if (compile_bool_is_word_constant(w)) {
      WordNumber *v = word_number_of(w);
      WordNumber *r =
          is_not ? WordNumberMgr_not(ctx->words, v) : WordNumberMgr_unary_minus(ctx->words, v);
      return compile_bool_word_constant(ctx, node_get_type(w), r);
    }
    ErrorMgr_set_context_expr(ctx->errors, e);
    return is_not ? node_word_not(w, ctx->env) : node_word_unary_minus(w, ctx->env);
  }
  Node *b = expr2bexpr_recur(ctx, node_get_left(e), c, in_next);
  return is_not ? ExprMgr_not(ctx->exprs, b) : find(ctx, UMINUS, b, nullptr);
}

// --- shifts and rotations --------------------------------------------------

struct Amount {
  Node *integer = nullptr; // an integer expression (maybe a NUMBER)
  Node *bits = nullptr;    // or a bit vector
  int width = 0;           // of the bit vector
};

Amount read_amount(BoolCtx *ctx, Node *r, Node *c, bool in_next, bool rotation) {
  Amount a;
  SymbType *type = compile_bool_type(ctx, r, c);
  const bool booleanize =
      type != nullptr && (rotation ? SymbType_is_word(type) : SymbType_is_unsigned_word(type));
  if (!booleanize) {
    a.integer = r;
    return a;
  }
  Node *b = expr2bexpr_recur(ctx, r, c, in_next);
  if (compile_bool_is_word_constant(b)) {
    WordNumber *v = word_number_of(b);
    const long value = node_get_type(b) == NUMBER_UNSIGNED_WORD
                           ? static_cast<long>(WordNumber_get_unsigned_value(v))
                           : static_cast<long>(WordNumber_get_signed_value(v));
    a.integer = number(ctx, static_cast<int>(value));
    return a;
  }
  a.bits = b;
  a.width = node_word_get_width(b);
  return a;
}

// The amount's value when it is known at once.
bool constant_amount(const Amount &a, long *value) {
  if (a.integer == nullptr)
    return false;
  const int t = node_get_type(a.integer);
  if (t == FALSEEXP || t == TRUEEXP) {
    *value = t == TRUEEXP ? 1 : 0;
    return true;
  }
  if (t == NUMBER) {
    *value = node_get_int(a.integer);
    return true;
  }
  if (t == NUMBER_UNSIGNED_WORD) {
    *value = static_cast<long>(WordNumber_get_unsigned_value(word_number_of(a.integer)));
    return true;
  }
  if (t == NUMBER_SIGNED_WORD) {
    *value = static_cast<long>(WordNumber_get_signed_value(word_number_of(a.integer)));
    return true;
  }
  return false;
}

// A comparison over an integer amount: folded at once when the amount is a
// constant, else booleanized.
Node *fold_or_booleanize(BoolCtx *ctx, Node *cond, Node *c, bool in_next) {
  if (ExprMgr_is_true(ctx->exprs, cond) || ExprMgr_is_false(ctx->exprs, cond))
    return cond;
  return expr2bexpr_recur(ctx, cond, c, in_next);
}

Node *amount_equals(BoolCtx *ctx, const Amount &a, long j, Node *c, bool in_next) {
  if (a.bits != nullptr) {
    return node_word_equal(
        a.bits, node_word_create_from_integer(static_cast<uint64_t>(j), a.width, ctx->env),
        ctx->env);
  }
  return fold_or_booleanize(
      ctx, ExprMgr_equal(ctx->exprs, a.integer, number(ctx, static_cast<int>(j)), ctx->st), c,
      in_next);
}

// The largest amount a bit vector of h bits can hold, or -1 for "unbounded".
long max_amount(const Amount &a) {
  if (a.bits == nullptr)
    return -1;
  if (a.width >= 62)
    return -1;
  return (1L << a.width) - 1;
}

// The operands of a shift or rotation e: the type of the word operand (an
// invalid one is an internal error naming who), the booleanized word and the
// amount; constant tells whether both are constants, the amount then in k.
struct ShiftOperands {
  SymbType *type;
  Node *word;
  Amount amount;
  bool constant;
  long k;
};

ShiftOperands shift_operands(BoolCtx *ctx, Node *e, Node *c, bool in_next, bool rotation,
                             const char *who) {
  ShiftOperands o{compile_bool_type(ctx, node_get_left(e), c), nullptr, {}, false, 0};
  if (o.type == nullptr || SymbType_is_error(o.type))
    ErrorMgr_internal_error(ctx->errors, "%s: operand has invalid type", who);
  o.word = expr2bexpr_recur(ctx, node_get_left(e), c, in_next);
  o.amount = read_amount(ctx, node_get_right(e), c, in_next, rotation);
  o.constant = compile_bool_is_word_constant(o.word) && constant_amount(o.amount, &o.k) && o.k >= 0;
  return o;
}

Node *expr2bexpr_shift(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  const int op = node_get_type(e);
  const ShiftOperands operands = shift_operands(ctx, e, c, in_next, false, "expr2bexpr_shift");
  SymbType *type = operands.type;
  Node *w = operands.word;
  const Amount &amount = operands.amount;
  const long k = operands.k;
  if (operands.constant) {
    if (k == 0)
      return w;
    WordNumber *v = word_number_of(w);
    if (WordNumber_get_width(v) < k)
      ErrorMgr_error_message_and_node(ctx->errors, "Right operand of shift is out of range", e);
    WordNumber *r = op == LSHIFT ? WordNumberMgr_left_shift(ctx->words, v, static_cast<int>(k))
                    : node_get_type(w) == NUMBER_UNSIGNED_WORD
                        ? WordNumberMgr_unsigned_right_shift(ctx->words, v, static_cast<int>(k))
                        : WordNumberMgr_signed_right_shift(ctx->words, v, static_cast<int>(k));
    return compile_bool_word_constant(ctx, node_get_type(w), r);
  }
  w = as_bits(ctx, w);
  ErrorMgr_set_context_expr(ctx->errors, e);
  const int width = node_word_get_width(w);
  array_t *bits = node_word_to_array(w);
  Node *fill = (op == RSHIFT && SymbType_is_signed_word(type))
                   ? array_fetch(Node *, bits, width - 1)
                   : ExprMgr_false(ctx->exprs);
  Node *out_of_range = ErrorMgr_make_failure(
      ctx->errors, "Right operand of shift operator is out of range", 3, node_get_lineno(e));
  const long m = max_amount(amount);
  if (amount.bits == nullptr) {
    Node *low = fold_or_booleanize(
        ctx, ExprMgr_ge(ctx->exprs, amount.integer, number(ctx, 0), ctx->st), c, in_next);
    Node *high = fold_or_booleanize(
        ctx, ExprMgr_le(ctx->exprs, amount.integer, number(ctx, width), ctx->st), c, in_next);
    fill = ExprMgr_ite(ctx->exprs, ExprMgr_and(ctx->exprs, low, high), fill, out_of_range, ctx->st);
  } else if (m < 0 || m > width) {
    Node *limit =
        node_word_create_from_integer(static_cast<uint64_t>(width), amount.width, ctx->env);
    fill = ExprMgr_ite(ctx->exprs, node_word_unsigned_le(amount.bits, limit, ctx->env), fill,
                       out_of_range, ctx->st);
  }
  Node *list = nullptr;
  for (int i = 0; i < width; ++i) {
    const long span = op == LSHIFT ? i : width - 1 - i;
    const long n = m < 0 ? span : std::min(span, m);
    Node *bit = fill;
    for (long j = n; j >= 0; --j) {
      const long src = op == LSHIFT ? i - j : i + j;
      bit = ExprMgr_ite(ctx->exprs, amount_equals(ctx, amount, j, c, in_next),
                        array_fetch(Node *, bits, src), bit, ctx->st);
    }
    list = find(ctx, CONS, bit, list);
  }
  array_free(bits);
  return node_word_create(list, width, ctx->env);
}

Node *expr2bexpr_rotate(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  const int op = node_get_type(e);
  const ShiftOperands operands = shift_operands(ctx, e, c, in_next, true, "expr2bexpr_rotate");
  Node *w = operands.word;
  const Amount &amount = operands.amount;
  const long k = operands.k;
  if (operands.constant) {
    if (k == 0)
      return w;
    WordNumber *v = word_number_of(w);
    WordNumber *r = op == LROTATE ? WordNumberMgr_left_rotate(ctx->words, v, static_cast<int>(k))
                                  : WordNumberMgr_right_rotate(ctx->words, v, static_cast<int>(k));
    return compile_bool_word_constant(ctx, node_get_type(w), r);
  }
  w = as_bits(ctx, w);
  const int width = node_word_get_width(w);
  array_t *bits = node_word_to_array(w);
  Node *out_of_range = ErrorMgr_make_failure(
      ctx->errors, "Right operand of rotate operation is out of range", 3, node_get_lineno(e));
  const long m = max_amount(amount);
  const long o = m < 0 ? width : std::min<long>(m, width);
  Node *list = nullptr;
  for (int i = 0; i < width; ++i) {
    Node *bit = out_of_range;
    for (long j = o; j >= 0; --j) {
      const long src = op == LROTATE ? ((i - j) % width + width) % width : (i + j) % width;
      bit = ExprMgr_ite(ctx->exprs, amount_equals(ctx, amount, j, c, in_next),
                        array_fetch(Node *, bits, src), bit, ctx->st);
    }
    list = find(ctx, CONS, bit, list);
  }
  array_free(bits);
  return node_word_create(list, width, ctx->env);
}

// --- word structure --------------------------------------------------------

Node *bool_bit_selection(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  Node *w = expr2bexpr_recur(ctx, node_get_left(e), c, in_next);
  Node *range = node_get_right(e);
  const int hi = constant_int(ctx, node_get_left(range), c);
  const int lo = constant_int(ctx, node_get_right(range), c);
  if (compile_bool_is_word_constant(w)) {
    return compile_bool_word_constant(
        ctx, NUMBER_UNSIGNED_WORD, WordNumberMgr_bit_select(ctx->words, word_number_of(w), hi, lo));
  }
  return node_word_bit_select(w, find(ctx, COLON, number(ctx, hi), number(ctx, lo)), ctx->env);
}

Node *bool_cast_word1(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  Node *b = expr2bexpr_recur(ctx, node_get_left(e), c, in_next);
  if (ExprMgr_is_true(ctx->exprs, b) || ExprMgr_is_false(ctx->exprs, b)) {
    const uint64_t v = ExprMgr_is_true(ctx->exprs, b) ? 1 : 0;
    return compile_bool_word_constant(ctx, NUMBER_UNSIGNED_WORD,
                                      WordNumberMgr_integer_to_word_number(ctx->words, v, 1));
  }
  return node_word_create_filled(b, 1, ctx->env);
}

Node *bool_cast_sign(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  Node *w = expr2bexpr_recur(ctx, node_get_left(e), c, in_next);
  const int t = node_get_type(w);
  if (node_get_type(e) == CAST_SIGNED && t == NUMBER_UNSIGNED_WORD) {
    return compile_bool_word_constant(ctx, NUMBER_SIGNED_WORD, word_number_of(w));
  }
  if (node_get_type(e) == CAST_UNSIGNED && t == NUMBER_SIGNED_WORD) {
    return compile_bool_word_constant(ctx, NUMBER_UNSIGNED_WORD, word_number_of(w));
  }
  return w;
}

// A word is booleanized as a list of its bits: one wider than the boolean
// encoding takes for a variable is refused before the list is made.
void check_bit_count(BoolCtx *ctx, long width) { BoolEnc_check_bit_count(ctx->errors, width); }

Node *bool_extend(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  const int k = constant_int(ctx, node_get_right(e), c);
  if (SymbType *operand = compile_bool_type(ctx, node_get_left(e), c); operand != nullptr && SymbType_is_word(operand))
    check_bit_count(ctx, static_cast<long>(SymbType_get_word_width(operand)) + k);
  Node *w = expr2bexpr_recur(ctx, node_get_left(e), c, in_next);
  if (node_get_type(w) == NUMBER_UNSIGNED_WORD) {
    return compile_bool_word_constant(
        ctx, NUMBER_UNSIGNED_WORD, WordNumberMgr_unsigned_extend(ctx->words, word_number_of(w), k));
  }
  if (node_get_type(w) == NUMBER_SIGNED_WORD) {
    return compile_bool_word_constant(
        ctx, NUMBER_SIGNED_WORD, WordNumberMgr_signed_extend(ctx->words, word_number_of(w), k));
  }
  SymbType *type = compile_bool_type(ctx, node_get_left(e), c);
  const bool is_signed = type != nullptr && SymbType_is_signed_word(type);
  return node_word_extend(w, number(ctx, k), is_signed, ctx->env);
}

Node *bool_resize(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  Node *operand = node_get_left(e);
  SymbType *type = compile_bool_type(ctx, operand, c);
  const int m = SymbType_get_word_width(type);
  const int k = constant_int(ctx, node_get_right(e), c);
  check_bit_count(ctx, k);
  Node *rewrite = nullptr;
  if (k == m) {
    rewrite = operand;
  } else if (k > m) {
    rewrite = find(ctx, EXTEND, operand, number(ctx, k - m));
  } else if (!SymbType_is_signed_word(type)) {
    rewrite =
        find(ctx, BIT_SELECTION, operand, find(ctx, COLON, number(ctx, k - 1), number(ctx, 0)));
  } else {
    Node *sign =
        find(ctx, BIT_SELECTION, operand, find(ctx, COLON, number(ctx, m - 1), number(ctx, m - 1)));
    // Resizing a signed word to one bit keeps its sign bit.
    Node *body = k == 1 ? sign
                        : find(ctx, CONCATENATION, sign,
                               find(ctx, BIT_SELECTION, operand,
                                    find(ctx, COLON, number(ctx, k - 2), number(ctx, 0))));
    rewrite = find(ctx, CAST_SIGNED, body, nullptr);
  }
  return expr2bexpr_recur(ctx, rewrite, c, in_next);
}

// bool(w) when the flattener kept the cast: w differs from zero.
Node *bool_cast_bool(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  Node *flat = Compile_flatten_expr(ctx->st, e, c);
  if (flat == nullptr || node_get_type(flat) != CAST_BOOL)
    return expr2bexpr_recur(ctx, flat, nullptr, in_next);
  Node *w = expr2bexpr_recur(ctx, node_get_left(flat), nullptr, in_next);
  if (compile_bool_is_word_constant(w)) {
    return WordNumber_is_zero(word_number_of(w)) ? ExprMgr_false(ctx->exprs)
                                                 : ExprMgr_true(ctx->exprs);
  }
  return node_word_or_bits(w, ctx->env);
}

// --- the walk --------------------------------------------------------------

bool is_temporal_binary(int t) {
  switch (t) {
  case EU:
  case AU:
  case MINU:
  case MAXU:
  case CONS:
  case SINCE:
  case UNTIL:
  case TRIGGERED:
  case RELEASES:
    return true;
  default:
    return false;
  }
}

bool is_temporal_unary(int t) {
  switch (t) {
  case EBU:
  case ABU:
  case EX:
  case AX:
  case EF:
  case AF:
  case EG:
  case AG:
  case EBF:
  case EBG:
  case ABF:
  case ABG:
  case OP_NEXT:
  case OP_GLOBAL:
  case OP_FUTURE:
  case OP_PREC:
  case OP_NOTPRECNOT:
  case OP_HISTORICAL:
  case OP_ONCE:
    return true;
  default:
    return false;
  }
}

Node *recur_by_type(BoolCtx *ctx, Node *e, Node *c, bool in_next) {
  const int t = node_get_type(e);
  if (is_temporal_binary(t)) {
    Node *r = expr2bexpr_recur(ctx, node_get_right(e), c, in_next);
    Node *l = expr2bexpr_recur(ctx, node_get_left(e), c, in_next);
    return find(ctx, t, l, r);
  }
  if (is_temporal_unary(t))
    return find(ctx, t, expr2bexpr_recur(ctx, node_get_left(e), c, in_next), node_get_right(e));
  switch (t) {
  case SPEC:
  case LTLSPEC:
  case PSLSPEC:
  case INVARSPEC:
  case COMPUTE: {
    Node *body = node_get_left(e);
    if (body != nullptr && node_get_type(body) == CONTEXT) {
      return expr2bexpr_recur(ctx, node_get_right(body), node_get_left(body), in_next);
    }
    return expr2bexpr_recur(ctx, body, c, in_next);
  }
  case FAILURE:
  case FALSEEXP:
  case TRUEEXP:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
    return e;
  case CONTEXT:
    return expr2bexpr_recur(ctx, node_get_right(e), node_get_left(e), in_next);
  case ARRAY: {
    Node *name = SymbLookup_get_resolved_name(SymbTable_resolve_symbol(ctx->st, e, c));
    if (name != nullptr && SymbTable_is_symbol_declared(ctx->st, name))
      return bool_identifier(ctx, e, c, in_next);
    Node *flat = Compile_flatten_expr(ctx->st, e, c);
    if (flat == e && c == nullptr)
      user_error(ctx, "Unexpected data structure");
    return expr2bexpr_recur(ctx, flat, nullptr, in_next);
  }
  case EQDEF:
    return bool_assignment(ctx, e, c, in_next);
  case TWODOTS:
    user_error(ctx, "Unexpected TWODOTS node");
  case CASE:
  case IFTHENELSE:
    return expr2bexpr_case(ctx, e, c, in_next);
  case ATOM:
  case DOT:
    return bool_identifier(ctx, e, c, in_next);
  case NUMBER:
  case WSIZEOF:
  case CAST_TOINT:
    user_error(ctx, "Number can not be casted to boolean");
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND:
  case EQUAL:
  case NOTEQUAL:
  case LT:
  case GT:
  case LE:
  case GE:
  case MOD:
  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE:
  case CONCATENATION:
    return expr2bexpr_recur_binary(ctx, e, c, in_next);
  case NOT:
  case UMINUS:
    return expr2bexpr_recur_unary(ctx, e, c, in_next);
  case UNION:
  case SETIN:
    return expr2bexpr_via_add(ctx, e, c, in_next);
  case NEXT:
    return expr2bexpr_recur(ctx, node_get_left(e), c, true);
  case BIT: {
    Node *name = SymbLookup_get_resolved_name(SymbTable_resolve_symbol(ctx->st, e, c));
    if (name == nullptr)
      name = e;
    return in_next ? find(ctx, NEXT, name, nullptr) : name;
  }
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    user_error(ctx, "Real constant cannot be casted to boolean");
  case LSHIFT:
  case RSHIFT:
    return expr2bexpr_shift(ctx, e, c, in_next);
  case LROTATE:
  case RROTATE:
    return expr2bexpr_rotate(ctx, e, c, in_next);
  case BIT_SELECTION:
    return bool_bit_selection(ctx, e, c, in_next);
  case CAST_BOOL:
    return bool_cast_bool(ctx, e, c, in_next);
  case CAST_WORD1:
    return bool_cast_word1(ctx, e, c, in_next);
  case CAST_SIGNED:
  case CAST_UNSIGNED:
    return bool_cast_sign(ctx, e, c, in_next);
  case EXTEND:
    return bool_extend(ctx, e, c, in_next);
  case UWCONST:
  case SWCONST:
    return Compile_flatten_expr(ctx->st, e, c);
  case WRESIZE:
    return bool_resize(ctx, e, c, in_next);
  case COUNT: {
    // The flattened form is over flat names, so it is read with no context.
    Node *flat = Compile_flatten_expr(ctx->st, e, c);
    if (flat == e && c == nullptr)
      ErrorMgr_internal_error(ctx->errors, "expr2bexpr_recur: type = %d\n", t);
    return expr2bexpr_recur(ctx, flat, nullptr, in_next);
  }
  default:
    ErrorMgr_internal_error(ctx->errors, "expr2bexpr_recur: type = %d\n", t);
  }
}

hash_ptr bool_memo(SymbTable *st) {
  return SymbTable_get_handled_hash(st, "cbeh", nullptr, nullptr, nullptr, nullptr,
                                    SymbTable_clear_handled_hash, nullptr);
}

BoolCtx ctx_of_encoding(BddEnc *enc, SymbLayer *det_layer) {
  SymbTable *st = BaseEnc_get_symb_table(enc);
  return compile_bool_make_ctx(st, BoolEncClient_get_bool_enc(enc), enc, det_layer);
}

// --- booleanizable test ----------------------------------------------------

struct BooleanizableWalk {
  SymbTable *st;
  NodeMgr *nodes;
  ErrorMgr *errors;
  bool word_unbooleanizable;
  hash_ptr memo;
};

bool is_booleanizable_aux(BooleanizableWalk *w, Node *e, Node *c);

bool booleanizable_name(BooleanizableWalk *w, Node *e, Node *c) {
  SymbLookup *lookup = SymbTable_resolve_symbol(w->st, e, c);
  Node *name = SymbLookup_get_resolved_name(lookup);
  if (SymbLookup_is_var(lookup)) {
    SymbType *type = SymbTable_get_var_type(w->st, name);
    if (SymbType_is_integer(type) || SymbType_is_real(type) || SymbType_is_continuous(type) ||
        SymbType_is_string(type) || SymbType_is_intarray(type) || SymbType_is_wordarray(type)) {
      return false;
    }
    return !(SymbType_is_word(type) && w->word_unbooleanizable);
  }
  if (SymbLookup_is_define(lookup)) {
    return is_booleanizable_aux(w, SymbTable_get_define_body(w->st, name),
                                SymbTable_get_define_context(w->st, name));
  }
  if (SymbLookup_is_parameter(lookup)) {
    return is_booleanizable_aux(w, SymbTable_get_actual_parameter(w->st, name),
                                SymbTable_get_actual_parameter_context(w->st, name));
  }
  if (SymbLookup_is_function(lookup))
    return false;
  if (SymbLookup_is_constant(lookup)) {
    SymbType *type =
        TypeChecker_get_expression_type(SymbTable_get_type_checker(w->st), name, nullptr);
    return !(type != nullptr && SymbType_is_real(type));
  }
  ErrorMgr_report_error(w->errors, "%s", "Unexpected symbol in Compile_is_expr_booleanizable.");
}

bool is_booleanizable_aux(BooleanizableWalk *w, Node *e, Node *c) {
  if (e == nullptr)
    return true;
  const int t = node_get_type(e);
  if (t == CONTEXT)
    return is_booleanizable_aux(w, node_get_right(e), node_get_left(e));
  Node *key = NodeMgr_find_node(w->nodes, CONTEXT, c, e);
  const long known = node_to_int(static_cast<Node *>(assoc_find(w->memo, key)));
  if (known == 2)
    return true;
  if (known == 1)
    return false;
  bool result = true;
  switch (t) {
  case FAILURE:
  case FALSEEXP:
  case TRUEEXP:
  case NUMBER:
  case BIT:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
    result = true;
    break;
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
  case NFUNCTION:
  case WORDARRAY_TYPE:
  case INTARRAY_TYPE:
    result = false;
    break;
  case ARRAY:
  case ATOM:
  case DOT:
    result = booleanizable_name(w, e, c);
    break;
  default:
    result = is_booleanizable_aux(w, node_get_left(e), c) &&
             is_booleanizable_aux(w, node_get_right(e), c);
    break;
  }
  assoc_insert(w->memo, key, node_from_int(result ? 2 : 1));
  return result;
}

} // namespace

Node *compile_bool_arm_guard(BoolCtx *ctx, const Node *e) {
  const auto it = ctx->arm_guards.find(e);
  return it == ctx->arm_guards.end() ? nullptr : it->second;
}

void compile_bool_add_arm_guard(BoolCtx *ctx, const Node *e, Node *guard) {
  if (e == nullptr)
    return;
  auto [it, fresh] = ctx->arm_guards.emplace(e, guard);
  if (fresh || it->second == nullptr)
    return;
  // Read also elsewhere: under either guard, or always.
  it->second = guard == nullptr ? nullptr : ExprMgr_or(ctx->exprs, it->second, guard);
}

// --- shared helpers ----------------------------------------------------------

SymbType *compile_bool_type(BoolCtx *ctx, Node *expr, Node *context) {
  return TypeChecker_get_expression_type(ctx->checker, expr, context);
}

bool compile_bool_is_word_constant(const Node *n) {
  return n != nullptr &&
         (node_get_type(n) == NUMBER_UNSIGNED_WORD || node_get_type(n) == NUMBER_SIGNED_WORD);
}

Node *compile_bool_word_constant(BoolCtx *ctx, int kind, void *word_number) {
  return NodeMgr_find_node(ctx->nodes, kind, node_from_ptr(word_number), nullptr);
}

BoolCtx compile_bool_make_ctx(SymbTable *st, BoolEnc *bool_enc, BddEnc *enc, SymbLayer *det_layer) {
  BoolCtx ctx;
  ctx.enc = enc;
  ctx.st = st;
  ctx.bool_enc = bool_enc;
  ctx.det_layer = det_layer;
  ctx.env = SymbTable_get_environment(st);
  ctx.nodes = PellumEnv_get<NodeMgr>(ctx.env, ENV_NODE_MGR);
  ctx.exprs = PellumEnv_get<ExprMgr>(ctx.env, ENV_EXPR_MANAGER);
  ctx.errors = PellumEnv_get<ErrorMgr>(ctx.env, ENV_ERROR_MANAGER);
  ctx.words = PellumEnv_get<WordNumberMgr>(ctx.env, ENV_WORD_NUMBER_MGR);
  ctx.checker = SymbTable_get_type_checker(st);
  ctx.memo = bool_memo(st);
  ctx.memo_start = assoc_get_size(ctx.memo);
  return ctx;
}

// --- the boolean shortcut ----------------------------------------------------
//
// Most of a circuit's expressions are boolean connectives over boolean
// variables and the defines that name them. For those the walk above only
// checks that every operand is boolean and rebuilds the connective; the
// shortcut rebuilds them at once, in the same order and with the same
// constructors, so the result is the one the walk gives. It reads flat
// expressions only (no context) and answers null for anything else (an
// operand of another type, a nested next, an unknown name, a circular
// define): the walk then takes that node, with the operands the shortcut did
// answer already in the memo.

namespace {

Node *shortcut(BoolCtx *ctx, Node *e, bool in_next);

bool is_name(const Node *e) { return node_get_type(e) == ATOM || node_get_type(e) == DOT; }

// A name, a constant or the negation of a name: an operand whose answer is
// one memo look-up (and a negation) away.
bool is_leaf_operand(const Node *e) {
  if (e == nullptr) return true;
  switch (node_get_type(e)) {
    case ATOM:
    case DOT:
    case TRUEEXP:
    case FALSEEXP: return true;
    case NOT: return node_get_left(e) != nullptr && is_name(node_get_left(e));
    default: return false;
  }
}

// Whether the answer for a connective is worth keeping: not for a binary
// connective over leaf operands (a circuit's gate body, read once), which a
// later visit rebuilds at the cost of a look-up.
bool keeps_answer(const Node *e) {
  const int t = node_get_type(e);
  return !((t == AND || t == IFF) && is_leaf_operand(node_get_left(e)) && is_leaf_operand(node_get_right(e)));
}

bool is_refused(const BoolCtx *ctx, const Node *key) {
  return !ctx->shortcut_refused.empty() && ctx->shortcut_refused.count(key) != 0;
}

// The mark of a define whose body the shortcut is reading.
Node *open_mark() {
  static Node mark{};
  return &mark;
}

// A word answer (of a word variable, or of a define whose body is a word):
// the walk's table and the memo hold them beside the boolean ones.
bool is_word_answer(const Node *answer) {
  if (answer == nullptr) return false;
  switch (node_get_type(answer)) {
    case UNSIGNED_WORD:
    case SIGNED_WORD:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: return true;
    default: return false;
  }
}

// The memoised shortcut of a flat expression. The answers for names go to
// the symbol table's memo, where later walks find them; those for the
// connectives between them stay with the walk record: a later walk builds
// such a node again from its operands' answers, which gives the same node.
Node *shortcut_answer(BoolCtx *ctx, Node *e, bool in_next) {
  if (e == nullptr) return nullptr;
  Node *key = memo_key(ctx, e, nullptr, in_next);
  const bool named = is_name(e);
  const bool kept = named || keeps_answer(e);
  if (kept) {
    if (Node *const *known = ctx->shortcut_answers.find(key); known != nullptr && *known != nullptr)
      return *known == open_mark() ? nullptr : *known;  // open: a circular define
  }
  if (named && !compile_bool_memo_mirrored(ctx)) {
    if (auto *known = static_cast<Node *>(assoc_find(ctx->memo, key)); known != nullptr) return known;
  }
  if (is_refused(ctx, key)) return nullptr;
  Node *result = shortcut(ctx, e, in_next);
  if (result == nullptr)
    ctx->shortcut_refused.insert(key);
  else if (named)
    compile_bool_memo_insert(ctx, key, result);  // (the walk's table has it)
  else if (kept)
    ctx->shortcut_answers[key] = result;
  return result;
}

// An operand of a boolean connective: a word operand refuses the connective
// (a bitwise operator over words, or a word read as one bit), which the walk
// then builds bit by bit.
Node *shortcut_recur(BoolCtx *ctx, Node *e, bool in_next) {
  Node *answer = shortcut_answer(ctx, e, in_next);
  return is_word_answer(answer) ? nullptr : answer;
}

bool is_boolean_var(const SymbTableEntry &entry) {
  return entry.is_var() && entry.type != nullptr && SymbType_is_boolean(entry.type);
}

// The resolved name of a flat identifier (a declared flat name is its own
// resolution), or null, with its entry in the symbol table (found once).
Node *flat_name(BoolCtx *ctx, Node *e, SymbTableEntry *entry) {
  if (node_get_type(e) == DOT && node_get_left(e) == nullptr) {
    *entry = SymbTable_get_entry(ctx->st, e);
    if (entry->declared()) return e;
  }
  Node *name = SymbLookup_get_resolved_name(SymbTable_resolve_symbol(ctx->st, e, nullptr));
  if (name != nullptr) *entry = SymbTable_get_entry(ctx->st, name);
  return name;
}

// The answer for a name, recorded in the walk's table (null: refused).
Node *shortcut_identifier(BoolCtx *ctx, Node *e, bool in_next) {
  SymbTableEntry entry;
  Node *name = flat_name(ctx, e, &entry);
  if (name == nullptr) return nullptr;
  Node *key = memo_key(ctx, e, nullptr, in_next);
  if (entry.is_define()) {
    // A body declared without a context is read as it is: its defines are
    // met by the shortcut in turn, which gives what the walk gives for the
    // expanded body, without expanding it first.
    Node *body = entry.context == nullptr ? entry.body : SymbTable_get_define_expanded_body(ctx->st, name);
    if (body == nullptr) return nullptr;
    if (ctx->shortcut_room != 0) {
      ctx->shortcut_answers.reserve(ctx->shortcut_room);
      ctx->shortcut_room = 0;
    }
    // The define is marked open while its body is read (a circular define
    // meets its mark), then holds its answer.
    const std::size_t at = ctx->shortcut_answers.slot(key);
    Node *&mark = ctx->shortcut_answers.at_slot(at);
    if (mark == open_mark()) return nullptr;
    mark = open_mark();
    ++ctx->shortcut_open_count;
    Node *result = shortcut_recur(ctx, body, in_next);
    *ctx->shortcut_answers.find_at(at, key) = result;  // (the table may have grown)
    --ctx->shortcut_open_count;
    return result;
  }
  if (!is_boolean_var(entry)) return nullptr;
  Node *result = in_next ? find(ctx, NEXT, name, nullptr) : name;
  ctx->shortcut_answers[key] = result;
  return result;
}

// An assignment to a boolean variable of a boolean right-hand side: the
// target (the variable, or its next value) equivalent to it.
Node *shortcut_assignment(BoolCtx *ctx, Node *e, bool in_next) {
  Node *lhs = node_get_left(e);
  if (lhs == nullptr || in_next) return nullptr;
  const int lt = node_get_type(lhs);
  Node *var = (lt == SMALLINIT || lt == NEXT) ? node_get_left(lhs) : lhs;
  if (var == nullptr || (node_get_type(var) != DOT && node_get_type(var) != ATOM)) return nullptr;
  SymbTableEntry entry;
  Node *name = flat_name(ctx, var, &entry);
  if (name == nullptr || !is_boolean_var(entry)) return nullptr;
  Node *target = lt == NEXT ? find(ctx, NEXT, name, nullptr) : name;
  Node *value = shortcut_recur(ctx, node_get_right(e), false);
  return value == nullptr ? nullptr : ExprMgr_iff(ctx->exprs, target, value);
}

Node *shortcut(BoolCtx *ctx, Node *e, bool in_next) {
  switch (node_get_type(e)) {
    case TRUEEXP:
    case FALSEEXP: return e;
    case ATOM:
    case DOT: return shortcut_identifier(ctx, e, in_next);
    case NEXT: return in_next ? nullptr : shortcut_recur(ctx, node_get_left(e), true);
    case NOT: {
      Node *b = shortcut_recur(ctx, node_get_left(e), in_next);
      return b == nullptr ? nullptr : ExprMgr_not(ctx->exprs, b);
    }
    case AND: {
      // A false left operand decides, once the right one is known to be
      // boolean (the walk checks its type without booleanizing it).
      Node *a = shortcut_recur(ctx, node_get_left(e), in_next);
      if (a == nullptr) return nullptr;
      Node *b = shortcut_recur(ctx, node_get_right(e), in_next);
      if (b == nullptr) return nullptr;
      return ExprMgr_is_false(ctx->exprs, a) ? a : ExprMgr_and(ctx->exprs, a, b);
    }
    case IFF: {
      Node *b = shortcut_recur(ctx, node_get_right(e), in_next);
      if (b == nullptr) return nullptr;
      Node *a = shortcut_recur(ctx, node_get_left(e), in_next);
      return a == nullptr ? nullptr : ExprMgr_iff(ctx->exprs, a, b);
    }
    case EQDEF: return shortcut_assignment(ctx, e, in_next);
    default: return nullptr;
  }
}

}  // namespace

Node *expr2bexpr_recur(BoolCtx *ctx, Node *expr, Node *context, bool in_next) {
  if (expr == nullptr)
    return nullptr;
  Node *key = memo_key(ctx, expr, context, in_next);
  if (auto *known = static_cast<Node *>(assoc_find(ctx->memo, key)); known != nullptr)
    return known;
  if (context == nullptr && !is_refused(ctx, key)) {
    if (Node *quick = shortcut(ctx, expr, in_next); quick != nullptr) {
      compile_bool_memo_insert(ctx, key, quick);
      return quick;
    }
    ctx->shortcut_refused.insert(key);
  }
  Node *result = recur_by_type(ctx, expr, context, in_next);
  if (result != nullptr) {
    compile_bool_memo_insert(ctx, key, result);
    if (context == nullptr && is_name(expr)) ctx->shortcut_answers[key] = result;
  }
  return result;
}

void compile_bool_memo_insert(BoolCtx *ctx, Node *key, Node *value) {
  if (assoc_insert(ctx->memo, key, value) == 0) ++ctx->memo_added;
}

bool compile_bool_memo_mirrored(const BoolCtx *ctx) {
  return (ctx->memo_start == 0 || ctx->memo_imported) && assoc_get_size(ctx->memo) == ctx->memo_start + ctx->memo_added;
}

Node *expr2bexpr_via_add(BoolCtx *ctx, Node *expr, Node *context, bool in_next) {
  if (ctx->enc == nullptr)
    ErrorMgr_internal_error(ctx->errors, "expr2bexpr_via_add: no BDD encoding");
  Node *x = in_next ? NodeMgr_find_node(ctx->nodes, NEXT, expr, nullptr) : expr;
  const AddHandle add(BddEnc_get_dd_manager(ctx->enc), BddEnc_expr_to_add(ctx->enc, x, context));
  auto line = CompileLineScope::at(node_get_lineno(expr));
  return BddEnc_add_to_expr(ctx->enc, add.get(), ctx->det_layer);
}

Node *compile_bool_expr_to_bexpr(BoolCtx *ctx, Node *expr) {
  if (expr == nullptr)
    return nullptr;
  auto line = CompileLineScope::at(node_get_lineno(expr));
  return expr2bexpr_recur(ctx, expr, nullptr, false);
}

// --- public operations -------------------------------------------------------

bool Compile_is_expr_booleanizable(SymbTable *st, Node *expr, bool word_unbooleanizable,
                                   hash_ptr cache) {
  PellumEnv *env = SymbTable_get_environment(st);
  // Without the caller's cache the walk memoizes in a table of its own.
  const std::unique_ptr<AssocTable, void (*)(hash_ptr)> own_memo(cache == nullptr ? new_assoc() : nullptr, assoc_free);
  BooleanizableWalk walk{st, PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                         word_unbooleanizable, cache != nullptr ? cache : own_memo.get()};
  return is_booleanizable_aux(&walk, expr, nullptr);
}

Node *Compile_expr_to_bexpr(BddEnc *enc, Node *expr) {
  if (expr == nullptr)
    return nullptr;
  BoolCtx ctx = ctx_of_encoding(enc, nullptr);
  return compile_bool_expr_to_bexpr(&ctx, expr);
}

Node *Compile_expr_to_bexpr_with_det_layer(BddEnc *enc, SymbLayer *det_layer, Node *expr) {
  return Compile_expr_to_bexpr_with_det_layer_guarded(enc, det_layer, expr, nullptr);
}

Node *Compile_expr_to_bexpr_with_det_layer_guarded(BddEnc *enc, SymbLayer *det_layer, Node *expr,
                                                   Node *guard) {
  if (expr == nullptr)
    return nullptr;
  BoolCtx ctx = ctx_of_encoding(enc, det_layer);
  auto line = CompileLineScope::at(node_get_lineno(expr));
  if (get_boolean_conversion_uses_predicate_normalization(ctx.env)) {
    PredicateNormaliser *normaliser = PredicateNormaliser_create(ctx.st);
    expr = PredicateNormaliser_normalise_expr(normaliser, expr);
    PredicateNormaliser_destroy(normaliser);
  }
  if (guard != nullptr)
    compile_bool_add_arm_guard(&ctx, expr, guard);
  return expr2bexpr_recur(&ctx, expr, nullptr, false);
}

namespace {

// The conjunction of conjunct(c) over the conjuncts c of expr (its AND
// tree, left before right), or null for a null expr.
template <class F>
Node *by_conjuncts(ExprMgr *exprs, Node *expr, F &&conjunct) {
  if (expr == nullptr) return nullptr;
  if (node_get_type(expr) != AND) return conjunct(expr);
  Node *left = by_conjuncts(exprs, node_get_left(expr), conjunct);
  Node *right = by_conjuncts(exprs, node_get_right(expr), conjunct);
  return ExprMgr_and(exprs, left, right);
}

// Copies the memo's answer for a flat name into the walk's table.
assoc_retval copy_name_answer(void *key, void *value, void *arg) {
  const Node *e = flat_memo_key_expr(key);
  if (e != nullptr && is_name(e))
    static_cast<BoolCtx *>(arg)->shortcut_answers[static_cast<Node *>(key)] = static_cast<Node *>(value);
  return ASSOC_CONTINUE;
}

// A conjunct of a section, read as a walk of its own would read it: what a
// walk learns for one expression alone (its guards, its refusals) is
// forgotten before the next one, the symbol table's memo is kept.
Node *conjunct_to_bexpr(BoolCtx *ctx, Node *expr) {
  if (!ctx->arm_guards.empty()) std::unordered_map<const Node *, Node *>().swap(ctx->arm_guards);
  if (!ctx->shortcut_refused.empty()) std::unordered_set<const Node *>().swap(ctx->shortcut_refused);
  assert(ctx->shortcut_open_count == 0);
  // A check point per conjunct: a section of a large model is thousands.
  Cmd_check_interrupt(ctx->env);
  auto line = CompileLineScope::at(node_get_lineno(expr));
  return expr2bexpr_recur(ctx, expr, nullptr, false);
}

}  // namespace

Node *Compile_section_to_bexpr_with_det_layer(BddEnc *enc, SymbLayer *det_layer, Node *expr) {
  if (expr == nullptr) return nullptr;
  BoolCtx ctx = ctx_of_encoding(enc, det_layer);
  // Normalising is per conjunct, with a normaliser of its own.
  if (get_boolean_conversion_uses_predicate_normalization(ctx.env))
    return by_conjuncts(ctx.exprs, expr,
                        [&](Node *c) { return Compile_expr_to_bexpr_with_det_layer(enc, det_layer, c); });
  ctx.shortcut_room = static_cast<std::size_t>(SymbTable_get_defines_num(ctx.st));
  // The answers for names that earlier walks left in the memo are copied
  // into the record's table when that costs no more than the walk itself,
  // so that the shortcut reads names in one table.
  if (ctx.memo_start != 0 && static_cast<std::size_t>(ctx.memo_start) <= ctx.shortcut_room) {
    assoc_foreach(ctx.memo, copy_name_answer, &ctx);
    ctx.memo_imported = true;
  }
  return by_conjuncts(ctx.exprs, expr, [&](Node *c) { return conjunct_to_bexpr(&ctx, c); });
}

Node *Compile_expr_list_to_bexpr(BddEnc *enc, Node *expr) {
  if (expr == nullptr)
    return nullptr;
  BoolCtx ctx = ctx_of_encoding(enc, nullptr);
  bool in_next = false;
  if (node_get_type(expr) == NEXT) {
    expr = node_get_left(expr);
    if (expr == nullptr)
      return nullptr;
    in_next = true;
  }
  std::vector<Node *> operands;
  while (expr != nullptr && (node_get_type(expr) == CONS || node_get_type(expr) == AND)) {
    operands.push_back(node_get_left(expr));
    expr = node_get_right(expr);
  }
  Node *result = expr2bexpr_recur(&ctx, expr, nullptr, in_next);
  for (auto it = operands.rbegin(); it != operands.rend(); ++it) {
    if (result != nullptr && ExprMgr_is_false(ctx.exprs, result))
      break;
    result = ExprMgr_and(ctx.exprs, expr2bexpr_recur(&ctx, *it, nullptr, in_next), result);
  }
  return result;
}

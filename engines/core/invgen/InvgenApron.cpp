// Texts of model expressions for the abstract-interpretation engine.
#include "engines/core/invgen/InvgenApron.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Turns model expressions into the text the outside engine reads, and a transition label into a
// list of assignments. text_of walks an expression recursively; operators without a spelling of
// their own go through derived_form, and negations through invgen_mk_nnf_aux, before their text is
// written. With a SplitContext the same walk also replaces next-state variables: next_text asks
// for the assigned value and, if it is not known yet, calls add_assignment, which calls text_of
// again. Results are interned through the environment's string manager, and negation normal forms
// are kept in a memo table of the environment.
struct Env {
  PellumEnv* env;
  NodeMgr* nodes;
  ExprMgr* exprs;
  SymbTable* st;
  ErrorMgr* errmgr;
  explicit Env(PellumEnv* e)
      : env(e),
        nodes(PellumEnv_get<NodeMgr>(e, ENV_NODE_MGR)),
        exprs(PellumEnv_get<ExprMgr>(e, ENV_EXPR_MANAGER)),
        st(PellumEnv_get<SymbTable>(e, ENV_SYMB_TABLE)),
        errmgr(PellumEnv_get<ErrorMgr>(e, ENV_ERROR_MANAGER)) {}
  std::string print(Node* n) const {
    const CString s(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n));
    return s != nullptr ? s.get() : "";
  }
  Node* normalize(Node* n) const {
    return MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER), n);
  }
  bool is_real(Node* n) const {
    SymbType* t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), n, nullptr);
    return t != nullptr && SymbType_is_real(t);
  }
};

bool is_constant_leaf(int t) {
  return t == NUMBER || t == NUMBER_FRAC || t == NUMBER_REAL || t == NUMBER_EXP || t == TRUEEXP || t == FALSEEXP;
}

const char* binary_op(int t) {
  switch (t) {
    case OR: return "or";
    case AND: return "and";
    // Membership is written as an equality. The right side cannot be a raw set or range here,
    // since text_of raises an internal error on UNION and TWODOTS.
    case EQUAL: case SETIN: return "==";
    case LT: return "<";
    case GT: return ">";
    case LE: return "<=";
    case GE: return ">=";
    case PLUS: return "+";
    case MINUS: return "-";
    case TIMES: return "*";
    case DIVIDE: return "/";
    case MOD: return "%";
    default: return nullptr;
  }
}
bool is_arithmetic(int t) { return t == PLUS || t == MINUS || t == TIMES || t == DIVIDE || t == MOD || t == UMINUS; }

// Rewritings of the derived operators into and, or, not and comparisons.
Node* derived_form(const Env& E, Node* e) {
  Node* a = car(e);
  Node* b = cdr(e);
  ExprMgr* x = E.exprs;
  switch (node_get_type(e)) {
    case IMPLIES: return ExprMgr_or(x, ExprMgr_not(x, a), b);
    case IFF:
    case XNOR: return ExprMgr_and(x, ExprMgr_or(x, ExprMgr_not(x, a), b), ExprMgr_or(x, a, ExprMgr_not(x, b)));
    case XOR: return ExprMgr_or(x, ExprMgr_and(x, ExprMgr_not(x, a), b), ExprMgr_and(x, a, ExprMgr_not(x, b)));
    // An inequality becomes two strict comparisons: x != 3 is written as x < 3 or x > 3.
    case NOTEQUAL: return ExprMgr_or(x, ExprMgr_lt(x, a, b), ExprMgr_gt(x, a, b));
    default: return nullptr;
  }
}

// The conversion with the label-splitting context (null for plain texts).
struct SplitContext {
  std::vector<Node*> leaves;
  // Index of the next conjunct in leaves to look at when a next-state value is still unknown.
  int position = 0;
  // Parallel lists: values[i] is the text assigned to names[i].
  std::vector<const char*> names, values;
  // Finished assignments, from the normalized left side to its value text. The keys must be
  // normalized, as the lookups compare node pointers.
  std::unordered_map<Node*, const char*> computed;
  std::unordered_map<Node*, Node*> pending;
  // Left sides whose value text is being built at the moment; this is what ends the recursion on
  // cyclic assignments.
  std::unordered_set<Node*> in_progress;
};

std::string text_of(const Env& E, Node* e, SplitContext* ctx);

void add_assignment(const Env& E, Node* leaf, SplitContext* ctx);

// Gives the value the label assigns to this next-state variable. While it is unknown, the loop
// takes further conjuncts from the label and converts them, so a value may use a variable assigned
// later on. For next(x) := next(y) + 1 and next(y) := 3, converting x pulls in y first, and x gets
// the text (3) +_i (1).
std::string next_text(const Env& E, Node* e, SplitContext* ctx) {
  if (ctx == nullptr) return "next_" + text_of(E, car(e), nullptr);
  Node* n = E.normalize(e);
  const std::string plain = "next_" + text_of(E, car(e), nullptr);
  for (;;) {
    auto c = ctx->computed.find(n);
    if (c != ctx->computed.end()) return c->second;
    // With next(x) := next(y) and next(y) := next(x), x is in progress when y asks for it, so y
    // gets next__x instead of recursing without end.
    if (ctx->in_progress.count(n) != 0) return plain;  // a value that depends on itself
    auto p = ctx->pending.find(n);
    if (p != ctx->pending.end()) return text_of(E, p->second, ctx);
    if (ctx->position >= static_cast<int>(ctx->leaves.size())) return plain;  // assigned by no conjunct
    // The position moves on before the conjunct is converted, so nested lookups continue after it
    // and do not take it again.
    Node* leaf = ctx->leaves[ctx->position++];
    if (node_get_type(leaf) == EQDEF && ctx->computed.count(E.normalize(car(leaf))) == 0) add_assignment(E, leaf, ctx);
  }
}

std::string text_of(const Env& E, Node* e, SplitContext* ctx) {
  if (e == nullptr) return "";
  const int t = node_get_type(e);
  switch (t) {
    case ARRAY:
    case DOT: return invgen_var_name(E.env, e);
    case FALSEEXP: return "false";
    case TRUEEXP: return "true";
    case NUMBER:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP: return E.print(e);
    case CASE:
    case IFTHENELSE: {
      // The first branch is a condition and value pair in car(e), and cdr(e) holds the remaining
      // branches.
      Node* cond = car(car(e));
      if (ctx != nullptr) cond = E.normalize(cond);
      // A branch guarded by TRUE is the default, so its value stands alone: case x > 0 : 1; TRUE :
      // 2; esac gives if ((_x) >  (0)) then (1) else (2).
      if (node_get_type(cond) == TRUEEXP) return text_of(E, cdr(car(e)), ctx);
      return "if (" + text_of(E, cond, ctx) + ") then (" + text_of(E, cdr(car(e)), ctx) + ") else (" +
             text_of(E, cdr(e), ctx) + ")";
    }
    // The operator carries the number type, _f for real and _i otherwise, taken from the operand.
    case UMINUS: return std::string("-") + (E.is_real(car(e)) ? "_f" : "_i") + " (" + text_of(E, car(e), ctx) + ")";
    case NEXT: return next_text(E, e, ctx);
    case NOT: {
      // The negation of a free choice between true and false is the same free choice, so the NOT
      // is dropped.
      if (invgen_is_nondet_bool(E.env, car(e))) return text_of(E, car(e), ctx);
      Node* nnf = invgen_mk_nnf_aux(E.env, e, 1);
      // The normal form still starts with NOT only when the operand is something a negation cannot
      // be pushed into, such as a variable. Only its operand is converted then; converting the
      // whole node would come back to this case forever.
      if (nnf != nullptr && node_get_type(nnf) == NOT) return "not  (" + text_of(E, car(nnf), ctx) + ")";
      return text_of(E, nnf, ctx);
    }
    // These error cases have no break or return, so they rely on ErrorMgr_internal_error not
    // coming back.
    case DEFINE: ErrorMgr_internal_error(E.errmgr, "Unexpected DEFINE node");
    case TWODOTS: ErrorMgr_internal_error(E.errmgr, "impossible: TWODOTS should have been replaced");
    case UNION: ErrorMgr_internal_error(E.errmgr, "impossible: UNION should have been replaced");
    case SMALLINIT:
      if (ctx != nullptr) {
        ErrorMgr_internal_error(E.errmgr, "Unexpected SMALLINIT node while processing %s",
                                "the next-s for dependencies");
      }
      return "";
    default: break;
  }
  if (Node* d = derived_form(E, e)) return text_of(E, d, ctx);
  if (const char* op = binary_op(t)) {
    if (t == MOD && invgen_expr_has_var(E.env, cdr(e))) {
      StreamMgr_print_error(PellumEnv_get<StreamMgr>(E.env, ENV_STREAM_MANAGER), "WARNING: %s\n",
                            "[BDD]Apron cannot handle variables on the right side of a MOD operation");
    }
    // One real operand is enough to make the operation real. Comparisons and connectives take a
    // blank instead of a type suffix.
    const std::string suffix = is_arithmetic(t) ? (E.is_real(car(e)) || E.is_real(cdr(e)) ? "_f" : "_i") : " ";
    return "(" + text_of(E, car(e), ctx) + ") " + op + suffix + " (" + text_of(E, cdr(e), ctx) + ")";
  }
  ErrorMgr_internal_error(E.errmgr, ctx != nullptr ? "generate_APRON_str_nd_aux: unexpected TOKEN %d\n"
                                                   : "generate_APRON_str_aux: unexpected TOKEN %d\n",
                          t);
}

void add_assignment(const Env& E, Node* leaf, SplitContext* ctx) {
  Node* lhs = E.normalize(car(leaf));
  ctx->pending[lhs] = cdr(leaf);
  ctx->in_progress.insert(lhs);
  // The name is converted without the context, so it stays the plain next_ name and is never
  // replaced by an assigned value.
  const char* name = invgen_intern(E.env, text_of(E, car(leaf), nullptr).c_str());
  const char* value = invgen_intern(E.env, text_of(E, cdr(leaf), ctx).c_str());
  ctx->in_progress.erase(lhs);
  // Recorded only after the value text is complete. Assignments pulled in while building it are
  // therefore already in the lists, ahead of this one.
  ctx->names.push_back(name);
  ctx->values.push_back(value);
  ctx->computed[lhs] = value;
}

void flatten_and(Node* e, std::vector<Node*>& out) {
  if (e != nullptr && node_get_type(e) == AND) {
    flatten_and(car(e), out);
    flatten_and(cdr(e), out);
    return;
  }
  if (e != nullptr) out.push_back(e);
}

}  // namespace

const char* invgen_intern(PellumEnv* env, const char* text) {
  return UString_get_text(UStringMgr_find_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), text));
}

const char* invgen_var_name(PellumEnv* env, Node* var) {
  Env E(env);
  std::string index;
  Node* e = var;
  while (e != nullptr && node_get_type(e) == ARRAY) {
    // The outermost ARRAY node holds the last index, so each index is put in front of those
    // collected before: a[1][2] gives O2C, then O1CO2C, and the name _aO1CO2C.
    index = "O" + E.print(cdr(e)) + "C" + index;
    e = car(e);
  }
  std::string name;
  while (e != nullptr && node_get_type(e) == DOT && car(e) != nullptr) {
    name += E.print(car(e)) + "_DoT_";
    e = cdr(e);
  }
  name += E.print(e);
  return invgen_intern(env, ("_" + name + index).c_str());
}

const char* invgen_apron_str(PellumEnv* env, Node* expr) {
  Env E(env);
  return invgen_intern(env, text_of(E, expr, nullptr).c_str());
}

InvgenSplit invgen_split_label(PellumEnv* env, Node* label) {
  Env E(env);
  InvgenSplit out;
  // A missing or TRUE label assigns nothing; the caller sees empty lists.
  if (label == nullptr || node_get_type(label) == TRUEEXP) return out;
  // A single assignment has no other conjunct to take values from, so it needs no context and
  // next-state variables on its right side keep their names.
  if (node_get_type(label) == EQDEF) {
    out.names.push_back(invgen_apron_str(env, car(label)));
    out.values.push_back(invgen_apron_str(env, cdr(label)));
    return out;
  }
  SplitContext ctx;
  flatten_and(label, ctx.leaves);
  for (size_t i = 0; i < ctx.leaves.size(); ++i) {
    Node* leaf = ctx.leaves[i];
    // Conjuncts that are not assignments are ignored. A left side already computed, whether by an
    // earlier conjunct or on demand by next_text, keeps its first value.
    if (node_get_type(leaf) != EQDEF || ctx.computed.count(E.normalize(car(leaf))) != 0) continue;
    // The assignments before this one are already computed, so a search for missing values can
    // start right after it.
    ctx.position = static_cast<int>(i) + 1;
    add_assignment(E, leaf, &ctx);
  }
  out.names = ctx.names;
  out.values = ctx.values;
  return out;
}

Node* invgen_nondet_bool(PellumEnv* env) {
  Env E(env);
  // Built through NodeMgr_find_node, which shares equal nodes, so that invgen_is_nondet_bool can
  // recognize it by pointer.
  Node* set = NodeMgr_find_node(E.nodes, UNION, ExprMgr_number(E.exprs, 0), ExprMgr_number(E.exprs, 1));
  return NodeMgr_find_node(E.nodes, EQUAL, ExprMgr_number(E.exprs, 1), set);
}

bool invgen_is_nondet_bool(PellumEnv* env, Node* e) {
  if (e == nullptr) return false;
  if (e == invgen_nondet_bool(env)) return true;
  if (node_get_type(e) != EQUAL || car(e) == nullptr || node_get_type(car(e)) != NUMBER || node_get_int(car(e)) != 1)
    return false;
  Node* r = cdr(e);
  if (r == nullptr || node_get_type(r) != DOT || car(r) != nullptr || cdr(r) == nullptr || node_get_type(cdr(r)) != ATOM)
    return false;
  Env E(env);
  // A declared symbol whose name happens to begin like a fresh variable is a real variable of the
  // model, not a free choice.
  if (SymbTable_is_symbol_declared(E.st, r)) return false;
  const std::string name = E.print(cdr(r));
  return name.size() > 5 && name.rfind("NWvar_", 0) == 0;
}

bool invgen_expr_has_var(PellumEnv* env, Node* e) {
  Env E(env);
  while (e != nullptr) {
    const int t = node_get_type(e);
    if (is_constant_leaf(t) || t == ATOM) {
      // Variables are declared under a DOT node, so a bare atom is wrapped in one with an empty
      // context before the symbol table is asked.
      if (t == ATOM && SymbTable_is_symbol_var(E.st, E.normalize(NodeMgr_find_node(E.nodes, DOT, nullptr, e)))) return true;
      return false;
    }
    if ((t == DOT || t == ARRAY) && SymbTable_is_symbol_var(E.st, e)) return true;
    // A name that is no variable ends the search; its context and index are not searched as if
    // they were operands.
    if (t == DOT || t == ARRAY) return false;
    if (invgen_expr_has_var(env, car(e))) return true;
    e = cdr(e);
  }
  return false;
}

Node* invgen_case_to_bool(PellumEnv* env, Node* e) {
  Env E(env);
  if (e == nullptr) return e;
  const int t = node_get_type(e);
  if (t == FAILURE) {
    switch (ErrorMgr_failure_get_kind(E.errmgr, e)) {
      case 0: ErrorMgr_warning_division_by_zero(E.errmgr, e); break;
      case 1: ErrorMgr_warning_case_not_exhaustive(E.errmgr, e); break;
      case 2: ErrorMgr_warning_array_out_of_bounds(E.errmgr, e); break;
      default: ErrorMgr_error_failure_node(E.errmgr, e);
    }
    // When no branch applies the condition is left open: c : v without a default becomes (c and v)
    // or (not c and TRUE).
    return ExprMgr_true(E.exprs);
  }
  if (t != CASE && t != IFTHENELSE) return e;
  Node* c = car(car(e));
  Node* v = cdr(car(e));
  if (node_get_type(c) == TRUEEXP) return v;
  if (node_get_type(c) == FALSEEXP) return cdr(e);
  // Branches are tried in order, so each later one is guarded by the negation of the conditions
  // before it.
  return ExprMgr_or(E.exprs, ExprMgr_and(E.exprs, c, v),
                    ExprMgr_and(E.exprs, ExprMgr_not(E.exprs, c), invgen_case_to_bool(env, cdr(e))));
}

Node* invgen_mk_nnf_aux(PellumEnv* env, Node* e, int pol) {
  if (e == nullptr) return nullptr;
  Env E(env);
  // The table lives in the environment and outlasts the call. IFF and XOR ask for both polarities
  // of both operands, so without it nested ones would double the work at each level.
  hash_ptr memo = PellumEnv_get_memo_hash(env, "env_invgen_hash");
  // Polarity is part of the key, since the same node has one form for 1 (as it stands) and another
  // for 0 (negated).
  Node* key = NodeMgr_find_node(E.nodes, CONS, e, node_from_int(pol));
  if (Node* hit = static_cast<Node*>(assoc_find(memo, key))) return hit;
  ExprMgr* x = E.exprs;
  auto pos = [&](Node* n) { return invgen_mk_nnf_aux(env, n, 1); };
  auto neg = [&](Node* n) { return invgen_mk_nnf_aux(env, n, 0); };
  Node* a = car(e);
  Node* b = cdr(e);
  Node* r = nullptr;
  switch (node_get_type(e)) {
    // Negation cannot go further down here, so these nodes are the only place where a NOT stays in
    // the result.
    case ARRAY: case TWODOTS: case UNION: case NEXT: case SMALLINIT: case DOT: case SETIN:
      r = pol ? e : ExprMgr_not(x, e);
      break;
    case FALSEEXP: r = pol ? e : ExprMgr_true(x); break;
    case TRUEEXP: r = pol ? e : ExprMgr_false(x); break;
    case CASE: case IFTHENELSE: r = invgen_mk_nnf_aux(env, invgen_case_to_bool(env, e), pol); break;
    case IMPLIES: r = pol ? ExprMgr_or(x, neg(a), pos(b)) : ExprMgr_and(x, pos(a), neg(b)); break;
    case IFF: case XNOR:
      r = pol ? ExprMgr_and(x, ExprMgr_or(x, neg(a), pos(b)), ExprMgr_or(x, pos(a), neg(b)))
              : ExprMgr_or(x, ExprMgr_and(x, pos(a), neg(b)), ExprMgr_and(x, neg(a), pos(b)));
      break;
    case OR: r = pol ? ExprMgr_or(x, pos(a), pos(b)) : ExprMgr_and(x, neg(a), neg(b)); break;
    case XOR:
      r = pol ? ExprMgr_or(x, ExprMgr_and(x, pos(a), neg(b)), ExprMgr_and(x, neg(a), pos(b)))
              : ExprMgr_and(x, ExprMgr_or(x, neg(a), pos(b)), ExprMgr_or(x, pos(a), neg(b)));
      break;
    case AND: r = pol ? ExprMgr_and(x, pos(a), pos(b)) : ExprMgr_or(x, neg(a), neg(b)); break;
    case NOT: r = invgen_mk_nnf_aux(env, a, pol ? 0 : 1); break;
    // A negated comparison turns into the opposite one, so no NOT is left: not (x < 3) becomes x
    // >= 3.
    case EQUAL: r = pol ? e : ExprMgr_notequal(x, a, b, E.st); break;
    case NOTEQUAL: r = pol ? e : ExprMgr_equal(x, a, b, E.st); break;
    case LT: r = pol ? e : ExprMgr_ge(x, a, b, E.st); break;
    case GT: r = pol ? e : ExprMgr_le(x, a, b, E.st); break;
    case LE: r = pol ? e : ExprMgr_gt(x, a, b); break;
    case GE: r = pol ? e : ExprMgr_lt(x, a, b); break;
    case DEFINE: ErrorMgr_internal_error(E.errmgr, "Unexpected DEFINE node");
    // Only conditions have a normal form; a number or an arithmetic node reaching this point is an
    // internal error.
    default: ErrorMgr_internal_error(E.errmgr, "invgen_mk_nnf_aux: unexpected TOKEN %d\n", node_get_type(e));
  }
  assoc_insert(memo, key, r);
  return r;
}

Node* invgen_mk_nnf(PellumEnv* env, Node* e) {
  Env E(env);
  TypeChecker_get_expression_type(SymbTable_get_type_checker(E.st), e, nullptr);
  return invgen_mk_nnf_aux(env, e, 1);
}

// Small services of the flattener used across the compiler: the flat name of
// a name written in a context, constant evaluation by folding through the
// expression manager, integer ranges, following an identifier to what it
// stands for, and forgetting a symbol's stored flattening.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/error_stops.h"

#include <cstdlib>
#include <string>
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// With no normalizer registered in the environment, the node is only shared through the node
// manager, so the joining code below works either way.
Node* normalize(PellumEnv* env, Node* n) {
  auto* normalizer = PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER);
  return normalizer != nullptr ? MasterNormalizer_normalize_node(normalizer, n) : NodeMgr_share_node(nodes_of(env), n);
}

// Booleans, fractions and reals do not count here although is_folded_leaf accepts them, so an
// expression that folds to TRUEEXP is not a constant for Compile_eval_to_constant.
bool is_constant_value(const Node* n) {
  if (n == nullptr) return false;
  const int t = node_get_type(n);
  return t == NUMBER || t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD;
}

bool is_folded_leaf(int t) {
  return t == FAILURE || t == FALSEEXP || t == TRUEEXP || t == NUMBER || t == NUMBER_UNSIGNED_WORD ||
         t == NUMBER_SIGNED_WORD || t == NUMBER_FRAC || t == NUMBER_REAL || t == NUMBER_EXP;
}

// These operators carry their bounds in the right child, which fold hands on untouched instead of
// folding it as an operand.
bool is_bounded_temporal(int t) {
  return t == EBU || t == ABU || t == EBF || t == EBG || t == ABF || t == ABG;
}

Node* fold(SymbTable* st, ExprMgr* em, Node* e, Node* c);

// An undeclared name comes back as written, and a symbol that is neither define nor parameter
// comes back as its resolved name. That leaves a non-constant operand in the folded tree, not a
// null one.
Node* fold_name(SymbTable* st, ExprMgr* em, Node* e, Node* c) {
  SymbLookup* lookup = SymbTable_resolve_symbol(st, e, c);
  if (!SymbLookup_is_defined(lookup)) return e;
  Node* name = SymbLookup_get_resolved_name(lookup);
  if (SymbLookup_is_define(lookup)) return fold(st, em, SymbTable_get_define_expanded_body(st, name), nullptr);
  if (SymbLookup_is_parameter(lookup)) {
    // The actual parameter is folded in the context stored with it. The context c belongs to the
    // place where the formal name was used and would resolve the names inside the actual wrongly.
    return fold(st, em, SymbTable_get_actual_parameter(st, name), SymbTable_get_actual_parameter_context(st, name));
  }
  return name;
}

// Folds bottom-up: names are replaced by what they stand for, then ExprMgr_apply_op rebuilds each
// operator from its folded children. With a define x whose body is 2, op(x, 3) becomes
// apply_op(op, 2, 3), which may simplify to a number.
Node* fold(SymbTable* st, ExprMgr* em, Node* e, Node* c) {
  if (e == nullptr) return nullptr;
  PellumEnv* env = SymbTable_get_environment(st);
  const int t = node_get_type(e);
  if (is_folded_leaf(t)) return NodeMgr_share_node(nodes_of(env), e);
  switch (t) {
    case CONTEXT:
      // The context held in the left child replaces c; the two are not joined.
      return fold(st, em, node_get_right(e), node_get_left(e));
    case ARRAY: {
      SymbLookup* lookup = SymbTable_resolve_symbol(st, e, c);
      if (!SymbLookup_is_defined(lookup)) {
        Node* flat = Compile_flatten_expr(st, e, c);
        // Flattening that gives back the same node has nothing more to resolve, and folding it
        // again would recurse without end.
        if (flat == e) return flat;
        return fold(st, em, flat, nullptr);
      }
      return fold_name(st, em, e, c);
    }
    case ATOM:
    case DOT:
    case BIT:
      return fold_name(st, em, e, c);
    default:
      break;
  }
  if (is_bounded_temporal(t)) {
    return ExprMgr_apply_op(em, st, t, fold(st, em, node_get_left(e), c), node_get_right(e));
  }
  Node* left = fold(st, em, node_get_left(e), c);
  // A missing child folds to null, so a unary operator reaches apply_op with a null right operand.
  Node* right = fold(st, em, node_get_right(e), c);
  return ExprMgr_apply_op(em, st, t, left, right);
}

}  // namespace

// Null means that the expression is null or did not fold to an integer or word constant; callers
// must test for it before reading a value.
Node* Compile_eval_to_constant(SymbTable* st, Node* expr, Node* context) {
  if (expr == nullptr) return nullptr;
  PellumEnv* env = SymbTable_get_environment(st);
  auto* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  Node* result = fold(st, em, expr, context);
  return is_constant_value(result) ? result : nullptr;
}

// Accepts the same three node types as is_constant_value, so a non-null result of
// Compile_eval_to_constant can be passed straight in. Another type ends in the invalid-code stop.
int compile_flatten_get_int(Node* constant) {
  switch (node_get_type(constant)) {
    case NUMBER:
      return node_get_int(constant);
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return static_cast<int>(WordNumber_get_unsigned_value(node_to_ptr<WordNumber>(node_get_left(constant))));
    default:
      PELLUM_INVALID_CODE("core/compile/flattening/compileFlattenUtil");
  }
}

Node* Compile_make_int_range_list(PellumEnv* env, int low, int high) {
  NodeMgr* nodes = nodes_of(env);
  Node* list = nullptr;
  // Consing from high down to low leaves the list in ascending order: for 2 and 4 it prepends 4,
  // 3, then 2, giving 2, 3, 4. When low is above high the loop does not run and the list is null.
  for (int i = high; i >= low; --i) {
    list = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, NUMBER, node_from_int(i), nullptr), list);
  }
  return list;
}

// Pushes the context down the left children until it reaches the innermost name. With context m,
// the atom a becomes DOT(m, a), and DOT(a, b) becomes DOT(DOT(m, a), b).
Node* Compile_join_context(PellumEnv* env, Node* context, Node* name) {
  NodeMgr* nodes = nodes_of(env);
  if (name == nullptr) return normalize(env, context);
  switch (node_get_type(name)) {
    case ATOM:
    case NUMBER:
      return normalize(env, NodeMgr_find_node(nodes, DOT, context, name));
    case BIT:
      return normalize(env, NodeMgr_find_node(nodes, BIT, Compile_join_context(env, context, node_get_left(name)),
                                              node_get_right(name)));
    case DOT:
      // A DOT with an empty left side has its free place filled by the context, so DOT(null, a) in
      // m gives DOT(m, a).
      if (node_get_left(name) == nullptr) {
        return normalize(env, NodeMgr_find_node(nodes, DOT, context, node_get_right(name)));
      }
      break;
    default:
      break;
  }
  // Only the left child is qualified. The right one, such as an array index, is normalized but
  // gets no prefix: ARRAY(a, i) in m becomes ARRAY(DOT(m, a), i).
  return normalize(env, NodeMgr_find_node(nodes, node_get_type(name),
                                          Compile_join_context(env, context, node_get_left(name)),
                                          normalize(env, node_get_right(name))));
}

void Compile_forget_symbol(PellumEnv* env, Node* name) {
  auto table = static_cast<hash_ptr>(PellumEnv_get_value(env, "compile_module_hash"));
  // The entry is overwritten with null, not taken out, and a name without a stored value gets no
  // new entry.
  if (table != nullptr && assoc_find(table, name) != nullptr) assoc_insert(table, name, nullptr);
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto* master = PellumEnv_get<Flattener>(env, ENV_FLATTENER);
  if (st != nullptr && master != nullptr) Flattener_forget_definition(master, st, name);
}

// Follows defines and parameters one step per turn until it meets a symbol of another kind or an
// expression that is not a name. A NEXT met on the way is remembered and put back around the
// result, so NEXT(d) with d defined as variable x yields the next of x.
Node* Compile_follow_identifier(SymbTable* st, Node* expr, Node* context) {
  PellumEnv* env = SymbTable_get_environment(st);
  auto* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  bool under_next = false;
  Node* e = expr;
  Node* c = context;
  for (;;) {
    if (e == nullptr) break;
    const int t = node_get_type(e);
    if (t == CONTEXT) {
      e = Compile_flatten_expr(st, node_get_right(e), node_get_left(e));
      // Flattening has already applied the context, so it is cleared to keep it from being applied
      // a second time.
      c = nullptr;
      continue;
    }
    if (t == NEXT) {
      under_next = true;
      e = node_get_left(e);
      continue;
    }
    if (t != ATOM && t != DOT && t != ARRAY) break;
    SymbLookup* lookup = SymbTable_resolve_symbol(st, e, c);
    Node* name = SymbLookup_get_resolved_name(lookup);
    if (SymbLookup_is_undefined(lookup)) {
      e = Compile_flatten_expr(st, e, c);
      c = nullptr;
      return under_next ? ExprMgr_next(em, e, st) : e;
    }
    // These kinds stand for themselves, so the chain ends at the resolved name.
    if (SymbLookup_is_constant(lookup) || SymbLookup_is_var(lookup) || SymbLookup_is_variable_array(lookup) ||
        SymbLookup_is_function(lookup) || SymbLookup_is_array_define(lookup)) {
      return under_next ? ExprMgr_next(em, name, st) : name;
    }
    if (SymbLookup_is_parameter(lookup) || SymbLookup_is_define(lookup)) {
      const bool param = SymbLookup_is_parameter(lookup);
      Node* value = param ? SymbTable_get_actual_parameter(st, name) : SymbTable_get_define_body(st, name);
      Node* value_ctx =
          param ? SymbTable_get_actual_parameter_context(st, name) : SymbTable_get_define_context(st, name);
      // A value with its own context is flattened there; one without is taken as it is. Either way
      // the old context is dropped, since it belonged to the name just replaced.
      if (value_ctx != nullptr) {
        e = Compile_flatten_expr(st, value, value_ctx);
        c = nullptr;
      } else {
        e = value;
        c = nullptr;
      }
      continue;
    }
    auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
    const CString text(MasterPrinter_node_to_string(printer, e));
    // A null text is turned into an empty string first, as std::string cannot be built from a null
    // pointer.
    const std::string copy = text != nullptr ? text.get() : "";
    ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "\nUnknown (%s) identifier : %s\n",
                          SymbLookup_is_defined(lookup) ? "declared" : "undeclared", copy.c_str());
  }
  // An expression that stopped the loop without being resolved still has its context pending, so
  // it is flattened here.
  if (e != nullptr && c != nullptr) e = Compile_flatten_expr(st, e, c);
  return under_next ? ExprMgr_next(em, e, st) : e;
}

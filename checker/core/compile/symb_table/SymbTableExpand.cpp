// Flattening of define bodies for the symbol table's own needs (expanded
// define bodies, array-define bodies, types and categories of defines).
// Expanded define bodies come from the flattener once it exists; before
// that, and for the other uses, every name is resolved in its context;
// defines are replaced by their
// expanded bodies when asked, formal parameters by their actuals in the
// actuals' contexts; other nodes are rebuilt hash-consed from their
// flattened children.
#include <unordered_set>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symbTableInt.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/Owned.h"

namespace {

bool is_name(const Node* n) {
  const int t = node_get_type(n);
  return t == ATOM || t == DOT || t == ARRAY;
}

bool is_leaf(const Node* n) {
  switch (node_get_type(n)) {
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case TRUEEXP:
    case FALSEEXP:
    case FAILURE:
    case TWODOTS:
      return true;
    default:
      return false;
  }
}

Node* flatten(SymbTable* table, Node* expr, Node* context, bool expand);

Node* flatten_name(SymbTable* table, Node* expr, Node* context, bool expand) {
  SymbLookup* lookup = SymbTable_resolve_symbol(table, expr, context);
  if (SymbLookup_is_error(lookup)) return SymbLookup_get_resolved_name(lookup);
  Node* name = SymbLookup_get_resolved_name(lookup);
  if (SymbLookup_is_parameter(lookup)) {
    return flatten(table, SymbTable_get_actual_parameter_in_context(table, name), nullptr, expand);
  }
  if (expand && SymbLookup_is_define(lookup)) return SymbTable_get_define_expanded_body(table, name);
  return name;
}

Node* flatten(SymbTable* table, Node* expr, Node* context, bool expand) {
  if (expr == nullptr) return nullptr;
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(SymbTable_get_environment(table), ENV_NODE_MGR);
  if (is_leaf(expr)) return NodeMgr_share_node(nodes, expr);
  if (node_get_type(expr) == CONTEXT) {
    return flatten(table, node_get_right(expr), node_get_left(expr), expand);
  }
  if (is_name(expr)) {
    // An array element with a non-constant index is an index expression.
    if (node_get_type(expr) == ARRAY) {
      SymbLookup* lookup = SymbTable_resolve_symbol(table, expr, context);
      if (SymbLookup_is_error(lookup)) {
        return NodeMgr_find_node(nodes, ARRAY, flatten(table, node_get_left(expr), context, expand),
                                 flatten(table, node_get_right(expr), context, expand));
      }
    }
    return flatten_name(table, expr, context, expand);
  }
  if (node_get_type(expr) == BIT) {
    return NodeMgr_find_node(nodes, BIT, flatten(table, node_get_left(expr), context, expand),
                             node_get_right(expr));
  }
  return NodeMgr_find_node(nodes, node_get_type(expr),
                           flatten(table, node_get_left(expr), context, expand),
                           flatten(table, node_get_right(expr), context, expand));
}

}  // namespace

Node* symb_table_flatten_expr(SymbTable* table, Node* expr, Node* context, bool expand) {
  return flatten(table, expr, context, expand);
}

Node* symb_table_expand_define(SymbTable* table, Node* name) {
  // The flattener expands (and memoises) define bodies once the compiler is
  // up; it reports a define that reaches itself.
  if (PellumEnv_has_value(SymbTable_get_environment(table), ENV_FLATTENER)) {
    return Compile_get_flattened_definition(table, name, FLATTENER_MODE_EXPAND_DEFINES);
  }
  // A circular definition is left unexpanded at the point where it closes
  // (the model checks report it with its own message).
  static std::unordered_set<const Node*> in_progress;
  if (!in_progress.insert(name).second) return name;
  const ScopeExit done([name] { in_progress.erase(name); });
  return flatten(table, SymbTable_get_define_body(table, name),
                 SymbTable_get_define_context(table, name), true);
}

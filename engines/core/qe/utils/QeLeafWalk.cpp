// The leaf walker and the leaf visits of quantifier elimination.
#include "engines/core/qe/utils/QeLeafWalk.h"

#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/error_stops.h"

namespace {

// Decides where the walk stops descending: a kind listed here is handed to the visit whole, and
// its children are not walked.
bool is_leaf_kind(int type) {
  switch (type) {
    case ATTIME: case ARRAY: case FALSEEXP: case TRUEEXP: case ATOM: case NUMBER:
    case NEXT: case SMALLINIT: case DOT: case BIT:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return true;
    default: return false;
  }
}

bool accept_variable(void* env, Node* leaf) { return leaf_is_variable(static_cast<PellumEnv*>(env), leaf); }

// Stores the set returned by the insertion back through the caller's pointer, because the handle
// held before it may no longer be the current one.
std::intptr_t insert_into_set(void* set, Node* leaf) {
  auto* vars = static_cast<Set_t*>(set);
  *vars = Set_add_member(*vars, leaf);
  return reinterpret_cast<std::intptr_t>(*vars);
}

// Adapts a LeafVisitor record to the walker's plain function signature; the walk's data must
// therefore point to such a record.
std::intptr_t visit_record(void* data, Node* leaf) {
  return leaf_visitor_apply(static_cast<LeafVisitor*>(data), leaf);
}

}  // namespace

// The inner loop follows left children down while right siblings wait on the stack, which yields
// leaves from left to right. For (a & b) | c it pushes c, then b, visits a, and then pops b and c.
void walk_expression_leaves(PellumEnv* /*env*/, Node* expr, LeafVisitFn visit, void* data) {
  // Pending subtrees, left children before the right ones they precede.
  std::vector<Node*> pending;
  if (expr != nullptr) pending.push_back(expr);
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    while (n != nullptr) {
      const int type = node_get_type(n);
      if (is_leaf_kind(type)) {
        visit(data, n);
        break;
      }
      // The left child, the function's name, is skipped so that it is never handed to the visit as
      // if it were a variable.
      if (type == NFUNCTION) {
        n = node_get_right(n);
        continue;
      }
      Node* right = node_get_right(n);
      // A FAILURE on the right closes the chain of case branches and is no operand, so it is
      // dropped before anything below it can reach the visit.
      if (type == CASE && right != nullptr && node_get_type(right) == FAILURE) right = nullptr;
      // The left child is walked first, then the right one.
      if (right != nullptr) pending.push_back(right);
      n = node_get_left(n);
    }
  }
}

// Only plain and dotted names need the symbol table, since such a name may also stand for
// something other than a variable. The other kinds are decided by node type alone.
bool leaf_is_variable(PellumEnv* env, Node* leaf) {
  switch (node_get_type(leaf)) {
    case ATTIME: case ARRAY: case NEXT: case BIT: return true;
    case FALSEEXP: case TRUEEXP: case NUMBER:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return false;
    case ATOM: case DOT: return SymbTable_is_symbol_var(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), leaf);
    default: PELLUM_INVALID_CODE("core/qe/utils/QeLeafWalk");
  }
}

std::intptr_t leaf_visitor_apply(LeafVisitor* visitor, Node* leaf) {
  if (!visitor->accept(visitor->accept_data, leaf)) return 0;
  (void)visitor->transform(visitor->transform_data, leaf);
  return visitor->act(visitor->act_data, leaf);
}

Node* leaf_visitor_identity(void* /*data*/, Node* leaf) { return leaf; }

// The record can live on the stack because the walk finishes before this returns. The caller's set
// pointer travels as the act's data, so *vars holds the result of the last insertion afterwards.
void Qe_collect_leaf_variables(PellumEnv* env, Node* expr, Set_t* vars) {
  LeafVisitor visitor{accept_variable, env, leaf_visitor_identity, nullptr, insert_into_set, vars};
  walk_expression_leaves(env, expr, visit_record, &visitor);
}

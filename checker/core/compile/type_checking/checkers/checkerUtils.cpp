// Constant evaluation of size and index operands (numbers, negations and
// integer arithmetic over defines that expand to numbers) and the choice
// between the two kinds of operand-type violations.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symbTableInt.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/compile/type_checking/checkers/checkerInt.h"
#include "checker/core/node/NodeMgr.h"

namespace {

// Reduces an operand tree to one long by recursion, and chooses the violation kind for operand
// types. fold writes its result only when it returns true, so a single non-constant leaf, a null
// child or a zero divisor makes the whole tree non-constant. Division and remainder follow C++ and
// truncate toward zero: -7 / 2 gives -3 and -7 % 2 gives -1. checker_eval_to_constant flattens the
// expression first, since fold knows numbers and operators but no identifiers.
bool fold(Node* e, long* out) {
  if (e == nullptr) return false;
  long a = 0;
  long b = 0;
  switch (node_get_type(e)) {
    case NUMBER:
      *out = node_get_int(e);
      return true;
    case UMINUS:
      if (!fold(node_get_left(e), &a)) return false;
      *out = -a;
      return true;
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case MOD:
      if (!fold(node_get_left(e), &a) || !fold(node_get_right(e), &b)) return false;
      switch (node_get_type(e)) {
        case PLUS: *out = a + b; return true;
        case MINUS: *out = a - b; return true;
        case TIMES: *out = a * b; return true;
        case DIVIDE:
          if (b == 0) return false;
          *out = a / b;
          return true;
        default:
          if (b == 0) return false;
          *out = a % b;
          return true;
      }
    default:
      return false;
  }
}

}  // namespace

Node* checker_eval_to_constant(SymbTable* table, Node* expr, Node* context) {
  if (expr == nullptr) return nullptr;
  Node* flat = symb_table_flatten_expr(table, expr, context, true);
  long value = 0;
  // Failure is null and never a zero node, so callers can tell a constant 0 from a non-constant.
  // With a define N that expands to 4, N * 2 - 1 folds to 7 and comes back as NUMBER 7.
  if (!fold(flat, &value)) return nullptr;
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(SymbTable_get_environment(table), ENV_NODE_MGR);
  return NodeMgr_find_node(nodes, NUMBER, node_from_int(value), nullptr);
}

// A null argument counts as old, so the defaulted parameters do not affect calls with one or two
// types. One type that is not backward compatible is enough to make the violation mandatory.
int checker_back_comp_kind(const SymbType* a, const SymbType* b, const SymbType* c) {
  const bool old = (a == nullptr || SymbType_is_backward_compatible(a)) &&
                   (b == nullptr || SymbType_is_backward_compatible(b)) &&
                   (c == nullptr || SymbType_is_backward_compatible(c));
  return old ? TC_VIOLATION_TYPE_BACK_COMP : TC_VIOLATION_TYPE_MANDATORY;
}

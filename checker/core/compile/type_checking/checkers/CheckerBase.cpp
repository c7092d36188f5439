// The checker-walker base: abstract operations that report an internal
// error, operand dispatch between a walker and its master, type printing.
#include "checker/core/compile/type_checking/checkers/CheckerBase.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"

// Typing runs through memoized_check, which builds the key, asks the type checker for a stored
// type and calls the virtual check_node on a miss. Violations take a second path: violation folds
// expression and context into one key and hands it to viol_handler. The memo lives in the master,
// so a walker must be registered with one before it types anything. The default operations have no
// return statement and rely on the internal error call not coming back.
CheckerBase::CheckerBase(PellumEnv* env, const char* name, int low, int count)
    : NodeWalker(env, name, low, count, false) {}

bool CheckerBase::viol_handler(int /*kind*/, Node* /*expr*/) {
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(environment(), ENV_ERROR_MANAGER),
                          "CheckerBase: Pure virtual method viol_handler not implemented\n");
}

SymbType* CheckerBase::check_expression(Node* /*expr*/, Node* /*context*/) {
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(environment(), ENV_ERROR_MANAGER),
                          "CheckerBase: Pure virtual method check_expression not implemented\n");
}

SymbType* CheckerBase::check_node(Node* /*expr*/, Node* /*context*/, Node* /*key*/) {
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(environment(), ENV_ERROR_MANAGER),
                          "CheckerBase: Pure virtual method check_expression not implemented\n");
}

// viol_handler takes a single node, so the context travels inside the key; a handler has to unpack
// a CONTEXT node to get both back.
bool CheckerBase::violation(int kind, Node* expr, Node* context) {
  return viol_handler(kind, TypeChecker_make_key(type_checker(), expr, context));
}

// Null from the lookup means a miss. The error type is stored like any other result.
SymbType* CheckerBase::memoized_check(Node* expr, Node* context) {
  TypeChecker* tc = type_checker();
  Node* key = TypeChecker_make_key(tc, expr, context);
  SymbType* memo = TypeChecker_lookup_memoized_type(tc, key);
  if (memo != nullptr) return memo;
  // The line of the node at hand is the current line while it is typed.
  const int saved_line = pellum_yylineno;
  // check_node recurses into operands that move the line themselves, so the old value is put back
  // on every way out.
  ScopeExit restore_line([&] { pellum_yylineno = saved_line; });
  // A node without a line (0) keeps the line of the node around it.
  if (node_get_lineno(expr) != 0) pellum_yylineno = node_get_lineno(expr);
  SymbType* res = check_node(expr, context, key);
  return TypeChecker_memoize_type(tc, key, res);
}

TypeChecker* CheckerBase::type_checker() const { return static_cast<TypeChecker*>(master()); }

// A null expression goes to the master, because can_handle needs a node to look at.
SymbType* CheckerBase::check_operand(Node* expr, Node* context) {
  if (expr != nullptr && can_handle(expr)) return check_expression(expr, context);
  return TypeChecker_check_with_walkers(type_checker(), expr, context);
}

CheckerBase* CheckerBase_create(PellumEnv* env, const char* name, int low, int count) {
  return new CheckerBase(env, name, low, count);
}

SymbType* CheckerBase_check_expr(CheckerBase* self, Node* expr, Node* context) {
  return self->check_expression(expr, context);
}

bool CheckerBase_viol_handler(CheckerBase* self, int kind, Node* expr) {
  return self->viol_handler(kind, expr);
}

void check_base_print_type(CheckerBase* self, std::FILE* out, Node* expr, Node* context) {
  SymbType* type = TypeChecker_get_expression_type(self->type_checker(), expr, context);
  if (type == nullptr) {
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(self->environment(), ENV_ERROR_MANAGER),
                            "check_base_print_type: the type checker was not able \nto retrieve the "
                            "given expression type");
  }
  SymbType_print(type, PellumEnv_get<MasterPrinter>(self->environment(), ENV_WFF_PRINTER), out);
}

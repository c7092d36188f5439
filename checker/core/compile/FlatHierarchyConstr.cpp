// Per-variable constraints of a flat hierarchy. INIT, INVAR and TRANS are
// split at their AND nodes into conjuncts; every conjunct is filed under
// init(v), v or next(v) for each variable v it depends on, and a conjunct
// with no variable is kept as a constant constraint of its section (the
// constant true is skipped).
//
// The variables of a conjunct come from one walk of its cone when it is made
// of boolean connectives, else from the formula dependencies, which memoise
// the variables of every define once per symbol table; both list them in
// the same order.

#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/flatHierarchyInt.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeAddressTable.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Restores the parser's current line when leaving a scope.
class LineScope {
 public:
  explicit LineScope(const Node* node) : saved_(pellum_yylineno) {
    if (node != nullptr && node_get_lineno(node) != 0) pellum_yylineno = node_get_lineno(node);
  }
  ~LineScope() { pellum_yylineno = saved_; }
  LineScope(const LineScope&) = delete;
  LineScope& operator=(const LineScope&) = delete;

 private:
  int saved_;
};

const char* section_name(int section) {
  switch (section) {
    case INIT: return "INIT";
    case INVAR: return "INVAR";
    default: return "TRANS";
  }
}

// The keys init(v) and next(v), each found once per variable: a model
// files tens of thousands of conjuncts under each of their variables.
class Keys {
 public:
  explicit Keys(NodeMgr* nodes) : nodes_(nodes) {}
  Node* of(Node* var, int section) {
    if (section != INIT && section != TRANS) return var;
    Node*& key = (section == INIT ? init_ : next_)[var];
    if (key == nullptr) key = NodeMgr_find_node(nodes_, section == INIT ? SMALLINIT : NEXT, var, nullptr);
    return key;
  }

 private:
  NodeMgr* nodes_;
  NodeAddressTable<Node*> init_;
  NodeAddressTable<Node*> next_;
};

void calc_recur(FlatHierarchy* self, FlatVarsWalk& walk, Keys& keys, std::vector<Node*>& found, Node* expr,
                int section) {
  if (expr == nullptr) return;
  LineScope line(expr);
  if (node_get_type(expr) == AND) {
    calc_recur(self, walk, keys, found, car(expr), section);
    calc_recur(self, walk, keys, found, cdr(expr), section);
    return;
  }
  PellumEnv* env = FlatHierarchy_get_environment(self);
  if (section != INIT && section != INVAR && section != TRANS) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "flat_hierarchy_calc_var_const_recur: Unknown expr type\n");
    ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
  }
  // The variables of the conjunct: by one walk of its cone when it is made
  // of boolean connectives (as a circuit's are), else from the memoised
  // dependency sets; both in the same order.
  if (!walk.vars_of(expr, found)) {
    Set* vars = flat_hierarchy_expr_vars(self->symb_table, expr, nullptr, false);
    found.clear();
    for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it))
      found.push_back(Set_get_member(vars, it));
    Set_release(vars);
  }
  if (found.empty()) {
    auto* opts = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
    auto* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
    const bool verbose = opt_verbose_level_above(opts, 1);
    if (verbose) {
      Logger_log(logger, "Constant expression found in a %s statement in", section_name(section));
      ErrorMgr_print_location(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER));
      Logger_nlog(logger, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), " The expression is \"%N\"", expr);
    }
    if (ExprMgr_is_true(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER), expr)) {
      if (verbose) Logger_log(logger, " (Skipped)\n");
      return;
    }
    if (verbose) Logger_log(logger, "\n");
    FlatHierarchy_add_constant_constraint(self, expr, section);
    return;
  }
  for (Node* var : found) FlatHierarchy_add_constraint(self, keys.of(var, section), expr);
}

void ensure_constraints(FlatHierarchy* self) {
  if (self->vars_constr_built) return;
  PellumEnv* env = FlatHierarchy_get_environment(self);
  if (opt_verbose_level_above(PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER), 1)) {
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "Triggering postponed calculation of vars constrains\n");
  }
  FlatHierarchy_calculate_vars_constrains(self);
}

}  // namespace

Set* flat_hierarchy_expr_vars(SymbTable* st, Node* expr, Node* context, bool keep_time) {
  return Compile_get_expr_dependencies(st, expr, context, VFT_CNIF, keep_time);
}

void FlatHierarchy_calculate_vars_constrains(FlatHierarchy* self) {
  PellumEnv* env = FlatHierarchy_get_environment(self);
  auto* opts = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  auto* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  if (opt_verbose_level_above(opts, 1)) Logger_log(logger, "FlatHierarchy: calculating vars constrains...\n");
  FlatVarsWalk walk(self->symb_table);
  Keys keys(self->node_mgr);
  std::vector<Node*> found;
  calc_recur(self, walk, keys, found, self->init, INIT);
  calc_recur(self, walk, keys, found, self->invar, INVAR);
  calc_recur(self, walk, keys, found, self->trans, TRANS);
  self->vars_constr_built = true;
  if (opt_verbose_level_above(opts, 1)) Logger_log(logger, "FlatHierarchy: vars constrains calculated\n");
}

Node* FlatHierarchy_lookup_constraints(FlatHierarchy* self, Node* key) {
  ensure_constraints(self);
  auto* cell = static_cast<Node*>(assoc_find(self->assign_constr_hash, key));
  return cell == nullptr ? nullptr : cdr(cell);
}

Node* FlatHierarchy_get_constant_constraints(FlatHierarchy* self, int section) {
  ensure_constraints(self);
  return static_cast<Node*>(assoc_find(self->const_constr_hash, node_from_int(section)));
}

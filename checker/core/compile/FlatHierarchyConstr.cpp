// Per-variable constraints of a flat hierarchy. INIT, INVAR and TRANS are
// split at their AND nodes into conjuncts; every conjunct is filed under
// init(v), v or next(v) for each variable v it depends on, and a conjunct
// with no variable is kept as a constant constraint of its section (the
// constant true is skipped).
//
// The variable collection walks the expression in its context, resolving
// names in the symbol table and expanding defines and parameters, with a
// guard against definitions met again while being expanded.
#include <set>

#include "checker/core/cinit/PellumEnv.h"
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

// Node types whose children are not expressions.
bool is_leaf_type(int type) {
  switch (type) {
    case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
    case NUMBER_REAL: case NUMBER_EXP: case FAILURE: case TRUEEXP: case FALSEEXP:
      return true;
    default:
      return false;
  }
}

bool is_name_type(int type) { return type == ATOM || type == DOT || type == ARRAY || type == BIT; }

class VarCollector {
 public:
  VarCollector(SymbTable* st, bool keep_time)
      : st_(st), keep_time_(keep_time),
        nodes_(PellumEnv_get<NodeMgr>(SymbTable_get_environment(st), ENV_NODE_MGR)) {}

  void walk(Node* expr, Node* context, bool in_next) {
    if (expr == nullptr) return;
    const int type = node_get_type(expr);
    if (type == CONTEXT) return walk(cdr(expr), car(expr), in_next);
    if (type == NEXT) return walk(car(expr), context, true);
    if (is_name_type(type) && walk_name(expr, context, in_next)) return;
    if (is_leaf_type(type) || type == BIT) return;
    walk(car(expr), context, in_next);
    walk(cdr(expr), context, in_next);
  }

  Set* take() {
    Set* out = vars_;
    vars_ = nullptr;
    return out;
  }

 private:
  // Resolves a name; false when it is no declared symbol (so that an array
  // access with an expression index is walked as an expression).
  bool walk_name(Node* expr, Node* context, bool in_next) {
    Node* name = resolve(expr, context);
    if (name == nullptr) return false;
    if (SymbTable_is_symbol_var(st_, name)) {
      vars_ = Set_add_member(vars_, in_next && keep_time_ ? NodeMgr_find_node(nodes_, NEXT, name, nullptr) : name);
      return true;
    }
    if (SymbTable_is_symbol_define(st_, name)) {
      expand(name, SymbTable_get_define_body(st_, name), SymbTable_get_define_context(st_, name), in_next);
      return true;
    }
    if (SymbTable_is_symbol_array_define(st_, name)) {
      expand(name, SymbTable_get_array_define_body(st_, name), SymbTable_get_array_define_context(st_, name),
             in_next);
      return true;
    }
    if (SymbTable_is_symbol_parameter(st_, name)) {
      expand(name, SymbTable_get_actual_parameter(st_, name), SymbTable_get_actual_parameter_context(st_, name),
             in_next);
      return true;
    }
    return SymbTable_is_symbol_declared(st_, name);
  }

  Node* resolve(Node* expr, Node* context) {
    if (context == nullptr && SymbTable_is_symbol_declared(st_, expr)) return expr;
    SymbLookup* lookup = SymbTable_resolve_symbol(st_, expr, context);
    return SymbLookup_is_defined(lookup) ? SymbLookup_get_resolved_name(lookup) : nullptr;
  }

  void expand(Node* name, Node* body, Node* context, bool in_next) {
    if (!expanding_.insert(name).second) return;  // recursive definition: reported elsewhere
    walk(body, context, in_next);
    expanding_.erase(name);
  }

  SymbTable* st_;
  bool keep_time_;
  NodeMgr* nodes_;
  Set* vars_ = nullptr;
  std::set<Node*> expanding_;
};

const char* section_name(int section) {
  switch (section) {
    case INIT: return "INIT";
    case INVAR: return "INVAR";
    default: return "TRANS";
  }
}

Node* key_for(NodeMgr* nodes, Node* var, int section) {
  if (section == INIT) return NodeMgr_find_node(nodes, SMALLINIT, var, nullptr);
  if (section == TRANS) return NodeMgr_find_node(nodes, NEXT, var, nullptr);
  return var;
}

void calc_recur(FlatHierarchy* self, Node* expr, int section) {
  if (expr == nullptr) return;
  LineScope line(expr);
  if (node_get_type(expr) == AND) {
    calc_recur(self, car(expr), section);
    calc_recur(self, cdr(expr), section);
    return;
  }
  PellumEnv* env = FlatHierarchy_get_environment(self);
  if (section != INIT && section != INVAR && section != TRANS) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "flat_hierarchy_calc_var_const_recur: Unknown expr type\n");
    ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
  }
  Set* vars = flat_hierarchy_expr_vars(self->symb_table, expr, nullptr, false);
  if (Set_is_empty(vars)) {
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
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    FlatHierarchy_add_constraint(self, key_for(self->node_mgr, Set_get_member(vars, it), section), expr);
  }
  Set_release(vars);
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
  VarCollector collector(st, keep_time);
  collector.walk(expr, context, false);
  return collector.take();
}

void FlatHierarchy_calculate_vars_constrains(FlatHierarchy* self) {
  PellumEnv* env = FlatHierarchy_get_environment(self);
  auto* opts = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  auto* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  if (opt_verbose_level_above(opts, 1)) Logger_log(logger, "FlatHierarchy: calculating vars constrains...\n");
  calc_recur(self, self->init, INIT);
  calc_recur(self, self->invar, INVAR);
  calc_recur(self, self->trans, TRANS);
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

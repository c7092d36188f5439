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

#include <cstddef>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileLineScope.h"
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

// The variables of a conjunct: by one walk of its cone when it is made of
// boolean connectives (as a circuit's are), else from the memoised
// dependency sets; both in the same order.
void vars_of(FlatHierarchy* self, FlatVarsWalk& walk, Node* expr, std::vector<Node*>& found) {
  if (walk.vars_of(expr, found)) return;
  Set* vars = flat_hierarchy_expr_vars(self->symb_table, expr, nullptr, false);
  found.clear();
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it))
    found.push_back(Set_get_member(vars, it));
  Set_release(vars);
}

// A conjunct on no variable: logged at verbosity 2, and kept as a constant
// constraint of its section unless it is the constant true.
void file_constant(FlatHierarchy* self, Node* expr, int section) {
  PellumEnv* env = FlatHierarchy_get_environment(self);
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
}

// Files the conjuncts of expr under their variables; with constants, also
// the variable-free ones.
void calc_recur(FlatHierarchy* self, FlatVarsWalk& walk, Keys& keys, std::vector<Node*>& found, Node* expr, int section,
                bool constants) {
  if (expr == nullptr) return;
  CompileLineScope line(expr, true);
  if (node_get_type(expr) == AND) {
    calc_recur(self, walk, keys, found, car(expr), section, constants);
    calc_recur(self, walk, keys, found, cdr(expr), section, constants);
    return;
  }
  PellumEnv* env = FlatHierarchy_get_environment(self);
  if (section != INIT && section != INVAR && section != TRANS) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "flat_hierarchy_calc_var_const_recur: Unknown expr type\n");
    ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
  }
  vars_of(self, walk, expr, found);
  if (found.empty()) {
    if (constants) file_constant(self, expr, section);
    return;
  }
  for (Node* var : found) FlatHierarchy_add_constraint(self, keys.of(var, section), expr);
}

void log_triggered(FlatHierarchy* self) {
  PellumEnv* env = FlatHierarchy_get_environment(self);
  if (opt_verbose_level_above(PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER), 1)) {
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "Triggering postponed calculation of vars constrains\n");
  }
}

void log_calculation(FlatHierarchy* self, bool done) {
  PellumEnv* env = FlatHierarchy_get_environment(self);
  if (!opt_verbose_level_above(PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER), 1)) return;
  Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER),
             done ? "FlatHierarchy: vars constrains calculated\n" : "FlatHierarchy: calculating vars constrains...\n");
}

void ensure_constraints(FlatHierarchy* self) {
  flat_hierarchy_settle_merges(self);
  if (self->vars_constr_built) return;
  log_triggered(self);
  FlatHierarchy_calculate_vars_constrains(self);
}

// The section an equality's target is filed in when assigned: init(x) in
// INIT, next(x) in TRANS, x in INVAR.
int assigned_section(const Node* equality) {
  const Node* target = car(equality);
  if (target == nullptr) return 0;
  switch (node_get_type(target)) {
    case SMALLINIT: return INIT;
    case NEXT: return TRANS;
    default: return INVAR;
  }
}

assoc_retval find_filed(void* /*key*/, void* value, void* arg) {
  if (cdr(static_cast<Node*>(value)) == nullptr) return ASSOC_CONTINUE;
  *static_cast<bool*>(arg) = true;
  return ASSOC_STOP;
}

// The conjuncts of the sections, each with its section, in filing order.
struct Conjunct {
  Node* expr;
  int section;
};
void collect_conjuncts(Node* expr, int section, std::vector<Conjunct>& out) {
  if (expr == nullptr) return;
  if (node_get_type(expr) == AND) {
    collect_conjuncts(car(expr), section, out);
    collect_conjuncts(cdr(expr), section, out);
    return;
  }
  out.push_back({expr, section});
}

int section_index(int section) { return section == INIT ? 0 : section == INVAR ? 1 : 2; }

}  // namespace

Set* flat_hierarchy_expr_vars(SymbTable* st, Node* expr, Node* context, bool keep_time) {
  return Compile_get_expr_dependencies(st, expr, context, VFT_CNIF, keep_time);
}

namespace {
// Files the conjuncts of the three sections at their variables, with one
// walk and one key table for all three (with constants, also the
// variable-free ones).
void file_sections(FlatHierarchy* self, Node* init, Node* invar, Node* trans, bool constants) {
  FlatVarsWalk walk(self->symb_table);
  Keys keys(self->node_mgr);
  std::vector<Node*> found;
  calc_recur(self, walk, keys, found, init, INIT, constants);
  calc_recur(self, walk, keys, found, invar, INVAR, constants);
  calc_recur(self, walk, keys, found, trans, TRANS, constants);
}
}  // namespace

void flat_hierarchy_settle_filing(FlatHierarchy* self) {
  flat_hierarchy_settle_merges(self);
  if (!self->owes_filing) return;
  self->owes_filing = false;
  file_sections(self, self->owed_init, self->owed_invar, self->owed_trans, false);
  self->owed_init = self->owed_invar = self->owed_trans = nullptr;
}

void FlatHierarchy_calculate_vars_constrains(FlatHierarchy* self) {
  flat_hierarchy_settle_filing(self);
  log_calculation(self, false);
  file_sections(self, self->init, self->invar, self->trans, true);
  self->vars_constr_built = true;
  log_calculation(self, true);
}

Node* FlatHierarchy_conjunct_key(NodeMgr* nodes, Node* expr) {
  return node_get_type(expr) == EQDEF ? NodeMgr_share_node(nodes, expr) : expr;
}

bool FlatHierarchy_constraints_at_first_vars(FlatHierarchy* self, Set_t vars, FlatHierarchyFirstVarParts& parts) {
  flat_hierarchy_settle_merges(self);
  if (self->vars_constr_built || self->owes_filing) return false;
  bool filed = false;
  assoc_foreach(self->cells->hash, find_filed, &filed);
  if (filed) return false;
  std::vector<Conjunct> conjuncts;
  collect_conjuncts(self->init, INIT, conjuncts);
  collect_conjuncts(self->invar, INVAR, conjuncts);
  collect_conjuncts(self->trans, TRANS, conjuncts);

  // Each conjunct's first variable, by one memoised walk over all the cones;
  // where that walk cannot answer, from the conjunct's variables as the full
  // filing finds them.
  FlatFirstVarWalk first_walk(self->symb_table);
  // A circuit's cones hold at most about two nodes a define (its name and
  // its gate) and its variables: the table takes that size at once.
  first_walk.reserve(2 * static_cast<std::size_t>(SymbTable_get_defines_num(self->symb_table)) +
                     static_cast<std::size_t>(SymbTable_get_vars_num(self->symb_table)));
  unsigned rank = 0;
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it))
    first_walk.rank(Set_get_member(vars, it), ++rank);
  NodeAddressTable<unsigned> rank_of;
  bool ranked = false;
  FlatVarsWalk walk(self->symb_table);
  std::vector<Node*> found;
  NodeAddressTable<int> section_of;
  section_of.reserve(conjuncts.size());
  parts.reserve(static_cast<std::size_t>(Set_get_size(vars)));
  std::vector<Node*> firsts(conjuncts.size());  // null: on no ranked variable
  std::vector<bool> constant(conjuncts.size());
  for (std::size_t i = 0; i < conjuncts.size(); ++i) {
    auto [expr, section] = conjuncts[i];
    CompileLineScope line(expr, true);
    int& seen_in = section_of[FlatHierarchy_conjunct_key(self->node_mgr, expr)];
    if (seen_in != 0 && seen_in != section) return false;
    seen_in = section;
    if (node_get_type(expr) == EQDEF && assigned_section(expr) != section) return false;
    bool any = false;
    Node* first = nullptr;
    if (!first_walk.first_var(expr, &any, &first)) {
      if (!ranked) {
        rank = 0;
        for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it))
          rank_of[Set_get_member(vars, it)] = ++rank;
        ranked = true;
      }
      vars_of(self, walk, expr, found);
      any = !found.empty();
      unsigned best = 0;
      for (Node* var : found) {
        const unsigned r = rank_of[var];
        if (r != 0 && (best == 0 || r < best)) {
          best = r;
          first = var;
        }
      }
    }
    firsts[i] = first;
    constant[i] = !any;
  }

  log_triggered(self);
  log_calculation(self, false);
  for (std::size_t i = 0; i < conjuncts.size(); ++i) {
    auto [expr, section] = conjuncts[i];
    CompileLineScope line(expr, true);
    if (constant[i]) {
      file_constant(self, expr, section);
    } else if (firsts[i] != nullptr) {
      Node*& chain = parts[firsts[i]][section_index(section)];
      chain = chain == nullptr ? expr : NodeMgr_find_node(self->node_mgr, AND, chain, expr);
    }
  }
  self->owes_filing = true;
  self->owed_init = self->init;
  self->owed_invar = self->invar;
  self->owed_trans = self->trans;
  self->vars_constr_built = true;
  log_calculation(self, true);
  return true;
}

Node* FlatHierarchy_lookup_constraints(FlatHierarchy* self, Node* key) {
  flat_hierarchy_settle_filing(self);
  ensure_constraints(self);
  auto* cell = static_cast<Node*>(assoc_find(self->cells->hash, key));
  return cell == nullptr ? nullptr : cdr(cell);
}

Node* FlatHierarchy_get_constant_constraints(FlatHierarchy* self, int section) {
  ensure_constraints(self);
  return static_cast<Node*>(assoc_find(self->const_constr_hash, node_from_int(section)));
}

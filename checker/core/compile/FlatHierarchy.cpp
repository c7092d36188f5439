// FlatHierarchy: creation, copy, accessors, growth operations and lookups.
// The per-variable table maps a hash-consed key (x, init(x), next(x)) to an
// unshared cons cell (assigned expression . conjunction of constraints); the
// copies of a hierarchy share it until one of them changes it.
#include "checker/core/compile/flatHierarchyInt.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Holds a flat model as section expressions, a variable set and two constraint tables, and keeps
// its derived marks in step with changes. Copies are cheap because they share the cell table;
// writers go through cell_of, which first settles owed merges and then makes the table private.
// Code that reads or changes the tables also settles merges first, so that it works on complete
// contents. The environment, and with it the expression manager, is reached through the symbol
// table, which must therefore stay alive as long as the hierarchy is used.
ExprMgr* exprs_of(const FlatHierarchy* self) {
  return PellumEnv_get<ExprMgr>(FlatHierarchy_get_environment(self), ENV_EXPR_MANAGER);
}

// Replaces a section, clearing the built flag when the value changes.
void replace_section(FlatHierarchy* self, Node** field, Node* expr) {
  // Compared by node pointer, so storing the same node again keeps both marks.
  if (*field != expr) {
    self->vars_constr_built = false;
    self->circuit = false;
  }
  *field = expr;
}

void add_to_section(FlatHierarchy* self, Node** field, Node* expr) {
  // When the conjunction comes back as the node already stored, replace_section sees no change and
  // the marks survive.
  replace_section(self, field, ExprMgr_and(exprs_of(self), *field, expr));
}

// The cell of key for a change, created empty when absent.
Node* cell_of(FlatHierarchy* self, Node* key) {
  flat_hierarchy_settle_merges(self);
  // Must come before the lookup: a cell found in a shared table and then changed would change the
  // other copies too.
  hash_ptr table = flat_hierarchy_own_cells(self);
  auto* cell = static_cast<Node*>(assoc_find(table, key));
  if (cell != nullptr) return cell;
  // Callers modify the returned cell in place with node_set_left and node_set_right, so each key
  // needs a cons cell of its own.
  cell = NodeMgr_cons(self->node_mgr, nullptr, nullptr);
  assoc_insert(table, key, cell);
  return cell;
}

// Peels off next and init until something else appears: next(b), with b a bit selection, gives
// true, while next(x) for a plain variable gives false.
bool is_bit_selection_target(const Node* key) {
  if (key == nullptr) return false;
  const int type = node_get_type(key);
  if (type == NEXT || type == SMALLINIT) return is_bit_selection_target(car(key));
  return type == BIT_SELECTION;
}

[[noreturn]] void report_bit_selection_assign(FlatHierarchy* self, Node* key) {
  PellumEnv* env = FlatHierarchy_get_environment(self);
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  // Ends only because the caller has checked the key with is_bit_selection_target. The line number
  // comes from the inner selection, whereas the message prints the whole key.
  Node* selection = key;
  while (node_get_type(selection) != BIT_SELECTION) selection = car(selection);
  pellum_yylineno = node_get_lineno(selection);
  ErrorMgr_print_location(errmgr);
  StreamMgr_nprint_error(streams, printer, "Bit selection '%N':\n", key);
  StreamMgr_print_error(streams, "Error: Current version does not support assignment of bit selections.\n");
  ErrorMgr_finish_error(errmgr);
}

// The entry is dropped together with its cell, so the table keeps no pointer to a freed node.
assoc_retval free_cell(void* /*key*/, void* value, void* arg) {
  NodeMgr_free_node(static_cast<NodeMgr*>(arg), static_cast<Node*>(value));
  return ASSOC_DELETE;
}

}  // namespace

FlatHierarchy* FlatHierarchy_create(SymbTable* st) {
  auto* self = new FlatHierarchy();
  self->symb_table = st;
  self->node_mgr = PellumEnv_get<NodeMgr>(SymbTable_get_environment(st), ENV_NODE_MGR);
  self->var_set = Set_make_empty();
  self->cells = std::make_shared<FlatCellTable>(self->node_mgr);
  self->const_constr_hash = new_assoc();
  self->property_names = new_assoc();
  return self;
}

// Fills in the sections only; the variable set and both constraint tables start out empty, and the
// caller adds to them separately.
FlatHierarchy* FlatHierarchy_create_from_members(SymbTable* st, Node* init, Node* invar, Node* trans,
                                                 Node* input, Node* justice, Node* compassion) {
  FlatHierarchy* self = FlatHierarchy_create(st);
  FlatHierarchy_set_init(self, init);
  FlatHierarchy_set_invar(self, invar);
  FlatHierarchy_set_trans(self, trans);
  FlatHierarchy_set_input(self, input);
  FlatHierarchy_set_justice(self, justice);
  FlatHierarchy_set_compassion(self, compassion);
  return self;
}

namespace {
struct CopyCells {
  NodeMgr* nodes;
  hash_ptr target;
};
// Duplicates just the cons cell; the assigned expression and the constraints inside are the same
// nodes in both tables.
assoc_retval copy_cell(void* key, void* value, void* arg) {
  auto* copy = static_cast<CopyCells*>(arg);
  auto* cell = static_cast<Node*>(value);
  assoc_insert(copy->target, key, NodeMgr_cons(copy->nodes, car(cell), cdr(cell)));
  return ASSOC_CONTINUE;
}
}  // namespace

FlatCellTable::FlatCellTable(NodeMgr* nodes, hash_ptr other) : nodes(nodes), hash(new_assoc()) {
  CopyCells visitor{nodes, hash};
  assoc_foreach(other, copy_cell, &visitor);
}

// Runs when the last hierarchy sharing the table lets go of it. The cells are freed first, as they
// are reached through the hash.
FlatCellTable::~FlatCellTable() {
  assoc_foreach(hash, free_cell, nodes);
  assoc_free(hash);
}

// Copy on write: if A and B share a table, the count is 2 and a write through A gives A a
// duplicate. B is then the sole holder and its next write happens in place. A hash pointer fetched
// earlier may thus no longer be the one A uses, so fetch it again after this call.
hash_ptr flat_hierarchy_own_cells(FlatHierarchy* self) {
  if (self->cells.use_count() > 1) self->cells = std::make_shared<FlatCellTable>(self->node_mgr, self->cells->hash);
  return self->cells->hash;
}

FlatHierarchy* FlatHierarchy_copy(FlatHierarchy* self) {
  // The frozen set is stored back into the source, so source and copy both start from it.
  self->var_set = Set_freeze(self->var_set);
  auto* copy = new FlatHierarchy(*self);  // expressions, lists and the cells are shared
  copy->var_set = Set_copy(self->var_set);
  // The memberwise copy left both hierarchies pointing to the same two tables. Each needs its own,
  // since changes are made in place and FlatHierarchy_destroy frees them.
  copy->const_constr_hash = assoc_copy(self->const_constr_hash);
  copy->property_names = assoc_copy(self->property_names);
  return copy;
}

// Accepts null. The cell table is released through its shared pointer by the delete, so other
// copies keep it; the symbol table is not owned and stays.
void FlatHierarchy_destroy(FlatHierarchy* self) {
  if (self == nullptr) return;
  Set_release(self->var_set);
  assoc_free(self->const_constr_hash);
  assoc_free(self->property_names);
  delete self;
}

PellumEnv* FlatHierarchy_get_environment(const FlatHierarchy* self) {
  return SymbTable_get_environment(self->symb_table);
}
SymbTable* FlatHierarchy_get_symb_table(const FlatHierarchy* self) { return self->symb_table; }
void FlatHierarchy_set_symb_table(FlatHierarchy* self, SymbTable* st) { self->symb_table = st; }
bool FlatHierarchy_vars_constr_built(const FlatHierarchy* self) { return self->vars_constr_built; }

Node* FlatHierarchy_get_init(const FlatHierarchy* self) { return self->init; }
void FlatHierarchy_set_init(FlatHierarchy* self, Node* expr) { replace_section(self, &self->init, expr); }
Node* FlatHierarchy_get_invar(const FlatHierarchy* self) { return self->invar; }
void FlatHierarchy_set_invar(FlatHierarchy* self, Node* expr) { replace_section(self, &self->invar, expr); }
Node* FlatHierarchy_get_trans(const FlatHierarchy* self) { return self->trans; }
void FlatHierarchy_set_trans(FlatHierarchy* self, Node* expr) { replace_section(self, &self->trans, expr); }

// For fields whose change affects neither vars_constr_built nor the circuit mark, such as the
// property lists.
#define FLAT_HIERARCHY_PLAIN_FIELD(field, type)                                     \
  type FlatHierarchy_get_##field(const FlatHierarchy* self) { return self->field; } \
  void FlatHierarchy_set_##field(FlatHierarchy* self, type value) { self->field = value; }

// The fields whose change takes the circuit mark away.
#define FLAT_HIERARCHY_MODEL_FIELD(field, type)                                     \
  type FlatHierarchy_get_##field(const FlatHierarchy* self) { return self->field; } \
  void FlatHierarchy_set_##field(FlatHierarchy* self, type value) {                 \
    if (self->field != value) self->circuit = false;                                \
    self->field = value;                                                            \
  }

// Unlike init, invar and trans, a change to these leaves vars_constr_built as it is.
FLAT_HIERARCHY_MODEL_FIELD(input, Node*)
FLAT_HIERARCHY_MODEL_FIELD(assign, Node*)
FLAT_HIERARCHY_MODEL_FIELD(justice, Node*)
FLAT_HIERARCHY_MODEL_FIELD(compassion, Node*)

#undef FLAT_HIERARCHY_MODEL_FIELD

FLAT_HIERARCHY_PLAIN_FIELD(ctlspec, Node*)
FLAT_HIERARCHY_PLAIN_FIELD(ltlspec, Node*)
FLAT_HIERARCHY_PLAIN_FIELD(invarspec, Node*)
FLAT_HIERARCHY_PLAIN_FIELD(pslspec, Node*)
FLAT_HIERARCHY_PLAIN_FIELD(compute, Node*)
FLAT_HIERARCHY_PLAIN_FIELD(preds, Node*)
FLAT_HIERARCHY_PLAIN_FIELD(mirrors, Node*)
FLAT_HIERARCHY_PLAIN_FIELD(property_patterns, Node*)

hash_ptr FlatHierarchy_get_const_constr_hash(const FlatHierarchy* self) {
  // (the table is the merged one once the owed merges are taken over)
  flat_hierarchy_settle_merges(const_cast<FlatHierarchy*>(self));
  return self->const_constr_hash;
}
void FlatHierarchy_set_const_constr_hash(FlatHierarchy* self, hash_ptr value) {
  // Settling afterwards would put the owed merges into the new table instead of the old one. The
  // hierarchy owns value from here on, as FlatHierarchy_destroy frees whichever table is set.
  flat_hierarchy_settle_merges(self);
  self->const_constr_hash = value;
}

#undef FLAT_HIERARCHY_PLAIN_FIELD

// Borrowed; adding or removing a variable may put another set in its place, so do not keep the
// pointer across such calls.
Set* FlatHierarchy_get_vars(const FlatHierarchy* self) { return self->var_set; }

void FlatHierarchy_add_to_init(FlatHierarchy* self, Node* expr) { add_to_section(self, &self->init, expr); }
void FlatHierarchy_add_to_invar(FlatHierarchy* self, Node* expr) { add_to_section(self, &self->invar, expr); }
void FlatHierarchy_add_to_trans(FlatHierarchy* self, Node* expr) { add_to_section(self, &self->trans, expr); }

void FlatHierarchy_add_pred(FlatHierarchy* self, Node* decl) {
  // Declarations are put in front, so the list runs from the newest to the oldest; the same holds
  // for mirrors and property patterns.
  self->preds = NodeMgr_cons(self->node_mgr, decl, self->preds);
}
void FlatHierarchy_add_mirror(FlatHierarchy* self, Node* decl) {
  self->mirrors = NodeMgr_cons(self->node_mgr, decl, self->mirrors);
}
void FlatHierarchy_add_property_pattern(FlatHierarchy* self, Node* decl) {
  self->property_patterns = NodeMgr_cons(self->node_mgr, decl, self->property_patterns);
}

bool FlatHierarchy_is_circuit(const FlatHierarchy* self) { return self->circuit; }
void FlatHierarchy_set_circuit(FlatHierarchy* self, bool circuit) { self->circuit = circuit; }

void FlatHierarchy_add_var(FlatHierarchy* self, Node* var) {
  // Tested before the insertion, so that adding a variable already present keeps the circuit mark.
  if (!Set_is_member(self->var_set, var)) self->circuit = false;
  self->var_set = Set_add_member(self->var_set, var);
}
void FlatHierarchy_remove_var(FlatHierarchy* self, Node* var) {
  self->var_set = Set_remove_member(self->var_set, var);
}

bool FlatHierarchy_add_property_name(FlatHierarchy* self, Node* name) {
  if (assoc_find(self->property_names, name) != nullptr) return false;
  // The table serves as a set: the value 1 is just a non-null marker, because assoc_find reports
  // an absent name as null. The first call for a name returns true, a repeated one false.
  assoc_insert(self->property_names, name, node_from_int(1));
  return true;
}

void FlatHierarchy_insert_assign(FlatHierarchy* self, Node* key, Node* expr) {
  self->circuit = false;
  // Overwrites an earlier assignment of the key and leaves the constraints in the right half
  // alone.
  node_set_left(cell_of(self, key), expr);
}

void FlatHierarchy_add_constraint(FlatHierarchy* self, Node* key, Node* expr) {
  Node* cell = cell_of(self, key);
  Node* old = cdr(cell);
  // The first constraint is stored as it is and later ones are nested to the left: c1, then
  // AND(c1, c2), then AND(AND(c1, c2), c3). The assignment in the left half is not touched.
  node_set_right(cell, old == nullptr ? expr : NodeMgr_find_node(self->node_mgr, AND, old, expr));
}

void FlatHierarchy_add_constant_constraint(FlatHierarchy* self, Node* expr, int section) {
  flat_hierarchy_settle_merges(self);
  // The section number itself is the key, so constraints gather in one conjunction only if callers
  // pass the same number.
  const void* key = node_from_int(section);
  auto* old = static_cast<Node*>(assoc_find(self->const_constr_hash, key));
  assoc_insert(self->const_constr_hash, key, ExprMgr_and(exprs_of(self), old, expr));
}

void FlatHierarchy_clear_assign_constr_hash(FlatHierarchy* self) {
  flat_hierarchy_settle_merges(self);
  // Swaps in a new table instead of emptying the old one, which other copies may still share.
  self->cells = std::make_shared<FlatCellTable>(self->node_mgr);
  // The filing still owed is cancelled along with its expressions; otherwise it could fill the
  // emptied table again later.
  self->owes_filing = false;
  self->owed_init = self->owed_invar = self->owed_trans = nullptr;
}
void FlatHierarchy_clear_const_constr_hash(FlatHierarchy* self) {
  // Settled before clearing, so that constraints from an owed merge cannot turn up in the table
  // afterwards. Clearing in place is possible because each copy has its own table.
  flat_hierarchy_settle_merges(self);
  assoc_clear(self->const_constr_hash);
}

Node* FlatHierarchy_lookup_assign(FlatHierarchy* self, Node* key) {
  // Checked before any lookup; for a bit selection, also one under next or init, the call does not
  // return.
  if (is_bit_selection_target(key)) report_bit_selection_assign(self, key);
  flat_hierarchy_settle_merges(self);
  // Reads the table without making it private, since nothing is changed. Null means either no cell
  // or a cell that has only constraints, so it does not show that the key is unknown.
  auto* cell = static_cast<Node*>(assoc_find(self->cells->hash, key));
  return cell == nullptr ? nullptr : car(cell);
}

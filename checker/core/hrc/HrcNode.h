// The module hierarchy: one HrcNode per module instance of the parsed model.
//
// The nodes form a tree mirroring the SMV module hierarchy: the root is the
// instance of module "main", each child an instance declared in a VAR, IVAR or
// FROZENVAR section of its parent. A node keeps, unflattened and in
// declaration order, what its module body declares. Expressions, names, types
// and specification nodes are shared with the rest of the program and never
// freed here; the pairs of the parameter, variable, function, define,
// array-define and compassion lists and the ASSIGN nodes of the three
// assignment lists are unshared nodes handed over to the node, which frees
// them when a list is replaced, cleaned or destroyed.
//
// Children are kept on a stack: iterating HrcNode_get_children visits the
// most recently added child first.
//
//   HrcNode* root = HrcNode_create(env);
//   HrcNode_set_name(root, main_atom);
//   HrcNode_add_state_variable(root, NodeMgr_new_node(nm, CONS, x, boolean_type));
//   ...
//   HrcNode_destroy_recur(root);
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/object.h"

class SymbTable;
class NodeMgr;
struct Node;
struct Set;

// Indices of the node's lists, in field order.
enum HrcListId {
  HRC_LIST_FORMAL_PARAMS = 0,
  HRC_LIST_ACTUAL_PARAMS,
  HRC_LIST_STATE_VARS,
  HRC_LIST_INPUT_VARS,
  HRC_LIST_FROZEN_VARS,
  HRC_LIST_FUNCTIONS,
  HRC_LIST_DEFINES,
  HRC_LIST_ARRAY_DEFINES,
  HRC_LIST_INIT_EXPRS,
  HRC_LIST_INIT_ASSIGNS,
  HRC_LIST_INVAR_EXPRS,
  HRC_LIST_INVAR_ASSIGNS,
  HRC_LIST_TRANS_EXPRS,
  HRC_LIST_NEXT_ASSIGNS,
  HRC_LIST_JUSTICE,
  HRC_LIST_COMPASSION,
  HRC_LIST_CONSTANTS,
  HRC_LIST_INVAR_SPECS,
  HRC_LIST_CTL_SPECS,
  HRC_LIST_LTL_SPECS,
  HRC_LIST_PSL_SPECS,
  HRC_LIST_COMPUTE_SPECS,
  HRC_LIST_COUNT
};

class HrcNode : public EnvObject {
 public:
  explicit HrcNode(PellumEnv* env);

  // Releases what the node owns (not its children) and frees the record.
  void finalize(void* arg) override;
  // HrcNode_copy.
  Object* copy() const override;

  // Releases the owned elements, the lists, the assign hash and the stack,
  // leaving the node without containers.
  void deinit();
  // Installs fresh empty containers and clears the scalar fields.
  void init_fields();

  SymbTable* symb_table = nullptr;
  int lineno = 0;
  Node* name = nullptr;
  Node* instance_name = nullptr;
  HrcNode* parent = nullptr;
  Olist* lists[HRC_LIST_COUNT] = {};
  // Elements appended to each list since it was last read, in order: a list
  // built in bulk (a circuit's defines) is linked once, when first read, and
  // never when it is not. Only HrcNode.cpp touches the lists.
  mutable std::vector<void*> pending[HRC_LIST_COUNT];
  // Elements of a list made only when the list is first read (see
  // HrcNode_defer_list): where they go among the pending ones and what
  // makes them. Only HrcNode.cpp touches them.
  struct Deferred {
    std::size_t at = 0;
    std::function<void(std::vector<void*>&)> make;
  };
  mutable Deferred deferred[HRC_LIST_COUNT];
  LinkedStack* children = nullptr;
  hash_ptr assign_hash = nullptr;
  void* undef = nullptr;

 protected:
  ~HrcNode() override = default;
};

// Whether the elements of a list are owned (unshared) nodes.
bool HrcNode_list_owns_elements(HrcListId list);

// ---------------------------------------------------------------------------
// Creation, destruction, copies
HrcNode* HrcNode_create(PellumEnv* env);
void HrcNode_destroy(HrcNode* self);
// Children first (recursively, in stack order), then the node.
void HrcNode_destroy_recur(HrcNode* self);
// Empties the node but keeps the record; its children are destroyed.
void HrcNode_cleanup(HrcNode* self);
// Same fields and list contents (owned elements copied), no parent, no children.
HrcNode* HrcNode_copy(const HrcNode* self);
// HrcNode_copy of the whole subtree, same shape and child order.
HrcNode* HrcNode_copy_recur(const HrcNode* self);
HrcNode* HrcNode_copy_rename(const HrcNode* self, Node* new_name);

// ---------------------------------------------------------------------------
// Scalar fields
void HrcNode_set_symb_table(HrcNode* self, SymbTable* st);
SymbTable* HrcNode_get_symb_table(const HrcNode* self);
void HrcNode_set_lineno(HrcNode* self, int lineno);
int HrcNode_get_lineno(const HrcNode* self);
void HrcNode_set_name(HrcNode* self, Node* name);
Node* HrcNode_get_name(const HrcNode* self);
// The hash-consed module name, the form used to compare module names.
Node* HrcNode_get_name_copy(const HrcNode* self);
void HrcNode_set_instance_name(HrcNode* self, Node* name);
Node* HrcNode_get_instance_name(const HrcNode* self);
void HrcNode_set_parent(HrcNode* self, HrcNode* parent);
HrcNode* HrcNode_get_parent(const HrcNode* self);
void HrcNode_set_undef(HrcNode* self, void* undef);
void* HrcNode_get_undef(const HrcNode* self);
LinkedStack* HrcNode_get_children(const HrcNode* self);
bool HrcNode_is_root(const HrcNode* self);
HrcNode* HrcNode_get_root(const HrcNode* self);
bool HrcNode_is_leaf(const HrcNode* self);

// ---------------------------------------------------------------------------
// Lists. Appenders of owned lists take ownership of the pair; get returns an
// iterator on the first element; replace installs the given list (the node
// owns it from then on) and releases the old one (and, for owned lists, its
// elements). An iterator or list taken from the node does not see elements
// appended to that list after it was taken: take it again.
void HrcNode_add_formal_parameter(HrcNode* self, Node* pair);
OlistIter HrcNode_get_formal_parameters(HrcNode* self);
void HrcNode_replace_formal_parameters(HrcNode* self, Olist* list);
int HrcNode_get_formal_parameters_num(const HrcNode* self);

void HrcNode_add_actual_parameter(HrcNode* self, Node* pair);
OlistIter HrcNode_get_actual_parameters(HrcNode* self);
void HrcNode_replace_actual_parameters(HrcNode* self, Olist* list);
int HrcNode_get_actual_parameters_num(const HrcNode* self);

void HrcNode_add_state_variable(HrcNode* self, Node* pair);
OlistIter HrcNode_get_state_variables(HrcNode* self);
void HrcNode_replace_state_variables(HrcNode* self, Olist* list);
int HrcNode_get_state_variables_num(const HrcNode* self);

void HrcNode_add_input_variable(HrcNode* self, Node* pair);
OlistIter HrcNode_get_input_variables(HrcNode* self);
void HrcNode_replace_input_variables(HrcNode* self, Olist* list);
int HrcNode_get_input_variables_num(const HrcNode* self);

void HrcNode_add_frozen_variable(HrcNode* self, Node* pair);
OlistIter HrcNode_get_frozen_variables(HrcNode* self);
void HrcNode_replace_frozen_variables(HrcNode* self, Olist* list);
int HrcNode_get_frozen_variables_num(const HrcNode* self);

void HrcNode_add_function(HrcNode* self, Node* pair);
OlistIter HrcNode_get_functions(HrcNode* self);
void HrcNode_replace_functions(HrcNode* self, Olist* list);
int HrcNode_get_functions_num(const HrcNode* self);

void HrcNode_add_define(HrcNode* self, Node* pair);
OlistIter HrcNode_get_defines(HrcNode* self);
void HrcNode_replace_defines(HrcNode* self, Olist* list);
int HrcNode_get_defines_num(const HrcNode* self);

void HrcNode_add_array_define(HrcNode* self, Node* pair);
OlistIter HrcNode_get_array_defines(HrcNode* self);
void HrcNode_replace_array_defines(HrcNode* self, Olist* list);
int HrcNode_get_array_defines_num(const HrcNode* self);

void HrcNode_add_init_expr(HrcNode* self, Node* expr);
OlistIter HrcNode_get_init_exprs(HrcNode* self);
void HrcNode_replace_init_exprs(HrcNode* self, Olist* list);

void HrcNode_add_invar_expr(HrcNode* self, Node* expr);
OlistIter HrcNode_get_invar_exprs(HrcNode* self);
void HrcNode_replace_invar_exprs(HrcNode* self, Olist* list);

void HrcNode_add_trans_expr(HrcNode* self, Node* expr);
OlistIter HrcNode_get_trans_exprs(HrcNode* self);
void HrcNode_replace_trans_exprs(HrcNode* self, Olist* list);

// Assignments: an ASSIGN node (left = assigned symbol, right = expression).
// Callers check HrcNode_can_declare_assign first.
void HrcNode_add_init_assign(HrcNode* self, Node* assign);
OlistIter HrcNode_get_init_assigns(HrcNode* self);
void HrcNode_replace_init_assigns(HrcNode* self, Olist* list);

void HrcNode_add_invar_assign(HrcNode* self, Node* assign);
OlistIter HrcNode_get_invar_assigns(HrcNode* self);
void HrcNode_replace_invar_assigns(HrcNode* self, Olist* list);

void HrcNode_add_next_assign(HrcNode* self, Node* assign);
OlistIter HrcNode_get_next_assigns(HrcNode* self);
void HrcNode_replace_next_assigns(HrcNode* self, Olist* list);

void HrcNode_add_justice(HrcNode* self, Node* expr);
OlistIter HrcNode_get_justice_list(HrcNode* self);
void HrcNode_replace_justice_list(HrcNode* self, Olist* list);

// Compassion: a pair (left = p, right = q), owned.
void HrcNode_add_compassion(HrcNode* self, Node* pair);
OlistIter HrcNode_get_compassion_list(HrcNode* self);
void HrcNode_replace_compassion_list(HrcNode* self, Olist* list);

// Appends every element of a node list (CONS cells).
void HrcNode_add_constants(HrcNode* self, Node* constants);
OlistIter HrcNode_get_constants(HrcNode* self);
void HrcNode_replace_constants(HrcNode* self, Olist* list);
int HrcNode_get_constants_num(const HrcNode* self);

// Specifications: a node with left = formula, right = name (or null).
void HrcNode_add_invar_spec(HrcNode* self, Node* spec);
OlistIter HrcNode_get_invar_specs(HrcNode* self);
void HrcNode_replace_invar_specs(HrcNode* self, Olist* list);
void HrcNode_add_ctl_spec(HrcNode* self, Node* spec);
OlistIter HrcNode_get_ctl_specs(HrcNode* self);
void HrcNode_replace_ctl_specs(HrcNode* self, Olist* list);
void HrcNode_add_ltl_spec(HrcNode* self, Node* spec);
OlistIter HrcNode_get_ltl_specs(HrcNode* self);
void HrcNode_replace_ltl_specs(HrcNode* self, Olist* list);
void HrcNode_add_psl_spec(HrcNode* self, Node* spec);
OlistIter HrcNode_get_psl_specs(HrcNode* self);
void HrcNode_replace_psl_specs(HrcNode* self, Olist* list);
void HrcNode_add_compute_spec(HrcNode* self, Node* spec);
OlistIter HrcNode_get_compute_specs(HrcNode* self);
void HrcNode_replace_compute_specs(HrcNode* self, Olist* list);

// The list itself (read-only use), for walkers.
Olist* HrcNode_get_list(const HrcNode* self, HrcListId list);
// Makes room for `more` appends to the list, for a caller adding many.
// Defers elements of an owned list: `make` appends them (pairs the node then
// owns, as the list's appender would take them) when the list is first read,
// counted or copied, at the place they would have had if appended now; when
// the list is released unread, they are never made. The elements a circuit
// gives by the hundred thousand cost nothing until a command reads them.
// A list deferred already has its earlier deferred elements made first.
void HrcNode_defer_list(HrcNode* self, HrcListId list, std::function<void(std::vector<void*>&)> make);
void HrcNode_reserve_list(HrcNode* self, HrcListId list, std::size_t more);

// Other names under which packages know some of the list operations.
inline void HrcNode_add_justice_expr(HrcNode* self, Node* expr) { HrcNode_add_justice(self, expr); }
inline OlistIter HrcNode_get_justice_exprs(HrcNode* self) { return HrcNode_get_justice_list(self); }
inline void HrcNode_replace_justice_exprs(HrcNode* self, Olist* list) {
  HrcNode_replace_justice_list(self, list);
}
inline void HrcNode_add_compassion_expr(HrcNode* self, Node* pair) { HrcNode_add_compassion(self, pair); }
inline OlistIter HrcNode_get_compassion_exprs(HrcNode* self) { return HrcNode_get_compassion_list(self); }
inline void HrcNode_replace_compassion_exprs(HrcNode* self, Olist* list) {
  HrcNode_replace_compassion_list(self, list);
}

// Counts: state + input + frozen; and variables + constants + defines +
// array defines + formal parameters + functions.
int HrcNode_get_variables_num(const HrcNode* self);
int HrcNode_get_symbols_num(const HrcNode* self);

// ---------------------------------------------------------------------------
// Children
void HrcNode_add_child(HrcNode* self, HrcNode* child);
// Sets the child's parent, then pushes it.
void HrcNode_attach_child(HrcNode* self, HrcNode* child);
// Releases the old stack (not the children) and installs the given one.
void HrcNode_replace_children(HrcNode* self, LinkedStack* children);
// Detaches the child: parent and instance name cleared, removed from the
// children, its actual parameters freed.
void HrcNode_unlink_child(HrcNode* self, HrcNode* child);

// Removes every occurrence of the pair (by identity); the pair is not freed.
bool HrcNode_remove_state_variable(HrcNode* self, Node* pair);
bool HrcNode_remove_input_variable(HrcNode* self, Node* pair);
bool HrcNode_remove_frozen_variable(HrcNode* self, Node* pair);

// Whether an assignment of kind (SMALLINIT, NEXT or INVAR) to symbol may be
// added: init() may join next() and the reverse; a plain assignment excludes
// both.
bool HrcNode_can_declare_assign(const HrcNode* self, Node* symbol, int kind);

// ---------------------------------------------------------------------------
// Searches (names compared after normalisation)
Node* HrcNode_find_define(HrcNode* self, Node* name);
Node* HrcNode_find_formal_parameter(HrcNode* self, Node* name);
// kind: VAR, FROZENVAR or IVAR; any other is an internal error.
Node* HrcNode_find_var_by_type(HrcNode* self, Node* name, int kind);
// State, then frozen, then input variables.
Node* HrcNode_find_variable(HrcNode* self, Node* name);
HrcNode* HrcNode_find_hrc_node_by_instance_name(HrcNode* self, Node* name);
inline HrcNode* HrcNode_find_hrc_node_by_mod_type(HrcNode* self, Node* name) {
  return HrcNode_find_hrc_node_by_instance_name(self, name);
}
// Depth first, the first node whose hash-consed module name is module_name.
HrcNode* HrcNode_find_module_node(HrcNode* self, Node* module_name);
// A new list of the topmost instances of the module (the caller destroys it).
Olist* HrcNode_find_module_instances(HrcNode* self, Node* module_name);

// ---------------------------------------------------------------------------
// Names
// The flat instance path of the node, null for the root.
Node* HrcNode_get_context(HrcNode* self);
// The same path as a chain of hash-consed DOT nodes.
Node* HrcNode_get_context_dot_chain(HrcNode* self);
// A fresh module-name atom: "<name>_<suffix>" (or the name alone) with every
// '.' and '"' turned into '_'; a quoted name stays quoted.
Node* HrcNode_make_module_name(HrcNode* self, Node* suffix);

// Name utilities on expressions.
// The flat name of name written in context (normalised).
Node* Hrc_join_context(PellumEnv* env, Node* context, Node* name);
Node* Hrc_make_context(PellumEnv* env, Node* expr, Node* context);
Node* Hrc_strip_context_prefix(NodeMgr* nodemgr, Node* name, Node* prefix);
Node* Hrc_get_name_context(Node* expr);
Node* Hrc_context_to_dot_chain(NodeMgr* nodemgr, Node* prefix, Node* name);
bool Hrc_is_in_left_spine(Node* p, Node* q);
Set* Hrc_filter_set_by_context(Set* set, Node* p);

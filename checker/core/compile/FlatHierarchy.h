// FlatHierarchy: the flattened model. It holds the INIT, INVAR, TRANS and
// input-constraint expressions, the assignments grouped by process, the
// fairness and specification lists, the predicate, mirror and
// property-pattern declarations, the set of the model's variables, and two
// derived tables: per-variable assignments and constraints (keys x,
// init(x), next(x)) and the variable-free conjuncts of each section.
//
// A hierarchy belongs to one symbol table. It owns its variable set, its
// tables and the cons cells of the per-variable table; the expressions and
// lists it points to are hash-consed or belong to whoever built them.
#pragma once

#include <array>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeAddressTable.h"
#include "checker/core/utils/assoc.h"

class SymbTable;
class NodeMgr;
struct Node;
class NodeSeq;
class FlatHierarchy;

FlatHierarchy* FlatHierarchy_create(SymbTable* st);
FlatHierarchy* FlatHierarchy_create_from_members(SymbTable* st, Node* init, Node* invar, Node* trans,
                                                 Node* input, Node* justice, Node* compassion);
// Expressions and lists are shared with self; the variable set and the
// per-variable table are shared copy-on-write; the other tables are copied.
FlatHierarchy* FlatHierarchy_copy(FlatHierarchy* self);
void FlatHierarchy_destroy(FlatHierarchy* self);

PellumEnv* FlatHierarchy_get_environment(const FlatHierarchy* self);
SymbTable* FlatHierarchy_get_symb_table(const FlatHierarchy* self);
void FlatHierarchy_set_symb_table(FlatHierarchy* self, SymbTable* st);
// True once the per-variable constraints are computed for the current
// INIT, INVAR and TRANS.
bool FlatHierarchy_vars_constr_built(const FlatHierarchy* self);

// Whether the hierarchy is a circuit's as it was read: boolean variables,
// and every section, assignment and constraint a propositional combination
// of them and of defines that are such combinations in turn, so that
// booleanizing it declares no variable and reports no error. The reader
// sets the mark; a copy keeps it, and so does the scalar machine built over
// it (its sections regrouped); a change of a section, an assignment, the
// variables, or a merge (a product of machines) takes it away.
bool FlatHierarchy_is_circuit(const FlatHierarchy* self);
void FlatHierarchy_set_circuit(FlatHierarchy* self, bool circuit);

Node* FlatHierarchy_get_init(const FlatHierarchy* self);
void FlatHierarchy_set_init(FlatHierarchy* self, Node* expr);
Node* FlatHierarchy_get_invar(const FlatHierarchy* self);
void FlatHierarchy_set_invar(FlatHierarchy* self, Node* expr);
Node* FlatHierarchy_get_trans(const FlatHierarchy* self);
void FlatHierarchy_set_trans(FlatHierarchy* self, Node* expr);
Node* FlatHierarchy_get_input(const FlatHierarchy* self);
void FlatHierarchy_set_input(FlatHierarchy* self, Node* expr);
Node* FlatHierarchy_get_assign(const FlatHierarchy* self);
void FlatHierarchy_set_assign(FlatHierarchy* self, Node* list);
Node* FlatHierarchy_get_justice(const FlatHierarchy* self);
void FlatHierarchy_set_justice(FlatHierarchy* self, Node* list);
Node* FlatHierarchy_get_compassion(const FlatHierarchy* self);
void FlatHierarchy_set_compassion(FlatHierarchy* self, Node* list);
Node* FlatHierarchy_get_ctlspec(const FlatHierarchy* self);
void FlatHierarchy_set_ctlspec(FlatHierarchy* self, Node* list);
Node* FlatHierarchy_get_ltlspec(const FlatHierarchy* self);
void FlatHierarchy_set_ltlspec(FlatHierarchy* self, Node* list);
Node* FlatHierarchy_get_invarspec(const FlatHierarchy* self);
void FlatHierarchy_set_invarspec(FlatHierarchy* self, Node* list);
Node* FlatHierarchy_get_pslspec(const FlatHierarchy* self);
void FlatHierarchy_set_pslspec(FlatHierarchy* self, Node* list);
Node* FlatHierarchy_get_compute(const FlatHierarchy* self);
void FlatHierarchy_set_compute(FlatHierarchy* self, Node* list);
Node* FlatHierarchy_get_preds(const FlatHierarchy* self);
void FlatHierarchy_set_preds(FlatHierarchy* self, Node* list);
Node* FlatHierarchy_get_mirrors(const FlatHierarchy* self);
void FlatHierarchy_set_mirrors(FlatHierarchy* self, Node* list);
Node* FlatHierarchy_get_property_patterns(const FlatHierarchy* self);
void FlatHierarchy_set_property_patterns(FlatHierarchy* self, Node* list);
Set* FlatHierarchy_get_vars(const FlatHierarchy* self);
hash_ptr FlatHierarchy_get_const_constr_hash(const FlatHierarchy* self);
void FlatHierarchy_set_const_constr_hash(FlatHierarchy* self, hash_ptr table);

// Growing the model.
void FlatHierarchy_add_to_init(FlatHierarchy* self, Node* expr);
void FlatHierarchy_add_to_invar(FlatHierarchy* self, Node* expr);
void FlatHierarchy_add_to_trans(FlatHierarchy* self, Node* expr);
void FlatHierarchy_add_pred(FlatHierarchy* self, Node* decl);
void FlatHierarchy_add_mirror(FlatHierarchy* self, Node* decl);
void FlatHierarchy_add_property_pattern(FlatHierarchy* self, Node* decl);
void FlatHierarchy_add_var(FlatHierarchy* self, Node* var);
void FlatHierarchy_remove_var(FlatHierarchy* self, Node* var);
// False when the name was already recorded.
bool FlatHierarchy_add_property_name(FlatHierarchy* self, Node* name);
void FlatHierarchy_insert_assign(FlatHierarchy* self, Node* key, Node* expr);
void FlatHierarchy_add_constraint(FlatHierarchy* self, Node* key, Node* expr);
// section: INIT, INVAR or TRANS.
void FlatHierarchy_add_constant_constraint(FlatHierarchy* self, Node* expr, int section);
void FlatHierarchy_clear_assign_constr_hash(FlatHierarchy* self);
void FlatHierarchy_clear_const_constr_hash(FlatHierarchy* self);

// Queries.
Node* FlatHierarchy_lookup_assign(FlatHierarchy* self, Node* key);
Node* FlatHierarchy_lookup_constraints(FlatHierarchy* self, Node* key);
Node* FlatHierarchy_get_constant_constraints(FlatHierarchy* self, int section);
void FlatHierarchy_calculate_vars_constrains(FlatHierarchy* self);
// The per-variable constraints as an FSM over vars reads them when it takes
// each conjunct once, at the first variable (in the set's order) whose
// constraints hold it: for each such variable its INIT, INVAR and TRANS
// conjuncts ([0], [1], [2]) in filing order, joined as the table joins them.
// Conjuncts on no variable of vars are in none. It stands for the
// computation of the constraints (the same messages, the variable-free
// conjuncts filed) and leaves the full table to its first reader. False,
// with nothing done, when the constraints are computed or partly filed
// already, or when a conjunct is read in two sections (an FSM's reading of
// such a conjunct depends on every variable holding it).
using FlatHierarchyFirstVarParts = NodeAddressTable<std::array<Node*, 3>>;
// The key under which an FSM counts a conjunct once. Assignment equalities
// are unshared nodes (each carries the line of its right-hand side), so they
// are keyed by their shared twin: an FSM built from another FSM's hierarchy
// meets every equality twice, once as an assignment and once as a
// constraint re-filed from the assembled sections.
Node* FlatHierarchy_conjunct_key(NodeMgr* nodes, Node* expr);
bool FlatHierarchy_constraints_at_first_vars(FlatHierarchy* self, Set_t vars, FlatHierarchyFirstVarParts& parts);
// The keys and the symbols they mention, every symbol before the keys that
// depend on it. When dependencies is not null it receives the table symbol
// -> Set of dependent keys (the caller releases the sets and the table).
NodeSeq* FlatHierarchy_get_ordered_symbols(FlatHierarchy* self, hash_ptr* dependencies);
void FlatHierarchy_merge(FlatHierarchy* self, FlatHierarchy* other);
void FlatHierarchy_type_check(FlatHierarchy* self);
void FlatHierarchy_self_check(FlatHierarchy* self);

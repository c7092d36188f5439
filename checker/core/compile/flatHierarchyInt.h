// The record behind FlatHierarchy and the dependency walk its table
// computations share; private to the compile package.
#pragma once

#include <memory>
#include <vector>

#include "checker/core/compile/FlatHierarchy.h"

// The per-variable table: a hash-consed key (x, init(x), next(x)) to an
// unshared cons cell (assigned expression . conjunction of constraints). A
// copy of a hierarchy shares it until either of them changes it.
class FlatCellTable {
 public:
  explicit FlatCellTable(NodeMgr* nodes) : nodes(nodes), hash(new_assoc()) {}
  // A copy of other's table with cells of its own.
  FlatCellTable(NodeMgr* nodes, hash_ptr other);
  ~FlatCellTable();  // frees the cells
  FlatCellTable(const FlatCellTable&) = delete;
  FlatCellTable& operator=(const FlatCellTable&) = delete;

  NodeMgr* nodes;
  hash_ptr hash;
};

class FlatHierarchy {
 public:
  SymbTable* symb_table = nullptr;
  bool vars_constr_built = false;
  bool circuit = false;  // see FlatHierarchy_is_circuit
  NodeMgr* node_mgr = nullptr;
  Node* init = nullptr;
  Node* invar = nullptr;
  Node* trans = nullptr;
  Node* input = nullptr;
  Node* assign = nullptr;
  Node* justice = nullptr;
  Node* compassion = nullptr;
  Node* ctlspec = nullptr;
  Node* ltlspec = nullptr;
  Node* invarspec = nullptr;
  Node* pslspec = nullptr;
  Node* compute = nullptr;
  Node* preds = nullptr;
  Node* mirrors = nullptr;
  Node* property_patterns = nullptr;
  Set* var_set = nullptr;
  // Read through cells->hash; changed through flat_hierarchy_own_cells.
  std::shared_ptr<FlatCellTable> cells;
  hash_ptr const_constr_hash = nullptr;
  hash_ptr property_names = nullptr;
  // Sections whose conjuncts are still to be filed under their variables,
  // before anything else is filed (their variable-free conjuncts are filed
  // already): an FSM that reads each conjunct under its first variable only
  // leaves that filing to the first reader of the table.
  bool owes_filing = false;
  Node* owed_init = nullptr;
  Node* owed_invar = nullptr;
  Node* owed_trans = nullptr;
  // Hierarchies merged in whose per-variable entries and variable-free
  // conjuncts are still to be taken over, in merge order: taking them needs
  // their whole per-variable table, which a merge into a property's
  // machines would otherwise build for the entire model although no reader
  // may ever ask for it. Shared with copies (each takes them over alone).
  std::vector<std::shared_ptr<FlatHierarchy>> owed_merges;
};

// The per-variable table for a change: a copy of its own first when it is
// shared with another hierarchy.
hash_ptr flat_hierarchy_own_cells(FlatHierarchy* self);

// Files the conjuncts the hierarchy still owes to its per-variable table
// (after the merges it still owes).
void flat_hierarchy_settle_filing(FlatHierarchy* self);

// Takes over the per-variable entries and variable-free conjuncts of the
// hierarchies merged in and not yet taken over; run before anything reads
// or changes the per-variable table or the variable-free conjuncts.
void flat_hierarchy_settle_merges(FlatHierarchy* self);

// The variables (state, frozen, input) expr depends on, defines expanded.
// With keep_time, next(x) is collected as the node NEXT(x); otherwise as x.
// Names are resolved in context. The caller releases the set.
Set* flat_hierarchy_expr_vars(SymbTable* st, Node* expr, Node* context, bool keep_time);

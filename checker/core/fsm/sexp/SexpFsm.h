// The expression FSM: the model's machine in expression form. It holds a
// private copy of a flat hierarchy (INIT, INVAR, TRANS, input constraints,
// JUSTICE and COMPASSION), the set of variables it ranges over and, for
// every variable, the part of INIT, INVAR and TRANS that concerns it (a
// "triple"). The boolean expression FSM (BoolSexpFsm) is the same machine
// with INIT, INVAR, TRANS and the fairness lists translated to bit level
// through a BDD encoding; the triples stay scalar.
//
// Copies share the per-variable triples and the (frozen) variable set, so a
// copy costs the hierarchy's copy; a synchronous product gives the changed
// FSM triples of its own. Destroy through SexpFsm_destroy (or
// Object_destroy): it frees the boolean record too.
//
// The scalar and boolean FSMs of a circuit can be built on their first use
// (see SexpFsm_create_on_first_use and BoolSexpFsm_create_on_first_use):
// every operation below builds them first, but for the table, the
// variables, whether it is boolean and whether it is a circuit's, and a
// copy, which waits for the same build.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeAddressTable.h"
#include "checker/core/utils/object.h"

class SymbTable;
class SymbLayer;
class FlatHierarchy;
class NodeSeq;
class BddEnc;
class BoolEnc;
class PredicateNormaliser;
class NodeMgr;
struct Node;

// The triples of an FSM by variable, shared by the FSM and its copies: the
// last holder frees the cells.
class SexpFsmTriples {
 public:
  explicit SexpFsmTriples(NodeMgr* nodes) : nodes_(nodes) {}
  ~SexpFsmTriples();
  SexpFsmTriples(const SexpFsmTriples&) = delete;
  SexpFsmTriples& operator=(const SexpFsmTriples&) = delete;
  // The triple of var, or null.
  Node* find(const Node* var) const {
    Node* const* triple = by_var_.find(var);
    return triple == nullptr ? nullptr : *triple;
  }
  // Gives var its triple; var has none yet.
  void add(const Node* var, Node* triple);
  void reserve(std::size_t vars) { by_var_.reserve(vars); }

 private:
  NodeMgr* nodes_;
  NodeAddressTable<Node*> by_var_;
};

class SexpFsm : public Object {
 public:
  void finalize(void* arg) override;
  Object* copy() const override;

  SymbTable* symb_table = nullptr;        // not owned
  FlatHierarchy* hierarchy = nullptr;     // owned copy
  Set_t vars = nullptr;                   // owned reference (frozen, shared by copies)
  NodeSeq* symbols = nullptr;             // owned, built on first request
  // Lists given out before a rebuild (a symbol of theirs left the table);
  // kept until the FSM goes, since callers do not own them.
  std::vector<NodeSeq*> retired_symbols;
  std::shared_ptr<SexpFsmTriples> triples;  // variable -> triple cells
  Node* const_triple = nullptr;             // owned cells
  bool inlining = false;
  bool is_boolean = false;
  // The build still to run on the record, run by complete(); empty once the
  // record is built. The record keeps it until the build has succeeded: an
  // error or an interrupt that unwinds the build leaves the record to be
  // built by its next use, not half empty.
  mutable std::function<void(SexpFsm*)> pending_build;
  void complete() const {
    if (!pending_build) return;
    const std::function<void(SexpFsm*)> build = pending_build;
    build(const_cast<SexpFsm*>(this));
    pending_build = nullptr;
  }

 protected:
  SexpFsm() = default;
  SexpFsm(const SexpFsm& other);
  ~SexpFsm() override = default;
  // Releases what the scalar part owns (no delete).
  void deinit();
  // Gives a copy of a record not built yet the scalar part it waits with.
  void copy_unbuilt_into(SexpFsm* c) const;
  friend SexpFsm* SexpFsm_create(FlatHierarchy* hierarchy, Set_t vars);
  friend SexpFsm* SexpFsm_create_owning(FlatHierarchy* hierarchy, Set_t vars);
  friend SexpFsm* SexpFsm_create_on_first_use(FlatHierarchy* owned, Set_t vars);
  friend class BoolSexpFsm;
};

class BoolSexpFsm : public SexpFsm {
 public:
  void finalize(void* arg) override;
  Object* copy() const override;

  BddEnc* enc = nullptr;             // not owned
  SymbLayer* det_layer = nullptr;    // not owned

 protected:
  BoolSexpFsm() = default;
  BoolSexpFsm(const BoolSexpFsm& other) = default;
  ~BoolSexpFsm() override = default;
  friend BoolSexpFsm* BoolSexpFsm_create(FlatHierarchy* hierarchy, Set_t vars, BddEnc* enc,
                                         SymbLayer* det_layer);
  friend BoolSexpFsm* BoolSexpFsm_create_on_first_use(const SexpFsm* scalar, BddEnc* enc, SymbLayer* det_layer);
};

// Creation, copy, destruction.
SexpFsm* SexpFsm_create(FlatHierarchy* hierarchy, Set_t vars);
// The same over the hierarchy itself, which the FSM then owns.
SexpFsm* SexpFsm_create_owning(FlatHierarchy* hierarchy, Set_t vars);
// The same, built when first used, over the hierarchy (which the FSM then
// owns) and under the options taken now. Only for a circuit's hierarchy
// (FlatHierarchy_is_circuit), whose machine declares nothing and reports no
// error, so that building it later changes nothing but when the work is done.
SexpFsm* SexpFsm_create_on_first_use(FlatHierarchy* owned, Set_t vars);
SexpFsm* SexpFsm_copy(const SexpFsm* self);
void SexpFsm_destroy(SexpFsm* self);
// A copy when self is boolean already; else a new boolean FSM over self's
// hierarchy and variables.
BoolSexpFsm* SexpFsm_to_bool(SexpFsm* self, BddEnc* enc, SymbLayer* det_layer);
// A predicate-normalised copy: sections normalised, triples untouched.
SexpFsm* SexpFsm_create_predicate_normalised_copy(const SexpFsm* self,
                                                  PredicateNormaliser* normaliser);

BoolSexpFsm* BoolSexpFsm_create(FlatHierarchy* hierarchy, Set_t vars, BddEnc* enc,
                                SymbLayer* det_layer);
// The boolean machine of a circuit's scalar machine (SexpFsm_is_circuit),
// built when first used: the variables and the options the build reads are
// taken now, the scalar machine's hierarchy when the build runs (from a copy
// of the scalar record, which may itself wait for its build). A circuit's
// booleanization declares nothing in det_layer and reports no error, so that
// building it later changes nothing but when the work is done.
BoolSexpFsm* BoolSexpFsm_create_on_first_use(const SexpFsm* scalar, BddEnc* enc, SymbLayer* det_layer);
BoolSexpFsm* BoolSexpFsm_copy(const BoolSexpFsm* self);
void BoolSexpFsm_destroy(BoolSexpFsm* self);

// Owners of a machine made by the functions above: each destroys it through
// its destroy function when it goes.
struct SexpFsmDestroy {
  void operator()(SexpFsm* fsm) const { SexpFsm_destroy(fsm); }
};
struct BoolSexpFsmDestroy {
  void operator()(BoolSexpFsm* fsm) const { BoolSexpFsm_destroy(fsm); }
};
using SexpFsmOwner = std::unique_ptr<SexpFsm, SexpFsmDestroy>;
using BoolSexpFsmOwner = std::unique_ptr<BoolSexpFsm, BoolSexpFsmDestroy>;
BoolEnc* BoolSexpFsm_get_bool_enc(const BoolSexpFsm* self);

// Getters (no copies; the caller frees nothing).
SymbTable* SexpFsm_get_symb_table(const SexpFsm* self);
FlatHierarchy* SexpFsm_get_hierarchy(const SexpFsm* self);
Set_t SexpFsm_get_vars(const SexpFsm* self);
Node* SexpFsm_get_init(const SexpFsm* self);
Node* SexpFsm_get_invar(const SexpFsm* self);
Node* SexpFsm_get_trans(const SexpFsm* self);
Node* SexpFsm_get_input(const SexpFsm* self);
Node* SexpFsm_get_justice(const SexpFsm* self);
Node* SexpFsm_get_compassion(const SexpFsm* self);
// Per-variable parts; the variable must belong to the FSM.
Node* SexpFsm_get_var_init(const SexpFsm* self, Node* var);
Node* SexpFsm_get_var_invar(const SexpFsm* self, Node* var);
Node* SexpFsm_get_var_trans(const SexpFsm* self, Node* var);
// Always TRUE.
Node* SexpFsm_get_var_input(const SexpFsm* self, Node* var);
NodeSeq* SexpFsm_get_vars_list(const SexpFsm* self);
// The variables in set order, then every define of the symbol table.
NodeSeq* SexpFsm_get_symbols_list(SexpFsm* self);
bool SexpFsm_is_boolean(const SexpFsm* self);
// Whether the machine is a circuit's (its hierarchy carries the mark), told
// without building a machine that waits for its first use.
bool SexpFsm_is_circuit(const SexpFsm* self);
// Whether var has a triple (the variables of the FSM have).
bool SexpFsm_has_var_triple(const SexpFsm* self, Node* var);
bool SexpFsm_is_syntactically_universal(const SexpFsm* self);

void SexpFsm_apply_synchronous_product(SexpFsm* self, const SexpFsm* other);
void SexpFsm_self_check(const SexpFsm* self);

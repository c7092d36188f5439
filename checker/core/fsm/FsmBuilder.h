// The FSM builder: turns a flat hierarchy into the scalar expression FSM,
// the boolean expression FSM and the BDD FSM with its clustered transition
// relation and fairness lists. One builder lives in each environment under
// ENV_FSM_BUILDER, from the compiler package's init to its quit. Every
// create operation builds a new object owned by the caller.
#pragma once

#include <unordered_set>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/object.h"

class FlatHierarchy;
class SexpFsm;
class BoolSexpFsm;
class BddFsm;
class BddEnc;
class SymbLayer;
class ClusterList;
struct Node;

class FsmBuilder : public EnvObject {
 public:
  explicit FsmBuilder(PellumEnv* env) : EnvObject(env) {}
  void finalize(void* arg) override;

  // Conjuncts already met while repeated conjuncts are removed.
  std::unordered_set<Node*> seen;

 protected:
  ~FsmBuilder() override = default;
};

FsmBuilder* FsmBuilder_create(PellumEnv* env);
void FsmBuilder_destroy(FsmBuilder* self);

// The scalar expression FSM of the hierarchy over the variables. Computes
// the hierarchy's per-variable constraints (this changes the hierarchy).
SexpFsm* FsmBuilder_create_scalar_sexp_fsm(FsmBuilder* self, FlatHierarchy* hierarchy,
                                           Set_t vars);
// The same, and for a circuit's hierarchy (FlatHierarchy_is_circuit) built
// when first used (see SexpFsm_create_on_first_use).
SexpFsm* FsmBuilder_create_model_sexp_fsm(FsmBuilder* self, FlatHierarchy* hierarchy, Set_t vars);
BoolSexpFsm* FsmBuilder_create_bool_sexp_fsm(FsmBuilder* self, FlatHierarchy* hierarchy,
                                             Set_t vars, BddEnc* enc, SymbLayer* det_layer);
// partition_method: 0 Monolithic, 1 Threshold, 2 Iwls95CP.
BddFsm* FsmBuilder_create_bdd_fsm(FsmBuilder* self, BddEnc* enc, SexpFsm* sexp_fsm,
                                  int partition_method);
BddFsm* FsmBuilder_create_bdd_fsm_of_vars(FsmBuilder* self, SexpFsm* sexp_fsm,
                                          int partition_method, BddEnc* enc,
                                          bdd_ptr state_vars_cube, bdd_ptr input_vars_cube,
                                          bdd_ptr next_state_vars_cube);
// The BDD FSM of relations the caller made as BDDs: the transition
// relation's conjuncts `clusters` (taken over; in the order they are to be
// grouped, distinct, none TRUE), the initial states `init`, no invariant, no
// input constraint and no fairness, over the encoder's cubes of variables
// as FsmBuilder_create_bdd_fsm takes them. The clusters are grouped and
// scheduled as that function's are.
BddFsm* FsmBuilder_create_bdd_fsm_of_clusters(FsmBuilder* self, BddEnc* enc, ClusterList* clusters, bdd_ptr init,
                                              int partition_method);
// A new cluster list (the caller destroys it) of the expression's distinct
// conjuncts.
ClusterList* FsmBuilder_clusterize_expr(FsmBuilder* self, BddEnc* enc, Node* expr);

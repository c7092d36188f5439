// The compositional problem of one proof-graph node: the node's property
// is replaced by a proof obligation (the sub-goal) that says the property
// holds at a step as long as the premises it depends on circularly have
// held; premises that do not depend on the node are assumed outright as
// constraints of the model (the global assumptions). The problem builds, on
// demand, the model restricted to the cone of influence of the property at
// a growing depth, constrained by the global assumptions, as expression,
// BDD and boolean-expression/BE machines, and prints itself as an SMV model.
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/set/set.h"

class Prop;
class ProofGraph;
class SexpFsm;
class BoolSexpFsm;
class BddFsm;
class BeFsm;
class BddEnc;
class BeEnc;
class SymbLayer;
struct Node;

// Status of a problem: generated, or why not.
constexpr int CRMC_GENERATED = 0;
constexpr int CRMC_NOT_LTL_OR_INVAR = -1;
constexpr int CRMC_ALREADY_DECIDED = -2;
constexpr int CRMC_UNNAMED = -3;
constexpr int CRMC_NOT_A_NODE = -4;
constexpr int CRMC_ASSUMPTION = -5;
// The node depends on premises circularly but its formula is not G P: no
// sub-goal can be built.
constexpr int CRMC_NOT_GLOBALLY = -6;

struct CrmcData {
  PellumEnv* env;
  Prop* prop;
  SexpFsm* model_fsm;
  ProofGraph* graph;
  Node* formula = nullptr;
  Node* global = nullptr;
  Node* past = nullptr;
  Node* current = nullptr;
  Node* subgoal = nullptr;
  SymbLayer* gamma_layer = nullptr;
  SexpFsm* gamma_fsm = nullptr;
  SexpFsm* problem_fsm = nullptr;
  Set_t coi = nullptr;
  BddEnc* bdd_enc = nullptr;
  BddFsm* bdd_fsm = nullptr;
  SymbLayer* det_layer = nullptr;
  BeEnc* be_enc = nullptr;
  BoolSexpFsm* bool_fsm = nullptr;
  BeFsm* be_fsm = nullptr;
  int bound = 0;
  int coi_depth = 0;
  bool coi_fixpoint = false;
  int status = -10;
};

CrmcData* CrmcData_create(PellumEnv* env, Prop* prop, ProofGraph* graph);
void CrmcData_destroy(CrmcData* self);
bool CrmcData_is_assumption(const CrmcData* self);

// The machines of the current depth, built when missing; null for a
// problem that is not generated.
SexpFsm* CrmcData_get_sexp_fsm(CrmcData* self);
BddFsm* CrmcData_get_bdd_fsm(CrmcData* self);
BoolSexpFsm* CrmcData_get_bool_sexp_fsm(CrmcData* self);
BeFsm* CrmcData_get_be_fsm(CrmcData* self);
// The next depth (nothing at the cone's fixpoint): the machines go.
void CrmcData_increase_coi_depth(CrmcData* self);

// The problem as an SMV model with its sub-goal, or why it was not made.
void CrmcData_print(CrmcData* self, std::FILE* out);

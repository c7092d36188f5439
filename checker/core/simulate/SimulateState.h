// The current state of the simulation: its BDD and the label (trace and
// state number) of the trace step where it lies. One record per environment,
// stored under SIMULATE_STATE_KEY.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/utils/object.h"

struct Node;
class SimulateState;

inline constexpr const char* SIMULATE_STATE_KEY = "esimulatestate";

// The BDD is referenced again.
SimulateState* SimulateState_create(DDMgr* dd, bdd_ptr state, Node* label);
void SimulateState_destroy(SimulateState* self);
// Releases the old BDD, stores a referenced copy of the new one and the label.
void SimulateState_set_all(SimulateState* self, bdd_ptr state, Node* label);
// A referenced copy of the state when both state and label are set, else null.
bdd_ptr SimulateState_get_bdd(const SimulateState* self);
Node* SimulateState_get_trace_label(const SimulateState* self);
// Updates the environment's record, creating it when absent.
void SimulateState_set_in_env(PellumEnv* env, bdd_ptr state, Node* label);

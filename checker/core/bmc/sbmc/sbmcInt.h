// Internals of the SBMC package: the loop variable and its layer.
#pragma once

#include "checker/core/be/be.h"
#include "checker/core/cinit/EnvFwd.h"

class BeEnc;
class BeFsm;
class BddEnc;
struct Node;

// A new run prefix for the names of fresh variables (2, 3, ...).
int sbmc_bump_unique_id(PellumEnv* env);
Node* sbmc_get_loop_var(PellumEnv* env);
void sbmc_set_loop_var(PellumEnv* env, Node* var);
// Declares "#SBMC_LTL_l" (under a fresh prefix) in the layer "SBMC LOOP var"
// committed to the boolean, BE and BDD encodings; the remove takes it away.
void sbmc_add_loop_var_layer(BddEnc* bdd_enc, BeFsm* fsm);
void sbmc_remove_loop_var_layer(BddEnc* bdd_enc, BeFsm* fsm);
// Conjunction of (v at j <=> v at i) over the state variables.
be_ptr sbmc_equal_states_at(BeEnc* enc, int i, int j);

// Private parts of the simulation package.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"

class BddFsm;

// The interactive choice (mode Interactive of Simulate_choose_next): *state
// and *input receive new BDDs, or null when the user interrupted the choice
// or the input ended.
void simulate_choose_interactively(PellumEnv* env, BddFsm* fsm, bdd_ptr from_state,
                                   bdd_ptr next_states, bool display_all, bdd_ptr* input,
                                   bdd_ptr* state);

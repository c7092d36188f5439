// Life cycle of the simulation package: quit drops the current simulation
// state of the environment.
#include "checker/core/simulate/SimulatePkg.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/simulate/SimulateState.h"

void Simulate_Pkg_init(PellumEnv* /*env*/) {}

void Simulate_Pkg_quit(PellumEnv* env) {
  if (!PellumEnv_has_value(env, SIMULATE_STATE_KEY)) return;
  SimulateState_destroy(static_cast<SimulateState*>(PellumEnv_remove_value(env, SIMULATE_STATE_KEY)));
}

// Life cycle of the simulation package. Simulation is not written yet, so
// no simulation state is ever stored.
#include "checker/core/simulate/SimulatePkg.h"

void Simulate_Pkg_init(PellumEnv* /*env*/) {}
void Simulate_Pkg_quit(PellumEnv* /*env*/) {}

// The simulation package's life cycle.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Simulate_Pkg_init(PellumEnv* env);
// Destroys the simulation state of the environment when there is one.
void Simulate_Pkg_quit(PellumEnv* env);

// Bringing the SAT-based bounded model checker up and down: the BE encoding
// over the default layers, the BE FSM built from the boolean FSM, and the
// readiness check that the BMC-based commands run first.
//
// States: not initialised -> initialised (Shell_bmc_init, flag bmc_init)
// -> set up (Shell_bmc_setup with the BE FSM built, flag bmc_setup). With
// cone_of_influence on and no force, Shell_bmc_setup stops at the
// initialised state (the bounded checks then work on each property's
// cone).
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

// 0 when the model is ready for BMC, 1 otherwise. Ready when the BE FSM is
// set up, or when the package is initialised, cone_of_influence is on and
// forced is false. Otherwise the boolean model check runs first (printing
// its own message on the error stream); when it passes, the reason is
// written to err when given. Never raises.
int Shell_check_bmc_setup(PellumEnv* env, std::FILE* err, bool forced);

// Creates the BE encoding and commits the default-class layers to it; does
// nothing when the package is already initialised.
void Shell_bmc_init(PellumEnv* env);

// Builds the BE FSM "+8_be_fsm" from the boolean FSM, replacing (and
// destroying) a previous one. Errors of the build unwind to the caller.
void Shell_bmc_build_be_fsm(PellumEnv* env);

// Initialises the package and, unless cone_of_influence is on and forced
// is false, builds the BE FSM and sets the bmc_setup flag. Returns 0.
int Shell_bmc_setup(PellumEnv* env, bool forced);

// Destroys the BE FSM when present and clears the bmc_init flag (the
// bmc_setup flag is left as it is).
void Shell_bmc_quit(PellumEnv* env);

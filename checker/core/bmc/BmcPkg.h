// The bounded-model-checking package as seen by core initialisation: its
// options and its quit.
#pragma once

class PellumEnv;

// Registers the BMC options once per environment (guarded by the option
// "__bmc_opt_initialized__").
void Bmc_init_opt(PellumEnv* env);

// Takes the BMC package down: BE FSM, simulation state, SBMC module.
void Shell_bmc_quit(PellumEnv* env);

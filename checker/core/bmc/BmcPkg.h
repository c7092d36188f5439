// The bounded-model-checking package as seen by core initialisation: its
// options and its quit.
#pragma once

class PellumEnv;

// Registers the BMC options once per environment (guarded by the option
// "__bmc_opt_initialized__").
void Bmc_init_opt(PellumEnv* env);

// Takes the BMC package down (the BE FSM and the bmc_init flag); defined
// with the other set-up services in checker/shell/bmc/ShellBmc.cpp.
void Shell_bmc_quit(PellumEnv* env);

// The bounded-model-checking package as seen by core initialisation: its
// options and their typed accessors, and its quit.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class OptsHandler;

// Registers the BMC options once per environment (guarded by the option
// "__bmc_opt_initialized__").
void Bmc_init_opt(PellumEnv* env);

// Takes the BMC package down (the BE FSM and the bmc_init flag); defined
// with the other set-up services in BmcSetup.cpp.
void Shell_bmc_quit(PellumEnv* env);

// Typed accessors. Setters answer false when the value was refused.
int Bmc_opt_get_length(OptsHandler* opts);
bool Bmc_opt_set_length(OptsHandler* opts, int k);
const char* Bmc_opt_get_loopback(OptsHandler* opts);
bool Bmc_opt_set_loopback(OptsHandler* opts, const char* loop);
const char* Bmc_opt_get_invar_alg(OptsHandler* opts);
bool Bmc_opt_set_invar_alg(OptsHandler* opts, const char* alg);
const char* Bmc_opt_get_inc_invar_alg(OptsHandler* opts);
bool Bmc_opt_set_inc_invar_alg(OptsHandler* opts, const char* alg);
const char* Bmc_opt_get_dimacs_filename(OptsHandler* opts);
bool Bmc_opt_set_dimacs_filename(OptsHandler* opts, const char* name);
const char* Bmc_opt_get_invar_dimacs_filename(OptsHandler* opts);
bool Bmc_opt_set_invar_dimacs_filename(OptsHandler* opts, const char* name);

bool Bmc_opt_get_bmc_mode(OptsHandler* opts);
bool Bmc_opt_set_bmc_mode(OptsHandler* opts);
bool Bmc_opt_unset_bmc_mode(OptsHandler* opts);
bool Bmc_opt_get_optimized_tableau(OptsHandler* opts);
bool Bmc_opt_set_optimized_tableau(OptsHandler* opts);
bool Bmc_opt_unset_optimized_tableau(OptsHandler* opts);
bool Bmc_opt_get_force_pltl_tableau(OptsHandler* opts);
bool Bmc_opt_set_force_pltl_tableau(OptsHandler* opts);
bool Bmc_opt_unset_force_pltl_tableau(OptsHandler* opts);
bool Bmc_opt_get_sbmc_il_opt(OptsHandler* opts);
bool Bmc_opt_set_sbmc_il_opt(OptsHandler* opts);
bool Bmc_opt_unset_sbmc_il_opt(OptsHandler* opts);
bool Bmc_opt_get_sbmc_gf_fg_opt(OptsHandler* opts);
bool Bmc_opt_set_sbmc_gf_fg_opt(OptsHandler* opts);
bool Bmc_opt_unset_sbmc_gf_fg_opt(OptsHandler* opts);
bool Bmc_opt_get_sbmc_cache(OptsHandler* opts);
bool Bmc_opt_set_sbmc_cache(OptsHandler* opts);
bool Bmc_opt_unset_sbmc_cache(OptsHandler* opts);

// The shell commands of the BDD layer: dynamic_var_ordering,
// set_bdd_parameters and print_bdd_stats.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Dd_init_cmd(PellumEnv* env);

int CommandDynamicVarOrdering(PellumEnv* env, int argc, const char** argv);
int CommandSetBddParameters(PellumEnv* env, int argc, const char** argv);
int CommandPrintBddStats(PellumEnv* env, int argc, const char** argv);

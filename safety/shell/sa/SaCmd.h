// The Sa command group of the safety layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the group's commands.
void Sa_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void Sa_Cmd_quit(PellumEnv* env);

// The parametric k-liveness fault-tree command and its shared body (the
// prime-implicant mode is reached by no command).
int CommandComputeFaultTreeParamKlive(PellumEnv* env, int argc, const char** argv);
int command_compute_param_klive(bool fault_tree, PellumEnv* env, int argc, const char** argv);

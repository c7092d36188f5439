// The simulation commands: simulate, pick_state, goto_state and
// print_current_state.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Simulate_init_cmd(PellumEnv* env);
// Removes the four commands (stops at the first one not found).
void Simulate_quit_cmd(PellumEnv* env);

int CommandSimulate(PellumEnv* env, int argc, const char** argv);
int CommandPickState(PellumEnv* env, int argc, const char** argv);
int CommandGotoState(PellumEnv* env, int argc, const char** argv);
int CommandPrintCurrentState(PellumEnv* env, int argc, const char** argv);

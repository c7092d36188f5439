// The shell commands on options: set and unset.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Opt_init_cmd(PellumEnv *env);

int CommandSetVariable(PellumEnv *env, int argc, const char **argv);
int CommandUnsetVariable(PellumEnv *env, int argc, const char **argv);

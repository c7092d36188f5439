// The shell commands of simple bounded model checking (SBMC).
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Sbmc_init_cmd(PellumEnv* env);
void Sbmc_quit_cmd(PellumEnv* env);

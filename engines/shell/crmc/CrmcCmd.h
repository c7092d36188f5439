// The Crmc command group of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the group's commands.
void Crmc_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void Crmc_Cmd_quit(PellumEnv* env);

// The Plenix command group of the safety layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the group's commands.
void Plenix_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void Plenix_Cmd_quit(PellumEnv* env);

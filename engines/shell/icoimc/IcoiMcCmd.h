// The IcoiMc command group of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the group's commands.
void IcoiMc_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void IcoiMc_Cmd_quit(PellumEnv* env);

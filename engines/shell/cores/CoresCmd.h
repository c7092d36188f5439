// The Cores command group of the engines layer: extract_core_ltlspec.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the group's commands.
void Cores_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void Cores_Cmd_quit(PellumEnv* env);

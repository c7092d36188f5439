// The Gr command group of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the group's commands.
void Gr_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void Gr_Cmd_quit(PellumEnv* env);

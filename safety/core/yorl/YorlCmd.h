// The Yorl command group of the safety layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the group's commands.
void Yorl_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void Yorl_Cmd_quit(PellumEnv* env);

// The Qe command group of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the group's commands.
void Qe_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void Qe_Cmd_quit(PellumEnv* env);

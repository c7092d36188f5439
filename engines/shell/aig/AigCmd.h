// The Aig command group of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the group's commands.
void Aig_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void Aig_Cmd_quit(PellumEnv* env);

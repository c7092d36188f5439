// The Abstraction command group of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the group's commands.
void Abstraction_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void Abstraction_Cmd_quit(PellumEnv* env);

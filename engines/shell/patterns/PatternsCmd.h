// The Patterns command group of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the group's commands.
void Patterns_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void Patterns_Cmd_quit(PellumEnv* env);

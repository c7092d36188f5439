// The Sym2ex command group of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the group's commands.
void Sym2ex_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void Sym2ex_Cmd_quit(PellumEnv* env);

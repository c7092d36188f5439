// The Diag command group of the safety layer: the seven diagnosability
// commands.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the group's commands.
void Diag_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void Diag_Cmd_quit(PellumEnv* env);

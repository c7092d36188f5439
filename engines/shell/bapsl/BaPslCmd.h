// The BaPsl command group of the engines layer: check_pslspec_ba.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the group's commands.
void BaPsl_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void BaPsl_Cmd_quit(PellumEnv* env);

// The command groups of the engines layer, registered as one layer package.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registrars of the 23 command groups, in their fixed order.
void OmbrelShell_init(PellumEnv* env);
// Their quits, in the same order.
void OmbrelShell_quit(PellumEnv* env);

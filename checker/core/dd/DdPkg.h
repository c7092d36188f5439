// The BDD layer's life cycle: the DD manager ("+2_dd_manager") and the DD
// variables handler ("+3_dd_vars_hand") of an environment. The operations
// on the manager (and dynamic reordering) are in DDMgr.h.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/dd/VarsHandler.h"

// Creates the DD manager and the variables handler on it and stores them.
void Dd_Pkg_init(PellumEnv* env);
// Removes both; the handler is destroyed first (dissolving its variable
// blocks while the package still exists), then the manager.
void Dd_Pkg_quit(PellumEnv* env);

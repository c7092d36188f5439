// The module hierarchy's life cycle: the root of the hierarchy of an
// environment ("+0_hrc_hierarchy") is created empty by init, filled by the
// flattening, and destroyed with its whole tree by quit.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Hrc_Pkg_init(PellumEnv* env);
void Hrc_Pkg_quit(PellumEnv* env);

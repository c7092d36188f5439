// The Tressel add-on's life cycle.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Tressel_Pkg_init(PellumEnv* env);
void Tressel_Pkg_quit(PellumEnv* env);

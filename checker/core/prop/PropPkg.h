// The property package's life cycle: the property database of an
// environment is created by init and destroyed by quit.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Prop_Pkg_init(PellumEnv* env);
void Prop_Pkg_quit(PellumEnv* env);

// Life cycle of the Ic3 package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Ic3_Pkg_init(PellumEnv* env);
void Ic3_Pkg_quit(PellumEnv* env);

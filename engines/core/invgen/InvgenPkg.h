// Life cycle of the Invgen package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Invgen_Pkg_init(PellumEnv* env);
void Invgen_Pkg_quit(PellumEnv* env);

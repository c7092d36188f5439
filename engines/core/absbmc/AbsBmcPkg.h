// Life cycle of the AbsBmc package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void AbsBmc_Pkg_init(PellumEnv* env);
void AbsBmc_Pkg_quit(PellumEnv* env);

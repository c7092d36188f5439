// Life cycle of the Plenix package of the safety layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Plenix_Pkg_init(PellumEnv* env);
void Plenix_Pkg_quit(PellumEnv* env);

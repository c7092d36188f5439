// Life cycle of the Cegar package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Cegar_Pkg_init(PellumEnv* env);
void Cegar_Pkg_quit(PellumEnv* env);

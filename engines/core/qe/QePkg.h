// Life cycle of the Qe package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Qe_Pkg_init(PellumEnv* env);
void Qe_Pkg_quit(PellumEnv* env);

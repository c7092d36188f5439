// Life cycle of the Simp package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Simp_Pkg_init(PellumEnv* env);
void Simp_Pkg_quit(PellumEnv* env);

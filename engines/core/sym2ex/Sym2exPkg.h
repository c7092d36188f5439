// Life cycle of the Sym2ex package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Sym2ex_Pkg_init(PellumEnv* env);
void Sym2ex_Pkg_quit(PellumEnv* env);

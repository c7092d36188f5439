// Life cycle of the Gr package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Gr_Pkg_init(PellumEnv* env);
void Gr_Pkg_quit(PellumEnv* env);

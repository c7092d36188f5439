// Life cycle of the IcoiMc package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void IcoiMc_Pkg_init(PellumEnv* env);
void IcoiMc_Pkg_quit(PellumEnv* env);

// Life cycle of the Cores package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Cores_Pkg_init(PellumEnv* env);
void Cores_Pkg_quit(PellumEnv* env);

// Life cycle of the BaPsl package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void BaPsl_Pkg_init(PellumEnv* env);
void BaPsl_Pkg_quit(PellumEnv* env);

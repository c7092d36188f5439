// Life cycle of the Yorl package of the safety layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Yorl_Pkg_init(PellumEnv* env);
void Yorl_Pkg_quit(PellumEnv* env);

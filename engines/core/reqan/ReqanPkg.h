// Life cycle of the Reqan package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Reqan_Pkg_init(PellumEnv* env);
void Reqan_Pkg_quit(PellumEnv* env);

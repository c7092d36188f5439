// Life cycle of the Abstraction package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Abstraction_Pkg_init(PellumEnv* env);
void Abstraction_Pkg_quit(PellumEnv* env);

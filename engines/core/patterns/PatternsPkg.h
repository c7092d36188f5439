// Life cycle of the Patterns package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Patterns_Pkg_init(PellumEnv* env);
void Patterns_Pkg_quit(PellumEnv* env);

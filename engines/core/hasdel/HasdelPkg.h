// Life cycle of the Hasdel package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Hasdel_Pkg_init(PellumEnv* env);
void Hasdel_Pkg_quit(PellumEnv* env);
// Quit, then init.
void Hasdel_Pkg_reset(PellumEnv* env);

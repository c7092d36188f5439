// Life cycle of the Quorin package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Quorin_Pkg_init(PellumEnv* env);
void Quorin_Pkg_quit(PellumEnv* env);

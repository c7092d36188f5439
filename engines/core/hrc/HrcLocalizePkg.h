// Life cycle of the HrcLocalize package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void HrcLocalize_Pkg_init(PellumEnv* env);
void HrcLocalize_Pkg_quit(PellumEnv* env);

// Life cycle of the Synth package of the safety layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Synth_Pkg_init(PellumEnv* env);
void Synth_Pkg_quit(PellumEnv* env);

// Life cycle of the FaultExt package of the safety layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void FaultExt_Pkg_init(PellumEnv *env);
void FaultExt_Pkg_quit(PellumEnv *env);

// Life cycle of the TraceExecutor package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void TraceExecutor_Pkg_init(PellumEnv* env);
void TraceExecutor_Pkg_quit(PellumEnv* env);

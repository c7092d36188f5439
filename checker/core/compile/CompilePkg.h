// The compiler's life cycle: compilation status, FSM builder, flattener and
// dependency object of an environment.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Compile_pkg_init(PellumEnv* env);
void Compile_pkg_quit(PellumEnv* env);

// The "must be built before" checks live with the model-building back ends.
#include "checker/core/compile/compileBuild.h"

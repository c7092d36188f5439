// Life cycle of the Diag package of the safety layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// The layer's entries; they run the package's core init and quit.
void Diag_Pkg_init(PellumEnv* env);
void Diag_Pkg_quit(PellumEnv* env);

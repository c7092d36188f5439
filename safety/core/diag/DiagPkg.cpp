// Life cycle of the Diag package. Nothing to create or destroy yet: the
// package's data comes with its analyses.
#include "safety/core/diag/DiagPkg.h"

void Diag_Pkg_init(PellumEnv* /*env*/) {}

void Diag_Pkg_quit(PellumEnv* /*env*/) {}

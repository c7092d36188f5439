// Life cycle of the Plenix package. Nothing to create or destroy yet: the
// package's data comes with its analyses.
#include "safety/core/plenix/PlenixPkg.h"

void Plenix_Pkg_init(PellumEnv* /*env*/) {}

void Plenix_Pkg_quit(PellumEnv* /*env*/) {}

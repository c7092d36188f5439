// Life cycle of the FaultExt package. Nothing to create or destroy yet: the
// package's data comes with its analyses.
#include "safety/core/fault_ext/FaultExtPkg.h"

void FaultExt_Pkg_init(PellumEnv* /*env*/) {}

void FaultExt_Pkg_quit(PellumEnv* /*env*/) {}

// Life cycle of the module hierarchy. The hierarchy is not written yet:
// init and quit have nothing to create or destroy.
#include "checker/core/hrc/HrcPkg.h"

void Hrc_Pkg_init(PellumEnv* /*env*/) {}
void Hrc_Pkg_quit(PellumEnv* /*env*/) {}

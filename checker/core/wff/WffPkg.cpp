// Life cycle of the expression package. The expression manager is not
// written yet: init and quit have nothing to create or destroy.
#include "checker/core/wff/WffPkg.h"

void Wff_Pkg_init(PellumEnv* /*env*/) {}
void Wff_Pkg_quit(PellumEnv* /*env*/) {}

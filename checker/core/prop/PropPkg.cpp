// Life cycle of the property package. The property database is not written
// yet: init and quit have nothing to create or destroy.
#include "checker/core/prop/PropPkg.h"

void Prop_Pkg_init(PellumEnv* /*env*/) {}
void Prop_Pkg_quit(PellumEnv* /*env*/) {}

// Life cycle of the Simp package.
// Nothing to create or destroy yet: the package's objects come with its engines.
#include "engines/core/simp/SimpPkg.h"

void Simp_Pkg_init(PellumEnv* /*env*/) {}

void Simp_Pkg_quit(PellumEnv* /*env*/) {}

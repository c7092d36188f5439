// Life cycle of the IcoiMc package.
// Nothing to create or destroy yet: the package's objects come with its engines.
#include "engines/core/icoimc/IcoiMcPkg.h"

void IcoiMc_Pkg_init(PellumEnv* /*env*/) {}

void IcoiMc_Pkg_quit(PellumEnv* /*env*/) {}

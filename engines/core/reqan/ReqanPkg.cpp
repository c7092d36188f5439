// Life cycle of the Reqan package.
// Nothing to create or destroy yet: the package's objects come with its engines.
#include "engines/core/reqan/ReqanPkg.h"

void Reqan_Pkg_init(PellumEnv* /*env*/) {}

void Reqan_Pkg_quit(PellumEnv* /*env*/) {}

// Life cycle of the Sugar package.
// Nothing to create or destroy yet: the package's objects come with its engines.
#include "engines/core/sugar/SugarPkg.h"

void Sugar_Pkg_init(PellumEnv* /*env*/) {}

void Sugar_Pkg_quit(PellumEnv* /*env*/) {}

// Life cycle of the Patterns package.
// Nothing to create or destroy yet: the package's objects come with its engines.
#include "engines/core/patterns/PatternsPkg.h"

void Patterns_Pkg_init(PellumEnv* /*env*/) {}

void Patterns_Pkg_quit(PellumEnv* /*env*/) {}

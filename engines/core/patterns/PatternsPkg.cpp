// Life cycle of the Patterns package: the patterns checker joins the type
// checker of the symbol table.
#include "engines/core/patterns/PatternsPkg.h"

#include "engines/core/patterns/Patterns.h"

void Patterns_Pkg_init(PellumEnv* env) { Patterns_register_checker(env); }

void Patterns_Pkg_quit(PellumEnv* /*env*/) {}

// Life cycle of the HrcLocalize package.
// Nothing to create or destroy yet: the package's objects come with its engines.
#include "engines/core/hrc/HrcLocalizePkg.h"

void HrcLocalize_Pkg_init(PellumEnv* /*env*/) {}

void HrcLocalize_Pkg_quit(PellumEnv* /*env*/) {}

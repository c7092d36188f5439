// Life cycle of the BmcItp package.
// Nothing to create or destroy yet: the package's objects come with its engines.
#include "engines/core/ic3/BmcItpPkg.h"

void BmcItp_Pkg_init(PellumEnv* /*env*/) {}

void BmcItp_Pkg_quit(PellumEnv* /*env*/) {}

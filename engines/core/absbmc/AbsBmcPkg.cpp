// Life cycle of the AbsBmc package.
// It only announces itself: the package's own objects come with its engines.
#include "engines/core/absbmc/AbsBmcPkg.h"

#include "engines/core/PkgLog.h"

void AbsBmc_Pkg_init(PellumEnv* env) {
  PkgLog_verbose(env, "Initializing the AbsBmc package...\n");
}

void AbsBmc_Pkg_quit(PellumEnv* env) {
  PkgLog_verbose(env, "Quitting the AbsBmc package...\n");
}

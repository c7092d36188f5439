// Life cycle of the Invgen package.
// It only announces itself: the package's own objects come with its engines.
#include "engines/core/invgen/InvgenPkg.h"

#include "engines/core/PkgLog.h"

void Invgen_Pkg_init(PellumEnv* env) {
  PkgLog_verbose(env, "Initializing the Invgen package... \n");
}

void Invgen_Pkg_quit(PellumEnv* env) {
  PkgLog_verbose(env, "Quitting the Invgen package... \n");
}

// Life cycle of the Cegar package.
// It only announces itself: the package's own objects come with its engines.
#include "engines/core/cegar/CegarPkg.h"

#include "engines/core/PkgLog.h"

void Cegar_Pkg_init(PellumEnv* env) {
  PkgLog_verbose(env, "Initializing the Cegar package...\n");
}

void Cegar_Pkg_quit(PellumEnv* env) {
  PkgLog_verbose(env, "Quitting the Cegar package...\n");
}

// Life cycle of the Qe package.
// It only announces itself: the package's own objects come with its engines.
#include "engines/core/qe/QePkg.h"

#include "engines/core/PkgLog.h"

void Qe_Pkg_init(PellumEnv* env) {
  PkgLog_verbose(env, "Initializing the QE package...\n");
}

void Qe_Pkg_quit(PellumEnv* env) {
  PkgLog_verbose(env, "Quitting the QE package...\n");
}

// Life cycle of the Gr package.
// It only announces itself: the package's own objects come with its engines.
#include "engines/core/simp/GrPkg.h"

#include "engines/core/PkgLog.h"

void Gr_Pkg_init(PellumEnv* env) {
  PkgLog_verbose(env, "Initializing the GR package... \n");
}

void Gr_Pkg_quit(PellumEnv* env) {
  PkgLog_verbose(env, "Quitting the GR package... \n");
}

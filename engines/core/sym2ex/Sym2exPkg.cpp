// Life cycle of the Sym2ex package.
// It only announces itself: the package's own objects come with its engines.
#include "engines/core/sym2ex/Sym2exPkg.h"

#include "engines/core/PkgLog.h"

void Sym2ex_Pkg_init(PellumEnv* env) {
  PkgLog_verbose(env, "Initializing the Sym2ex package... \n");
}

void Sym2ex_Pkg_quit(PellumEnv* env) {
  PkgLog_verbose(env, "Quitting the Sym2ex package... \n");
}

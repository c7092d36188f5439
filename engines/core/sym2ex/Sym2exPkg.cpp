// Life cycle of the Sym2ex package: its options come with the package.
#include "engines/core/sym2ex/Sym2exPkg.h"

#include "engines/core/PkgLog.h"
#include "engines/core/sym2ex/Sym2ex.h"

void Sym2ex_Pkg_init(PellumEnv* env) {
  PkgLog_verbose(env, "Initializing the Sym2ex package... \n");
  Sym2ex_init_opt(env);
}

void Sym2ex_Pkg_quit(PellumEnv* env) {
  PkgLog_verbose(env, "Quitting the Sym2ex package... \n");
}

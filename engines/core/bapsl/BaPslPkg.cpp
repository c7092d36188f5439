// Life cycle of the BaPsl package.
// It announces itself and marks the environment with the flag "ba_psl_initialized".
#include "engines/core/bapsl/BaPslPkg.h"

#include "checker/core/cinit/PellumEnv.h"
#include "engines/core/PkgLog.h"

void BaPsl_Pkg_init(PellumEnv* env) {
  PkgLog_verbose(env, "Initializing the BaPsl package... \n");
  PellumEnv_set_flag(env, "ba_psl_initialized", true);
}

void BaPsl_Pkg_quit(PellumEnv* env) {
  PkgLog_verbose(env, "Quitting the BaPsl package... \n");
}

// Life cycle of the Cores package.
// It announces itself and marks the environment with the flag "cores_initialized".
#include "engines/core/cores/CoresPkg.h"

#include "checker/core/cinit/PellumEnv.h"
#include "engines/core/PkgLog.h"

void Cores_Pkg_init(PellumEnv* env) {
  PkgLog_verbose(env, "Initializing the Cores package... \n");
  PellumEnv_set_flag(env, "cores_initialized", true);
}

void Cores_Pkg_quit(PellumEnv* env) {
  PkgLog_verbose(env, "Quitting the Cores package... \n");
}

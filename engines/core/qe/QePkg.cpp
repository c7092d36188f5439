// Life cycle of the Qe package: the cube timer of the SMT engine, the
// qe.* options and the walkers of the QE node types.
#include "engines/core/qe/QePkg.h"

#include "engines/core/PkgLog.h"
#include "engines/core/qe/Qe.h"
#include "engines/core/qe/qsol/QeQsol.h"
#include "engines/core/qe/utils/QeWalkers.h"

void Qe_Pkg_init(PellumEnv* env) {
  PkgLog_verbose(env, "Initializing the QE package...\n");
  Qe_Qsol_init_timers(env);
  Qe_register_options(env);
  Qe_register_walkers(env);
}

void Qe_Pkg_quit(PellumEnv* env) {
  PkgLog_verbose(env, "Quitting the QE package...\n");
  Qe_unregister_walkers(env);
  Qe_remove_options(env);
  Qe_Qsol_quit_timers(env);
}

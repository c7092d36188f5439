// The safety layer's core packages as one layer package.
#include "safety/core/VantorCore.h"

#include "safety/core/diag/DiagPkg.h"
#include "safety/core/fault_ext/FaultExtPkg.h"
#include "safety/core/plenix/PlenixPkg.h"
#include "safety/core/sa/SaPkg.h"
#include "safety/core/synth/SynthPkg.h"
#include "safety/core/yorl/YorlPkg.h"

// Starts six packages on one environment, one after another, and stops them in exactly the
// opposite order. A package added to one list therefore belongs at the mirrored place in the
// other.
void VantorCore_init(PellumEnv* env) {
  Sa_Pkg_init(env);
  Diag_Pkg_init(env);
  FaultExt_Pkg_init(env);
  Plenix_Pkg_init(env);
  Synth_Pkg_init(env);
  Yorl_Pkg_init(env);
}

void VantorCore_quit(PellumEnv* env) {
  Yorl_Pkg_quit(env);
  Synth_Pkg_quit(env);
  Plenix_Pkg_quit(env);
  FaultExt_Pkg_quit(env);
  Diag_Pkg_quit(env);
  Sa_Pkg_quit(env);
}

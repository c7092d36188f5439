// The safety layer's command groups as one layer package.
#include "safety/shell/VantorShell.h"

#include "safety/core/diag/DiagCmd.h"
#include "safety/core/fault_ext/FaultExtCmd.h"
#include "safety/core/plenix/PlenixCmd.h"
#include "safety/core/yorl/YorlCmd.h"
#include "safety/shell/sa/SaCmd.h"
#include "safety/shell/synth/SynthCmd.h"

// Starts the six command groups one after another on the same env and stops them in exactly the
// reverse order. A group added to the init needs its quit at the mirrored place.
void VantorShell_init(PellumEnv* env) {
  Sa_Cmd_init(env);
  Diag_Cmd_init(env);
  FaultExt_Cmd_init(env);
  Plenix_Cmd_init(env);
  Synth_Cmd_init(env);
  Yorl_Cmd_init(env);
}

void VantorShell_quit(PellumEnv* env) {
  Yorl_Cmd_quit(env);
  Synth_Cmd_quit(env);
  Plenix_Cmd_quit(env);
  FaultExt_Cmd_quit(env);
  Diag_Cmd_quit(env);
  Sa_Cmd_quit(env);
}

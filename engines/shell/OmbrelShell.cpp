// The engines layer's command groups as one layer package.
#include "engines/shell/OmbrelShell.h"

#include "engines/shell/absbmc/AbsBmcCmd.h"
#include "engines/shell/abstraction/AbstractionCmd.h"
#include "engines/shell/aig/AigCmd.h"
#include "engines/shell/automata/AutomataCmd.h"
#include "engines/shell/bapsl/BaPslCmd.h"
#include "engines/shell/bmcitp/BmcItpCmd.h"
#include "engines/shell/cegar/CegarCmd.h"
#include "engines/shell/cores/CoresCmd.h"
#include "engines/shell/crmc/CrmcCmd.h"
#include "engines/shell/gr/GrCmd.h"
#include "engines/shell/hasdel/HasdelCmd.h"
#include "engines/shell/hrc/HrcCmd.h"
#include "engines/shell/ic3/Ic3Cmd.h"
#include "engines/shell/icoimc/IcoiMcCmd.h"
#include "engines/shell/invgen/InvgenCmd.h"
#include "engines/shell/patterns/PatternsCmd.h"
#include "engines/shell/qe/QeCmd.h"
#include "engines/shell/quorin/QuorinCmd.h"
#include "engines/shell/reqan/ReqanCmd.h"
#include "engines/shell/simp/SimpCmd.h"
#include "engines/shell/sugar/SugarCmd.h"
#include "engines/shell/sym2ex/Sym2exCmd.h"
#include "engines/shell/trace_executor/TraceExecutorCmd.h"

// Fans one init and one quit call out to the command groups of the engines layer, passing the same
// environment to each. The two functions hold parallel lists that must stay in step: a group named
// in only one of them would either keep its commands after the quit or be asked to remove what it
// never registered. The calls return nothing, so no result is checked between them.
void OmbrelShell_init(PellumEnv* env) {
  AbsBmc_Cmd_init(env);
  Abstraction_Cmd_init(env);
  Aig_Cmd_init(env);
  Automata_Cmd_init(env);
  BaPsl_Cmd_init(env);
  BmcItp_Cmd_init(env);
  Cegar_Cmd_init(env);
  Cores_Cmd_init(env);
  Crmc_Cmd_init(env);
  Gr_Cmd_init(env);
  Hasdel_Cmd_init(env);
  Hrc_Cmd_init(env);
  Ic3_Cmd_init(env);
  IcoiMc_Cmd_init(env);
  Invgen_Cmd_init(env);
  // Quorin comes before Patterns, the one departure from alphabetical order, and the quit list
  // repeats it.
  Quorin_Cmd_init(env);
  Patterns_Cmd_init(env);
  Qe_Cmd_init(env);
  Reqan_Cmd_init(env);
  Simp_Cmd_init(env);
  Sugar_Cmd_init(env);
  Sym2ex_Cmd_init(env);
  TraceExecutor_Cmd_init(env);
}

// Runs first to last, not in reverse, so a group that came to depend on an earlier one would find
// that one already gone.
void OmbrelShell_quit(PellumEnv* env) {
  AbsBmc_Cmd_quit(env);
  Abstraction_Cmd_quit(env);
  Aig_Cmd_quit(env);
  Automata_Cmd_quit(env);
  BaPsl_Cmd_quit(env);
  BmcItp_Cmd_quit(env);
  Cegar_Cmd_quit(env);
  Cores_Cmd_quit(env);
  Crmc_Cmd_quit(env);
  Gr_Cmd_quit(env);
  Hasdel_Cmd_quit(env);
  Hrc_Cmd_quit(env);
  Ic3_Cmd_quit(env);
  IcoiMc_Cmd_quit(env);
  Invgen_Cmd_quit(env);
  Quorin_Cmd_quit(env);
  Patterns_Cmd_quit(env);
  Qe_Cmd_quit(env);
  Reqan_Cmd_quit(env);
  Simp_Cmd_quit(env);
  Sugar_Cmd_quit(env);
  Sym2ex_Cmd_quit(env);
  TraceExecutor_Cmd_quit(env);
}

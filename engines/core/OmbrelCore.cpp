// The engines layer's core packages as one layer package.
#include "engines/core/OmbrelCore.h"

#include "engines/core/absbmc/AbsBmcPkg.h"
#include "engines/core/abstraction/AbstractionPkg.h"
#include "engines/core/aig/AigPkg.h"
#include "engines/core/automata/AutomataPkg.h"
#include "engines/core/bapsl/BaPslPkg.h"
#include "engines/core/cegar/CegarPkg.h"
#include "engines/core/cores/CoresPkg.h"
#include "engines/core/hasdel/HasdelPkg.h"
#include "engines/core/hrc/HrcLocalizePkg.h"
#include "engines/core/ic3/BmcItpPkg.h"
#include "engines/core/ic3/Ic3Pkg.h"
#include "engines/core/icoimc/IcoiMcPkg.h"
#include "engines/core/invgen/InvgenPkg.h"
#include "engines/core/patterns/PatternsPkg.h"
#include "engines/core/qe/QePkg.h"
#include "engines/core/quorin/QuorinPkg.h"
#include "engines/core/reqan/ReqanPkg.h"
#include "engines/core/simp/GrPkg.h"
#include "engines/core/simp/SimpPkg.h"
#include "engines/core/sugar/SugarPkg.h"
#include "engines/core/sym2ex/Sym2exPkg.h"
#include "engines/core/trace_executor/TraceExecutorPkg.h"

// Takes the core packages up and down by passing one environment to each package's own init or
// quit, with no state kept here. A package needs a line in both lists: without its quit,
// Abstraction, for one, would leave its option registered and its timers undestroyed. Neither
// function returns a result, so a caller learns of no failure from them.
void OmbrelCore_init(PellumEnv* env) {
  AbsBmc_Pkg_init(env);
  Abstraction_Pkg_init(env);
  Aig_Pkg_init(env);
  Automata_Pkg_init(env);
  BaPsl_Pkg_init(env);
  BmcItp_Pkg_init(env);
  Cegar_Pkg_init(env);
  Cores_Pkg_init(env);
  Gr_Pkg_init(env);
  Hasdel_Pkg_init(env);
  HrcLocalize_Pkg_init(env);
  Ic3_Pkg_init(env);
  IcoiMc_Pkg_init(env);
  Invgen_Pkg_init(env);
  // Quorin goes ahead of Patterns, here and in the quits, the one break in alphabetical order:
  // sorting the list would change the order of the calls.
  Quorin_Pkg_init(env);
  Patterns_Pkg_init(env);
  Qe_Pkg_init(env);
  Reqan_Pkg_init(env);
  Simp_Pkg_init(env);
  Sugar_Pkg_init(env);
  Sym2ex_Pkg_init(env);
  TraceExecutor_Pkg_init(env);
}

void OmbrelCore_quit(PellumEnv* env) {
  // Not the reverse of the inits: when TraceExecutor quits, the other 21 have already quit, so a
  // quit must not rely on a package listed above it.
  AbsBmc_Pkg_quit(env);
  Abstraction_Pkg_quit(env);
  Aig_Pkg_quit(env);
  Automata_Pkg_quit(env);
  BaPsl_Pkg_quit(env);
  BmcItp_Pkg_quit(env);
  Cegar_Pkg_quit(env);
  Cores_Pkg_quit(env);
  Gr_Pkg_quit(env);
  Hasdel_Pkg_quit(env);
  HrcLocalize_Pkg_quit(env);
  Ic3_Pkg_quit(env);
  IcoiMc_Pkg_quit(env);
  Invgen_Pkg_quit(env);
  Quorin_Pkg_quit(env);
  Patterns_Pkg_quit(env);
  Qe_Pkg_quit(env);
  Reqan_Pkg_quit(env);
  Simp_Pkg_quit(env);
  Sugar_Pkg_quit(env);
  Sym2ex_Pkg_quit(env);
  TraceExecutor_Pkg_quit(env);
}

// Life cycle of the Ic3 package.
// It owns the paths of the external portfolio engines (options ic3.sat_portfolio_exe
// and ic3.smt_portfolio_exe).
#include "engines/core/ic3/Ic3Pkg.h"

#include "engines/core/ic3/Ic3.h"

void Ic3_Pkg_init(PellumEnv* env) { Ic3_opt_init(env); }

void Ic3_Pkg_quit(PellumEnv* env) { Ic3_opt_quit(env); }

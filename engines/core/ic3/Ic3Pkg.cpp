// Life cycle of the Ic3 package.
// It owns the paths of the external portfolio engines (options ic3.sat_portfolio_exe
// and ic3.smt_portfolio_exe).
#include "engines/core/ic3/Ic3Pkg.h"

#include "checker/core/opt/opt.h"

void Ic3_Pkg_init(PellumEnv* env) {
  OptsHandler* opts = opt_handler(env);
  OptsHandler_register_generic_option(opts, "ic3.sat_portfolio_exe", "", true);
  OptsHandler_register_generic_option(opts, "ic3.smt_portfolio_exe", "", true);
}

void Ic3_Pkg_quit(PellumEnv* env) {
  OptsHandler* opts = opt_handler(env);
  OptsHandler_remove_option(opts, "ic3.sat_portfolio_exe");
  OptsHandler_remove_option(opts, "ic3.smt_portfolio_exe");
}

// The BMC options.
//
// The options are registered with their kinds and defaults; the checks that
// keep `bmc_length` and `bmc_loopback` consistent and the canonical getters of
// the algorithm names come with the BMC engines. The package's quit is one
// of the set-up services (checker/shell/bmc/ShellBmc.cpp).
#include "checker/core/bmc/BmcPkg.h"

#include "checker/core/opt/opt.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/Logger.h"

namespace {

constexpr char kBmcOptGuard[] = "__bmc_opt_initialized__";

bool already_registered(OptsHandler* opts) {
  return OptsHandler_is_option_registered(opts, kBmcOptGuard) &&
         OptsHandler_get_bool_option_value(opts, kBmcOptGuard);
}

}  // namespace

void Bmc_init_opt(PellumEnv* env) {
  OptsHandler* opts = opt_handler(env);
  if (already_registered(opts)) return;

  OptsHandler_register_bool_option(opts, "bmc_mode", false, false);
  OptsHandler_register_generic_option(opts, "bmc_dimacs_filename", "@f_k@k_l@l_n@n", true);
  OptsHandler_register_generic_option(opts, "bmc_invar_dimacs_filename", "@f_invar_n@n", true);
  OptsHandler_register_int_option(opts, "bmc_length", 10, true);
  OptsHandler_register_generic_option(opts, "bmc_loopback", "*", true);
  OptsHandler_register_generic_option(opts, "bmc_invar_alg", "classic", true);
  OptsHandler_register_generic_option(opts, "bmc_inc_invar_alg", "dual", true);
  OptsHandler_register_bool_option(opts, "bmc_optimized_tableau", true, true);
  OptsHandler_register_bool_option(opts, "bmc_force_pltl_tableau", false, true);
  OptsHandler_register_bool_option(opts, "bmc_sbmc_il_opt", true, false);
  OptsHandler_register_bool_option(opts, "bmc_sbmc_gf_fg_opt", true, true);
  OptsHandler_register_bool_option(opts, "bmc_sbmc_cache_opt", true, false);
  OptsHandler_register_bool_option(opts, kBmcOptGuard, true, false);
}

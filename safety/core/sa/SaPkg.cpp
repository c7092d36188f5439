// The safety-analysis options and their command-line flags.
//
// The options are registered once per options handler, guarded by the
// private boolean "__sa_options_initialized__". The switches between Tressel
// and Ferlan mode also select the XML trace printer; that link is made by the
// mode triggers, which come with the trace plug-ins.
#include "safety/core/sa/SaPkg.h"

#include "checker/core/cinit/Cmdline.h"
#include "checker/core/opt/opt.h"

namespace {

constexpr char kSaGuard[] = "__sa_options_initialized__";

bool already_registered(OptsHandler* opts) {
  return OptsHandler_is_option_registered(opts, kSaGuard) &&
         OptsHandler_get_bool_option_value(opts, kSaGuard);
}

void sa_flag(const char* flag, const char* arg, const char* option, const char* help) {
  PellumCore_add_cmdline_option(flag, help, arg, option, true, false, nullptr, nullptr);
}

}  // namespace

void Sa_Pkg_init(PellumEnv* env) { Sa_init_opt(env); }

void Sa_Pkg_quit(PellumEnv* /*env*/) {}

bool Sa_init_opt(PellumEnv* env) {
  OptsHandler* opts = opt_handler(env);
  if (already_registered(opts)) return true;

  OptsHandler_register_bool_option(opts, "sa_ft_layering", false, true);
  OptsHandler_register_bool_option(opts, "sa_ft_dcoi", false, true);
  OptsHandler_register_bool_option(opts, "sa_fmea_compact", false, true);
  OptsHandler_register_generic_option(opts, "sa_fm_file", "", true);
  OptsHandler_register_bool_option(opts, "sa_tressel", false, true);
  OptsHandler_register_generic_option(opts, "sa_tressel_task_file", nullptr, true);
  OptsHandler_register_bool_option(opts, "sa_ferlan", false, true);
  OptsHandler_register_generic_option(opts, "sa_ferlan_task_file", nullptr, true);
  Sa_add_cmdline_options();
  return OptsHandler_register_bool_option(opts, kSaGuard, true, false);
}

void Sa_add_cmdline_options() {
  sa_flag("-vars_order", "t", OPT_VARS_ORDER_TYPE,
          "sets the default static variable order to type \"t\" (sa package only)");
  sa_flag("-sa_ft_layering", nullptr, "sa_ft_layering",
          "enables use of layered fault tree computation (sa package)");
  sa_flag("-sa_ft_dcoi", nullptr, "sa_ft_dcoi", "enables use of DCOI fault tree computation (sa package)");
  sa_flag("-sa_fmea_compact", nullptr, "sa_fmea_compact",
          "enables generation of non-redundant fmea tables (sa package)");
  sa_flag("-sa_fm_file", "f", "sa_fm_file", "sets failure mode file to \"f\" (sa package)");
  sa_flag("-sa_tressel", nullptr, "sa_tressel", "enables TRESSEL toolset compatibility (sa package)");
  sa_flag("-sa_tressel_task", "f", "sa_tressel_task_file",
          "reads TRESSEL task information from file \"f\" (sa package)");
  sa_flag("-sa_ferlan", nullptr, "sa_ferlan", "enables FERLAN toolset compatibility (sa package)");
  sa_flag("-sa_ferlan_task", "f", "sa_ferlan_task_file",
          "reads FERLAN task information from file \"f\" (sa package)");
}

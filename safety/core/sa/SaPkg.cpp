// The safety-analysis options and their command-line flags.
//
// The options are registered once per options handler, guarded by the
// private boolean "__sa_options_initialized__". Turning Tressel or Ferlan mode
// on also makes the XML dumper the default trace plug-in.
#include "safety/core/sa/SaPkg.h"

#include <cstdint>
#include <cstring>

#include "checker/core/cinit/Cmdline.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"

namespace {

constexpr char kSaGuard[] = "__sa_options_initialized__";

bool already_registered(OptsHandler* opts) {
  return OptsHandler_is_option_registered(opts, kSaGuard) &&
         OptsHandler_get_bool_option_value(opts, kSaGuard);
}

// Environment key of the XML dumper's plug-in number plus one, stored by the
// trace package.
constexpr char kXmlDumperKey[] = "env_trace_xml_dumper";

// sa_tressel and sa_ferlan: switching the mode on (set or reset to "1")
// selects the XML dumper as the default trace plug-in; the change is accepted
// when that selection is. Every other change is accepted as it is.
bool sa_mode_trigger(OptsHandler* opts, const char* /*name*/, const char* value,
                     Trigger_Action action, void* arg) {
  const bool set_or_reset = action == ACTION_SET || action == ACTION_RESET;
  if (!set_or_reset || value == nullptr || std::strcmp(value, "1") != 0) return true;
  auto* env = static_cast<PellumEnv*>(arg);
  const auto stored = reinterpret_cast<std::intptr_t>(PellumEnv_get_value(env, kXmlDumperKey));
  return OptsHandler_set_int_option_value(opts, OPT_DEFAULT_TRACE_PLUGIN, static_cast<int>(stored) - 1);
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
  OptsHandler_add_option_trigger(opts, "sa_tressel", sa_mode_trigger, env);
  OptsHandler_register_generic_option(opts, "sa_tressel_task_file", nullptr, true);
  OptsHandler_register_bool_option(opts, "sa_ferlan", false, true);
  OptsHandler_add_option_trigger(opts, "sa_ferlan", sa_mode_trigger, env);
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

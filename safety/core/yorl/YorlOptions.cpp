// The Yorl options: the switch that enables the package, the paths of its
// five specification files and two values, each settable from the command
// line.
#include "safety/core/yorl/YorlOptions.h"

#include "checker/core/cinit/Cmdline.h"
#include "checker/core/opt/opt.h"
#include "safety/core/synth/specfiles/SpecFiles.h"

namespace {

constexpr char kGuard[] = "__yorl_options_initialized__";

// The free-text options, in registration order.
constexpr const char* kTextOptions[] = {
    "synth_yorl_task_file",       "synth_yorl_mission_file", "synth_yorl_fdirspec_file",
    "synth_yorl_tfpg_assoc_file", "synth_yorl_sys_obs",      "synth_yorl_sampling_rate",
    "synth_yorl_timed_var",
};

void yorl_flag(const char* flag, const char* arg, const char* option, const char* help) {
  PellumCore_add_cmdline_option(flag, help, arg, option, true, false, nullptr, nullptr);
}

}  // namespace

void Yorl_init_options(PellumEnv* env) {
  OptsHandler* opts = opt_handler(env);
  if (OptsHandler_is_option_registered(opts, kGuard) && OptsHandler_get_bool_option_value(opts, kGuard)) {
    return;
  }
  OptsHandler_register_bool_option(opts, "synth_yorl", false, true);
  OptsHandler_add_option_trigger(opts, "synth_yorl", spec_xml_trace_trigger, env);
  for (const char* name : kTextOptions) OptsHandler_register_generic_option(opts, name, nullptr, true);
  Yorl_add_cmdline_options();
  OptsHandler_register_bool_option(opts, kGuard, true, false);
}

void Yorl_add_cmdline_options() {
  yorl_flag("-synth_yorl", nullptr, "synth_yorl", "enables YORL toolset compatibility (yorl package)");
  yorl_flag("-synth_yorl_task", "f", "synth_yorl_task_file",
            "reads YORL task information from file \"f\" (yorl package)");
  yorl_flag("-synth_yorl_mission", "f", "synth_yorl_mission_file",
            "reads YORL mission information from file \"f\" (yorl package)");
  yorl_flag("-synth_yorl_fdirspec", "f", "synth_yorl_fdirspec_file",
            "reads YORL fdirspec information from file \"f\" (yorl package)");
  yorl_flag("-synth_yorl_tfpg_assoc", "f", "synth_yorl_tfpg_assoc_file",
            "reads TFPG-DROSK associations from file \"f\" (yorl package)");
  yorl_flag("-synth_yorl_sys_obs", "f", "synth_yorl_sys_obs",
            "reads the system observables from file \"f\" (yorl package)");
  yorl_flag("-synth_yorl_sampling_rate", "v", "synth_yorl_sampling_rate",
            "reads the sampling rate from value \"v\" (yorl package)");
  yorl_flag("-synth_yorl_timed_var", "v", "synth_yorl_timed_var",
            "reads the variable defining timed transitions from \"v\" (yorl package)");
}

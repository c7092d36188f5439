// The Plenix options: the switch that enables the package and the paths of
// its three specification files, each settable from the command line.
#include "safety/core/plenix/PlenixOptions.h"

#include "checker/core/cinit/Cmdline.h"
#include "checker/core/opt/opt.h"
#include "safety/core/synth/specfiles/SpecFiles.h"

namespace {

// Registers the Plenix options and then their command-line flags, once per options handler:
// Plenix_init_options sets the private guard option last, and a later call that finds it true
// returns at once. A flag is tied to its option by the option's name alone, so the name strings in
// Plenix_init_options and Plenix_add_cmdline_options must stay the same.
constexpr char kGuard[] = "__plenix_options_initialized__";

void plenix_flag(const char* flag, const char* arg, const char* option, const char* help) {
  PellumCore_add_cmdline_option(flag, help, arg, option, true, false, nullptr, nullptr);
}

}  // namespace

void Plenix_init_options(PellumEnv* env) {
  OptsHandler* opts = opt_handler(env);
  // The guard's value is asked for only once the option is known to be registered; on the first
  // call && stops at the first test.
  if (OptsHandler_is_option_registered(opts, kGuard) && OptsHandler_get_bool_option_value(opts, kGuard)) {
    return;
  }
  OptsHandler_register_bool_option(opts, "synth_plenix", false, true);
  // The trigger refers to the option by name, so the option is registered just before it.
  OptsHandler_add_option_trigger(opts, "synth_plenix", spec_xml_trace_trigger, env);
  OptsHandler_register_generic_option(opts, "synth_plenix_task_file", nullptr, true);
  OptsHandler_register_generic_option(opts, "synth_plenix_mission_file", nullptr, true);
  OptsHandler_register_generic_option(opts, "synth_plenix_fdirspec_file", nullptr, true);
  Plenix_add_cmdline_options();
  OptsHandler_register_bool_option(opts, kGuard, true, false);
}

void Plenix_add_cmdline_options() {
  plenix_flag("-synth_plenix", nullptr, "synth_plenix",
              "enables PLENIX toolset compatibility (plenix package)");
  plenix_flag("-synth_plenix_task", "f", "synth_plenix_task_file",
              "reads PLENIX task information from file \"f\" (plenix package)");
  plenix_flag("-synth_plenix_mission", "f", "synth_plenix_mission_file",
              "reads PLENIX mission information from file \"f\" (plenix package)");
  plenix_flag("-synth_plenix_fdirspec", "f", "synth_plenix_fdirspec_file",
              "reads PLENIX fdirspec information from file \"f\" (plenix package)");
}

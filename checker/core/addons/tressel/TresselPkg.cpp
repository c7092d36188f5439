// Life cycle of the Tressel add-on: it only announces itself; the task-file
// readers keep their data with the safety-analysis packages.
#include "checker/core/addons/tressel/TresselPkg.h"

#include "checker/core/opt/opt.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/Logger.h"

namespace {

// Logs a fixed line (printed as a format: it must hold no '%').
void log_verbose(PellumEnv* env, const char* text) {
  if (opt_verbose_level_above(env, 0)) Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), text);
}

}  // namespace

void Tressel_Pkg_init(PellumEnv* env) { log_verbose(env, "Initializing the Tressel package... \n"); }
void Tressel_Pkg_quit(PellumEnv* env) { log_verbose(env, "Quitting the Tressel package... \n"); }

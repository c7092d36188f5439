// Entry point of the vantor executable.
//
// Installs the tool identity, creates the environment, brings the packages
// up, registers the base command-line flags, parses the command line and runs
// batch or interactive mode, then takes everything down again (unless the
// interactive run asked to leave at once) and returns the run's exit code.
#include "app/PackageTable.h"
#include "app/VantorIdentity.h"
#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"

// The environment of a run that ended with "quit -x".
PellumEnv* vantor_abandoned_env = nullptr;

int main(int argc, char** argv) {
  PellumCoreInitPair packages[VANTOR_LAYER_PACKAGES];
  for (int i = 0; i < VANTOR_LAYER_PACKAGES; ++i) packages[i] = Vantor_layer_packages[i];

  Vantor_install_identity();

  PellumEnv* env = PellumEnv_create();
  PellumCore_init(env, packages, VANTOR_LAYER_PACKAGES);
  PellumCore_register_base_cmdline_options(env);

  int exit_code = 0;
  if (!PellumCore_parse_cmdline_and_run(env, argc, argv, &exit_code)) {
    // "quit -x": leave at once, packages still up. The environment is kept
    // whole and reachable rather than half torn down; the process's end
    // reclaims everything.
    vantor_abandoned_env = env;
    return exit_code;
  }
  PellumCore_quit(env);
  PellumEnv_destroy(env);
  return exit_code;
}

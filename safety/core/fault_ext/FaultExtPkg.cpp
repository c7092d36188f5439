// Life cycle of the FaultExt package: the loaded fault-extension document and
// the loaded Tressel and Ferlan task records.
#include "safety/core/fault_ext/FaultExtPkg.h"

#include "checker/core/cinit/PellumEnv.h"
#include "safety/core/fault_ext/FeMaps.h"
#include "safety/core/fault_ext/task/FerlanTask.h"
#include "safety/core/fault_ext/task/TaskMonitors.h"
#include "safety/core/fault_ext/task/TresselTask.h"

void FaultExt_Pkg_init(PellumEnv * /*env*/) {}

void FaultExt_Pkg_quit(PellumEnv *env) {
  if (PellumEnv_has_value(env, FE_ENV_MAPS))
    FeMaps_destroy(static_cast<FeMaps *>(PellumEnv_remove_value(env, FE_ENV_MAPS)));
  // The safety-analysis package frees the tasks and monitors too; both are
  // idempotent, and doing it here keeps nothing alive past the layer's life.
  Tressel_reset_monitors();
  Tressel_free_task();
  Ferlan_reset_monitors();
  Ferlan_free_task();
}

// Life cycle of the Diag package: the progress flags, the twin-plant
// parameters, the loaded conditions and the twin-plant trace plug-in.
#include "safety/core/diag/DiagPkg.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/Node.h"
#include "checker/core/utils/LinkedStack.h"
#include "safety/core/diag/diagInt.h"

void DiagTwinPlantParams_init(DiagTwinPlantParams* self) {
  self->observables = nullptr;
  self->for_synthesis = false;
  self->history_vars = false;
  self->asynchronous = false;
  self->delta_t_name.clear();
  self->delay_counter = nullptr;
  self->delay = -1.0;
}

// Releases only what the struct holds. The struct itself stays with the caller, and Diag_pkg_quit
// deletes it afterwards.
void DiagTwinPlantParams_deinit(DiagTwinPlantParams* self) {
  if (self->observables != nullptr) {
    LinkedStack_destroy_and_free_elements(
        self->observables, [](void* o) { Diag_Observable_destroy(static_cast<Diag_Observable*>(o)); });
    // Cleared after the release, so a second deinit finds null here and does not destroy the list
    // twice.
    self->observables = nullptr;
  }
  self->delta_t_name.clear();
}

DiagProgress* Diag_get_progress(PellumEnv* env) {
  return PellumEnv_get<DiagProgress>(env, DIAG_ENV_PROGRESS);
}
DiagTwinPlantParams* Diag_get_tp_params(PellumEnv* env) {
  return PellumEnv_get<DiagTwinPlantParams>(env, DIAG_ENV_TP_PARAMS);
}
DiagConditionStore* Diag_get_condition_store(PellumEnv* env) {
  return PellumEnv_get<DiagConditionStore>(env, DIAG_ENV_CONDITIONS);
}

// The environment keeps plain pointers to the three records allocated here, and Diag_pkg_quit must
// take them back and delete them.
void Diag_pkg_init(PellumEnv* env) {
  auto* params = new DiagTwinPlantParams();
  DiagTwinPlantParams_init(params);
  PellumEnv_set_value(env, DIAG_ENV_TP_PARAMS, params);
  PellumEnv_set_value(env, DIAG_ENV_CONDITIONS, new DiagConditionStore());
  PellumEnv_set_value(env, DIAG_ENV_PROGRESS, new DiagProgress());
  const int index = Diag_register_trace_plugin(env);
  // The index is stored one higher than it is: plug-in 0 goes in as 1, so a reader has to subtract
  // one.
  PellumEnv_set_value(env, DIAG_ENV_TRACE_PLUGIN, node_from_int(index + 1));
}

void Diag_pkg_quit(PellumEnv* env) {
  // Each value is taken out of the environment before it is freed, so the getters above cannot
  // hand out a dangling pointer. A missing value gives nothing to free.
  auto* params = static_cast<DiagTwinPlantParams*>(PellumEnv_remove_value(env, DIAG_ENV_TP_PARAMS));
  if (params != nullptr) {
    DiagTwinPlantParams_deinit(params);
    delete params;
  }
  auto* store = static_cast<DiagConditionStore*>(PellumEnv_remove_value(env, DIAG_ENV_CONDITIONS));
  if (store != nullptr) {
    // The conditions have to go first, because they are reached through the store deleted on the
    // next line.
    Diag_destroy_conditions(store->conditions);
    delete store;
  }
  delete static_cast<DiagProgress*>(PellumEnv_remove_value(env, DIAG_ENV_PROGRESS));
  // The value is an integer packed into a node pointer, not an allocation, so it is removed
  // without a delete.
  PellumEnv_remove_value(env, DIAG_ENV_TRACE_PLUGIN);
}

void Diag_Pkg_init(PellumEnv* env) { Diag_pkg_init(env); }

void Diag_Pkg_quit(PellumEnv* env) { Diag_pkg_quit(env); }

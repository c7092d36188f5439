// The compilation status record, kept in the environment under a private
// key. Getters answer 0 when the compile package is not initialised, so a
// command run in a half-started environment refuses instead of crashing.
#include "checker/core/compile/CompileStatus.h"

#include "checker/core/cinit/PellumEnv.h"

namespace {

// Keeps one record of integer flags per environment and routes the generated getters and setters
// through read_flag and write_flag. Those two fetch the record on every call, so no pointer to it
// outlives CompileStatus_destroy here. Without a record, reads give 0 and writes are dropped
// silently.
constexpr const char* kStatusKey = "compile_status";

// The flag is passed as a pointer to member, so one null check serves all fields.
int read_flag(PellumEnv* env, int CompileStatus::*flag) {
  CompileStatus* s = CompileStatus_get(env);
  return s == nullptr ? 0 : s->*flag;
}

void write_flag(PellumEnv* env, int CompileStatus::*flag, int value) {
  CompileStatus* s = CompileStatus_get(env);
  if (s != nullptr) s->*flag = value;
}

}  // namespace

CompileStatus* CompileStatus_get(PellumEnv* env) {
  return env == nullptr ? nullptr : PellumEnv_get<CompileStatus>(env, kStatusKey);
}

void CompileStatus_create(PellumEnv* env) {
  // Deletes the record that was replaced, so a second call starts again with all flags 0 and does
  // not leak.
  delete static_cast<CompileStatus*>(PellumEnv_replace_value(env, kStatusKey, new CompileStatus()));
}

void CompileStatus_destroy(PellumEnv* env) {
  delete static_cast<CompileStatus*>(PellumEnv_remove_value(env, kStatusKey));
}

// The argument is both pasted into the function names and used as the field name, so it must match
// a member of CompileStatus exactly. Setters can only write 1; going back to 0 takes a reset
// function.
#define COMPILE_STATUS_GET_SET(flag)                                                     \
  int CompileStatus_get_##flag(PellumEnv* env) { return read_flag(env, &CompileStatus::flag); } \
  void CompileStatus_set_##flag(PellumEnv* env) { write_flag(env, &CompileStatus::flag, 1); }

COMPILE_STATUS_GET_SET(read_model)
COMPILE_STATUS_GET_SET(hrc_built)
COMPILE_STATUS_GET_SET(flatten_hierarchy)
COMPILE_STATUS_GET_SET(encode_variables)
COMPILE_STATUS_GET_SET(build_model)
COMPILE_STATUS_GET_SET(build_flat_model)
COMPILE_STATUS_GET_SET(build_bool_model)
COMPILE_STATUS_GET_SET(bmc_init)
COMPILE_STATUS_GET_SET(bmc_setup)
COMPILE_STATUS_GET_SET(coi_init)

#undef COMPILE_STATUS_GET_SET

void CompileStatus_reset_read_model(PellumEnv* env) { write_flag(env, &CompileStatus::read_model, 0); }
void CompileStatus_reset_bmc_init(PellumEnv* env) { write_flag(env, &CompileStatus::bmc_init, 0); }
void CompileStatus_reset_bmc_setup(PellumEnv* env) { write_flag(env, &CompileStatus::bmc_setup, 0); }

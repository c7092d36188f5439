// Life cycle of the Plenix package. The package keeps its specification,
// change list and statistics across a reset (the model cleaning resets the
// system and goes on with the loaded files): its quit frees the loaded files
// only when the system quits for good.
#include "safety/core/plenix/PlenixPkg.h"

#include <memory>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/plenix/plenix.h"
#include "safety/core/synth/specfiles/SpecFiles.h"

void Plenix_Pkg_init(PellumEnv* /*env*/) {}

void Plenix_Pkg_quit(PellumEnv* env) {
  if (PellumEnv_has_flag(env, "PLENIX_KEEP_SPEC")) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "PLENIX_KEEP_SPEC: Resetting but keeping the PLENIX Specification.\n");
  }
  if (PellumCore_is_final_quit(env)) {
    spec_holder_free(env, SpecPackage::kPlenix);
    std::unique_ptr<PlenixStats> stats(static_cast<PlenixStats*>(PellumEnv_remove_value(env, ENV_PLENIX_STATS)));
  }
}

// Life cycle of the Plenix package. The package keeps its specification,
// change list and statistics across a reset (the model cleaning resets the
// system and goes on with the loaded files): its quit frees nothing.
#include "safety/core/plenix/PlenixPkg.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/StreamMgr.h"

void Plenix_Pkg_init(PellumEnv* /*env*/) {}

void Plenix_Pkg_quit(PellumEnv* env) {
  if (PellumEnv_has_flag(env, "PLENIX_KEEP_SPEC")) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "PLENIX_KEEP_SPEC: Resetting but keeping the PLENIX Specification.\n");
  }
}

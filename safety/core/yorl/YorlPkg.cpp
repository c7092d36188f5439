// Life cycle of the Yorl package. The loaded specification, the statistics
// and the change list stay in the environment across a reset: the quit
// frees nothing.
#include "safety/core/yorl/YorlPkg.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/StreamMgr.h"

void Yorl_Pkg_init(PellumEnv* /*env*/) {}

void Yorl_Pkg_quit(PellumEnv* env) {
  if (PellumEnv_has_flag(env, "YORL_KEEP_SPEC")) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "YORL_KEEP_SPEC: Resetting but keeping the YORL Specification.\n");
  }
}

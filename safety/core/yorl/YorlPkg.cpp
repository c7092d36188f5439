// Life cycle of the Yorl package. The loaded specification, the statistics
// and the change list stay in the environment across a reset: the quit
// frees the loaded files only when the system quits for good. The timed plans go with the FDIR record that
// holds them (their expressions do not survive a reset); the synthesis
// package, whose quit follows, frees the record itself.
#include "safety/core/yorl/YorlPkg.h"

#include <memory>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/synth/specfiles/SpecFiles.h"
#include "safety/core/synth/synth.h"
#include "safety/core/yorl/yorl.h"
#include "safety/core/yorl/yorlAbstraction.h"
#include "safety/core/yorl/yorlFR.h"

void Yorl_Pkg_init(PellumEnv* /*env*/) {}

void Yorl_Pkg_quit(PellumEnv* env) {
  if (PellumEnv_has_flag(env, "YORL_KEEP_SPEC")) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "YORL_KEEP_SPEC: Resetting but keeping the YORL Specification.\n");
  }
  AbstractionMgr_destroy(static_cast<AbstractionMgr*>(PellumEnv_remove_value(env, "abstraction_mgr")));
  if (PellumCore_is_final_quit(env)) {
    spec_holder_free(env, SpecPackage::kYorl);
    std::unique_ptr<YorlStats> stats(static_cast<YorlStats*>(PellumEnv_remove_value(env, ENV_YORL_STATS)));
  }
  if (!PellumEnv_has_value(env, SYNTH_FDIR)) return;
  auto* fdir = static_cast<SynthFdir*>(PellumEnv_get_value(env, SYNTH_FDIR));
  if (fdir == nullptr || fdir->timed_plans == nullptr) return;
  for (YorlTimedPlan* p : *fdir->timed_plans) delete p;
  delete fdir->timed_plans;
  fdir->timed_plans = nullptr;
}

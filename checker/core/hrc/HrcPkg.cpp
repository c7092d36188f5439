// Life cycle of the module hierarchy: an empty root under "+0_hrc_hierarchy"
// at init; the whole tree destroyed at quit.
#include "checker/core/hrc/HrcPkg.h"

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/hrc/HrcNode.h"

void Hrc_Pkg_init(PellumEnv* env) {
  HrcNode* old = PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY);
  if (old != nullptr) {
    // A second init without quit: do not leak the previous tree.
    PellumEnv_remove_value(env, ENV_HRC_HIERARCHY);
    HrcNode_destroy_recur(old);
  }
  PellumEnv_set_value(env, ENV_HRC_HIERARCHY, HrcNode_create(env));
}

void Hrc_Pkg_quit(PellumEnv* env) {
  if (!PellumEnv_has_value(env, ENV_HRC_HIERARCHY)) return;
  auto* root = static_cast<HrcNode*>(PellumEnv_remove_value(env, ENV_HRC_HIERARCHY));
  PellumCore_release(env, root, HrcNode_destroy_recur);
}

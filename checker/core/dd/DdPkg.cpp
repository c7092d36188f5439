// Life cycle of the BDD layer: one DD manager and one variables handler per
// environment.
#include "checker/core/dd/DdPkg.h"

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"

void Dd_Pkg_init(PellumEnv* env) {
  DDMgr* dd = DDMgr_create(env);
  VarsHandler* handler = VarsHandler_create(dd);
  PellumEnv_set_value(env, ENV_DD_MGR, dd);
  PellumEnv_set_value(env, ENV_DD_VARS_HANDLER, handler);
}

void Dd_Pkg_quit(PellumEnv* env) {
  auto* dd = static_cast<DDMgr*>(PellumEnv_remove_value(env, ENV_DD_MGR));
  auto* handler = static_cast<VarsHandler*>(PellumEnv_remove_value(env, ENV_DD_VARS_HANDLER));
  PellumCore_release(env, handler, VarsHandler_destroy);
  PellumCore_release(env, dd, DDMgr_destroy);
}

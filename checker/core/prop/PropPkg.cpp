// Life cycle of the property package: the property database of an
// environment, created empty at init and destroyed at quit.
#include "checker/core/prop/PropPkg.h"

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/prop/PropDb.h"

void Prop_Pkg_init(PellumEnv* env) { PellumEnv_set_value(env, ENV_PROP_DB, PropDb_create(env)); }

void Prop_Pkg_quit(PellumEnv* env) {
  PellumCore_release(env, static_cast<PropDb*>(PellumEnv_remove_value(env, ENV_PROP_DB)), PropDb_destroy);
}

// The empty layer package and the core add-ons of the base layer.
#include "checker/core/cinit/LayerPkgs.h"

#include "checker/core/addons/tressel/TresselPkg.h"
#include "checker/core/cinit/cinitEnv.h"

void Empty_Pkg_init(PellumEnv* /*env*/) {}
void Empty_Pkg_quit(PellumEnv* /*env*/) {}

void CoreAddons_init(PellumEnv* env) {
  if (opt_verbose_level_above(env, 2)) Logger_log(cinit::logger(env), "Initializing core addons...\n");
  Tressel_Pkg_init(env);
}

void CoreAddons_quit(PellumEnv* env) {
  if (opt_verbose_level_above(env, 2)) Logger_log(cinit::logger(env), "Quitting core addons...\n");
  Tressel_Pkg_quit(env);
}

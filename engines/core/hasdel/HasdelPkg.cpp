// Life cycle of the Hasdel package.
// It only announces itself: the package's own objects come with its engines.
#include "engines/core/hasdel/HasdelPkg.h"

#include "engines/core/PkgLog.h"

void Hasdel_Pkg_init(PellumEnv* env) {
  PkgLog_verbose(env, "Initializing the hasdel package... \n");
}

void Hasdel_Pkg_quit(PellumEnv* env) {
  PkgLog_verbose(env, "Quitting the hasdel addon... \n");
}

void Hasdel_Pkg_reset(PellumEnv* env) {
  Hasdel_Pkg_quit(env);
  Hasdel_Pkg_init(env);
}

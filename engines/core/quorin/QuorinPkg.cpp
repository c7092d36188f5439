// Life cycle of the Quorin package.
// It marks the environment while it is up; the SMT encoding itself comes with the
// engines.
#include "engines/core/quorin/QuorinPkg.h"

#include "checker/core/cinit/PellumEnv.h"
#include "engines/core/PkgLog.h"

namespace {

// Marks an environment whose SMT encoding package is up.
constexpr char kQuorinInitFlag[] = "quorin_pkg_initialized";

}  // namespace

void Quorin_Pkg_init(PellumEnv* env) {
  PellumEnv_set_flag(env, kQuorinInitFlag, true);
}

void Quorin_Pkg_quit(PellumEnv* env) {
  if (!PellumEnv_get_flag(env, kQuorinInitFlag)) return;
  PkgLog_verbose(env, "Quitting the Quorin package...\n");
  PellumEnv_remove_flag(env, kQuorinInitFlag);
}

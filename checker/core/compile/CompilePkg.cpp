// Life cycle of the compiler. The compiler's objects are not written yet;
// quit only says that the compiler shuts down.
#include "checker/core/compile/CompilePkg.h"

#include "checker/core/opt/opt.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/Logger.h"

void Compile_pkg_init(PellumEnv* /*env*/) {}

void Compile_pkg_quit(PellumEnv* env) {
  if (opt_verbose_level_above(env, 2)) {
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "Shutting down the compiler...\n");
  }
}

int Compile_check_bool_model_built(PellumEnv* /*env*/, std::FILE* err, bool /*forced*/) {
  if (err != nullptr) {
    std::fprintf(err, "The boolean model must be built before.\n");
    std::fprintf(err, "(Use the command \"build_boolean_model\")\n");
  }
  return 1;
}

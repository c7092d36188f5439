// The patterns command: compile_patterns type-checks the model's property
// patterns and puts their LTL translations into the property database.
#include "engines/shell/patterns/PatternsCmd.h"

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/patterns/Patterns.h"

namespace {

// Provides the compile_patterns command, which takes no arguments and hands the flattened model to
// the pattern compiler. Flattening is checked first, and errors raised while compiling become
// status 1.
int usage(PellumEnv* env) {
  StreamMgr_print_error(streams_of(env), "usage: compile_patterns [-h]\n");
  StreamMgr_print_error(streams_of(env), "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(streams_of(env), "Adds the LTL translations of the model's property patterns to the "
                                         "property database.\n");
  return 1;
}

int CommandCompilePatterns(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  // One call is enough, since -h is the only option and anything but the end of the options leads
  // to the usage text.
  if (opt.next(argc, argv, "h") != -1) return usage(env);
  if (opt.optind != argc) return usage(env);
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(streams_of(env))) != 0) return 1;
  // Holds the compiler's own status. A raised error returns 1 without reading it.
  int r = 1;
  if (!ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] { r = Patterns_compile(env); })) return 1;
  return r;
}

}  // namespace

void Patterns_Cmd_init(PellumEnv* env) { Cmd_add_command(env, "compile_patterns", CommandCompilePatterns, 0, true); }

void Patterns_Cmd_quit(PellumEnv* env) { Cmd_remove_command(env, "compile_patterns"); }

// The system commands: reset (restart every package, discarding the model)
// and print_usage (processor, BDD and BDD FSM statistics).
#include "checker/shell/Shell.h"

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/cmd/cmdInt.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Both commands parse their arguments first and touch the environment only when the parse
// succeeds. Otherwise they return the result of usage_lines, which prints to the error stream and
// yields CMD_FAILURE, so asking for -h also counts as a failed command.
int usage_lines(PellumEnv *env, const char *first) {
  StreamMgr *s = cmd_streams(env);
  StreamMgr_print_error(s, "%s", first);
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  return CMD_FAILURE;
}

int CommandReset(PellumEnv *env, int argc, const char **argv) {
  UtilGetopt opt;
  // An option of whatever kind, or a leftover word, ends in the usage text, so the model is
  // discarded only for a bare reset.
  if (opt.next(argc, argv, "h") != -1 || opt.optind != argc)
    return usage_lines(env, "usage: reset [-h]\n");
  PellumCore_reset(env);
  return CMD_OK;
}

int CommandPrintUsage(PellumEnv *env, int argc, const char **argv) {
  UtilGetopt opt;
  if (opt.next(argc, argv, "h") != -1)
    return usage_lines(env, "usage: print_usage [-h]\n");
  StreamMgr *s = cmd_streams(env);
  StreamMgr_flush_streams(s);
  return Compile_print_usage(env, StreamMgr_get_output_ostream(s));
}

} // namespace

void Shell_init_cmd(PellumEnv *env) {
  Cmd_add_command(env, "reset", CommandReset, 0, false);
  Cmd_add_command(env, "print_usage", CommandPrintUsage, 0, true);
}

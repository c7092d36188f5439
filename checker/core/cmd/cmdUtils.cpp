// Small helpers for command handlers of every package.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/cmd/cmdInt.h"
#include "checker/core/utils/StreamMgr.h"

// Gives command handlers shared error replies, printed to the error stream and turned into a
// return code.
int Cmd_disabled_command(PellumEnv *env, int, const char **argv) {
  StreamMgr_print_error(cmd_streams(env), "Error: command %s is currently disabled\n", argv[0]);
  return CMD_FAILURE;
}

// With argc 4 and optind 2, given is 2. A match returns 0; otherwise the result of usage, if there
// is one, becomes the command's.
int Cmd_check_arg_count(PellumEnv *env, int argc, int optind, int expected,
                        int (*usage)(PellumEnv *env, void *arg), void *arg) {
  const int given = argc - optind;
  if (given == expected)
    return 0;
  StreamMgr_print_error(cmd_streams(env),
                        "Error: wrong number of non option arguments; given %d but expected %d.\n",
                        given, expected);
  return usage != nullptr ? usage(env, arg) : CMD_FAILURE;
}

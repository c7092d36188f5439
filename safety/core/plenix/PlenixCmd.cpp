// The Plenix command group: its options (registered once) and its commands.
// Built so far: synth_dump_change, which writes the Drosk change list.
#include "safety/core/plenix/PlenixCmd.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/drosk/droskChanges.h"
#include "safety/core/plenix/PlenixOptions.h"

namespace {

int CommandSynthDumpChange(PellumEnv* env, int argc, const char** argv) {
  const char* path = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "o:")) != -1;) {
    if (c != 'o') {
      StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "usage: %s [-o <file>] \n", argv[0]);
      return 1;
    }
    path = opt.optarg;
  }
  if (opt.optind != argc) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "usage: %s [-o <file>] \n", argv[0]);
    return 1;
  }
  return drosk_dump_changes_command(env, path);
}

}  // namespace

void Plenix_Cmd_init(PellumEnv* env) {
  Plenix_init_options(env);
  Cmd_add_command(env, "synth_dump_change", CommandSynthDumpChange, 0, false);
}

void Plenix_Cmd_quit(PellumEnv* env) { Cmd_remove_command(env, "synth_dump_change"); }

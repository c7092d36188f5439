// The Yorl command group: its options (registered once) and its commands.
// Built so far: yorl_dump_change, which writes the Drosk change list.
#include "safety/core/yorl/YorlCmd.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/drosk/droskChanges.h"
#include "safety/core/yorl/YorlOptions.h"

namespace {

constexpr const char* kUsageDumpChange =
    "usage: %s -r <root_name> [-o <file>] \n\n Dumps the XML file defining connections to beperformed on the "
    "system.\n";

int CommandYorlDumpChange(PellumEnv* env, int argc, const char** argv) {
  const char* path = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "o:r:")) != -1;) {
    if (c == 'o') {
      path = opt.optarg;
    } else if (c != 'r') {
      StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), kUsageDumpChange, argv[0]);
      return 1;
    }
  }
  return drosk_dump_changes_command(env, path);
}

}  // namespace

void Yorl_Cmd_init(PellumEnv* env) {
  Yorl_init_options(env);
  Cmd_add_command(env, "yorl_dump_change", CommandYorlDumpChange, 0, false);
}

void Yorl_Cmd_quit(PellumEnv* env) { Cmd_remove_command(env, "yorl_dump_change"); }

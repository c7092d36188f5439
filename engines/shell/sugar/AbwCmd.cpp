// read_abw -i file: reads an automaton in the ABW listing format and prints
// it with its arcs and accepting states.
#include "engines/shell/sugar/AbwCmd.h"

#include <cstdio>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/sugar/SugarAbw.h"

namespace {

int usage(StreamMgr* s) {
  StreamMgr_print_error(s, "usage: read_abw [-h] -i file\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -i file\tReads the ABW automaton in \"file\" and prints it.\n");
  return 1;
}

int Abw_CommandReadAbw(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  const char* in_file = nullptr;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hi:")) != -1;) {
    if (ch != 'i') return usage(streams);
    in_file = opt.optarg;
  }
  if (opt.optind != argc || in_file == nullptr) return usage(streams);
  std::FILE* in = Utils_open_input_file(in_file, "r");
  if (in == nullptr) {
    StreamMgr_print_error(streams, "read_abw: cannot open \"%s\"\n", in_file);
    return 1;
  }
  SugarAutomaton* a = nullptr;
  const bool completed =
      ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] { a = ABW_ReadFromFile(env, in); });
  std::fclose(in);
  if (!completed) return 1;
  Sugar_AutomatonPrint(a, streams, 2);
  SugarAutomaton_destroy(a);
  return 0;
}

}  // namespace

void Abw_Cmd_init(PellumEnv* env) { Cmd_add_command(env, "read_abw", Abw_CommandReadAbw, 0, true); }

void Abw_Cmd_quit(PellumEnv* env) { Cmd_remove_command(env, "read_abw"); }

// The Yorl command group: its options (registered once) and its commands.
// Built so far: yorl_dump_change, which writes the Drosk change list, and
// the checks of yorl_FR. The timed recovery planner behind yorl_FR plans
// on a finite abstraction of the model computed by predicate abstraction
// over its SMT encoding; that abstraction service is not built, so once its
// inputs are checked yorl_FR says so and fails.
#include "safety/core/yorl/YorlCmd.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/quorin/quorinOpt.h"
#include "safety/core/drosk/droskChanges.h"
#include "safety/core/synth/synth.h"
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

StreamMgr* streams_of(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

int UsageYorlFR(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "yorl_FR -i <init_expr> -g <goal_expr> ");
  StreamMgr_print_error(s, "[-o <filename>] [-h]\n");
  StreamMgr_print_error(s, "  -h \t\t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -o <filename>  \tRedirects the output to file.\n");
  StreamMgr_print_error(s, "  -i <init_expr> \tSpecifies init expression.\n");
  StreamMgr_print_error(s, "  -g <goal_expr> \tSpecifies goal expression.\n");
  return 1;
}

// An init or goal text over state variables; false after the message.
bool state_expr_ok(PellumEnv* env, const char* text, const char* what, const char* plural) {
  Node* expr = nullptr;
  const int r = synth_parse_expr_state(env, text, &expr);
  if (r == -1) StreamMgr_print_error(streams_of(env), "Invalid %s expression.\n", what);
  if (r == -2) StreamMgr_print_error(streams_of(env), "%s expressions must be defined on state variables.\n", plural);
  return r == 0;
}

int CommandYorlFR(PellumEnv* env, int argc, const char** argv) {
  const char* path = nullptr;
  const char* init = nullptr;
  const char* goal = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ho:i:g:")) != -1;) {
    switch (c) {
      case 'o': path = opt.optarg; break;
      case 'i': init = opt.optarg; break;
      case 'g': goal = opt.optarg; break;
      default: return UsageYorlFR(env);
    }
  }
  if (opt.optind != argc) return UsageYorlFR(env);
  if (init != nullptr && !state_expr_ok(env, init, "INIT", "INIT")) return 1;
  if (goal != nullptr && !state_expr_ok(env, goal, "GOAL", "GOAL")) return 1;
  StreamMgr* s = streams_of(env);
  if (synth_get_spec(env, false) == nullptr) {
    StreamMgr_print_error(s, "FDIR Specification is missing. Aborting...\n");
    return 1;
  }
  // The planner abstracts the model through its SMT encoding.
  if (Qsol_check_model_built(env, StreamMgr_get_error_stream(s)) != 0) return 1;
  // Nothing is planned, so the -o file is left as it was.
  (void)path;
  StreamMgr_print_error(s,
                        "yorl_FR: the timed recovery planner needs the predicate abstraction of the model into a "
                        "finite BDD model, which is not available. No recovery was planned.\n");
  return 1;
}

}  // namespace

void Yorl_Cmd_init(PellumEnv* env) {
  Yorl_init_options(env);
  Cmd_add_command(env, "yorl_dump_change", CommandYorlDumpChange, 0, false);
  Cmd_add_command(env, "yorl_FR", CommandYorlFR, 0, false);
}

void Yorl_Cmd_quit(PellumEnv* env) {
  Cmd_remove_command(env, "yorl_dump_change");
  Cmd_remove_command(env, "yorl_FR");
}

// The hierarchy commands: write_hier_coi_model writes the hierarchical cone
// of influence of the names of a variable file; check_invar_local checks
// invariants written inside module instances on the localisation of their
// instance; _test_hrc_localization runs the flattener self-test.
#include "engines/shell/hrc/HrcCmd.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/hrc/HrcLocalize.h"
#include "engines/shell/hrc/HrcCmdUtils.h"

namespace {

int usage_write_hier_coi(PellumEnv* env) {
  StreamMgr* s = hrc_cmd_streams(env);
  StreamMgr_print_error(s, "usage: write_hier_coi_model [-h] | -i iv_file [-k]  [-o filename]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -i iv_file\tThe file of the names to localise on (variable-ordering syntax).\n");
  StreamMgr_print_error(s, "  -k \t\tAlso explores the variables met as dependencies.\n");
  StreamMgr_print_error(s, "  -o filename\tWrites the localised model into the file.\n");
  return 1;
}

int CommandWriteHierCoiModel(PellumEnv* env, int argc, const char** argv) {
  const char* in_name = nullptr;
  const char* out_name = nullptr;
  bool recursive = false;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hi:ko:")) != -1;) {
    switch (ch) {
      case 'i': in_name = opt.optarg; break;
      case 'k': recursive = true; break;
      case 'o': out_name = opt.optarg; break;
      default: return usage_write_hier_coi(env);
    }
  }
  if (opt.optind != argc) return usage_write_hier_coi(env);
  StreamMgr* s = hrc_cmd_streams(env);
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(s)) != 0) return 1;
  HrcNode* root = hrc_cmd_hierarchy(env);
  if (root == nullptr) {
    StreamMgr_print_error(s, "The HRC structure is not available, cannot localize the model\n");
    return 1;
  }
  if (in_name == nullptr) {
    StreamMgr_print_error(s, "A variable input file must be specified.\n");
    return usage_write_hier_coi(env);
  }
  HrcCmdFile in(in_name, "r");
  if (in.get() == nullptr) {
    StreamMgr_print_error(s, "Unable to open variable file \"%s\".\n", in_name);
    return 1;
  }
  HrcNode* local = nullptr;
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  if (!ErrorMgr_catch(errors, [&] { local = Hrc_localize_hierarchy_from_file(env, root, in.get(), recursive); })) {
    return 1;
  }
  const int result = hrc_cmd_write_hierarchy(env, local, out_name, true, false);
  HrcNode_destroy_recur(local);
  return result;
}

int usage_check_invar_local(PellumEnv* env) {
  StreamMgr* s = hrc_cmd_streams(env);
  StreamMgr_print_error(s, "usage: check_invar_local [-h] [-k] [-n idx | -p \"expr\" | -P \"name\"]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -k \t\tLocalises recursively (the counterexamples are then not replayed).\n");
  StreamMgr_print_error(s, "  -n idx\tChecks the invariant with the given index.\n");
  StreamMgr_print_error(s, "  -p \"expr\"\tChecks the given invariant.\n");
  StreamMgr_print_error(s, "  -P \"name\"\tChecks the invariant with the given name.\n");
  return 1;
}

int CommandCheckInvarLocal(PellumEnv* env, int argc, const char** argv) {
  const char* text = nullptr;
  const char* index_text = nullptr;
  const char* name = nullptr;
  bool recursive = false;
  int selectors = 0;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hkn:p:P:")) != -1;) {
    switch (ch) {
      case 'k': recursive = true; break;
      case 'n': index_text = opt.optarg; ++selectors; break;
      case 'p': text = opt.optarg; ++selectors; break;
      case 'P': name = opt.optarg; ++selectors; break;
      default: return usage_check_invar_local(env);
    }
  }
  if (opt.optind != argc || selectors > 1) return usage_check_invar_local(env);
  StreamMgr* s = hrc_cmd_streams(env);
  if (Compile_check_model_built(env, StreamMgr_get_error_stream(s), false) != 0) return 1;
  if (hrc_cmd_hierarchy(env) == nullptr) {
    StreamMgr_print_error(s, "The HRC structure is not available, cannot localize the model\n");
    return 1;
  }
  PropDb* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  int index = -1;
  if (index_text != nullptr) {
    index = PropDb_get_prop_index_from_string(db, index_text);
    if (index < 0) return 1;
  } else if (name != nullptr) {
    index = PropDb_prop_parse_name(db, name);
    if (index < 0) {
      StreamMgr_print_error(s, "No property named \"%s\"\n", name);
      return 1;
    }
  }
  int result = 1;
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  if (!ErrorMgr_catch(errors, [&] { result = Hrc_check_invar_local(env, text, index, recursive); })) return 1;
  return result;
}

int usage_test_localization(PellumEnv* env) {
  StreamMgr* s = hrc_cmd_streams(env);
  StreamMgr_print_error(s, "usage: _test_hrc_localization [-h] [o file] -p\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -o file\tWrites the flattened model of the last step into the file.\n");
  StreamMgr_print_error(s, "  -p \t\tLocalises on every non-empty subset of the model's variables.\n");
  return 1;
}

int CommandTestHrcLocalization(PellumEnv* env, int argc, const char** argv) {
  const char* file = nullptr;
  bool powerset = false;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "ho:p")) != -1;) {
    switch (ch) {
      case 'o': file = opt.optarg; break;
      case 'p': powerset = true; break;
      default: return usage_test_localization(env);
    }
  }
  if (opt.optind != argc) return usage_test_localization(env);
  StreamMgr* s = hrc_cmd_streams(env);
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(s)) != 0) return 1;
  if (hrc_cmd_hierarchy(env) == nullptr) {
    StreamMgr_print_error(s, "The HRC structure is not available, cannot localize the model\n");
    return 1;
  }
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  return ErrorMgr_catch(errors, [&] { Hrc_test_localization(env, powerset, file); }) ? 0 : 1;
}

struct CommandEntry {
  const char* name;
  CommandHandler handler;
};

constexpr CommandEntry kCommands[] = {
    {"write_hier_coi_model", CommandWriteHierCoiModel},
    {"check_invar_local", CommandCheckInvarLocal},
    {"_test_hrc_localization", CommandTestHrcLocalization},
};

}  // namespace

void Hrc_Cmd_init(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_add_command(env, c.name, c.handler, 0, true);
}

void Hrc_Cmd_quit(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_remove_command(env, c.name);
}

// The Yorl command group: its options (registered once) and its eight
// commands. yorl_parse_xml loads the five specification files and the two
// values and builds the synthesis specification; the synthesis commands
// build the diagnoser; yorl_FR runs the timed recovery planner;
// yorl_dump_drosk writes the Drosk model, the change list, the result file
// and the statistics, which yorl_dump_change, yorl_dump_result_xml and
// yorl_dump_stats write again on demand; yorl_test_fdirconf and
// yorl_test_sys2tfpg check the inputs.
#include "safety/core/yorl/YorlCmd.h"

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/quorin/quorinOpt.h"
#include "safety/core/drosk/droskChanges.h"
#include "safety/core/synth/FDIRConf.h"
#include "safety/core/synth/synth.h"
#include "safety/core/yorl/IOUtil.h"
#include "safety/core/yorl/YorlOptions.h"
#include "safety/core/yorl/yorl.h"
#include "safety/core/yorl/yorlFR.h"

namespace {

int usage(PellumEnv* env, const char* text, const char* command) {
  StreamMgr_print_error(streams_of(env), text, command);
  return 1;
}

SpecHolder* holder_or_null(PellumEnv* env) {
  if (!PellumEnv_has_value(env, ENV_YORL_SPECIFICATION)) return nullptr;
  return static_cast<SpecHolder*>(PellumEnv_get_value(env, ENV_YORL_SPECIFICATION));
}

SynthFdir* fdir_or_null(PellumEnv* env) {
  if (!PellumEnv_has_value(env, SYNTH_FDIR)) return nullptr;
  return static_cast<SynthFdir*>(PellumEnv_get_value(env, SYNTH_FDIR));
}

// Every failure gives 1, never a negative result: the shell takes a negative
// result for "leave" (-1 is quit, -4 quit without clean-up), so a file that
// fails to read would end the run as if it had succeeded.
int CommandYorlParseXml(PellumEnv* env, int argc, const char** argv) {
  bool recovery_only = false;
  bool quiet = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hrq")) != -1;) {
    if (c == 'h') {
      StreamMgr* s = streams_of(env);
      StreamMgr_print_error(s, "usage: %s [-h] [-r] [-q]\n", argv[0]);
      StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
      StreamMgr_print_error(s, "  -r \t\tRecovery only: no task and association files, no alarms.\n");
      StreamMgr_print_error(s, "  -q \t\tDoes not print the files it loads.\n");
      return 1;
    }
    if (c == 'r') recovery_only = true;
    if (c == 'q') quiet = true;
  }
  StreamMgr* s = streams_of(env);
  if (!OptsHandler_get_bool_option_value(opt_handler(env), "synth_yorl")) {
    StreamMgr_print_error(s, "Error: pellum should be executed with -synth_yorl\n");
    return 1;
  }
  SpecHolder* h = spec_holder(env, SpecPackage::kYorl);
  std::FILE* out = StreamMgr_get_output_stream(s);
  struct Step {
    bool skipped_with_r;
    int (*load)(PellumEnv*, YorlSpecification*, bool);
    void (*print)(PellumEnv*, const YorlSpecification*, std::FILE*);
    const char* message;
  };
  const Step steps[] = {
      {true, [](PellumEnv* e, YorlSpecification* y, bool) { return YORL_load_task_file(e, y); }, YORL_print_task_file,
       "Error: the YORL task file could not be read\n"},
      {false, [](PellumEnv* e, YorlSpecification* y, bool) { return YORL_load_mission_file(e, y); },
       YORL_print_mission_file, "Error: the YORL mission file could not be read\n"},
      {false, [](PellumEnv* e, YorlSpecification* y, bool r) { return YORL_load_fdirspec_file(e, y, r); },
       YORL_print_fdirspec_file, "Error: the YORL fdirspec file could not be read\n"},
      {true, [](PellumEnv* e, YorlSpecification* y, bool) { return YORL_load_tfpg_assoc_file(e, y); },
       YORL_print_tfpg_assoc_file, "Error: the YORL tfpg-drosk assoc file could not be read\n"},
      {false, [](PellumEnv* e, YorlSpecification* y, bool) { return YORL_load_sampling_rate(e, y); },
       YORL_print_sampling_rate, "Error: The YORL sampling rate value could not be read\n"},
      {false, [](PellumEnv* e, YorlSpecification* y, bool) { return YORL_load_timed_var(e, y); }, YORL_print_timed_var,
       "Error: The YORL timed var value could not be read\n"},
      {false, [](PellumEnv* e, YorlSpecification* y, bool) { return YORL_load_sys_obs_file(e, y); },
       YORL_print_sys_obs_file, "Error: the YORL system observables file could not be read\n"},
  };
  for (const Step& step : steps) {
    if (recovery_only && step.skipped_with_r) continue;
    if (step.load(env, h, recovery_only) != 0) {
      StreamMgr_print_error(s, "%s", step.message);
      return 1;
    }
    if (!quiet) {
      step.print(env, h, out);
      StreamMgr_print_output(s, "\n");
    }
  }
  StreamMgr_print_output(s, "YORL specification files loaded.\n");
  PellumEnv_set_value(env, SYNTH_SPECIFICATION, yorl_build_fd_spec(env, h, recovery_only));
  PellumEnv_set_flag(env, SYNTH_EXPLICIT_VALUE_EXPR, true);
  StreamMgr_print_output(s, "Synthesis specification created.\n");
  return 0;
}

// Opens a file for writing; false after a message.
bool open_for_writing(PellumEnv* env, const char* path, std::FILE** f) {
  *f = std::fopen(path, "w");
  if (*f == nullptr) StreamMgr_print_error(streams_of(env), "Error: cannot open file \"%s\" for writing.\n", path);
  return *f != nullptr;
}

int CommandYorlDumpDrosk(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* s = streams_of(env);
  const char* drosk = nullptr;
  const char* root = nullptr;
  const char* changes = "changes.xml";
  const char* results = "results.xml";
  const char* stats = "stats.txt";
  bool complete = false;
  bool skip_fr = false;
  bool bad = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "vo:r:c:e:s:df")) != -1;) {
    switch (c) {
      case 'v': break;
      case 'o': drosk = opt.optarg; break;
      case 'r': root = opt.optarg; break;
      case 'c': changes = opt.optarg; break;
      case 'e': results = opt.optarg; break;
      case 's': stats = opt.optarg; break;
      case 'd': complete = true; break;
      case 'f': skip_fr = true; break;
      default: bad = true; break;
    }
  }
  if (bad || root == nullptr || opt.optind != argc) {
    return usage(env, "usage: yorl_dump_drosk [-o <filename>] -r root_name\n", argv[0]);
  }
  // Everything is checked before any file is opened (and truncated).
  SpecHolder* h = holder_or_null(env);
  SynthFdir* fdir = fdir_or_null(env);
  if (h == nullptr) {
    StreamMgr_print_error(s, "Error: No Specification defined.\n");
    return 1;
  }
  if (fdir == nullptr) {
    StreamMgr_print_error(s, "Error: Synthesis results not available.\n");
    return 1;
  }
  if (h->fdirspec == nullptr) {
    StreamMgr_print_error(s, "YORL Specification not available!\n");
    return 1;
  }
  std::FILE* out = StreamMgr_get_output_stream(s);
  std::FILE* drosk_file = nullptr;
  std::FILE* change_file = nullptr;
  auto close_all = [&] {
    if (drosk_file != nullptr) std::fclose(drosk_file);
    if (change_file != nullptr) std::fclose(change_file);
  };
  // The model is built into memory first, so that a failing build leaves
  // every file as it was.
  std::FILE* text = std::tmpfile();
  if (text == nullptr) {
    StreamMgr_print_error(s, "Error: cannot create a temporary file.\n");
    return 1;
  }
  DroskComponentImp* model = yorl_print_fdir_model(env, fdir, text, h, complete, skip_fr);
  if (model == nullptr) {
    std::fclose(text);
    return 1;
  }
  if ((drosk != nullptr && !open_for_writing(env, drosk, &drosk_file)) ||
      (complete && !open_for_writing(env, changes, &change_file))) {
    std::fclose(text);
    close_all();
    return 1;
  }
  std::rewind(text);
  std::FILE* target = drosk_file != nullptr ? drosk_file : out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, text)) > 0;) std::fwrite(buffer, 1, n, target);
  std::fclose(text);
  if (complete) {
    DroskChangeList* list = drosk_changes_get_or_create(env);
    Yorl_build_DroskChanges(env, root, model, h, list);
    drosk_print_changes(list, change_file);
  }
  const bool done = yorl_fill_ResultsXML(env, results, false) == 0 && Yorl_print_stats(env, stats) == 0;
  close_all();
  if (!done) return 1;
  StreamMgr_print_output(s, "yorl_dump_drosk completed.\n");
  return 0;
}

int CommandYorlDumpChange(PellumEnv* env, int argc, const char** argv) {
  constexpr const char* kUsage =
      "usage: %s -r <root_name> [-o <file>] \n\n Dumps the XML file defining connections to beperformed on the "
      "system.\n";
  const char* path = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "o:r:")) != -1;) {
    if (c == 'o') {
      path = opt.optarg;
    } else if (c != 'r') {
      return usage(env, kUsage, argv[0]);
    }
  }
  return drosk_dump_changes_command(env, path);
}

int CommandYorlDumpStats(PellumEnv* env, int argc, const char** argv) {
  const char* path = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "o:")) != -1;) {
    if (c != 'o') return usage(env, "usage: %s [-o <file>] \n", argv[0]);
    path = opt.optarg;
  }
  if (opt.optind != argc) return usage(env, "usage: %s [-o <file>] \n", argv[0]);
  return Yorl_print_stats(env, path);
}

int CommandYorlDumpResultXml(PellumEnv* env, int argc, const char** argv) {
  return spec_dump_result_command(env, argc, argv, SpecPackage::kYorl, yorl_fill_ResultsXML);
}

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
bool state_expr_ok(PellumEnv* env, const char* text, const char* what) {
  Node* expr = nullptr;
  const int r = synth_parse_expr_state(env, text, &expr);
  if (r == -1) StreamMgr_print_error(streams_of(env), "Invalid %s expression.\n", what);
  if (r == -2) StreamMgr_print_error(streams_of(env), "%s expressions must be defined on state variables.\n", what);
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
  if (init != nullptr && !state_expr_ok(env, init, "INIT")) return 1;
  if (goal != nullptr && !state_expr_ok(env, goal, "GOAL")) return 1;
  StreamMgr* s = streams_of(env);
  SynthSpec* spec = synth_get_spec(env, false);
  if (spec == nullptr) {
    StreamMgr_print_error(s, "FDIR Specification is missing. Aborting...\n");
    return 1;
  }
  // The planner abstracts the model through its SMT encoding.
  if (Qsol_check_model_built(env, StreamMgr_get_error_stream(s)) != 0) return 1;
  SynthFdir* fdir = fdir_or_null(env);
  if (fdir == nullptr) {
    fdir = SynthFdir_create(spec);
    PellumEnv_set_value(env, SYNTH_FDIR, fdir);
  }
  std::FILE* out = StreamMgr_get_output_stream(s);
  if (path != nullptr && !open_for_writing(env, path, &out)) return 1;
  const int r = yorl_fr_synthesize(env, out, init, goal, spec, fdir);
  if (path != nullptr) std::fclose(out);
  if (r != 0) return 1;
  StreamMgr_print_error(s, "\nYorl_FR completed.\n");
  return 0;
}

int CommandYorlTestFdirconf(PellumEnv* env, int argc, const char** argv) {
  bool verbose = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "v")) != -1;) {
    if (c != 'v') return usage(env, "usage: %s [-v] \n", argv[0]);
    verbose = true;
  }
  StreamMgr* s = streams_of(env);
  SpecHolder* h = holder_or_null(env);
  if (h == nullptr) {
    StreamMgr_print_error(s, "Error: No Specification defined.\n");
    return 1;
  }
  FDIRConfPtr conf = yorl_fdirconf_create(env, h);
  if (verbose) yorl_fdirconf_print(env, conf.get());
  if (!yorl_fdirconf_check(env, h, conf.get())) {
    StreamMgr_print_error(s, "Error: There are some errors in the FDIR.\n");
    return 1;
  }
  StreamMgr_print_error(s, "The FDIR is valid and is properly formed.\n");
  return 0;
}

int CommandYorlTestSys2tfpg(PellumEnv* env, int /*argc*/, const char** /*argv*/) {
  StreamMgr* s = streams_of(env);
  SpecHolder* h = holder_or_null(env);
  if (h == nullptr) {
    StreamMgr_print_error(s, "Error: No Specification defined.\n");
    return 1;
  }
  if (!yorl_sys2tfpg_check(env, h, yorl_sys2tfpg_create(env, h).get())) {
    StreamMgr_print_error(s, "Error: There are some errors in the Sys2TFPG.\n");
    return 1;
  }
  StreamMgr_print_error(s, "The Sys2TFPG is valid and is properly formed.\n");
  return 0;
}

struct YorlCommand {
  const char* name;
  int (*handler)(PellumEnv*, int, const char**);
};

// In the order of registration (and removal).
constexpr YorlCommand kCommands[] = {
    {"yorl_parse_xml", CommandYorlParseXml},       {"yorl_dump_drosk", CommandYorlDumpDrosk},
    {"yorl_dump_change", CommandYorlDumpChange},   {"yorl_dump_stats", CommandYorlDumpStats},
    {"yorl_dump_result_xml", CommandYorlDumpResultXml}, {"yorl_FR", CommandYorlFR},
    {"yorl_test_fdirconf", CommandYorlTestFdirconf}, {"yorl_test_sys2tfpg", CommandYorlTestSys2tfpg},
};

}  // namespace

void Yorl_Cmd_init(PellumEnv* env) {
  Yorl_init_options(env);
  for (const YorlCommand& c : kCommands) Cmd_add_command(env, c.name, c.handler, 0, false);
}

void Yorl_Cmd_quit(PellumEnv* env) {
  for (const YorlCommand& c : kCommands) {
    if (!Cmd_remove_command(env, c.name)) break;
  }
}

// The hierarchy commands: write_hier_coi_model writes the hierarchical cone
// of influence of the names of a variable file; check_invar_local checks
// invariants written inside module instances on the localisation of their
// instance; _test_hrc_localization runs the flattener self-test;
// _test_hrc_identify_counters reports the saturating counters found;
// write_countacc_model writes the counter-accelerated model, the counter
// verification model or the synthesised counter limits.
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
#include "checker/core/set/set.h"
#include "engines/core/hrc/HrcCounter.h"
#include "engines/core/hrc/HrcCounterAcceleration.h"
#include "engines/core/hrc/HrcLocalize.h"
#include "engines/shell/hrc/HrcCmdUtils.h"

namespace {

// Each handler follows the same path: parse the options, refuse stray arguments, check that the
// model has reached the needed stage, fetch the hierarchy, read any input file, then run the core
// call inside ErrorMgr_catch, so that an error raised there becomes status 1. The usage functions
// return 1, so a handler can end with "return usage_...(env)"; -h has no case of its own and takes
// that same way out. The two counter commands share CounterInput, which owns the set read from -i
// or -l. The kCommands table at the end ties names to handlers and drives both registration and
// removal.
int usage_write_hier_coi(PellumEnv* env) {
  StreamMgr* s = hrc_cmd_streams(env);
  StreamMgr_print_error(s, "usage: write_hier_coi_model [-h] | -i iv_file [-k]  [-o filename]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -i iv_file\tThe file of the names to localise on (variable-ordering syntax).\n");
  StreamMgr_print_error(s, "  -k \t\tAlso explores the variables met as dependencies.\n");
  StreamMgr_print_error(s, "  -o filename\tWrites the localised model into the file.\n");
  return 1;
}

// Builds a new hierarchy localised on the names read from -i, writes it, then frees it. The
// environment's own hierarchy serves as the source and is not freed here. The status is that of
// the writing step, so an output file that cannot be opened gives 1 even though the localisation
// succeeded.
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
  // optind stops at the first argument that is not an option, so anything left over, such as a
  // bare file name without -i, is refused.
  if (opt.optind != argc) return usage_write_hier_coi(env);
  StreamMgr* s = hrc_cmd_streams(env);
  // The flattening check comes before the hierarchy is fetched: hrc_cmd_hierarchy returns null for
  // a model not flattened yet, and the user would then get the less precise message about a
  // missing HRC structure.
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
  // HrcCmdFile closes the file in its destructor, so the early returns below need no fclose. The
  // file has to stay open until the localisation has read it.
  HrcCmdFile in(in_name, "r");
  if (in.get() == nullptr) {
    StreamMgr_print_error(s, "Unable to open variable file \"%s\".\n", in_name);
    return 1;
  }
  HrcNode* local = nullptr;
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  // The lambda writes its result through the captured reference. When the catch reports an error,
  // local holds nothing to write, so the command stops before the dump.
  if (!ErrorMgr_catch(errors, [&] { local = Hrc_localize_hierarchy_from_file(env, root, in.get(), recursive); })) {
    return 1;
  }
  const int result = hrc_cmd_write_hierarchy(env, local, out_name);
  // The localised tree is owned by this command and is freed whether or not the write succeeded;
  // result was saved beforehand for that reason.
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

// Turns at most one selector into the pair (text, index) that the core takes. For example, -n 2
// gives a null text and the index of property 2, -p "expr" gives the text and index -1, and no
// selector at all gives a null text and -1.
int CommandCheckInvarLocal(PellumEnv* env, int argc, const char** argv) {
  const char* text = nullptr;
  const char* index_text = nullptr;
  const char* name = nullptr;
  bool recursive = false;
  // Counts every use of -n, -p and -P, not only different ones: "-n 1 -n 2" reaches 2 and is
  // refused just like "-n 1 -p expr".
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
  // This command checks properties, so it asks for a built model, where the commands that only
  // write a hierarchy ask for flattening alone.
  if (Compile_check_model_built(env, StreamMgr_get_error_stream(s), false) != 0) return 1;
  if (hrc_cmd_hierarchy(env) == nullptr) {
    StreamMgr_print_error(s, "The HRC structure is not available, cannot localize the model\n");
    return 1;
  }
  PropDb* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  // -1 means that no stored property was chosen. It must stay negative for -p, since the lookups
  // below use negative values for "not found".
  int index = -1;
  if (index_text != nullptr) {
    index = PropDb_get_prop_index_from_string(db, index_text);
    // No message is printed here for a bad -n value, unlike the -P branch, which names the
    // property it could not find.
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

// Runs the self-test with the two options passed straight through. The test hands no result back
// to this handler, so the status only tells whether it ran to its end without raising an error.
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

// The names of a variable file or the pairs of a limit list (-i / -l).
struct CounterInput {
  const char* names_file = nullptr;
  const char* limits_file = nullptr;
  Set_t set = nullptr;
  ~CounterInput() {
    if (set != nullptr) Set_release(set);
  }
  // Tells how the elements of the set are to be understood: true for counter and limit pairs from
  // -l, false for plain names from -i or when there is no input.
  bool list_mode() const { return limits_file != nullptr; }
  // 0, or 1 after a message.
  int read(PellumEnv* env) {
    if (names_file != nullptr && limits_file != nullptr) {
      StreamMgr_print_error(hrc_cmd_streams(env), "Unable to use both variable list file and variable-limit list file\n");
      return 1;
    }
    // With neither option the set stays null, not empty, and the call still succeeds. The core
    // calls then receive a null set, which is distinct from a file that listed nothing.
    if (names_file == nullptr && limits_file == nullptr) return 0;
    // The set must exist before the readers run, because they get its address and may replace the
    // handle while adding elements. The destructor releases whatever handle is there at the end.
    set = Set_make_empty();
    return names_file != nullptr ? Hrc_read_variable_list(env, names_file, &set)
                                 : Hrc_read_counter_limit_list(env, limits_file, &set);
  }
};

int usage_identify_counters(PellumEnv* env) {
  StreamMgr* s = hrc_cmd_streams(env);
  StreamMgr_print_error(s, "usage: test_hrc_identify_counters[-c] [-h] [-o filename] [-i iv_file] [-l list_file]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -c \t\tAlso checks that the counters are used only against their limit.\n");
  StreamMgr_print_error(s, "  -o filename\tWrites the report into the file.\n");
  StreamMgr_print_error(s, "  -i iv_file\tThe candidate counters (variable-ordering syntax).\n");
  StreamMgr_print_error(s, "  -l list_file\tThe candidate counters and their limits (SIMPWFF c1 <= l1 & ...).\n");
  return 1;
}

// Identifies the counters, prints the report and, with -c, checks their usage. A misuse makes the
// command return 1, but only after the report has been written in full.
int CommandTestIdentifyCounters(PellumEnv* env, int argc, const char** argv) {
  CounterInput input;
  const char* out_name = nullptr;
  bool check = false;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hco:i:l:")) != -1;) {
    switch (ch) {
      case 'c': check = true; break;
      case 'o': out_name = opt.optarg; break;
      case 'i': input.names_file = opt.optarg; break;
      case 'l': input.limits_file = opt.optarg; break;
      default: return usage_identify_counters(env);
    }
  }
  if (opt.optind != argc) return usage_identify_counters(env);
  StreamMgr* s = hrc_cmd_streams(env);
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(s)) != 0) return 1;
  HrcNode* root = hrc_cmd_hierarchy(env);
  if (root == nullptr) {
    StreamMgr_print_error(s, "The HRC structure is not available, cannot identify counters\n");
    return 1;
  }
  // The input is read before the output file is opened. Opening with "w" empties an existing file,
  // so a bad candidate list leaves an earlier report untouched.
  if (input.read(env) != 0) return 1;
  HrcCmdFile file(out_name, "w");
  // A null file has two meanings: no -o was given, which is fine, or the open failed. Testing
  // out_name as well tells them apart.
  if (out_name != nullptr && file.get() == nullptr) {
    StreamMgr_print_error(s, "Unable to open file \"%s\".\n", out_name);
    return 1;
  }
  std::FILE* out = out_name != nullptr ? file.get() : StreamMgr_get_output_stream(s);
  CounterIdentifier* id = CounterIdentifier_create(root, nullptr);
  // Stays false without -c, so usage is then not part of the status.
  bool misuse = false;
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  const bool completed = ErrorMgr_catch(errors, [&] {
    CounterIdentifier_identify_verbose(id, input.set, out, input.list_mode());
    CounterIdentifier_print(id, out);
    if (check) misuse = CounterIdentifier_check_counters_usage(id);
  });
  // Placed after the catch so that the identifier is freed both when the lambda completes and when
  // an error cuts it short.
  CounterIdentifier_destroy(id);
  std::fflush(out);
  // Success needs both conditions: a completed run with misuse found gives 1, and so does a run
  // stopped by an error even though misuse is still false.
  return completed && !misuse ? 0 : 1;
}

int usage_countacc(PellumEnv* env) {
  StreamMgr* s = hrc_cmd_streams(env);
  StreamMgr_print_error(s, "usage: write_countacc_model [-c] [-h] [-o filename] [-i iv_file]\n"
                           "                        [-l list_file] [-v] [-V] [-s] [-p] [-n name]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -c \t\tRefuses counters used other than against their limit.\n");
  StreamMgr_print_error(s, "  -o filename\tWrites the model (or the limits) into the file.\n");
  StreamMgr_print_error(s, "  -i iv_file\tThe counters (variable-ordering syntax).\n");
  StreamMgr_print_error(s, "  -l list_file\tThe counters and their limits (SIMPWFF c1 <= l1 & ...).\n");
  StreamMgr_print_error(s, "  -v \t\tWrites the model checking that the counters behave as counters.\n");
  StreamMgr_print_error(s, "  -V \t\tAdds the property \"Counter_acceleration_is_useless\".\n");
  StreamMgr_print_error(s, "  -s \t\tSynthesises the limits of the counters of -i.\n");
  StreamMgr_print_error(s, "  -p \t\tWith -s, prints the synthesised limits as a limit list.\n");
  StreamMgr_print_error(s, "  -n name\tThe name prefix of the counters (default: counter_).\n");
  return 1;
}

// Checks the option combinations before any costly work, then makes one call to
// Hrc_counter_acceleration whose flags choose the outcome. What follows depends on -p: either the
// limit pairs are printed, or the resulting hierarchy is written and freed.
int CommandWriteCountaccModel(PellumEnv* env, int argc, const char** argv) {
  CounterInput input;
  const char* out_name = nullptr;
  const char* prefix = nullptr;
  HrcCounterAccelerationFlags flags;
  // Fetched before the option loop, because the -n case prints a message of its own while parsing.
  StreamMgr* s = hrc_cmd_streams(env);
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "cho:i:l:vVspn:")) != -1;) {
    switch (ch) {
      case 'c': flags.check = true; break;
      case 'o': out_name = opt.optarg; break;
      case 'i': input.names_file = opt.optarg; break;
      case 'l': input.limits_file = opt.optarg; break;
      case 'v': flags.verification = true; break;
      case 'V': flags.usefulness = true; break;
      case 's': flags.synthesis = true; break;
      case 'p': flags.print_pairs = true; break;
      case 'n':
        // A second -n is an error, whereas a repeated -i, -l or -o silently replaces the earlier
        // value.
        if (prefix != nullptr) {
          StreamMgr_print_error(s, "A prefix name for the counter has been already set (%s)\n", prefix);
          return 1;
        }
        prefix = opt.optarg;
        break;
      default: return usage_countacc(env);
    }
  }
  if (opt.optind != argc) return usage_countacc(env);
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(s)) != 0) return 1;
  HrcNode* root = hrc_cmd_hierarchy(env);
  if (root == nullptr) {
    StreamMgr_print_error(s, "The HRC structure is not available, cannot use counter acceleration\n");
    return 1;
  }
  if (flags.verification && flags.usefulness) {
    StreamMgr_print_error(s, "Unable to use both -v and -V options.\n");
    return 1;
  }
  if (flags.print_pairs && !flags.synthesis) {
    StreamMgr_print_error(s, "Unable to use -p without -s option.\n");
    return 1;
  }
  // Synthesis works on names from -i only. "-s -l f" stops here because names_file is null; "-s -i
  // a -l b" passes this test but is refused later by input.read, which does not accept both files.
  // So synthesis never runs in list mode.
  if (flags.synthesis && input.names_file == nullptr) {
    StreamMgr_print_error(s, "The counters whose limits are synthesised must be given with -i.\n");
    return 1;
  }
  // Only synthesis asks for a built model; the other modes work from the flattened hierarchy and
  // skip this requirement.
  if (flags.synthesis && Compile_check_model_built(env, StreamMgr_get_error_stream(s), false) != 0) return 1;
  if (input.read(env) != 0) return 1;
  // Must follow the option loop, since it depends on limits_file. It tells the core whether the
  // set contains names or pairs.
  flags.list_mode = input.list_mode();
  HrcNode* result = nullptr;
  Set_t pairs = nullptr;
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  if (!ErrorMgr_catch(errors, [&] { result = Hrc_counter_acceleration(env, root, prefix, input.set, &pairs, flags); })) {
    return 1;
  }
  // -p was accepted only together with -s, so the pairs come from synthesis. This branch returns
  // before the test on result, so no hierarchy is written and the "does not contain any counter"
  // message cannot appear.
  if (flags.print_pairs) {
    HrcCmdFile file(out_name, "w");
    int status = 0;
    if (out_name != nullptr && file.get() == nullptr) {
      StreamMgr_print_error(s, "Unable to open file \"%s\".\n", out_name);
      status = 1;
    } else {
      // Without -o, file.get() is null and is passed on as it is; the output stream is not
      // substituted here as it is in the counter report.
      Hrc_print_counter_limits(env, pairs, file.get());
    }
    // Reached after a failed open too, which is why that branch sets status and does not return at
    // once.
    if (pairs != nullptr) Set_release(pairs);
    return status;
  }
  // A null result without a raised error means there was nothing to accelerate; it is reported as
  // a failure and no output file is created.
  if (result == nullptr) {
    StreamMgr_print_error(s, "The model does not contain any counter!\n");
    return 1;
  }
  const int status = hrc_cmd_write_hierarchy(env, result, out_name);
  HrcNode_destroy_recur(result);
  return status;
}

// Pairs a command name with its handler. All handlers share the signature (env, argc, argv), which
// is what allows one table for them.
struct CommandEntry {
  const char* name;
  CommandHandler handler;
};

// The handlers are local to this file, so a row here is what makes one reachable from the shell.
// Adding a row is enough for both registration and removal.
constexpr CommandEntry kCommands[] = {
    {"write_hier_coi_model", CommandWriteHierCoiModel},
    {"check_invar_local", CommandCheckInvarLocal},
    {"_test_hrc_localization", CommandTestHrcLocalization},
    {"_test_hrc_identify_counters", CommandTestIdentifyCounters},
    {"write_countacc_model", CommandWriteCountaccModel},
};

}  // namespace

void Hrc_Cmd_init(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_add_command(env, c.name, c.handler, 0, true);
}

// Walks the same table as Hrc_Cmd_init, so the names removed are exactly the names added.
void Hrc_Cmd_quit(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_remove_command(env, c.name);
}

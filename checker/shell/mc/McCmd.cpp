// The model-checking commands of the BDD engine.
//
// The property commands share one shape: parse the selection ("-n index",
// "-P name" or "-p formula", at most one) and the output redirection ("-m"
// pager or "-o file"), check that the model is built, install the
// redirection as the stream manager's output stream, verify the selected
// property (or every property of the command's type) under a catch point,
// and put the previous output stream back on every path.
#include "checker/shell/mc/McCmd.h"

#include <cstdio>
#include <string>

#include "checker/core/bmc/BmcSetup.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// The Compile_check and Shell_check calls take a FILE rather than a stream manager, so the
// commands pass them this one.
std::FILE* err_file(PellumEnv* env) { return StreamMgr_get_error_stream(streams_of(env)); }

// The constant result 1 lets each usage function return this call directly, and makes that the
// status of the command.
int print_lines(PellumEnv* env, std::initializer_list<const char*> lines) {
  for (const char* line : lines) StreamMgr_print_error(streams_of(env), "%s", line);
  return 1;
}

using UsageFn = int (*)(PellumEnv* env);

int usage_ctl(PellumEnv* env) {
  return print_lines(
      env, {"usage: check_ctlspec [-h] [-m | -o file] [-n number | -p \"ctl-expr\" | -P \"name\"]\n",
            "   -h \t\t\tPrints the command usage.\n",
            "   -m \t\t\tPipes output through the program specified\n",
            "      \t\t\tby the \"PAGER\" environment variable if defined,\n",
            "      \t\t\telse through the UNIX command \"more\".\n",
            "   -o file\t\tWrites the generated output to \"file\".\n",
            "   -n number\t\tChecks only the SPEC with the given index number.\n",
            "   -p \"ctl-expr\"\tChecks only the given CTL formula.\n",
            "   -P \"name\"\t\tChecks only the SPEC with the given name\n"});
}

int usage_psl(PellumEnv* env) {
  return print_lines(
      env, {"usage: check_pslspec [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n",
            "   -h \t\t\tPrints the command usage.\n",
            "   -m \t\t\tPipes output through the program specified\n",
            "      \t\t\tby the \"PAGER\" environment variable if defined,\n",
            "      \t\t\telse through the UNIX command \"more\".\n",
            "   -o file\t\tWrites the generated output to \"file\".\n",
            "   -n number\t\tChecks only the PSLSPEC with the given index number.\n",
            "   -p \"psl-expr\"\tChecks only the given PSL formula.\n",
            "   -P \"name\"\t\tChecks only the PSLSPEC with the given name.\n"});
}

int usage_invar(PellumEnv* env) {
  return print_lines(
      env,
      {"usage: check_invar [-h] [-m| -o file] [-s strategy] [-e heuristic] [-t number] [-k number] "
       "[-j heuristic] [-n number | -p \"invar-expr\" | -P \"name\"]\n",
       "   -h \t\t\tPrints the command usage.\n",
       "   -s \t\t\tForce the analysis strategy (Overrides options). Possible values are "
       "{'forward', 'backward', 'forward-backward', 'bdd-bmc'}\n",
       "   -e \t\t\tForce the heuristic in case of forward-backward strategy (Overrides options). "
       "Possible values are {'zigzag', 'smallest'}\n",
       "   -t \t\t\tWhen using the mixed BDD and BMC approach specify the heuristic threshold\n",
       "   -k \t\t\tWhen using the mixed BDD and BMC approach specify the BMC max k\n",
       "   -j \t\t\tSpecify the heuristic used to switch from BDD to BMC. Possible values are "
       "{'steps', 'size'}\n",
       "   -m \t\t\tPipes output through the program specified by\n",
       "      \t\t\tthe \"PAGER\" shell variable if defined,\n",
       "      \t\t\telse through the UNIX command \"more\".\n",
       "   -o file\t\tWrites the generated output to \"file\".\n",
       "   -n number\t\tchecks only the INVARSPEC with the given index number.\n",
       "   -p \"invar-expr\"\tchecks only the given invariant formula.\n",
       "   -P \"name\"\t\tchecks only the INVARSPEC with the given name.\n"});
}

// Option text shared by usage_check_compute and usage_compute. It has no "usage:" line, so the
// caller must print its own first.
int usage_compute_tail(PellumEnv* env) {
  return print_lines(env, {"   -h \t\t\tPrints the command usage.\n",
                           "   -m \t\t\tPipes output through the program specified by\n",
                           "      \t\t\tthe \"PAGER\" shell variable if defined,\n",
                           "      \t\t\telse through the UNIX command \"more\".\n",
                           "   -o file\t\tWrites the generated output to \"file\".\n",
                           "   -n number\t\tConsiders only the compute expression with the given "
                           "index number.\n",
                           "   -p \"compute-expr\"\tComputes the given expression.\n",
                           "   -P name\t\tConsiders only the compute expression with the given "
                           "name.\n"});
}

int usage_check_compute(PellumEnv* env) {
  print_lines(env, {"usage: check_compute [-h] [-m | -o file] [-n number | -p \"compute-expr\" | -P "
                    "\"name\"]\n"});
  return usage_compute_tail(env);
}

int usage_compute(PellumEnv* env) {
  print_lines(env,
              {"usage: compute [-h] [-m | -o file] [-n number | -p \"compute-expr\" | -P \"name\"]\n"});
  return usage_compute_tail(env);
}

int usage_emptiness(PellumEnv* env) {
  return print_lines(env, {"usage: language_emptyness [-h] [-v] [-a]\n",
                           "   -h \t\tPrints the command usage.\n",
                           "   -v \t\tPrints some information on the list of initial fair states.\n",
                           "   -a \t\tChecks all initial states for being fair states.\n",
                           "      \t\tOtherwise checks for the existence of at least a fair initial "
                           "state.\n"});
}

// ---------------------------------------------------------------------------
// Selection and redirection options

struct Selection {
  // Meaningful only when has_index is set; it stays -1 for a formula, whose index is known only
  // after verify_selection or the command has added it to the database.
  int index = -1;                // -n or -P
  std::string formula;           // -p
  // A separate flag rather than a test for empty text, so an empty argument to -p still counts as
  // a selection and cannot turn into a check of every property.
  bool has_formula = false;
  bool has_index = false;
  std::string out_file;          // -o
  bool has_out_file = false;
  bool pager = false;            // -m

  // parse_common asks this before it accepts -n, -P or -p, which keeps has_formula and has_index
  // from both being set.
  bool has_selection() const { return has_formula || has_index; }
};

// kUsage makes the caller print its usage text, while kFail makes it return 1 without that text.
// In parse_invar_letter, kUsage also means that the letter is not one of its own, and the caller
// then tries parse_common.
enum class Parsed { kOk, kUsage, kFail };

// One option letter of the common set; kUsage for a letter it does not
// know or a forbidden combination.
Parsed parse_common(PellumEnv* env, int letter, const char* arg, Selection* sel) {
  PropDb* db = propdb_of(env);
  switch (letter) {
    case 'n': {
      if (sel->has_selection()) return Parsed::kUsage;
      const int index = PropDb_get_prop_index_from_string(db, arg);
      // The index is kept in a local until it is known to be valid, so a failed lookup leaves the
      // selection unchanged.
      if (index == -1) return Parsed::kFail;
      sel->index = index;
      sel->has_index = true;
      return Parsed::kOk;
    }
    case 'P': {
      if (sel->has_selection()) return Parsed::kUsage;
      const int index = PropDb_prop_parse_name(db, arg);
      if (index == -1) {
        StreamMgr_print_error(streams_of(env), "No property named \"%s\"\n", arg);
        return Parsed::kFail;
      }
      sel->index = index;
      sel->has_index = true;
      return Parsed::kOk;
    }
    case 'p':
      if (sel->has_selection()) return Parsed::kUsage;
      sel->formula = arg;
      sel->has_formula = true;
      return Parsed::kOk;
    case 'm':
      // Pager and file exclude each other in both orders: here -m after -o is refused, and the
      // case below refuses -o after -m. Repeating the same letter is accepted, and for -o the last
      // name wins.
      if (sel->has_out_file) return Parsed::kUsage;
      sel->pager = true;
      return Parsed::kOk;
    case 'o':
      if (sel->pager) return Parsed::kUsage;
      sel->out_file = arg;
      sel->has_out_file = true;
      StreamMgr_print_output(streams_of(env), "Output to file: %s\n", arg);
      return Parsed::kOk;
    default: return Parsed::kUsage;
  }
}

// Runs body with the selected redirection installed as the output stream;
// 1 when the redirection cannot be opened.
template <class F> int with_output(PellumEnv* env, const Selection& sel, F&& body) {
  // Without -m or -o the body runs on the current output stream and nothing has to be put back.
  if (!sel.pager && !sel.has_out_file) return body();
  StreamMgr* streams = streams_of(env);
  // Must be read before Cmd_open_output installs the new stream, since it is what the closing step
  // needs to restore the old one.
  std::FILE* prev = StreamMgr_get_output_stream(streams);
  std::FILE* opened = nullptr;
  // Null stands for the pager. Otherwise the pointer refers to the text inside sel, so sel must
  // outlive the closing step, which uses the name again.
  const char* name = sel.has_out_file ? sel.out_file.c_str() : nullptr;
  // Any result other than 5 is treated as a failure, and the body is not run.
  if (Cmd_open_output(env, name, &opened) != 5) return 1;
  // Declared only after a successful open, so a failed one is not closed. It runs when the
  // function is left, after the body has produced its status, and so covers early returns in the
  // body as well.
  ScopeExit close([&] { Cmd_close_output(env, name, prev); });
  return body();
}

// Verifies the selection (or every property of the type) under a catch
// point: 0, or 1 after an error.
int verify_selection(PellumEnv* env, const Selection& sel, PropType type) {
  // Runs inside with_output, so what it prints to the output stream goes to the chosen file or
  // pager.
  PropDb* db = propdb_of(env);
  int index = sel.index;
  if (sel.has_formula) {
    // The formula is parsed as the command's own type and stored in the database, so the
    // verification below can reach it by index. A parse failure gives -1 and ends the command
    // before anything is verified.
    index = PropDb_prop_parse_and_add(db, symbols_of(env), sel.formula.c_str(), type, nullptr);
    if (index == -1) return 1;
  } else if (sel.has_index) {
    // An index from -n or -P can belong to any kind of property; check_ctlspec, for example, must
    // not verify an invariant. A nonzero result means the type does not match.
    if (Prop_check_type(PropDb_get_prop_at_index(db, index), type) != 0) return 1;
  }
  const bool completed = ErrorMgr_catch(errors_of(env), [&] {
    // The test uses has_selection, not the index, and the lambda reads the local index because
    // sel.index is still -1 for a formula.
    if (sel.has_selection()) {
      PropDb_verify_prop_at_index(db, index);
    } else {
      PropDb_ordered_verify_all_type(db, PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY),
                                     type);
    }
  });
  // Status 0 means the verification ran to its end without an error; whether the property is true
  // does not enter into it.
  return completed ? 0 : 1;
}

// check_ctlspec, check_compute and compute.
int check_property_type(PellumEnv* env, int argc, const char** argv, PropType type, UsageFn usage) {
  Selection sel;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hmo:n:p:P:")) != -1;) {
    const Parsed parsed = parse_common(env, c, opt.optarg, &sel);
    if (parsed == Parsed::kUsage) return usage(env);
    if (parsed == Parsed::kFail) return 1;
  }
  if (opt.optind != argc) return usage(env);
  if (Compile_check_model_built(env, err_file(env), false) != 0) return 1;
  return with_output(env, sel, [&] { return verify_selection(env, sel, type); });
}

// ---------------------------------------------------------------------------
// check_invar

constexpr const char* kStrategies[] = {"forward", "backward", "forward-backward", "bdd-bmc"};
// As with the strategies, the position of a name is the code stored in InvarArgs and later copied
// into McCheckInvarOpts. Reordering a table changes what the engine is asked to do.
constexpr const char* kFbHeuristics[] = {"zigzag", "smallest"};
constexpr const char* kBmcHeuristics[] = {"steps", "size"};

// Returns the position of the text in the table, or -1. The match is exact and case sensitive: in
// kStrategies "backward" gives 1 and "Backward" gives -1. The strategy codes are compared with the
// MC_INVAR constants, so that table must keep the same order as those constants.
template <std::size_t N> int code_of(const char* const (&names)[N], const char* text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (std::string(names[i]) == text) return static_cast<int>(i);
  }
  return -1;
}

struct InvarArgs {
  int strategy = -1;
  int fb_heuristic = -1;
  int bmc_heuristic = -1;
  int threshold = -1;
  int bmc_k = -1;
  // The flags record that an option was given. The values cannot show this themselves, because -1
  // is their initial value and can also be typed after -k or -t.
  bool has_strategy = false, has_fb = false, has_bmc_heuristic = false;
  bool has_threshold = false, has_k = false;
};

// Only reports the repetition; parsing goes on and the later value replaces the earlier one. With
// "-s forward -s backward" the message appears once and the strategy ends as backward.
void warn_twice(PellumEnv* env, bool* seen, char letter) {
  if (*seen) StreamMgr_print_error(streams_of(env), "You cannot specify -%c more than once!\n", letter);
  *seen = true;
}

// One check_invar-specific letter: kOk, kFail (message printed) or kUsage.
Parsed parse_invar_letter(PellumEnv* env, int c, const char* arg, InvarArgs* a) {
  StreamMgr* streams = streams_of(env);
  switch (c) {
    case 's':
      warn_twice(env, &a->has_strategy, 's');
      // The looked-up code is stored before it is tested. A -1 left here does no harm, because
      // kFail makes the command return before the arguments are used.
      a->strategy = code_of(kStrategies, arg);
      if (a->strategy >= 0) return Parsed::kOk;
      StreamMgr_print_error(streams, "Wrong strategy specified; you must choose between "
                                     "{'forward', 'backward', 'forward-backward', 'bdd-bmc'}.\n");
      return Parsed::kFail;
    case 'e':
      warn_twice(env, &a->has_fb, 'e');
      a->fb_heuristic = code_of(kFbHeuristics, arg);
      if (a->fb_heuristic >= 0) return Parsed::kOk;
      StreamMgr_print_error(streams, "Wrong heuristic specified; you must choose between "
                                     "{'zigzag', 'smallest'}.\n");
      return Parsed::kFail;
    case 'j':
      warn_twice(env, &a->has_bmc_heuristic, 'j');
      a->bmc_heuristic = code_of(kBmcHeuristics, arg);
      if (a->bmc_heuristic >= 0) return Parsed::kOk;
      StreamMgr_print_error(streams, "Wrong heuristic specified; you must choose between "
                                     "{'steps', 'size'}.\n");
      return Parsed::kFail;
    case 'k':
      warn_twice(env, &a->has_k, 'k');
      // The result of sscanf is the number of values read: "20" gives 1 and stores 20, while "x"
      // gives 0, leaves bmc_k as it was and leads to the message.
      if (std::sscanf(arg, "%d", &a->bmc_k) == 1) return Parsed::kOk;
      StreamMgr_print_error(streams, "You must specify a valid integer number as BMC k\n");
      return Parsed::kFail;
    case 't':
      warn_twice(env, &a->has_threshold, 't');
      if (std::sscanf(arg, "%d", &a->threshold) == 1) return Parsed::kOk;
      StreamMgr_print_error(streams, "You must specify a valid number as threshold\n");
      return Parsed::kFail;
    // Letters such as n, o, m and h arrive here, and CommandCheckInvar passes them on to
    // parse_common.
    default: return Parsed::kUsage;
  }
}

// The combinations check_invar refuses; true when the arguments may run.
bool invar_args_consistent(PellumEnv* env, const InvarArgs& a, int strategy) {
  StreamMgr* streams = streams_of(env);
  // Tests the strategy in effect, which may come from the options, so -e without -s is accepted
  // when the configured strategy is forward-backward or bdd-bmc.
  if (a.has_fb && strategy != MC_INVAR_FORWARD_BACKWARD && strategy != MC_INVAR_BDD_BMC) {
    StreamMgr_print_error(streams,
                          "Unable to use an heuristic without forward-backward or bdd-bmc strategy.\n");
    return false;
  }
  // The tests below concern -j, -t and -k, and apply only when -s names a strategy other than
  // bdd-bmc. For example, "-s forward -k 10" is refused, while "-k 10" alone passes here whatever
  // strategy is configured.
  if (!a.has_strategy || strategy == MC_INVAR_BDD_BMC) return true;
  if (a.has_bmc_heuristic) {
    StreamMgr_print_error(streams,
                          "Unable to use an heuristic for bdd-bmc while not in bdd-bmc strategy!\n");
    return false;
  }
  if (a.has_threshold) {
    StreamMgr_print_error(
        streams, "Unable to use an heuristic threshold for bdd-bmc while not in bdd-bmc strategy!\n");
    return false;
  }
  if (a.has_k) {
    StreamMgr_print_error(streams, "Unable to set BMC k while not in bdd-bmc strategy!\n");
    return false;
  }
  return true;
}

int run_check_invar(PellumEnv* env, const Selection& sel, const InvarArgs& a) {
  PropDb* db = propdb_of(env);
  // Stays null when neither a formula nor an index was given, and is passed on like that; the
  // engine call then receives no particular property.
  Prop* prop = nullptr;
  if (sel.has_formula) {
    const int index = PropDb_prop_parse_and_add(db, symbols_of(env), sel.formula.c_str(), Prop_Invar, nullptr);
    if (index == -1) return 1;
    prop = PropDb_get_prop_at_index(db, index);
  } else if (sel.has_index) {
    prop = PropDb_get_prop_at_index(db, sel.index);
    if (Prop_check_type(prop, Prop_Invar) != 0) return 1;
  }
  McCheckInvarOpts opts;
  // The settings are layered and the order matters: defaults first, then the session's options,
  // then the values typed on the command line. With a configured backward strategy, "-s forward"
  // replaces it for this run alone, because only the local opts is changed.
  McCheckInvarOpts_init(&opts);
  McCheckInvarOpts_init_from_options(&opts, env);
  if (a.has_strategy) opts.strategy = a.strategy;
  if (a.has_fb) opts.fb_heuristic = a.fb_heuristic;
  if (a.has_bmc_heuristic) opts.bddbmc_heuristic = a.bmc_heuristic;
  if (a.has_threshold) opts.threshold = a.threshold;
  if (a.has_k) opts.bmc_length = a.bmc_k;
  return Mc_check_invar_with_opts(env, prop, &opts);
}

}  // namespace

// ---------------------------------------------------------------------------

int CommandCheckCtlSpec(PellumEnv* env, int argc, const char** argv) {
  return check_property_type(env, argc, argv, Prop_Ctl, usage_ctl);
}

int CommandCheckCompute(PellumEnv* env, int argc, const char** argv) {
  return check_property_type(env, argc, argv, Prop_Compute, usage_check_compute);
}

int CommandCompute(PellumEnv* env, int argc, const char** argv) {
  // The check runs first and its status is kept, so the deprecation warning follows the results.
  // It is printed after usage errors and failed checks too.
  const int result = check_property_type(env, argc, argv, Prop_Compute, usage_compute);
  StreamMgr_print_error(streams_of(env),
                        "\nWarning: command 'compute' is deprecated, use 'check_compute' instead.\n");
  return result;
}

int CommandCheckPslSpec(PellumEnv* env, int argc, const char** argv) {
  Selection sel;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hmo:n:p:P:")) != -1;) {
    const Parsed parsed = parse_common(env, c, opt.optarg, &sel);
    if (parsed == Parsed::kUsage) return usage_psl(env);
    if (parsed == Parsed::kFail) return 1;
  }
  if (opt.optind != argc) return usage_psl(env);
  // Asks only for the encoded variables, where the other property commands ask for a built model.
  if (Compile_check_encoding_built(env, err_file(env)) != 0) return 1;
  return with_output(env, sel, [&] {
    // An index of -1 reaches Mc_check_psl_spec when nothing was selected. With -p it is replaced
    // by the index of the newly added formula, and a failed parse returns before the call, so the
    // two cases cannot be confused.
    int index = sel.has_index ? sel.index : -1;
    if (sel.has_formula) {
      index = PropDb_prop_parse_and_add(propdb_of(env), symbols_of(env), sel.formula.c_str(), Prop_Psl, nullptr);
      if (index == -1) return 1;
    }
    return Mc_check_psl_spec(env, index);
  });
}

int CommandCheckInvar(PellumEnv* env, int argc, const char** argv) {
  Selection sel;
  InvarArgs args;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hbt:k:j:e:s:mo:n:p:P:")) != -1;) {
    // The specific letters are tried first, and kUsage from that call only means "not mine". The
    // usage text is printed when parse_common does not accept the letter either, as happens with
    // -h.
    Parsed parsed = parse_invar_letter(env, c, opt.optarg, &args);
    if (parsed == Parsed::kUsage) parsed = parse_common(env, c, opt.optarg, &sel);
    if (parsed == Parsed::kUsage) return usage_invar(env);
    if (parsed == Parsed::kFail) return 1;
  }
  if (opt.optind != argc) return usage_invar(env);
  if (Compile_check_model_built(env, err_file(env), false) != 0) return 1;
  // The strategy in effect is needed before the run, both for the BMC setup check and for the
  // consistency check. run_check_invar later reaches the same choice through its layered settings.
  const int strategy = args.has_strategy ? args.strategy : get_check_invar_strategy(env);
  // Only bdd-bmc needs the BMC setup, so the other strategies run without it.
  if (strategy == MC_INVAR_BDD_BMC && Shell_check_bmc_setup(env, err_file(env), false) != 0) return 1;
  if (!invar_args_consistent(env, args, strategy)) return 1;
  return with_output(env, sel, [&] { return run_check_invar(env, sel, args); });
}

int CommandLanguageEmptiness(PellumEnv* env, int argc, const char** argv) {
  bool all_initial = false;
  bool verbose = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hva")) != -1;) {
    if (c == 'a') {
      all_initial = true;
    } else if (c == 'v') {
      verbose = true;
    } else {
      return usage_emptiness(env);
    }
  }
  if (Compile_check_model_built(env, err_file(env), true) != 0) return 1;
  StreamMgr* streams = streams_of(env);
  // The forward Emerson-Lei algorithm is refused only together with -a; without that option the
  // command goes ahead with any configured algorithm.
  if (all_initial && get_oreg_justice_emptiness_bdd_algorithm(env) ==
                         BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD) {
    StreamMgr_print_error(
        streams, "Forward Emerson-Lei cannot be used to check whether all initial states are fair.\n");
    return 1;
  }
  // Builds a line of 70 # characters, printed before and after the report to frame it.
  const std::string rule(70, '#');
  StreamMgr_print_output(streams, "%s\n", rule.c_str());
  Mc_CheckLanguageEmptiness(env, PellumEnv_get<BddFsm>(env, ENV_BDD_FSM), all_initial, verbose);
  StreamMgr_print_output(streams, "%s\n", rule.c_str());
  return 0;
}

// ---------------------------------------------------------------------------

namespace {
// Mc_quit_cmd walks this table, so it must list exactly the names registered in Mc_init_cmd: a
// command left out would stay registered, and a name that cannot be removed raises an internal
// error.
constexpr const char* kMcCommands[] = {"check_ctlspec",       "check_invar", "check_compute",
                                       "check_pslspec",       "_language_emptyness", "compute"};
}

void Mc_init_cmd(PellumEnv* env) {
  Cmd_add_command(env, "check_ctlspec", CommandCheckCtlSpec, 0, true);
  Cmd_add_command(env, "check_invar", CommandCheckInvar, 0, true);
  Cmd_add_command(env, "check_compute", CommandCheckCompute, 0, true);
  Cmd_add_command(env, "check_pslspec", CommandCheckPslSpec, 0, true);
  Cmd_add_command(env, "_language_emptyness", CommandLanguageEmptiness, 0, true);
  Cmd_add_command(env, "compute", CommandCompute, 0, true);
}

void Mc_quit_cmd(PellumEnv* env) {
  for (const char* name : kMcCommands) {
    // A failed removal means that the table and the registered commands no longer agree, so it is
    // reported as an internal error and not passed over.
    if (!Cmd_remove_command(env, name)) {
      ErrorMgr_internal_error(errors_of(env), "Error while deinitializing commands in MC\n");
    }
  }
}

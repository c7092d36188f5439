// The diagnosability commands: build_twin_plant, load_diag_conditions,
// simplify_twin_plant, check_diagnosability, compute_optimal_observables,
// compute_pareto_optimal_frontier and _test_diag_unittests.
#include "safety/core/diag/DiagCmd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "safety/core/diag/diagInt.h"

namespace {

// Parses and checks the arguments of the diagnosability commands, hands the work to the Diag_
// functions and turns the outcome into a command status, 0 for success. Handlers share no state of
// their own: the twin plant parameters, progress flags and condition store are reached through the
// environment, so one command sees what an earlier one left there. Simplification needs loaded
// conditions and must come before variable encoding. The two optimisation commands share an option
// parser and an encoding step, and release that encoding themselves. One table drives both
// registration and removal of the handlers.
int print_usage(PellumEnv* env, const char* text) {
  StreamMgr_print_error(streams_of(env), "%s", text);
  return 1;
}

constexpr const char* kUsageBuild =
    "usage: build_twin_plant -o <str> [-a] [-f] [-p] [-t <str>] [-h]\n"
    "  -o  file containing list of observable variables\n"
    " [-a] asynchronous twinplant composition (default: false)\n"
    " [-f] configure twin plant for synthesis\n"
    " [-p] use history variables to encode twin plant\n"
    " [-t] name of delta_t variable\n"
    " [-h] prints command usage\n";

constexpr const char* kUsageLoad =
    "usage: load_diag_conditions -c <str> [-d <number>] [-r] [-i] [-x] [-p] [-s] [-h]\n"
    "  -c  file containing diagnosability conditions\n"
    " [-d] maximum diagnosis delay for all properties\n"
    "      (default: 0; bounded-delay: -1).\n"
    " [-r] express fixed-delay conditions as invariant properties\n"
    "      (default: false; uses counter based on steps or delta_t\n"
    "      to measure the delay).\n"
    " [-i] Path restrictions are ignored (default: false).\n"
    " [-x] Context on twins are ignored (default: false).\n"
    " [-p] Existing properties are removed from the property manager\n"
    "      (default: false).\n"
    " [-s] Path restrictions are required to be synchronous\n"
    "      (default: false).\n"
    " [-h] prints command usage\n";

constexpr const char* kUsageSimplify =
    "usage: simplify_twin_plant [-h]\n"
    " [-h] prints command usage\n";

constexpr const char* kUsageCheck =
    "usage: check_diagnosability [-e] [-h]\n"
    "\t [-e]  reachability direction [forward/backward] (default is forward)\n"
    "\t [-d]  diagnosability delay (default is 0; here only integers allowed)\n"
    "\t [-h]  show command usage\n";

constexpr const char* kUsageOptimal =
    "usage: compute_optimal_observables -a <str> -m <str> -d <int> [-s <str>] [-f] [-b] [-c] [-r] "
    "[-k <int>] [-p <str>] [-e <str>] [-t] [-h]\n"
    "\t  -a   number of activations [one/all]\n"
    "\t  -m   minimization requirement [minimal/minimum/none]\n"
    "\t  -d   diagnosis delay [-1 = any finite delay]\n"
    "\t [-s]  search strategy [ftabased/tracebased/fta_and_tb] (default is tracebased)\n"
    "\t [-f]  minimize on-the-fly\n"
    "\t [-b]  use only SAT\n"
    "\t [-c]  use only BDD\n"
    "\t [-r]  use preferred variables during SAT search\n"
    "\t [-k]  default BMC depth\n"
    "\t [-p]  SAT polarity mode [true/false] (default is true)\n"
    "\t [-e]  custom reachability [none/forward/backward] (default is none)\n"
    "\t [-t]  store diagnosability counterexamples\n"
    "\t [-h]  show command usage\n";

constexpr const char* kUsagePareto =
    "usage: compute_pareto_optimal_frontier [-b] [-c] [-r] [-k <int>] [-p] [-e] [-t] [-h]\n"
    "\t [-s]  search strategy [ftabased/tracebased/fta_and_tb] (default is tracebased)\n"
    "\t [-o]  optimization strategy [cost-delay/delay-cost] (default is cost-delay)\n"
    "\t [-b]  use only SAT\n"
    "\t [-c]  use only BDD\n"
    "\t [-r]  use preferred variables during SAT search\n"
    "\t [-k]  default BMC depth\n"
    "\t [-p]  SAT polarity mode [true/false] (default is true)\n"
    "\t [-e]  custom reachability [none/forward/backward] (default is none)\n"
    "\t [-t]  store diagnosability counterexamples\n"
    "\t [-h]  show command usage\n";

constexpr const char* kUsageUnitTests =
    "runs unit tests for the diagnosability addon\n"
    "usage: _run_diag_unit_tests [-h]\n"
    "   -h\tshows this help\n";

// A file or variable name given to -o, -c or -t; false after its message.
bool take_name(PellumEnv* env, const char* arg, char letter, const char* what, std::string* into,
               bool* seen) {
  StreamMgr* s = streams_of(env);
  // A repeated option is refused before its value is looked at, so the first name is never
  // overwritten. The caller keeps one flag per option, and it is set only after the name has
  // passed the checks below.
  if (*seen) {
    StreamMgr_print_error(s, "Error: parameter '-%c' defined more than once.\n", letter);
    return false;
  }
  if (arg[0] == '\0') {
    StreamMgr_print_error(s, "Error: empty %s.\n", what);
    return false;
  }
  // One place is kept back for a terminating null: a name of exactly DIAG_BUFFER_SIZE - 1
  // characters is still accepted, one character more is refused.
  if (std::strlen(arg) > static_cast<std::size_t>(DIAG_BUFFER_SIZE - 1)) {
    StreamMgr_print_error(s, "Error: %s too long.\n", what);
    return false;
  }
  *into = arg;
  *seen = true;
  return true;
}

// ---------------------------------------------------------------------------
// build_twin_plant

int CommandBuildTwinPlant(PellumEnv* env, int argc, const char** argv) {
  std::string obs_file;
  std::string delta_t;
  bool has_obs = false;
  bool has_delta_t = false;
  bool async = false;
  bool synthesis = false;
  bool history = false;
  UtilGetopt opt;
  // Letters followed by a colon take a value, here o and t. Options only fill locals in this loop,
  // so a bad argument further along returns before the environment's twin plant record has been
  // touched.
  for (int c; (c = opt.next(argc, argv, "afpo:t:h")) != -1;) {
    switch (c) {
      case 'o':
        if (!take_name(env, opt.optarg, 'o', "observables file name", &obs_file, &has_obs)) return 1;
        break;
      case 't':
        if (!take_name(env, opt.optarg, 't', "delta_t name", &delta_t, &has_delta_t)) return 1;
        break;
      case 'a': async = true; break;
      case 'f': synthesis = true; break;
      case 'p': history = true; break;
      // Both -h and an unknown letter end here, so asking for help also returns 1 and builds
      // nothing.
      default: return print_usage(env, kUsageBuild);
    }
  }
  // Words left over after the options are refused, and -o is the one option that must be present.
  if (opt.optind != argc || !has_obs) return print_usage(env, kUsageBuild);

  DiagTwinPlantParams* params = Diag_get_tp_params(env);
  // A refused run leaves the record of an earlier twin plant untouched: the
  // new list is only kept once the preconditions hold.
  LinkedStack* observables = Diag_read_observables_file(env, obs_file.c_str());
  if (observables == nullptr) return 1;
  if (!Diag_check_twin_plant_preconditions(env, observables)) {
    // The list is not yet part of the environment's record, so a scratch record takes it and the
    // usual deinit disposes of it. Returning without this step would lose the list.
    DiagTwinPlantParams scratch;
    scratch.observables = observables;
    DiagTwinPlantParams_deinit(&scratch);
    return 1;
  }
  // The order matters: deinit gives up what the earlier run stored, init restores the defaults,
  // and only then are the new values written. Filling the fields first would have init wipe them.
  DiagTwinPlantParams_deinit(params);
  DiagTwinPlantParams_init(params);
  params->observables = observables;
  params->asynchronous = async;
  params->for_synthesis = synthesis;
  params->history_vars = history;
  // Without -t the name is the empty string, which also replaces a name given to an earlier build.
  params->delta_t_name = has_delta_t ? delta_t : "";
  // The build takes its input from the record filled above, not from arguments. The params pointer
  // must not be used after this call, for the same reason that progress is fetched only
  // afterwards.
  const int result = Diag_build_twin_plant(env);
  // A failed flattening restarts the packages: read the record afresh.
  DiagProgress* progress = Diag_get_progress(env);
  // A failure is recorded in the progress as well as returned, so that it outlives this command.
  // The built flag is set only on the path where the result is 0.
  if (result != 0) {
    progress->twin_plant_failed = true;
    return result;
  }
  progress->twin_plant_built = true;
  StreamMgr_print_output(streams_of(env), "Twin plant has been built (for %s).\n",
                         synthesis ? "synthesis" : "verification");
  return 0;
}

// ---------------------------------------------------------------------------
// load_diag_conditions

// The longest numeric prefix of text as a double; false when there is none.
bool parse_double_prefix(const char* text, double* value) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  // strtod leaves end at the start of the text when it could convert nothing. So "abc" gives false
  // and leaves *value alone, while "2.5s" gives 2.5 and the trailing letter is ignored.
  if (end == text) return false;
  *value = v;
  return true;
}

// Works in stages that each may stop the command: options, preconditions, reading the file,
// checking the conditions read, then registering them. The list belongs to this function until it
// is put in the condition store, which is why only the stage just before that has to destroy it.
int CommandLoadDiagConditions(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* s = streams_of(env);
  DiagLoadOptions lopts;
  std::string file;
  bool has_file = false;
  bool has_delay = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "c:d:rixpsh")) != -1;) {
    switch (c) {
      case 'c':
        if (!take_name(env, opt.optarg, 'c', "conditions file name", &file, &has_file)) return 1;
        break;
      case 'd':
        if (has_delay) {
          StreamMgr_print_error(s, "Error: parameter '-d' defined more than once.\n");
          return 1;
        }
        // The value goes straight into the load options, so without -d the delay keeps the default
        // of DiagLoadOptions. Being a double it may have a fraction, such as 2.5, whereas
        // check_diagnosability takes whole numbers only.
        if (!parse_double_prefix(opt.optarg, &lopts.delay)) {
          ErrorMgr_error_invalid_integer_string(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                                opt.optarg);
          return 1;
        }
        has_delay = true;
        break;
      case 'p': lopts.remove_properties = true; break;
      case 's': lopts.synchronous_restrictions = true; break;
      case 'i': lopts.ignore_restrictions = true; break;
      case 'x': lopts.ignore_contexts = true; break;
      case 'r': lopts.invariant_encoding = true; break;
      default: return print_usage(env, kUsageLoad);
    }
  }
  if (opt.optind != argc || !has_file) return print_usage(env, kUsageLoad);
  // The preconditions are tested before the file is read, so a refusal here leaves no list to
  // clean up.
  if (!Diag_load_conditions_check(env, file.c_str(), &lopts)) return 1;
  if (opt_verbose_level_above(env, 3)) {
    StreamMgr_print_output(s, "Command parameters and preconditions are valid.\n");
  }
  // Restrictions and contexts are dropped, if asked for, at reading time, so -i and -x have to be
  // known before this call and cannot be applied to a list already read.
  LinkedStack* conditions =
      Diag_read_conditions_file(env, file.c_str(), lopts.ignore_restrictions, lopts.ignore_contexts);
  if (conditions == nullptr) return 1;
  if (!Diag_check_single_condition(env, conditions)) {
    // The store does not hold the list yet, so it is destroyed here; after the assignment below it
    // must no longer be freed by this function.
    Diag_destroy_conditions(conditions);
    return 1;
  }
  // The list is stored before registration, which is given only the options and not the list
  // itself.
  Diag_get_condition_store(env)->conditions = conditions;
  if (opt_verbose_level_above(env, 3)) {
    StreamMgr_print_output(s, "Diagnosability conditions have been read from file.\n");
  }
  const int result = Diag_register_conditions(env, &lopts);
  StreamMgr_print_output(s, "Diagnosability conditions have been loaded.\n");
  if (opt_verbose_level_above(env, 3)) {
    StreamMgr_print_output(s, "The following diagnosability conditions were loaded:\n");
    for (LinkedStackIter it = LinkedStack_first(conditions); !LinkedStackIter_is_end(it);
         it = LinkedStackIter_next(it)) {
      Diag_Condition_print(static_cast<Diag_Condition*>(LinkedStackIter_element(it)), env);
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// simplify_twin_plant

int CommandSimplifyTwinPlant(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* s = streams_of(env);
  UtilGetopt opt;
  // The only option is -h, so any option at all, known or not, leads to the usage text, as does a
  // leftover word.
  if (opt.next(argc, argv, "h") != -1 || opt.optind != argc) return print_usage(env, kUsageSimplify);
  if (!Diag_get_progress(env)->conditions_loaded) {
    StreamMgr_print_error(
        s, "Diagnosability conditions have to be loaded before the twin plant can be simplified.\n");
    return 1;
  }
  // The scalar FSM is built only when the environment has none; the short-circuit keeps an
  // existing one from being built again. A failed build ends the command with status 1.
  if (PellumEnv_get_value(env, ENV_SEXP_FSM) == nullptr && Compile_create_scalar_fsm(env) != 0) {
    return 1;
  }
  // This test comes last because simplification changes the FSM from which variables are encoded:
  // once the encoding exists, the command refuses to run.
  if (CompileStatus_get_encode_variables(env) != 0) {
    StreamMgr_print_error(
        s, "Variables are already encoded, twin plant simplification has to occur before that step.\n");
    return 1;
  }
  return Diag_simplify_main_fsm(env);
}

// ---------------------------------------------------------------------------
// check_diagnosability

int CommandCheckDiagnosability(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* s = streams_of(env);
  int delay = 0;
  bool has_delay = false;
  bool backward = false;
  bool has_direction = false;
  UtilGetopt opt;
  // The delay takes its value as the usage text says.
  for (int c; (c = opt.next(argc, argv, "e:d:h")) != -1;) {
    if (c == 'd') {
      // The flag, not the value, tells whether -d was given: 0 is both the default and a valid
      // argument, so comparing delay with 0 could not detect a repeat.
      if (has_delay) {
        StreamMgr_print_error(s, "Diagnosability delay has already been specified.\n");
        return 1;
      }
      if (Utils_parse_int(opt.optarg, &delay) != 0) {
        StreamMgr_print_error(s, "Invalid diagnosability delay.\n");
        return 1;
      }
      has_delay = true;
    } else if (c == 'e' && !has_direction &&
               (std::strcmp(opt.optarg, "forward") == 0 || std::strcmp(opt.optarg, "backward") == 0)) {
      // Only the exact words forward and backward get here, and only for the first -e. A second -e
      // fails the has_direction test and falls through to the usage text, even if it repeats the
      // same word.
      backward = std::strcmp(opt.optarg, "backward") == 0;
      has_direction = true;
    } else {
      return print_usage(env, kUsageCheck);
    }
  }
  if (opt.optind != argc) return print_usage(env, kUsageCheck);
  // The check on whether this kind of reachability can be used runs before the encoder is fetched
  // and the conditions are turned into a BDD.
  if (!Diag_check_custom_reachability(env)) return 1;

  Node* conditions = Diag_get_conditions_expr(env);
  if (conditions == nullptr) {
    // Every condition was refused by the property database.
    StreamMgr_print_error(s, "Error: No diagnosability conditions were loaded.\n");
    return 1;
  }
  auto* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  const BddHandle condition(dd, BddEnc_expr_to_bdd(enc, conditions, nullptr));
  // The constant true as restriction excludes no state, so the command checks the conditions over
  // the whole twin plant.
  const BddHandle restriction = BddHandle::one(dd);
  Trace* trace = nullptr;
  // A null place tells the check that no trace is wanted. With counterexamples switched off, trace
  // therefore stays null and is passed on as null to the printing below.
  Trace** trace_place = get_counter_examples(env) ? &trace : nullptr;
  NodeSeq* symbols = SexpFsm_get_symbols_list(PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM));
  // Both directions get the same arguments and differ only in the function called, so a change to
  // the argument list has to be made twice.
  const int verdict = backward ? Diag_is_diagnosable_backward(env, condition.get(), delay, restriction.get(),
                                                              trace_place, symbols, nullptr, nullptr)
                               : Diag_is_diagnosable_forward(env, condition.get(), delay, restriction.get(),
                                                             trace_place, symbols, nullptr, nullptr);
  Diag_print_diagnosability(env, verdict, trace);
  // The verdict is only printed. Status 0 means that the check was carried out, not that the
  // system is diagnosable, so a script cannot read the answer from it.
  return 0;
}

// ---------------------------------------------------------------------------
// compute_optimal_observables and compute_pareto_optimal_frontier

// The index of text among names, -1 when absent.
int word_index(const char* text, std::initializer_list<const char*> names) {
  // The comparison is exact, without abbreviations or case folding. Callers store the returned
  // position as a setting, so the order of the names matters: with {"one", "all"}, "all" gives 1,
  // and swapping the two would silently swap their meaning.
  int i = 0;
  for (const char* n : names) {
    if (std::strcmp(text, n) == 0) return i;
    ++i;
  }
  return -1;
}

// Tells the caller what is left to do: kOk goes on with the next option, kUsage asks for the
// caller's own usage text, as this parser serves two commands, and kFail means that a specific
// message is already out and only status 1 remains.
enum class OptParse { kOk, kUsage, kFail };

// The options shared by both optimisation commands. seen holds the letters
// already given.
OptParse parse_search_option(PellumEnv* env, int c, const char* arg, DiagSearchParams* p,
                             std::string* seen) {
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  // Options with a value may be given once; a second -k, for example, is a usage error. Plain
  // switches such as -b or -t are left out, as setting them twice changes nothing.
  const bool single = std::strchr("spekd", c) != nullptr || std::strchr("ma", c) != nullptr;
  if (single) {
    if (seen->find(static_cast<char>(c)) != std::string::npos) return OptParse::kUsage;
    seen->push_back(static_cast<char>(c));
  }
  switch (c) {
    case 's': {
      const int v = word_index(arg, {"ftabased", "tracebased", "fta_and_tb"});
      if (v < 0) return OptParse::kUsage;
      p->strategy = v;
      return OptParse::kOk;
    }
    case 'p': {
      const int v = word_index(arg, {"true", "false"});
      if (v < 0) return OptParse::kUsage;
      // The stored mode is the position in the list, not a truth value: "true" gives 0 and "false"
      // gives 1.
      p->polarity_mode = v;
      return OptParse::kOk;
    }
    case 'e': {
      const int v = word_index(arg, {"none", "forward", "backward"});
      if (v < 0) return OptParse::kUsage;
      // Two fields come from one word. "backward" (2) turns the custom check on with direction 1,
      // "forward" (1) turns it on with direction 0, and "none" (0) turns it off and leaves the
      // direction as it was.
      p->custom_reachability = v != 0;
      if (v == 1) p->direction = 0;
      if (v == 2) p->direction = 1;
      return OptParse::kOk;
    }
    case 'k': {
      int k = 0;
      if (Utils_parse_int(arg, &k) != 0) {
        ErrorMgr_error_invalid_integer_string(errmgr, arg);
        return OptParse::kFail;
      }
      // Zero is a valid depth; only negative numbers are refused. The value replaces the depth
      // that Diag_SearchParams_init took from the bmc_length option.
      if (k < 0) {
        StreamMgr_print_error(streams_of(env), "Error: Invalid number of max sat steps.\n");
        return OptParse::kFail;
      }
      p->bmc_depth = k;
      return OptParse::kOk;
    }
    // Each of these two switches works by turning the other engine off: -b means SAT only and so
    // clears use_bdd, -c means BDD only and so clears use_sat.
    case 'b': p->use_bdd = false; return OptParse::kOk;
    case 'c': p->use_sat = false; return OptParse::kOk;
    case 'r': p->preferred_vars = true; return OptParse::kOk;
    case 't': p->store_counterexamples = true; return OptParse::kOk;
    // Help and unknown letters end here, and so would a letter that only one command knows, which
    // is why each command handles its own letters before calling this parser.
    default: return OptParse::kUsage;
  }
}

// Fills the activation encoding; refuses a custom reachability check on a
// condition over inputs or next values. False after the message.
bool fill_encoding(PellumEnv* env, DiagActivationEncoding* enc, DiagSearchParams* params) {
  // The conditions expression exists only after this call, so both tests below have to follow it.
  // On refusal the encoding is released here and the caller just returns; on success the caller
  // must release it.
  Diag_ActivationEncoding_fill(env, enc, params, true);
  if (enc->conditions_expr == nullptr) {
    StreamMgr_print_error(streams_of(env), "Error: No diagnosability conditions were loaded.\n");
    Diag_ActivationEncoding_deinit(PellumEnv_get<DDMgr>(env, ENV_DD_MGR), enc);
    return false;
  }
  // The expression is inspected only when a custom check was asked for; with -e none, or without
  // -e, conditions over inputs or next values pass.
  if (params->custom_reachability && diag_expr_has_input_or_next(env, enc->conditions_expr)) {
    StreamMgr_print_error(streams_of(env),
                          "Error: The custom reachability methods for verifying diagnosability don't "
                          "support TLE expressions referring to input or next variables.\n");
    Diag_ActivationEncoding_deinit(PellumEnv_get<DDMgr>(env, ENV_DD_MGR), enc);
    return false;
  }
  return true;
}

// Options -m, -a and -d are mandatory and handled here, the others go to the shared parser.
// Nothing is computed until the parameters have passed the checks and the encoding is filled; from
// then on the function must reach the deinit at its end.
int CommandComputeOptimalObservables(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* s = streams_of(env);
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  DiagSearchParams params;
  DiagActivationEncoding enc;
  // Defaults go in before the options are read, so that an option given by the user overrides them
  // and not the other way round.
  Diag_SearchParams_init(env, &params, &enc);
  std::string seen;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "s:m:a:d:e:k:fbctp:rh")) != -1;) {
    if (c == 'm' || c == 'a' || c == 'd') {
      // The same string serves two purposes: it detects a repeated letter here and proves after
      // the loop that the mandatory ones were given.
      if (seen.find(static_cast<char>(c)) != std::string::npos) return print_usage(env, kUsageOptimal);
      seen.push_back(static_cast<char>(c));
    }
    if (c == 'm') {
      const int v = word_index(opt.optarg, {"minimal", "minimum", "none"});
      if (v < 0) return print_usage(env, kUsageOptimal);
      params.minimization = v;
    } else if (c == 'a') {
      const int v = word_index(opt.optarg, {"one", "all"});
      if (v < 0) return print_usage(env, kUsageOptimal);
      params.activations = v;
    } else if (c == 'd') {
      int d = 0;
      if (Utils_parse_int(opt.optarg, &d) != 0) {
        ErrorMgr_error_invalid_integer_string(errmgr, opt.optarg);
        return 1;
      }
      // -1 is the one negative value allowed and stands for any finite delay. So -d -1 gives kind
      // 0, -d 3 gives kind 1 with delay 3, and -d -2 is refused.
      if (d < -1) {
        StreamMgr_print_error(s, "Error: Invalid diagnosis delay.\n");
        return 1;
      }
      params.delay_kind = d == -1 ? 0 : 1;
      params.delay = d;
    } else if (c == 'f') {
      params.on_the_fly = true;
    } else {
      const OptParse r = parse_search_option(env, c, opt.optarg, &params, &seen);
      if (r == OptParse::kUsage) return print_usage(env, kUsageOptimal);
      if (r == OptParse::kFail) return 1;
    }
  }
  if (opt.optind != argc) return print_usage(env, kUsageOptimal);
  // No default is assumed for these three, so leaving one out gives the usage text even when all
  // other options are right.
  for (char required : {'m', 'a', 'd'}) {
    if (seen.find(required) == std::string::npos) return print_usage(env, kUsageOptimal);
  }
  if (!Diag_check_optimization_options(env, &params, false)) return 1;
  if (!fill_encoding(env, &enc, &params)) return 1;
  DDMgr* dd = PellumEnv_get<DDMgr>(env, ENV_DD_MGR);
  int cost = -1;
  int status = 0;
  {
    // The handle lives in a block of its own so that it is gone before the encoding it was
    // computed from is deinitialised. Status is declared outside because it is still needed after
    // the block.
    const BddHandle result(dd, Diag_compute_optimal_observables(env, &enc, &params, &cost));
    status = Diag_print_optimal_observables(env, &enc, &params, result.get(), cost);
  }
  Diag_ActivationEncoding_deinit(dd, &enc);
  return status;
}

// Follows the same course as the optimal observables command, but takes no delay, minimization or
// activation option, and -o picks which of two searches builds the frontier.
int CommandComputeParetoFrontier(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* s = streams_of(env);
  DiagSearchParams params;
  DiagActivationEncoding enc;
  Diag_SearchParams_init(env, &params, &enc);
  bool delay_cost = false;
  std::string seen;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "k:bce:o:trs:p:h")) != -1;) {
    if (c == 'o') {
      const int v = word_index(opt.optarg, {"cost-delay", "delay-cost"});
      // The shared parser does not know -o, so the check for a repeat is made here, with the same
      // record of seen letters.
      if (v < 0 || seen.find('o') != std::string::npos) return print_usage(env, kUsagePareto);
      seen.push_back('o');
      delay_cost = v == 1;
      // Skips the shared parser, which would answer this letter with a usage error.
      continue;
    }
    const OptParse r = parse_search_option(env, c, opt.optarg, &params, &seen);
    if (r == OptParse::kUsage) return print_usage(env, kUsagePareto);
    if (r == OptParse::kFail) return 1;
  }
  if (opt.optind != argc) return print_usage(env, kUsagePareto);
  if (!Diag_check_optimization_options(env, &params, true)) return 1;
  // Only the combination of all three is refused: no history variables, no custom reachability,
  // and BDDs in use. Passing -b or -e forward, for example, lifts the restriction for a twin plant
  // built without -p.
  if (!Diag_get_tp_params(env)->history_vars && !params.custom_reachability && params.use_bdd) {
    StreamMgr_print_error(s,
                          "Error: For building the Pareto-optimal frontier using BDD-LTL model "
                          "checking, history variables must be used such that critical pairs that "
                          "would end in deadlocks can also be considered.\n");
    return 1;
  }
  // Filling comes after all the option checks, so the returns above have no encoding to release.
  if (!fill_encoding(env, &enc, &params)) return 1;
  if (delay_cost) {
    Diag_pareto_delay_cost(env, &enc, &params);
  } else {
    Diag_pareto_cost_delay(env, &enc, &params);
  }
  Diag_ActivationEncoding_deinit(PellumEnv_get<DDMgr>(env, ENV_DD_MGR), &enc);
  return 0;
}

// ---------------------------------------------------------------------------
// _test_diag_unittests

int CommandDiagUnitTests(PellumEnv* env, int argc, const char** /*argv*/) {
  // The command name itself counts as one argument, so any further word, -h included, prints the
  // usage text and the tests do not run.
  if (argc > 1) return print_usage(env, kUsageUnitTests);
  return Diag_run_unit_tests(env);
}

struct DiagCommand {
  const char* name;
  CommandHandler handler;
};

// Registration and removal both walk this table, so a command added as a row here is also removed
// at shutdown without further changes.
const DiagCommand kCommands[] = {
    {"build_twin_plant", CommandBuildTwinPlant},
    {"load_diag_conditions", CommandLoadDiagConditions},
    {"simplify_twin_plant", CommandSimplifyTwinPlant},
    {"check_diagnosability", CommandCheckDiagnosability},
    {"compute_optimal_observables", CommandComputeOptimalObservables},
    {"compute_pareto_optimal_frontier", CommandComputeParetoFrontier},
    {"_test_diag_unittests", CommandDiagUnitTests},
};

}  // namespace

void Diag_SearchParams_init(PellumEnv* env, DiagSearchParams* params, DiagActivationEncoding* enc) {
  *params = DiagSearchParams();
  // The depth is set after the whole record has been reset, since the reset would overwrite it.
  // The environment's options handler must therefore exist by the time this is called. The
  // encoding is optional and may be null.
  params->bmc_depth = OptsHandler_get_int_option_value(
      PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER), "bmc_length");
  if (enc != nullptr) *enc = DiagActivationEncoding();
}

void Diag_init_cmd(PellumEnv* env) {
  for (const DiagCommand& c : kCommands) Cmd_add_command(env, c.name, c.handler, 0, true);
}

void Diag_quit_cmd(PellumEnv* env) {
  for (const DiagCommand& c : kCommands) {
    // A command that cannot be removed is reported, and the loop goes on, so one failure does not
    // leave the remaining commands registered.
    if (!Cmd_remove_command(env, c.name)) {
      StreamMgr_print_error(streams_of(env), "Error during function deinitialization.\n");
    }
  }
}

void Diag_Cmd_init(PellumEnv* env) { Diag_init_cmd(env); }
void Diag_Cmd_quit(PellumEnv* env) { Diag_quit_cmd(env); }

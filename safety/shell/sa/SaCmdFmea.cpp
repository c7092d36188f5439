// The FMEA, fault-detection and fault-isolation commands of the BDD engine.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/sa/SaPkg.h"
#include "safety/core/sa/fmea/Fmea.h"
#include "safety/core/sa/saQsolFt.h"
#include "safety/core/sa/utils/nodeUtils.h"
#include "safety/shell/sa/SaCmdOptions.h"

// Runs the FMEA-table, fault-detection and fault-isolation shell commands on the BDD or the SMT
// engine. A handler checks the mode options, reads its letters into locals, validates their
// combinations and only then calls Sa_prepare_analysis; expressions and property indices are read
// after that step. The computation runs inside sa_with_output, which receives the pager flag and
// file name gathered by Redirect. Both FMEA commands share one body selected by a flag, while
// detection and isolation have a separate handler per engine. A return of 1 stands for a refused
// command line, a printed usage or an error.
int CommandComputeFmeaTable(PellumEnv* env, int argc, const char** argv);
int CommandComputeFaultDetection(PellumEnv* env, int argc, const char** argv);
int CommandComputeFaultIsolation(PellumEnv* env, int argc, const char** argv);
int CommandComputeFaultIsolationQsolBmc(PellumEnv* env, int argc, const char** argv);
int CommandComputeFmeaTableQsolBmc(PellumEnv* env, int argc, const char** argv);
int CommandComputeFaultDetectionQsolBmc(PellumEnv* env, int argc, const char** argv);

namespace {

// Handed with __LINE__ to the length check in prefix_text as the source location.
constexpr const char* kSource = "shell/sa/saCmd";

// Returns 1 so that a handler can print a message and fail in one return statement. Each text is
// passed as the argument of "%s", so a percent sign inside a usage text is printed as it stands.
int lines(PellumEnv* env, std::initializer_list<const char*> texts) {
  for (const char* t : texts) StreamMgr_print_error(streams_of(env), "%s", t);
  return 1;
}

// One help entry split over three strings; the usage functions loop over the array, so a fourth
// string would need no other change.
const char* const kPagerLines[] = {"   -m \t\tPipes output through the program specified by\n",
                                   "      \t\tthe \"PAGER\" shell variable if defined,\n",
                                   "      \t\t else through UNIX \"more\"\n"};

// Used by the SMT usage only. usage_fmea spells out the same text with one more line break at its
// end, so a change to the range syntax has to be made in both places.
const char* const kFmeaPropsLines =
    "   -n \"props\"\tA subset of INVAR properties whose indices are given as argument.\n"
    "\t\t  Indices are separated by comma ',' or colon ':'.\n"
    "\t\t  Ranges are allowed where lower and upper bounds are separated\n"
    "\t\t  by dash '-'. For example \"1:3-6:8\" for indices 1,3,4,5,6,8\n";

// Passes on the 1 from lines, which lets usage_fmea_qsol return this call directly.
int fmea_notice(PellumEnv* env) {
  return lines(env, {"   Notice that -n takes properties which are supposed to\n",
                     "   hold in the nominal model, i.e. that describe a good behaviour\n",
                     "   (\"the airplane can always fly\"). Instead the expressions in \"next-expr\"\n",
                     "   represent a bad state, a failure TLE.\n"});
}

// Like the other usage functions it returns 1. The option switches have no case for 'h', so -h
// lands in their default branch and a request for help also ends the command with 1.
int usage_fmea_qsol(PellumEnv* env) {
  lines(env, {"usage: compute_fmea_table_qsol_bmc [-h] [-m| -o file] [-k length] [-l loopback] [-N NR_FAIL] [-t] [-e] "
              "[-x \"prefix_string\"] [-n <props> | \"next-expr\" ... \"next-expr\"]\n",
              "   -h \t\tPrints the command usage\n"});
  for (const char* l : kPagerLines) lines(env, {l});
  lines(env, {"   -k length \tset problem length to length\n", "   -l loop \tset loopback value to loop\n",
              "   -c \t\tGenerates a compact FMEA table\n",
              "   -N NR_FAIL \tset number of failures to NR_FAIL (default: 1)\n",
              "   -o file\tWrites the generated output to \"file\"\n", "   -t \t\tGenerates fmea table\n",
              "   -e \t\tPrints counterexample traces\n",
              "   -x prefix \tPrefixes generated file names with \"prefix\"\n", kFmeaPropsLines});
  return fmea_notice(env);
}

int usage_fmea(PellumEnv* env) {
  lines(env, {"usage: compute_fmea_table [-h] [-m| -o file] [-d] [-N NR_FAIL] [-t] [-e] [-x \"prefix_string\"] "
              "[-n <props> | \"next-expr\" ... \"next-expr\"]\n",
              "   -h \t\tPrints the command usage\n"});
  for (const char* l : kPagerLines) lines(env, {l});
  return lines(env, {"   -c \t\tGenerates a compact FMEA table\n", "   -d \t\tGenerates a dynamic FMEA table\n",
                     "   -N NR_FAIL \tset number of failures to NR_FAIL (default: 1)\n",
                     "   -o file\tWrites the generated output to \"file\"\n", "   -t \t\tGenerates fmea table\n",
                     "   -e \t\tPrints counterexample traces\n",
                     "   -x prefix \tPrefixes generated file names with \"prefix\"\n",
                     "   -n \"props\"\tA subset of INVAR properties whose indices are given as argument.\n"
                     "\t\t  Indices are separated by comma ',' or colon ':'.\n"
                     "\t\t  Ranges are allowed where lower and upper bounds are separated\n"
                     "\t\t  by dash '-'. For example \"1:3-6:8\" for indices 1,3,4,5,6,8\n\n",
                     "   Notice that -n takes properties which are supposed to\n",
                     "   hold in the nominal model, i.e. that describe a good behaviour\n",
                     "   (\"the airplane can always fly\"). Instead the expressions in \"next-expr\"\n",
                     "   represent a bad state, a failure TLE.\n"});
}

int usage_isolation(PellumEnv* env) {
  lines(env, {"usage: compute_fault_isolation [-h] [-m| -o file] [-t [-Q]] [-e] [-p [-S]] [-x \"prefix_string\"]\n",
              "   -h \t\tPrints the command usage\n"});
  for (const char* l : kPagerLines) lines(env, {l});
  return lines(env, {"   -o file\tWrites the generated output to \"file\"\n", "   -t \t\tGenerates fault trees\n",
                     "   -Q \t\tDisables construction of ordered FT and computes probability\n",
                     "      \t\t only for the top level event (to speedup computation)\n",
                     "   -e \t\tPrints counterexample traces\n", "   -p \t\tComputes probability\n",
                     "   -S \t\tComputes probability also in symbolic form (python and octave/matlab)\n",
                     "   -x prefix \tPrefixes generated file names with \"prefix\"\n"});
}

int usage_isolation_qsol(PellumEnv* env) {
  lines(env, {"usage: compute_fault_isolation_qsol_bmc [-h] [-m| -o file] [-k length] [-l loopback] [-T mcs] "
              "[-t [-Q]] [-e] [-p [-S]] [-x \"prefix_string\"]\n",
              "   -h \t\tPrints the command usage\n"});
  for (const char* l : kPagerLines) lines(env, {l});
  return lines(env, {"   -o file\tWrites the generated output to \"file\"\n", "   -k length \tset problem length to length\n",
                     "   -l loop \tset loopback value to loop\n",
                     "   -T mcs \tlimit number of cut sets to be computed to mcs\n", "   -t \t\tGenerates fault trees\n",
                     "   -Q \t\tDisables construction of ordered FT and computes probability\n",
                     "      \t\t only for the top level event (to speedup computation)\n",
                     "   -e \t\tPrints counterexample traces\n", "   -p \t\tComputes probability\n",
                     "   -S \t\tComputes probability also in symbolic form (python and octave/matlab)\n",
                     "   -x prefix \tPrefixes generated file names with \"prefix\"\n"});
}

int usage_detection_qsol(PellumEnv* env) {
  lines(env, {"usage: compute_fault_detection_qsol_bmc [-h] [-d float | -c string] [-m| -o file] [-k length] "
              "[-l loopback] [-t] [-x \"prefix_string\"]]\"next-expr\"\n",
              "   -h \t\tPrints the command usage\n", "   -d \t\tUpper bound for detection delay\n",
              "   -c \t\tDelay counter name (to be used instead of \"next-expr\"; requires -d)\n"});
  for (const char* l : kPagerLines) lines(env, {l});
  return lines(env, {"   -o file\tWrites the generated output to \"file\"\n", "   -k length \tset problem length to length\n",
                     "   -l loop \tset loopback value to loop\n", "   -t \t\tGenerates fault detection means\n",
                     "   -Q \t\tDisables construction of ordered FT and computes probability\n",
                     "      \t\t only for the top level event (to speedup computation)\n",
                     "   -x prefix \tPrefixes generated file names with \"prefix\"\n"});
}

int usage_detection(PellumEnv* env) {
  lines(env, {"usage: compute_fault_detection [-h] [-m| -o file] [-t [-Q]] [-x \"prefix_string\"]]\"next-expr\"\n",
              "   -h \t\tPrints the command usage\n"});
  for (const char* l : kPagerLines) lines(env, {l});
  return lines(env, {"   -o file\tWrites the generated output to \"file\"\n",
                     "   -t \t\tGenerates fault detection means\n",
                     "   -x prefix \tPrefixes generated file names with \"prefix\"\n"});
}

// The -x text in its 1024-byte buffer; longer texts end the process.
std::string prefix_text(const char* arg, const char* handler) {
  char buf[1024];
  // snprintf returns the length the whole text needs, not the length written, which is how the
  // check can notice truncation: 1023 characters fit beside the terminator, 1024 do not.
  Utils_check_snprintf(std::snprintf(buf, sizeof buf, "%s", arg), sizeof buf, kSource, __LINE__, handler);
  return buf;
}

// True means the message is already out and the caller has to return at once. The name is passed
// in because one body can serve two commands.
bool ferlan_refusal(PellumEnv* env, const char* command) {
  if (!Sa_opt_get_ferlan(opt_handler(env))) return false;
  StreamMgr_print_error(streams_of(env), "Command %s not enabled in FERLAN mode\n", command);
  return true;
}

// A -l text converted and checked against the bound; false after the message.
bool loop_ok(PellumEnv* env, const std::string& text, int bound, int* loop) {
  // Starts as failure, so the text counts as valid only when the converter sets success itself.
  int outcome = BMC_OUTCOME_FAILURE;
  *loop = Bmc_Utils_ConvertLoopFromString(text.c_str(), &outcome);
  if (outcome != BMC_OUTCOME_SUCCESS) {
    StreamMgr_print_error(streams_of(env), "Option -l: invalid number error\n");
    return false;
  }
  // The loop may be given relative to the bound, so it is made absolute for this check. Only the
  // check sees the absolute value: *loop keeps the converted one, and that is what the engines
  // receive.
  if (Bmc_Utils_check_k_l(bound, Bmc_Utils_RelLoopToAbsLoop(*loop, bound)) != BMC_OUTCOME_SUCCESS) {
    StreamMgr_print_error(streams_of(env), "Options -k -l: invalid numbers error\n");
    return false;
  }
  return true;
}

// -m and -o of the handlers, with "Output to file: %s" printed at once.
struct Redirect {
  bool pager = false;
  bool has_file = false;
  std::string file;
  // Null tells sa_with_output that no file was asked for. The pointer refers to this object's own
  // string, so the Redirect must stay alive and unchanged while the pointer is in use.
  const std::string* file_ptr() const { return has_file ? &file : nullptr; }
  // Takes -m or -o (its argument); false when the other came before.
  bool take(PellumEnv* env, int letter, const char* arg) {
    // The two letters exclude each other in either order, but each may be repeated. With "-m -o f"
    // the call for -o finds pager set and fails before anything is printed; with "-o a -o b" both
    // names are printed and b is kept.
    if (letter == 'm') {
      if (has_file) return false;
      pager = true;
      return true;
    }
    if (pager) return false;
    file = arg;
    has_file = true;
    StreamMgr_print_output(streams_of(env), "Output to file: %s\n", arg);
    return true;
  }
};

}  // namespace

namespace {

// The FMEA commands of both engines (smt: the SMT engine, with -k and -l).
int run_fmea_command(PellumEnv* env, int argc, const char** argv, bool smt) {
  // Both refusals come before the options are read, so in a refused mode even -h does not print
  // the usage.
  if (Sa_check_mode_options(env) != 0) return 1;
  if (ferlan_refusal(env, smt ? "compute_fmea_table_qsol_bmc" : "compute_fmea_table")) return 1;
  auto usage = [&] { return smt ? usage_fmea_qsol(env) : usage_fmea(env); };
  SaCmdOptions defaults;
  sa_cmd_options_init(env, &defaults);
  // The default comes from the session's settings through sa_cmd_options_init; -k replaces it for
  // this run only.
  int bound = defaults.bound;
  // Kept as text because -k may follow -l. For "-l 3 -k 20" the loop has to be checked against 20,
  // which is known only once all letters are read.
  std::string loop_text;
  int failures = 1;
  bool table = false, compact = false, dynamic = false, traces = false;
  std::string props;
  bool has_props = false;
  std::string prefix;
  Redirect out;
  UtilGetopt opt;
  // The letter strings make the engines differ: -k and -l exist only for SMT, -d only for BDD. The
  // switch holds the cases of both, and those of the other engine are never entered.
  for (int c; (c = opt.next(argc, argv, smt ? "hk:l:tmceN:o:x:n:" : "htmcdeN:o:x:n:")) != -1;) {
    switch (c) {
      case 'k':
        // The order of the two tests matters: bound is compared with zero only after the
        // conversion succeeded. A bound of 0 is accepted.
        if (Utils_parse_int(opt.optarg, &bound) != 0 || bound < 0) {
          StreamMgr_print_error(streams_of(env), "Option -k: invalid number error\n");
          return usage();
        }
        break;
      case 'l': loop_text = opt.optarg; break;
      case 't': table = true; break;
      case 'c': compact = true; break;
      case 'd': dynamic = true; break;
      case 'e': traces = true; break;
      case 'N': {
        // Parsed into a local, so failures changes only after both checks. Zero is refused here,
        // which keeps the count at 1 or more.
        int value = 0;
        if (Utils_parse_int(opt.optarg, &value) != 0) {
          StreamMgr_print_error(streams_of(env), "Option -N: invalid number error\n");
          return usage();
        }
        if (value <= 0) {
          StreamMgr_print_error(streams_of(env), "Option -N: number must be positive\n");
          return usage();
        }
        failures = value;
        break;
      }
      case 'n':
        // A second -n is refused, whereas a repeated -N, -k or -x simply replaces the earlier
        // value.
        if (has_props) return usage();
        props = opt.optarg;
        has_props = true;
        break;
      case 'm':
      case 'o':
        // On a clash of -m and -o the SMT command prints its usage, while the BDD command ends
        // with 1 and no text.
        if (!out.take(env, c, opt.optarg)) return smt ? usage() : 1;
        break;
      case 'x':
        prefix = prefix_text(opt.optarg, smt ? "CommandComputeFmeaTableQsolBmc" : "CommandComputeFmeaTable");
        break;
      default: return usage();
    }
  }
  // Can hold only for the BDD command, since the SMT letter string has no -d. The message goes to
  // the output stream, unlike the other messages of this function.
  if (compact && dynamic) {
    StreamMgr_print_output(streams_of(env), "Error: options -d and -c are mutually incompatible\n");
    return 1;
  }
  int loop = defaults.loopback;
  // Without -l the session's loopback is used as it is and skips this check against the bound.
  if (!loop_text.empty() && !loop_ok(env, loop_text, bound, &loop)) return 1;
  if (Sa_prepare_analysis(env, smt ? SA_ENGINE_SMT : SA_ENGINE_BDD, true, true, false, false) != 0) return 1;
  std::vector<Node*> events;
  // optind is the index of the first word after the options, so the remaining words are the
  // expressions, one event per word.
  const int words = argc - opt.optind;
  if (words > 0) {
    if (has_props) {
      StreamMgr_print_error(streams_of(env), "Option -n cannot be used with properties list\n");
      return 1;
    }
    // The array comes back with one node per word and belongs to this function, or is null on
    // failure. The same command name is passed for both engines.
    Node** parsed = parse_next_expr_list(env, argv + opt.optind, words, "compute_fmea_table");
    if (parsed == nullptr) return 1;
    // Copies the node pointers, so that the array can be deleted at once while the nodes stay
    // usable.
    events.assign(parsed, parsed + words);
    delete[] parsed;
  } else {
    if (!has_props) {
      StreamMgr_print_error(streams_of(env), "List of properties is missing\n");
      return usage();
    }
    PropDb* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
    ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
    bool ok = true;
    // An error raised while the index text is resolved leaves the lambda and makes the catch
    // return false. A property of the wrong type is no such error and is recorded in ok instead,
    // so both results are tested below.
    const bool completed = ErrorMgr_catch(errmgr, [&] {
      Set_t set = PropDb_get_props_from_indexes(db, errmgr, props.c_str());
      ExprMgr* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
      for (Set_Iterator_t it = Set_first_iter(set); !Set_is_end_iter(it); it = Set_next_iter(it)) {
        Prop* p = reinterpret_cast<Prop*>(Set_get_member(set, it));
        // A single property that is not an INVAR makes the whole command fail. The loop is left
        // with break, not return, so that the set is still released.
        if (Prop_check_type(p, Prop_Invar) != 0) {
          ok = false;
          break;
        }
        // A property describes good behaviour but the table needs the failure, so the expression
        // is negated: the property x < 5 becomes the event !(x < 5). Expressions typed on the
        // command line already describe the failure and are taken as they are.
        events.push_back(ExprMgr_not(exprs, Prop_get_expr(p)));
      }
      Set_release(set);
    });
    if (!completed || !ok) return 1;
  }
  return sa_with_output(env, out.pager, out.file_ptr(), [&]() -> int {
    // Stays 1 unless the engine call runs to its end and reports 0.
    int result = 1;
    const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
      const int n = static_cast<int>(events.size());
      // Folds the engine's answer into the shell's convention: 0 remains 0 and any other value
      // becomes 1.
      result = (smt ? generate_fmea_table_qsol_bmc(env, events.data(), n, bound, loop, failures, table, compact, traces,
                                                   nullptr, prefix.c_str())
                    : generate_fmea_table(env, events.data(), n, failures, table, compact, dynamic, traces, nullptr,
                                          prefix.c_str())) == 0
                   ? 0
                   : 1;
    });
    if (completed) return result;
    // Reached only when an error was raised inside the engine call and caught above.
    sa_report_unwind(env, smt ? "Internal error in ComputeFmeaTableQsolBmc\n" : "Internal error in ComputeFmeaTable\n");
    return 1;
  });
}

}  // namespace

// The false selects the BDD engine: its letters, its usage text and generate_fmea_table.
int CommandComputeFmeaTable(PellumEnv* env, int argc, const char** argv) {
  return run_fmea_command(env, argc, argv, false);
}

// The true selects the SMT engine, and with it the bound and loop options.
int CommandComputeFmeaTableQsolBmc(PellumEnv* env, int argc, const char** argv) {
  return run_fmea_command(env, argc, argv, true);
}



// Takes exactly one fault expression, which may be spread over several words, and passes it to the
// BDD engine. The option -t is handed on as means and does not change the parsing.
int CommandComputeFaultDetection(PellumEnv* env, int argc, const char** argv) {
  if (Sa_check_mode_options(env) != 0) return 1;
  if (ferlan_refusal(env, "compute_fault_detection")) return 1;
  bool means = false;
  std::string prefix;
  Redirect out;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "htmo:x:")) != -1;) {
    switch (c) {
      case 't': means = true; break;
      case 'm':
      case 'o':
        if (!out.take(env, c, opt.optarg)) return usage_detection(env);
        break;
      case 'x': prefix = prefix_text(opt.optarg, "CommandComputeFaultDetection"); break;
      default: return usage_detection(env);
    }
  }
  // The expression is mandatory, and this is tested before the analysis is prepared.
  if (opt.optind >= argc) return usage_detection(env);
  if (Sa_prepare_analysis(env, SA_ENGINE_BDD, true, true, false, true) != 0) return 1;
  // The slice starts one word before the expression, hence the count plus one. For
  // "compute_fault_detection -t a & b", argc is 5 and optind is 2, so four words starting at "-t"
  // are passed.
  Node* tree = sa_parse_words(env, argc - opt.optind + 1, argv + opt.optind - 1, "SIMPWFF ");
  // The prefix "SIMPWFF " selects the grammar rule, and the parser wraps its result in a node of
  // that type. Any other root means that the words were not a plain next-expression; the
  // expression itself is car(tree).
  if (tree == nullptr || node_get_type(tree) != SIMPWFF) {
    StreamMgr_print_error(streams_of(env), "Parsing error: expected \"compute_fault_detection next-expr\"\n");
    return 1;
  }
  return sa_with_output(env, out.pager, out.file_ptr(), [&]() -> int {
    int result = 1;
    const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
      // The engine's value is returned unchanged, not folded to 0 or 1 as in the FMEA commands.
      result = ComputeFaultDetection(env, car(tree), means, nullptr, prefix.c_str());
    });
    if (completed) return result;
    sa_report_unwind(env, "Internal error in ComputeFaultDetection\n");
    return 1;
  });
}

// Fault detection with the SMT engine: an observable detects the fault
// expression (or the delay counter's bound) when no bounded lasso refutes it.
int CommandComputeFaultDetectionQsolBmc(PellumEnv* env, int argc, const char** argv) {
  if (Sa_check_mode_options(env) != 0) return 1;
  if (ferlan_refusal(env, "compute_fault_detection_qsol_bmc")) return 1;
  SaCmdOptions defaults;
  sa_cmd_options_init(env, &defaults);
  int bound = defaults.bound;
  // A negative delay means that -d has not been seen. Negative arguments are refused below, so
  // even "-d 0" counts as given, both for the duplicate test and for the pairing with -c.
  double delay = -1.0;
  bool means = false, has_counter = false;
  std::string counter, loop_text, prefix;
  Redirect out;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hd:c:k:l:tmo:x:")) != -1;) {
    switch (c) {
      case 'c':
        // Mistakes in -c and -d print one line and return 1, where most other mistakes in this
        // command print the full usage.
        if (has_counter) return lines(env, {"Error: parameter '-c' defined more than once.\n"});
        if (opt.optarg[0] == '\0') return lines(env, {"Error: empty delay counter name.\n"});
        if (std::strlen(opt.optarg) > 1023) return lines(env, {"Error: delay counter name too long.\n"});
        counter = opt.optarg;
        has_counter = true;
        break;
      case 'd': {
        if (delay >= 0) return lines(env, {"Error: parameter '-d' defined more than once.\n"});
        char* end = nullptr;
        // strtod leaves end at the start of the text when it can convert nothing, which is the
        // case tested next; a result of 0 alone could not tell "0" from a word.
        const double value = std::strtod(opt.optarg, &end);
        if (end == opt.optarg) {
          StreamMgr_print_error(streams_of(env), "Error: string \"%s\" is not valid. An integer was expected.\n",
                                opt.optarg);
          return 1;
        }
        if (value < 0) return lines(env, {"Error: detection delay bound must be non-negative.\n"});
        delay = value;
        break;
      }
      case 'k':
        if (Utils_parse_int(opt.optarg, &bound) != 0) {
          StreamMgr_print_error(streams_of(env), "Option -k: invalid number error\n");
          return usage_detection_qsol(env);
        }
        break;
      case 'l': loop_text = opt.optarg; break;
      case 't': means = true; break;
      case 'm':
      case 'o':
        if (!out.take(env, c, opt.optarg)) return usage_detection_qsol(env);
        break;
      case 'x': prefix = prefix_text(opt.optarg, "CommandComputeFaultDetectionQsolBmc"); break;
      default: return usage_detection_qsol(env);
    }
  }
  const bool words = opt.optind < argc;
  // From here on exactly one of two forms is let through: -c together with -d and no words, or an
  // expression with neither option. "-d 5" alone stops here, "-c cnt" alone at the next test.
  if (delay >= 0 && !has_counter) {
    return lines(env, {"Error: A detection delay was specified but no delay counter variable.\n"});
  }
  if (has_counter && delay < 0) {
    return lines(env, {"Error: A delay counter variable was specified but no bound for the detection delay.\n"});
  }
  // With the pairing settled, has_counter alone tells which form is in use, so the delay need not
  // be looked at again.
  if (!has_counter && !words) return usage_detection_qsol(env);
  if (has_counter && words) {
    return lines(env, {"Error: Either a delay counter or a \"next-expr\" have to be specified, but not both.\n"});
  }
  int loop = defaults.loopback;
  if (!loop_text.empty() && !loop_ok(env, loop_text, bound, &loop)) return 1;
  if (Sa_prepare_analysis(env, SA_ENGINE_SMT, true, true, false, false) != 0) return 1;
  // Stays null in the counter form, where the engine works from the counter name and the delay. In
  // the expression form those two keep their initial values and the node is set.
  Node* fault = nullptr;
  if (!has_counter) {
    Node* tree = sa_parse_words(env, argc - opt.optind + 1, argv + opt.optind - 1, "SIMPWFF ");
    if (tree == nullptr || node_get_type(tree) != SIMPWFF) {
      StreamMgr_print_error(streams_of(env),
                            "Parsing error: expected \"compute_fault_detection_qsol_bmc next-expr\"\n");
      return 1;
    }
    fault = car(tree);
  }
  return sa_with_output(env, out.pager, out.file_ptr(), [&]() -> int {
    int result = 1;
    const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
      // Both forms go through this one call; a negative delay marks the expression form.
      result = compute_fault_detection_means_qsol_bmc(env, fault, bound, loop, means, nullptr, prefix.c_str(), delay,
                                                      counter.c_str());
    });
    if (completed) return result;
    sa_report_unwind(env, "Internal error in ComputeFaultDetectionQsolBmc\n");
    return 1;
  });
}

int CommandComputeFaultIsolation(PellumEnv* env, int argc, const char** argv) {
  if (Sa_check_mode_options(env) != 0) return 1;
  if (ferlan_refusal(env, "compute_fault_isolation")) return 1;
  OptsHandler* handler = opt_handler(env);
  // Both settings are read from the session, as this command has no letters for them.
  const bool dcoi = Sa_opt_get_ft_dcoi(handler);
  const bool layering = Sa_opt_get_ft_layering(handler);
  // ordered is the only one that starts true, and -Q is its off switch.
  bool trees = false, ordered = true, symbolic = false, traces = false, probability = false;
  std::string prefix;
  Redirect out;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "htQSempo:x:")) != -1;) {
    switch (c) {
      case 't': trees = true; break;
      case 'Q': ordered = false; break;
      case 'S': symbolic = true; break;
      case 'e': traces = true; break;
      case 'p': probability = true; break;
      case 'm':
      case 'o':
        if (!out.take(env, c, opt.optarg)) return usage_isolation(env);
        break;
      case 'x': prefix = prefix_text(opt.optarg, "CommandComputeFaultIsolation"); break;
      default: return usage_isolation(env);
    }
  }
  // The observables come from the model and not from the command line, so a leftover word is a
  // usage mistake.
  if (opt.optind < argc) return usage_isolation(env);
  // Tested after the loop so that "-S -p" and "-p -S" are equally valid.
  if (symbolic && !probability) {
    StreamMgr_print_error(streams_of(env), "Option -S requires -p\n");
    return 1;
  }
  // dcoi drives two arguments in opposite directions: the third is set when it is off and the
  // fifth when it is on. They have to be changed together.
  if (Sa_prepare_analysis(env, SA_ENGINE_BDD, !dcoi, true, dcoi, false) != 0) return 1;
  return sa_with_output(env, out.pager, out.file_ptr(), [&]() -> int {
    return Sa_compute_fault_isolation(env, dcoi, layering, trees, ordered, traces, probability, false, symbolic,
                                      prefix.c_str(), "compute_fault_isolation");
  });
}

// Fault isolation with the SMT engine: the fault tree of every observable
// of the task, by SMT bounded model checking.
int CommandComputeFaultIsolationQsolBmc(PellumEnv* env, int argc, const char** argv) {
  const char* kName = "compute_fault_isolation_qsol_bmc";
  if (Sa_check_mode_options(env) != 0) return 1;
  if (ferlan_refusal(env, kName)) return 1;
  SaCmdOptions defaults;
  sa_cmd_options_init(env, &defaults);
  // The cut-set limit is 0 unless -T sets it, and it goes to the search unchanged.
  int bound = defaults.bound, max_cut_sets = 0;
  // monotonic and ordered start true and are cleared by -M and -Q; the others start false and are
  // set by their letters.
  bool trees = false, ordered = true, symbolic = false, traces = false, probability = false, monotonic = true;
  bool ltl = false;
  std::string loop_text, prefix;
  Redirect out;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hmo:k:l:T:tQepSMLx:")) != -1;) {
    switch (c) {
      case 'k':
        if (Utils_parse_int(opt.optarg, &bound) != 0 || bound < 0) {
          StreamMgr_print_error(streams_of(env), "Option -k: invalid number error\n");
          return usage_isolation_qsol(env);
        }
        break;
      case 'T':
        if (Utils_parse_int(opt.optarg, &max_cut_sets) != 0) {
          StreamMgr_print_error(streams_of(env), "Option -T: invalid number error\n");
          return usage_isolation_qsol(env);
        }
        if (max_cut_sets < 0) {
          StreamMgr_print_error(streams_of(env), "Option -T: number must be positive\n");
          return usage_isolation_qsol(env);
        }
        break;
      case 'l': loop_text = opt.optarg; break;
      case 't': trees = true; break;
      case 'Q': ordered = false; break;
      case 'S': symbolic = true; break;
      case 'e': traces = true; break;
      case 'p': probability = true; break;
      case 'M': monotonic = false; break;
      case 'L': ltl = true; break;
      case 'm':
      case 'o':
        if (!out.take(env, c, opt.optarg)) return usage_isolation_qsol(env);
        break;
      case 'x': prefix = prefix_text(opt.optarg, "CommandComputeFaultIsolationQsolBmc"); break;
      default: return usage_isolation_qsol(env);
    }
  }
  if (opt.optind < argc) return usage_isolation_qsol(env);
  int loop = defaults.loopback;
  // Runs after the letter loop for the same reason as in the FMEA body: the bound is final only
  // here.
  if (!loop_text.empty() && !loop_ok(env, loop_text, bound, &loop)) return 1;
  if (Sa_prepare_analysis(env, SA_ENGINE_SMT, true, true, false, false) != 0) return 1;
  return sa_with_output(env, out.pager, out.file_ptr(), [&]() -> int {
    // The helper is given the work for one observable as a callback. The callback receives the
    // observable in two forms, a text and a property, and returns its tree and BDD through the
    // last two pointers.
    return sa_fault_isolation_each(
        env, trees, probability, false, symbolic, prefix.c_str(), "ComputeFaultIsolationQsolBmc",
        [&](const std::string& text, Prop* prop, const char* obs_prefix, FaultTree** ft, bdd_ptr* fbdd) {
          // -L chooses the LTL search, which reads the text; otherwise the invariant search reads
          // the property. The same flag is also passed to the helper as its last argument, so both
          // sides agree on the form in use.
          if (ltl) {
            return find_mcs_qsol_bmc_ltl(env, text.c_str(), monotonic, bound, loop, max_cut_sets, trees, ordered,
                                         traces, probability, false, nullptr, obs_prefix, ft, fbdd);
          }
          return find_mcs_qsol_bmc_invar(env, prop, monotonic, bound, loop, max_cut_sets, trees, ordered, traces,
                                         probability, -1, nullptr, obs_prefix, ft, fbdd);
        },
        ltl);
  });
}

// The safety-analysis commands: fault trees and prime implicants with the
// BDD, SAT, SMT and parametric engines, and the fault variables.
#include "safety/shell/sa/SaCmd.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/Prop_Rewriter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/sa/SaPkg.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/saBddFt.h"
#include "safety/core/sa/saBmcFt.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saParam.h"
#include "safety/core/sa/saProb.h"
#include "safety/core/sa/saQsolFt.h"
#include "safety/shell/sa/SaCmdOptions.h"

namespace {

// Runs the fault-tree and prime-implicant commands and binds the safety-analysis command names to
// their handlers. A handler checks the mode options, reads its arguments into an SaCmdOptions,
// prepares the model for one engine and then analyses the selected events with the output
// redirected. The BDD, SAT and SMT commands share analyse_events and hand it a callback that calls
// their engine; the parametric commands have a similar loop of their own in run_param_command. An
// FtCommand constant feeds both the option parser and the usage text of its command. Failures and
// usage texts alike give 1.
void lines(PellumEnv* env, std::initializer_list<const char*> texts) {
  for (const char* t : texts) StreamMgr_print_error(streams_of(env), "%s", t);
}

// Description lines of the usage texts, by key.
void describe(PellumEnv* env, const std::string& keys) {
  // Walks the keys from blank to blank: in "h m o" the first key spans 0 to 1 and the next search
  // starts at 2. The last key has no blank after it, so its end is the length and start moves past
  // it, which ends the loop. An empty list prints nothing.
  std::size_t start = 0;
  while (start < keys.size()) {
    std::size_t end = keys.find(' ', start);
    if (end == std::string::npos) end = keys.size();
    const std::string k = keys.substr(start, end - start);
    start = end + 1;
    // A key is matched as a whole word, so n, n-ltl and n-ltl2 can describe one option in three
    // wordings. A key without a branch prints nothing and gives no message, so a new key needs its
    // branch here.
    if (k == "h") lines(env, {"   -h \t\tPrints the command usage\n"});
    else if (k == "m") lines(env, {"   -m \t\tPipes output through the program specified by\n",
                                   "      \t\tthe \"PAGER\" shell variable if defined,\n",
                                   "      \t\t else through UNIX \"more\"\n"});
    else if (k == "o") lines(env, {"   -o file\tWrites the generated output to \"file\"\n"});
    else if (k == "k") lines(env, {"   -k length \tset problem length to length\n"});
    else if (k == "l") lines(env, {"   -l loop \tset loopback value to loop\n"});
    else if (k == "T") lines(env, {"   -T mcs \tlimit number of cut sets to be computed to mcs\n"});
    else if (k == "N") lines(env, {"   -N NR_FAIL \tlimit number of possible failures to NR_FAIL\n"});
    else if (k == "N-all")
      lines(env, {"   -N NR_FAIL \taccepted and ignored: cut sets of every order are listed\n"});
    else if (k == "d") lines(env, {"   -d \t\tGenerates a dynamic fault tree\n"});
    else if (k == "t") lines(env, {"   -t \t\tGenerates fault tree\n"});
    else if (k == "Q") lines(env, {"   -Q \t\tDisables construction of ordered FT and computes probability\n",
                                   "      \t\t only for the top level event (to speedup computation)\n"});
    else if (k == "M") lines(env, {"   -M \t\tSet the generation of monotonic cutsets to FALSE\n"});
    else if (k == "e") lines(env, {"   -e \t\tPrints counterexample traces\n"});
    else if (k == "p") lines(env, {"   -p \t\tComputes probability\n"});
    else if (k == "S") lines(env, {"   -S \t\tComputes probability also in symbolic form (python and octave/matlab)\n"});
    else if (k == "V") lines(env, {"   -V \t\tDoes not perform virtual unrolling\n"});
    else if (k == "B") lines(env, {"   -B \t\tAdds blocking clauses at all time steps\n"});
    else if (k == "c") lines(env, {"   -c \t\tPerforms completeness check\n"});
    else if (k == "x") lines(env, {"   -x prefix \tPrefixes generated file names with \"prefix\"\n"});
    else if (k == "i") lines(env, {"   -i \t\tForces the use of SMT for finite models\n"});
    else if (k == "n") lines(env, {"   -n index \tUse given INVARSPEC or LTLSPEC property as !TLE\n"});
    else if (k == "P") lines(env, {"   -P name \tUse given INVARSPEC or LTLSPEC property (from name) as !TLE\n"});
    else if (k == "n-ltl") lines(env, {"   -n index \tUse given LTL property as !TLE\n"});
    else if (k == "P-ltl") lines(env, {"   -P name \tUse given LTL property (from name) as !TLE\n"});
    else if (k == "expr") lines(env, {"   next-expr \tUse given expression as TLE \n\n"});
    else if (k == "L") lines(env, {"   -L \t\tDisable layering\n"});
    else if (k == "n-ltl2") lines(env, {"   -n index \tUse given ltl property as !TLE\n"});
    else if (k == "P-ltl2") lines(env, {"   -P name \tUse given ltl property (from name) as !TLE\n"});
    else if (k == "ltl-expr") lines(env, {"   ltl-expr \tUse given expression as TLE \n\n"});
  }
}

// Prints the closing paragraph shared by the usages of the FtCommand entries. The flag swaps just
// the sentence that names the properties taken by default.
void common_ending(PellumEnv* env, bool invar_only) {
  lines(env, {"   Options -n, -P and \"next-expr\" are mutually exclusive.\n"});
  if (invar_only) {
    lines(env, {"   If none is specified, all INVAR properties will be used to generate\n"});
  } else {
    lines(env, {"   If none is specified, all INVARSPEC and LTLSPEC (which can be converted\n"
                "   into INVARSPEC) properties will be used to generate\n"});
  }
  lines(env, {"   multiple fault trees. In this case, the index of each property will \n",
              "   appear in the prefix of generated files.\n\n",
              "   Also notice that -n and -P take a property which is supposed to\n",
              "   hold in the nominal model, i.e. that describes a good behaviour\n",
              "   (\"the airplane can always fly\"). Instead the expression in \"next-expr\"\n",
              "   represents a bad state, a failure TLE.\n"});
}

// One fault-tree command: its name, usage, accepted options and engine.
struct FtCommand {
  // Text for messages only: the name the shell knows is bound separately in the table of
  // Sa_Cmd_init, so a rename has to touch both places and the usage line.
  const char* name;
  // A string and not a plain pointer, because some entries build their line at start-up with
  // bmc_usage_line or param_usage_line.
  std::string first_line;
  // Blank-separated keys for describe, printed in the order given. Nothing ties them to the mask
  // below, so an option added to one has to be added to the other by hand.
  const char* keys;
  // SA_OPT_ bits handed to the option parser as the options this command takes.
  unsigned allowed;
  // Picks the wording of common_ending that speaks of INVAR properties alone.
  bool invar_only_ending;
};

// Returns 1 so that a handler can end with this call directly; a run that stops at the usage text
// therefore gives the same result as a failed one.
int usage(PellumEnv* env, const FtCommand& c) {
  StreamMgr_print_error(streams_of(env), "%s", c.first_line.c_str());
  describe(env, c.keys);
  common_ending(env, c.invar_only_ending);
  return 1;
}

// The base set, used by the BDD fault-tree command. It has no bits for length, loop or cut-set
// limit (K, L, T), which the masks of the bounded engines below add as they need them.
constexpr unsigned kFtAllowed = SA_OPT_M | SA_OPT_O | SA_OPT_N | SA_OPT_D | SA_OPT_t | SA_OPT_Q | SA_OPT_E |
                                SA_OPT_P | SA_OPT_S | SA_OPT_X | SA_OPT_n | SA_OPT_PN | SA_OPT_NEXT_EXPR;

const FtCommand kComputeFaultTree{
    "compute_fault_tree",
    "usage: compute_fault_tree [-h] [-m| -o file] [-N NR_FAIL] [-d] [-t [-Q]] [-e] [-p [-S]] "
    "[-x \"prefix_string\"] [-n index | -P name | \"next-expr\"]\n",
    "h m o N-all d t Q e p S x n P expr", kFtAllowed, false};

// The one entry whose ending flag is true; its keys n-ltl and P-ltl also give the property options
// their LTL wording.
const FtCommand kComputePrimeImplicants{
    "compute_prime_implicants",
    "usage: compute_prime_implicants [-h] [-m| -o file] [-t] [-e] [-p [-S]] [-x \"prefix_string\"] "
    "[-n index | -P name | \"next-expr\"]\n",
    "h m o t e p S x n-ltl P-ltl expr",
    SA_OPT_N | SA_OPT_t | SA_OPT_E | SA_OPT_M | SA_OPT_P | SA_OPT_Q | SA_OPT_S | SA_OPT_O | SA_OPT_X | SA_OPT_n |
        SA_OPT_PN | SA_OPT_NEXT_EXPR,
    true};

// The run shared by the fault-tree commands once their options are read and
// the model is prepared: with the output redirected, the engine runs on
// every selected top-level event under a catch point, the status goes back
// to the database's property, and the tree's probability and files are
// written. 1 when an engine fails (no later event is analysed).
template <class Before, class Engine>
int analyse_events(PellumEnv* env, const SaCmdOptions& opts, unsigned given, const char* internal_error,
                   Before&& before, Engine&& engine) {
  // A null file means that no -o was given. The pointer leads into the caller's opts, which
  // outlives the redirected run.
  const std::string* file = opts.has_output_file ? &opts.output_file : nullptr;
  return sa_with_output(env, opts.pager, file, [&]() -> int {
    // Runs with the output already redirected and before an event is selected, so what it prints
    // lands with the results, and an option it changes holds for the whole loop.
    before();
    std::vector<SaTle> list;
    if (!sa_cmd_get_tle_list(env, opts, given, &list)) return 1;
    int result = 0;
    ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
    // An empty selection skips the loop and gives 0. The test on result also stops the loop after
    // a tree whose probability or files failed, not only after a failed engine.
    for (std::size_t k = 0; k < list.size() && result == 0; ++k) {
      const std::string prefix = sa_run_prefix(opts.prefix, list.size(), k);
      FaultTree* tree = nullptr;
      bdd_ptr bdd = nullptr;
      int status = 1;
      // The engine fills tree and bdd through the pointers. When it unwinds, the catch returns
      // false before status is assigned, so the run counts as failed and the error is reported
      // here instead of leaving the command.
      const bool completed = ErrorMgr_catch(errmgr, [&] { status = engine(list[k].prop, prefix.c_str(), &tree, &bdd); });
      if (!completed) {
        sa_report_unwind(env, internal_error);
        status = 1;
      }
      // Done before the status is looked at, so that the original property is updated after a
      // failed engine too.
      if (list[k].rewriter != nullptr) Prop_Rewriter_update_original_property(list[k].rewriter);
      // Takes the engine's BDD into a handle before the first way out of the loop body, so that
      // the failing path gives it back as well. The pointer stays null when a callback does not
      // set it, as with prime implicants.
      const BddHandle cut_sets(BddEnc_get_dd_manager(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER)), bdd);
      if (status != 0) {
        result = 1;
        break;
      }
      // The tree can be null although the engine succeeded, and then nothing is written. The
      // writing has its own catch point, so an error in it sets the result to 1 and still reaches
      // the clean-up below.
      if (opts.generate_tree && tree != nullptr) {
        const bool ok = ErrorMgr_catch(errmgr, [&] {
          sa_cmd_compute_probability_and_write(env, tree, Sa_get_task(env), prefix.c_str(), opts.probability,
                                               opts.no_ordering, opts.symbolic);
        });
        if (!ok) result = 1;
      }
      // Drops the union that the callback of run_bdd_command may have noted for this tree, so that
      // the next event does not meet it. It has to come after the tree's probability and files are
      // done.
      sa_drop_cut_set_union();
    }
    // Reached after success, a failed engine and a failed write alike, since those paths only set
    // result and leave the loop.
    for (SaTle& t : list) sa_cmd_free_tle(&t);
    return result;
  });
}

constexpr const char* kOrderingNote =
    "Note: the ordering analysis of a cut set lets the failures outside it happen too: an order\n"
    "that reaches the event only with another failure is listed, and \"No constraint on possible\n"
    "orderings\" may stand for such orders.\n";

// The run shared by the BDD fault-tree commands.
int run_bdd_command(PellumEnv* env, int argc, const char** argv, const FtCommand& c, bool primes) {
  OptsHandler* opts_handler = opt_handler(env);
  // Read once, because the same value must steer the preparation, the engine call and the
  // switching of forward_search throughout this run.
  const bool dcoi = Sa_opt_get_ft_dcoi(opts_handler);
  const bool layering = Sa_opt_get_ft_layering(opts_handler);
  if (Sa_check_mode_options(env) != 0) return 1;
  SaCmdOptions opts;
  sa_cmd_options_init(env, &opts);
  int counter = 0;
  unsigned given = 0;
  int parsed;
  if (primes) {
    // N t e m p Q S o x n P, in this order.
    parsed = sa_cmd_otions_handling_aux(env, argc, argv, c.allowed, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
                                        &counter, &opts, &given);
    opts.ordered = !opts.no_ordering;
    if (parsed == SA_PARSE_OK) {
      if ((given & SA_OPT_S) != 0 && (given & SA_OPT_P) == 0) {
        StreamMgr_print_error(streams_of(env), "Option -S requires option -p\n");
      } else if ((given & SA_OPT_Q) != 0 && (given & SA_OPT_t) == 0) {
        StreamMgr_print_error(streams_of(env), "Option -Q requires option -t\n");
      }
    }
  } else {
    parsed = sa_cmd_options_handling(env, argc, argv, c.allowed, &counter, &opts, &given);
  }
  if (parsed == SA_PARSE_USAGE) return usage(env, c);
  if (parsed == SA_PARSE_FAILED) return 1;
  // With dcoi the third argument turns false and the fifth true; without it they are the other way
  // round. The engine is later given the same dcoi, so the prepared model and the search agree.
  if (Sa_prepare_analysis(env, SA_ENGINE_BDD, !dcoi, true, dcoi, false) != 0) return 1;
  // The cone-of-influence search runs without forward_search; the value
  // found is put back afterwards.
  const bool forward = OptsHandler_get_bool_option_value(opts_handler, "forward_search");
  const int result = analyse_events(
      env, opts, given, primes ? "Internal error in ComputePrimeImplicants\n" : "Internal error in ComputeFaultTree\n",
      [&] {
        // Switched off in this callback, thus after the preparation and the reading of the old
        // value, but before the events are selected.
        if (dcoi) OptsHandler_set_bool_option_value(opt_handler(env), "forward_search", false);
        // The orders of a cut set are those under which the event can follow
        // while every other failure is free to happen as well (the analysis
        // does not hold them at their nominal values): said once, so that a
        // listing is not read as more than it shows.
        if (opts.dynamic && !primes) {
          StreamMgr_print_output(streams_of(env), "%s", kOrderingNote);
        }
      },
      [&](Prop* prop, const char* prefix, FaultTree** tree, bdd_ptr* bdd) {
        if (primes) {
          // The primes of a monotone event from its structure come with
          // their disjunction's probability.
          double probability = -1;
          // This call has no use for the bdd pointer, so analyse_events ends up holding a null one
          // for prime implicants.
          const int status = compute_prime_implicants_bdd(env, prop, dcoi, layering, opts.generate_tree, opts.traces,
                                                          -1, nullptr, prefix, tree, &probability);
          // The -1 set beforehand means that the engine gave no probability. Zero is a valid one,
          // so the test is for >= 0: 0.0 is noted for the tree and -1 is not.
          if (probability >= 0 && status == 0 && *tree != nullptr) sa_note_cut_set_probability(*tree, probability);
          return status;
        }
        bdd_ptr cut_union = nullptr;
        double probability = -1;
        // Two diagrams can come back: bdd goes on to analyse_events, while cut_union stays in this
        // callback until it is noted for the tree.
        const int status =
            compute_fault_tree_bdd(env, prop, dcoi, layering, opts.generate_tree, opts.ordered, opts.traces,
                                   opts.dynamic, opts.failures, nullptr, prefix, tree, bdd, &cut_union, &probability);
        // Owns the union from here on, so that it is let go when the run failed or made no tree.
        // Otherwise release gives it up to the note on the next line.
        BddHandle held(BddEnc_get_dd_manager(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER)), cut_union);
        if (!held.null() && status == 0 && *tree != nullptr) sa_note_cut_set_union(*tree, held.dd(), held.release());
        if (probability >= 0 && status == 0 && *tree != nullptr) sa_note_cut_set_probability(*tree, probability);
        return status;
      });
  // Only a value that was true needs restoring: if forward_search was false before, switching it
  // off changed nothing. An engine error does not skip this line, because analyse_events catches
  // it and returns 1.
  if (dcoi && forward) OptsHandler_set_bool_option_value(opts_handler, "forward_search", true);
  return result;
}

// The BDD command's options plus K, L and T for the bounded search.
constexpr unsigned kSatAllowed = SA_OPT_M | SA_OPT_O | SA_OPT_K | SA_OPT_L | SA_OPT_T | SA_OPT_N | SA_OPT_D |
                                 SA_OPT_t | SA_OPT_Q | SA_OPT_E | SA_OPT_P | SA_OPT_S | SA_OPT_X | SA_OPT_n |
                                 SA_OPT_PN | SA_OPT_NEXT_EXPR;

// The two bounded commands share one option list, so their usage line is built from the name
// alone. Their entries repeat the keys and the mask, and a changed option has to be changed in
// both.
std::string bmc_usage_line(const char* name) {
  return std::string("usage: ").append(name).append(
      " [-h] [-m| -o file] [-k length] [-l loopback] [-T mcs] [-N NR_FAIL] [-d] [-t [-Q]] [-e] [-p [-S]] "
      "[-x \"prefix_string\"] [-n index | -P name | \"next-expr\"]\n");
}

const FtCommand kComputeFaultTreeBmc{"compute_fault_tree_bmc", bmc_usage_line("compute_fault_tree_bmc"),
                                     "h m o k l T N d t Q e p S x n P expr", kSatAllowed, false};
const FtCommand kComputeFaultTreeBmcInc{"compute_fault_tree_bmc_inc", bmc_usage_line("compute_fault_tree_bmc_inc"),
                                        "h m o k l T N d t Q e p S x n P expr", kSatAllowed, false};

// There is no L here, as this engine is called without a loopback value. VV, B and C stand for the
// arguments it has instead: virtual unrolling, blocking at all steps and the completeness check.
constexpr unsigned kSbmcAllowed = SA_OPT_M | SA_OPT_O | SA_OPT_K | SA_OPT_T | SA_OPT_N | SA_OPT_D | SA_OPT_t |
                                  SA_OPT_Q | SA_OPT_E | SA_OPT_P | SA_OPT_S | SA_OPT_VV | SA_OPT_B | SA_OPT_C |
                                  SA_OPT_X | SA_OPT_n | SA_OPT_PN | SA_OPT_NEXT_EXPR;

const FtCommand kComputeFaultTreeSbmcInc{
    "compute_fault_tree_sbmc_inc",
    "usage: compute_fault_tree_sbmc_inc [-h] [-m| -o file] [-k length] [-T mcs] [-d] [-t [-Q]] [-e] [-p [-S]] [-V] "
    "[-c] [-x \"prefix_string\"] [-n index | -P name | \"next-expr\"]\n",
    "h m o k T N d t Q e p S V B c x n P expr", kSbmcAllowed, false};

// The SAT-based fault-tree commands (bounded model checking on a fresh or
// on an incremental solver, and the incremental engine with a completeness
// check).
int run_sat_command(PellumEnv* env, int argc, const char** argv, const FtCommand& c, bool sbmc, bool incremental) {
  // The mode check comes first, so a command that does not fit the current mode options fails
  // before its arguments are read, a request for the usage included.
  if (Sa_check_mode_options(env) != 0) return 1;
  SaCmdOptions opts;
  sa_cmd_options_init(env, &opts);
  int counter = 0;
  unsigned given = 0;
  const int parsed = sa_cmd_options_handling(env, argc, argv, c.allowed, &counter, &opts, &given);
  if (parsed == SA_PARSE_USAGE) return usage(env, c);
  // The model is prepared only once the command line has been read well, so a mistyped option
  // costs no preparation.
  if (parsed == SA_PARSE_FAILED) return 1;
  if (Sa_prepare_analysis(env, SA_ENGINE_BMC, true, true, false, false) != 0) return 1;
  return analyse_events(
      env, opts, given, "Internal error in command\n", [] {},
      [&](Prop* prop, const char* prefix, FaultTree** tree, bdd_ptr* bdd) {
        // sbmc decides first: when it is true, incremental is not looked at. This engine and the
        // two below also take different arguments after the bound, so the calls cannot be merged.
        if (sbmc) {
          return ComputeFaultTreeSbmcInc(env, prop, opts.bound, opts.max_cut_sets, opts.virtual_unrolling,
                                         opts.blocking_all_steps, opts.completeness, opts.generate_tree,
                                         opts.ordered, opts.traces, opts.probability, opts.dynamic, opts.failures,
                                         nullptr, prefix, tree, bdd);
        }
        // Both functions have the same signature, so one call serves them. Giving one of them
        // another parameter makes this selection fail to compile.
        auto engine = incremental ? ComputeFaultTreeBmcInc : ComputeFaultTreeBmc;
        return engine(env, prop, opts.bound, opts.loopback, opts.max_cut_sets, opts.generate_tree, opts.ordered,
                      opts.traces, opts.probability, opts.dynamic, opts.failures, nullptr, prefix, tree, bdd);
      });
}

int CommandComputeFaultTreeBmc(PellumEnv* env, int argc, const char** argv) {
  return run_sat_command(env, argc, argv, kComputeFaultTreeBmc, false, false);
}

int CommandComputeFaultTreeBmcInc(PellumEnv* env, int argc, const char** argv) {
  return run_sat_command(env, argc, argv, kComputeFaultTreeBmcInc, false, true);
}

int CommandComputeFaultTreeSbmcInc(PellumEnv* env, int argc, const char** argv) {
  return run_sat_command(env, argc, argv, kComputeFaultTreeSbmcInc, true, true);
}

// Compared with the SAT mask, D is missing because the engine call below has no dynamic argument,
// and MM is added for -M, the switch behind opts.monotonic.
constexpr unsigned kQsolAllowed = SA_OPT_M | SA_OPT_O | SA_OPT_K | SA_OPT_L | SA_OPT_T | SA_OPT_N | SA_OPT_t |
                                  SA_OPT_Q | SA_OPT_E | SA_OPT_P | SA_OPT_S | SA_OPT_MM | SA_OPT_X | SA_OPT_n |
                                  SA_OPT_PN | SA_OPT_NEXT_EXPR;

const FtCommand kComputeFaultTreeQsolBmc{
    "compute_fault_tree_qsol_bmc",
    "usage: compute_fault_tree_qsol_bmc [-h] [-m| -o file] [-k length] [-l loopback] [-T mcs] [-N NR_FAIL] "
    "[-t [-Q]] [-e] [-p [-S]] [-M] [-x \"prefix_string\"] [-n index | -P name | \"next-expr\"]\n",
    "h m o k l T N t Q M e p S x n P expr", kQsolAllowed, false};

// The SMT-based fault-tree command: SMT bounded model checking on the
// model's SMT encoding (go_qsol).
int CommandComputeFaultTreeQsolBmc(PellumEnv* env, int argc, const char** argv) {
  const FtCommand& c = kComputeFaultTreeQsolBmc;
  if (Sa_check_mode_options(env) != 0) return 1;
  SaCmdOptions opts;
  sa_cmd_options_init(env, &opts);
  int counter = 0;
  unsigned given = 0;
  const int parsed = sa_cmd_options_handling(env, argc, argv, c.allowed, &counter, &opts, &given);
  if (parsed == SA_PARSE_USAGE) return usage(env, c);
  if (parsed == SA_PARSE_FAILED) return 1;
  // Tested after the parsing, so that the usage can still be asked for in this mode, and before
  // the preparation, so that a refused command does no work on the model.
  if (Sa_opt_get_ferlan(opt_handler(env))) {
    StreamMgr_print_error(streams_of(env), "Command %s not enabled in FERLAN mode\n", c.name);
    return 1;
  }
  if (Sa_prepare_analysis(env, SA_ENGINE_SMT, true, true, false, false) != 0) return 1;
  return analyse_events(
      env, opts, given, "Internal error in CommandComputeFaultTreeQsolBmc\n", [] {},
      [&](Prop* prop, const char* prefix, FaultTree** tree, bdd_ptr* bdd) {
        // The argument order is this engine's own: monotonic stands before the bound, and no
        // dynamic flag follows probability. A call copied from the SAT commands would not fit.
        return find_mcs_qsol_bmc_invar(env, prop, opts.monotonic, opts.bound, opts.loopback, opts.max_cut_sets,
                                       opts.generate_tree, opts.ordered, opts.traces, opts.probability,
                                       opts.failures, nullptr, prefix, tree, bdd);
      });
}

int CommandComputeFaultTree(PellumEnv* env, int argc, const char** argv) {
  return run_bdd_command(env, argc, argv, kComputeFaultTree, false);
}

int CommandComputePrimeImplicants(PellumEnv* env, int argc, const char** argv) {
  return run_bdd_command(env, argc, argv, kComputePrimeImplicants, true);
}

// Lists the fault variables with the same output and catch handling as the engine commands, but
// selects no event and runs no engine. Its usage is written out in full because describe has no
// key for -v.
int CommandShowFaultVariables(PellumEnv* env, int argc, const char** argv) {
  if (Sa_check_mode_options(env) != 0) return 1;
  SaCmdOptions opts;
  sa_cmd_options_init(env, &opts);
  int counter = 0;
  unsigned given = 0;
  const int parsed = sa_cmd_options_handling(env, argc, argv, 0x20440, &counter, &opts, &given);
  // Words left over after the options also lead to the usage. With argc 2 and counter 0, 1 < 2
  // holds and the usage is printed; with counter 1, 2 < 2 fails and the command goes on.
  if (parsed == SA_PARSE_USAGE || (parsed == SA_PARSE_OK && counter + 1 < argc)) {
    lines(env, {"usage: show_fault_variables [-h] [-m| -o file] [-v]\n", "   -h \t\tPrints the command usage\n",
                "   -m \t\tPipes output through the program specified by\n",
                "      \t\tthe \"PAGER\" shell variable if defined,\n", "      \t\t else through UNIX \"more\"\n",
                "   -o file\tWrites the generated output to \"file\"\n", "   -v \t\tPrints verbosely\n"});
    return 1;
  }
  if (parsed == SA_PARSE_FAILED) return 1;
  // The listing asks for no engine, so all four flags of the preparation stay off.
  if (Sa_prepare_analysis(env, SA_ENGINE_NONE, false, false, false, false) != 0) return 1;
  const std::string* file = opts.has_output_file ? &opts.output_file : nullptr;
  return sa_with_output(env, opts.pager, file, [&]() -> int {
    // The result is just whether the listing ran to its end: one that unwinds is reported and
    // gives 1.
    const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                   [&] { Sa_show_fault_variables(env, opts.verbose, nullptr); });
    if (ok) return 0;
    sa_report_unwind(env, "Internal error in ShowFaultVariables\n");
    return 1;
  });
}


// The parametric commands: the cut sets as a region of parameter synthesis
// (SMT road with -i or on models with unbounded variables).
constexpr unsigned kParamAllowed = SA_OPT_M | SA_OPT_O | SA_OPT_D | SA_OPT_t | SA_OPT_Q | SA_OPT_E | SA_OPT_P |
                                   SA_OPT_S | SA_OPT_I | SA_OPT_X | SA_OPT_n | SA_OPT_PN | SA_OPT_NEXT_EXPR;

// fault_tree adds the -N part. The prime-implicant engine call takes no failure limit, and
// kParamAllowed has no N bit either, so text and mask agree.
std::string param_usage_line(const char* name, bool fault_tree) {
  return std::string("usage: ").append(name).append(" [-h] [-m| -o file] [-t [-Q]] [-e] [-p [-S]] ")
      .append(fault_tree ? "[-N NR_FAIL] " : "")
      .append("[-x \"prefix_string\"] [-i] [-n index | -P name | \"next-expr\"]\n");
}

// N has to appear in three places for this command: the usage line, the keys and the mask. The
// value then reaches cutsets_to_fault_tree as opts.failures.
const FtCommand kComputeFaultTreeParam{"compute_fault_tree_param",
                                       param_usage_line("compute_fault_tree_param", true),
                                       "h m o t Q e p S N x i n P expr", kParamAllowed | SA_OPT_N, false};
const FtCommand kComputePrimeImplicantsParam{"compute_prime_implicants_param",
                                             param_usage_line("compute_prime_implicants_param", false),
                                             "h m o t Q e p S x i n P expr", kParamAllowed, false};

// The usage of the k-liveness command (its own ending).
int klive_usage(PellumEnv* env, const char* name, bool fault_tree) {
  StreamMgr_print_error(streams_of(env), "%s", param_usage_line(name, fault_tree).c_str());
  // The keys ending in ltl2 and ltl-expr replace the usual wording for the property and the
  // expression. The general usage function cannot serve here, because it needs an FtCommand and
  // this command has none.
  describe(env, "h m o t Q L e p S x i n-ltl2 P-ltl2 ltl-expr");
  lines(env, {"   Options -n, -P and \"ltl-expr\" are mutually exclusive.\n",
              "   Also notice that -n and -P take a property which is supposed to\n",
              "   hold in the nominal model, i.e. that describes a good behaviour\n",
              "   (\"the airplane can always fly\"). Instead the expression in \"ltl-expr\"\n",
              "   represents a bad condition.\n"});
  return 1;
}

// -N bounds the number of faults of a cut set: the region computation
// takes it as its cardinality bound.
int run_param_command(PellumEnv* env, int argc, const char** argv, const FtCommand* c, bool primes, bool klive) {
  // c is null for the k-liveness command. Each use of it below is guarded by klive, and a new one
  // must be guarded too.
  if (Sa_check_mode_options(env) != 0) return 1;
  SaCmdOptions opts;
  sa_cmd_options_init(env, &opts);
  int counter = 0;
  unsigned given = 0;
  // The k-liveness mask is made from the shared one: the bit for next-expr is taken out, and N, LL
  // and the LTL expression are put in.
  const unsigned allowed = klive ? ((kParamAllowed & ~SA_OPT_NEXT_EXPR) | SA_OPT_N | SA_OPT_LL | SA_OPT_LTL_EXPR)
                                 : c->allowed;
  const int parsed = sa_cmd_options_handling(env, argc, argv, allowed, &counter, &opts, &given);
  const char* name = !klive ? c->name : primes ? "compute_prime_implicants_param" : "compute_fault_tree_param_klive";
  if (parsed == SA_PARSE_USAGE) return klive ? klive_usage(env, name, !primes) : usage(env, *c);
  if (parsed == SA_PARSE_FAILED) return 1;
  // k-liveness works on the SMT encoding, so go_qsol must have been run already. The check stands
  // after the parsing, which leaves the usage available without it.
  if (klive && !PellumEnv_get_flag(env, "env_qsol_is_built")) {
    StreamMgr_print_error(streams_of(env), "Run go_qsol first\n");
    return 1;
  }
  // A model with unbounded variables has no SAT set-up to check: it takes
  // the SMT road as if -i were given.
  const bool smt = opts.force_smt || klive ||
                   SymbTable_contains_infinite_precision_vars(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE));
  // The same smt value picks the preparation here and is passed to the engine further down. If the
  // two differed, the engine would work on a model prepared for the other road.
  if (Sa_prepare_analysis(env, smt ? SA_ENGINE_SMT : SA_ENGINE_BMC, true, true, false, false) != 0) return 1;
  const std::string* file = opts.has_output_file ? &opts.output_file : nullptr;
  return sa_with_output(env, opts.pager, file, [&]() -> int {
    // The engine computes the event's probability itself when only that
    // is asked (-p -Q without -S).
    const bool top_only = !primes && opts.probability && opts.no_ordering && !opts.symbolic;
    // The same steps as in analyse_events, but without the BDD handle and the dropping of a union,
    // since these engine calls have no bdd pointer and no union is noted here.
    std::vector<SaTle> list;
    if (!sa_cmd_get_tle_list(env, opts, given, &list)) return 1;
    int result = 0;
    ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
    for (std::size_t k = 0; k < list.size() && result == 0; ++k) {
      const std::string prefix = sa_run_prefix(opts.prefix, list.size(), k);
      FaultTree* tree = nullptr;
      int status = 1;
      const bool completed = ErrorMgr_catch(errmgr, [&] {
        // Only the fault-tree engine is given top_only and the failure limit. top_only is false
        // for primes by its definition, so their probability is left to the writing step.
        status = primes ? param_prime_implicants(env, list[k].prop, opts.generate_tree, opts.traces, 0, nullptr,
                                                 prefix.c_str(), smt, &tree)
                        : cutsets_to_fault_tree(env, list[k].prop, nullptr, opts.generate_tree, opts.ordered,
                                                opts.traces, top_only, opts.failures, nullptr, prefix.c_str(), smt,
                                                true, klive, &tree);
      });
      if (!completed) {
        sa_report_unwind(
            env, klive ? "Internal error in ComputeFaultTreeParamKlive\n" : "Internal error in ComputeFaultTree\n");
        status = 1;
      }
      // As in analyse_events, this comes ahead of the status test, so that a failed engine does
      // not leave the original property without its update.
      if (list[k].rewriter != nullptr) Prop_Rewriter_update_original_property(list[k].rewriter);
      if (status != 0) {
        result = 1;
        break;
      }
      if (opts.generate_tree && tree != nullptr) {
        const bool ok = ErrorMgr_catch(errmgr, [&] {
          // With -p -Q the engine was given top_only, and the flag here becomes true && !true, so
          // the probability is not computed a second time. With -p -Q -S top_only is false and the
          // flag stays true.
          sa_cmd_compute_probability_and_write(env, tree, Sa_get_task(env), prefix.c_str(),
                                               opts.probability && !top_only, opts.no_ordering, opts.symbolic);
        });
        // The loop then ends through its own test on result, and the list is still freed below.
        if (!ok) result = 1;
      }
    }
    for (SaTle& t : list) sa_cmd_free_tle(&t);
    return result;
  });
}

int CommandComputeFaultTreeParam(PellumEnv* env, int argc, const char** argv) {
  return run_param_command(env, argc, argv, &kComputeFaultTreeParam, false, false);
}

int CommandComputePrimeImplicantsParam(PellumEnv* env, int argc, const char** argv) {
  return run_param_command(env, argc, argv, &kComputePrimeImplicantsParam, true, false);
}

}  // namespace

// Stands outside the unnamed namespace, so other sources can link to it. It calls
// command_compute_param_klive ahead of that function's definition and so relies on a declaration
// from an included header.
int CommandComputeFaultTreeParamKlive(PellumEnv* env, int argc, const char** argv) {
  return command_compute_param_klive(true, env, argc, argv);
}

int command_compute_param_klive(bool fault_tree, PellumEnv* env, int argc, const char** argv) {
  // fault_tree is turned round because the shared run asks for primes. The null entry is allowed
  // since the last argument, klive, is true.
  return run_param_command(env, argc, argv, nullptr, !fault_tree, true);
}

// These handlers have no body here; they are declared so that the table below can name them. Being
// at global scope, their definitions need this signature and external linkage, or the link fails.
int CommandComputeFmeaTable(PellumEnv* env, int argc, const char** argv);
int CommandComputeFaultDetection(PellumEnv* env, int argc, const char** argv);
int CommandComputeFaultIsolation(PellumEnv* env, int argc, const char** argv);
int CommandComputeFaultIsolationQsolBmc(PellumEnv* env, int argc, const char** argv);
int CommandComputeFmeaTableQsolBmc(PellumEnv* env, int argc, const char** argv);
int CommandComputeFaultDetectionQsolBmc(PellumEnv* env, int argc, const char** argv);

// Registers each table entry under its name. The table itself is gone when the function returns,
// but the names are string literals and stay valid for the whole run.
void Sa_Cmd_init(PellumEnv* env) {
  struct Entry {
    const char* name;
    CommandHandler handler;
  };
  // A handler or an FtCommand alone makes no shell command: the name has to be listed here. The
  // three names ending in _bdd stay registered but lead to Cmd_disabled_command, so they start no
  // analysis.
  const Entry kCommands[] = {
      {"show_fault_variables", CommandShowFaultVariables},
      {"compute_fault_tree", CommandComputeFaultTree},
      {"compute_prime_implicants", CommandComputePrimeImplicants},
      {"compute_fault_tree_bmc", CommandComputeFaultTreeBmc},
      {"compute_fault_tree_bmc_inc", CommandComputeFaultTreeBmcInc},
      {"compute_fault_tree_sbmc_inc", CommandComputeFaultTreeSbmcInc},
      {"compute_fault_tree_bmc_bdd", Cmd_disabled_command},
      {"compute_fault_tree_bmc_inc_bdd", Cmd_disabled_command},
      {"compute_fault_tree_sbmc_inc_bdd", Cmd_disabled_command},
      {"compute_fault_tree_qsol_bmc", CommandComputeFaultTreeQsolBmc},
      {"compute_fmea_table", CommandComputeFmeaTable},
      {"compute_fmea_table_qsol_bmc", CommandComputeFmeaTableQsolBmc},
      {"compute_fault_detection", CommandComputeFaultDetection},
      {"compute_fault_detection_qsol_bmc", CommandComputeFaultDetectionQsolBmc},
      {"compute_fault_isolation", CommandComputeFaultIsolation},
      {"compute_fault_isolation_qsol_bmc", CommandComputeFaultIsolationQsolBmc},
      {"compute_fault_tree_param", CommandComputeFaultTreeParam},
      {"compute_fault_tree_param_klive", CommandComputeFaultTreeParamKlive},
      {"compute_prime_implicants_param", CommandComputePrimeImplicantsParam},
  };
  // Each entry is registered with the same last two arguments, so a command that needs other
  // values cannot simply join the table.
  for (const Entry& e : kCommands) Cmd_add_command(env, e.name, e.handler, 0, true);
  // The allocation optimisation's handler (CommandGenerateAllocations) is
  // bound to no command: the command table has none for it.
}

// Takes back nothing that Sa_Cmd_init registered. VantorShell_quit calls it last, as the
// counterpart of the first init.
void Sa_Cmd_quit(PellumEnv* /*env*/) {}

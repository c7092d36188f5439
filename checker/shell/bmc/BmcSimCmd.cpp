// The BMC simulation commands and the tableau self-test command.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/BmcSetup.h"
#include "checker/core/bmc/bmcSimulate.h"
#include "checker/core/bmc/bmcTest.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/trace/TraceLabel.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/Wff.h"
#include "checker/shell/bmc/BmcCmd.h"

namespace {

// Runs the simulation commands: picking a start state, extending the current trace at one go or
// step by step, testing constraints for feasibility, and a tableau self-test. The simulation
// commands read their options, check that BMC is set up and then call the engine inside
// ErrorMgr_catch, so that an engine error ends as the answer 1; the tableau test checks the setup
// before it reads options. What links the commands is the simulator's current trace.
// bmc_pick_state has to come first, because simulation and the feasibility check refuse to run
// while there is no current trace.
std::FILE* err_file(PellumEnv* env) { return StreamMgr_get_error_stream(streams_of(env)); }

// Prints fixed texts to the error stream and answers 1, so a caller can print its usage and fail
// in one return statement. The text goes through "%s", so a percent sign in a line is printed and
// not read as a format.
int print_lines(PellumEnv* env, std::initializer_list<const char*> lines) {
  for (const char* line : lines) StreamMgr_print_error(streams_of(env), "%s", line);
  return 1;
}

// Serves -h and bad options alike, so asking for help also makes the command answer 1.
int usage_pick_state(PellumEnv* env) {
  return print_lines(env, {"usage: bmc_pick_state [-h] [-v] [-r | -i [-a]] [-c \"constr\" | -s trace.state]\n",
                           "  -h \t\tPrints the command usage.\n", "  -v \t\tPrints the chosen state.\n",
                           "  -r \t\tRandomly picks a state from the set of the initial states\n",
                           "     \t\t(otherwise choice is deterministic).\n",
                           "  -c \"constr\"   Sets constraints for the initial set of states.\n",
                           "  -s state\tPicks state from trace.state label.\n",
                           "  -i \t\tEnters simulation's interactive mode.\n",
                           "  -a \t\tDisplays all the state variables (changed and unchanged)\n",
                           "     \t\tin the interactive session.\n", "     \t\tIt works only together with -i option.\n"});
}

// Prints one text for two commands: the first line and the interactive options depend on
// incremental, the rest is shared. The 1 that both commands return comes from the last print_lines
// call.
int usage_simulate(PellumEnv* env, bool incremental) {
  StreamMgr* s = streams_of(env);
  // The chosen text is itself the format string here, so neither variant may contain a percent
  // sign.
  StreamMgr_print_error(s, incremental ? "usage: bmc_inc_simulate [-h] [-p | -v] [-r | -i [-a]] [[-c \"constr\"] | [-t \"constr\"]] [-k steps]\n"
                                       : "usage: bmc_simulate [-h] [-p | -v] [-r] [[-c \"constr\"] | [-t \"constr\"]] [-k steps]\n");
  print_lines(env, {"  -h \t\tPrints the command usage.\n",
                    "  -p \t\tPrints current generated trace (only those variables whose value changed).\n",
                    "  -v \t\tVerbosely prints current generated trace (changed and unchanged state variables).\n",
                    "  -r \t\tPicks a state from a set of possible future states\n", "     \t\t(changed and unchanged state variables).\n"});
  if (incremental) {
    print_lines(env, {"  -i \t\tEnters simulation's interactive mode.\n",
                      "  -a \t\tDisplays all the state variables (changed and unchanged)\n",
                      "     \t\tin every step of an interactive session.\n", "     \t\tIt works only together with -i option.\n"});
  }
  return print_lines(env, {"  -c \"constr\"\tSets constraint (simple expression) for the next steps.\n",
                           "  -t \"constr\"\tSets constraint (next expression) for the next steps.\n",
                           "  -k steps\tMaximum length of the path (default: option default_simulation_steps).\n"});
}

// The options shared by bmc_simulate and bmc_inc_simulate.
struct SimOptions {
  // These values stand for a command line without options: nothing printed, a deterministic
  // choice. simple stays true unless -t is given, also when there is no constraint at all.
  bool print = false, changes_only = true, simple = true, display_all = false;
  int mode = BMC_SIM_DETERMINISTIC;
  int steps = 0;
  // Not owned. simulate_command reads it after parse_sim_options has returned, so the text must
  // outlive the local option parser there. Null means neither -c nor -t was given.
  const char* constraint = nullptr;
};

// 0 parsed, 1 usage/failure printed.
int parse_sim_options(PellumEnv* env, int argc, const char** argv, bool incremental, SimOptions* o) {
  // Set before the options are read, so that -k replaces the configured default.
  o->steps = get_default_simulation_steps(env);
  bool has_pv = false, has_k = false, has_mode = false;
  UtilGetopt opt;
  // Only the incremental command knows -i and -a. For bmc_simulate they fall to the default case
  // and print the usage, so its mode is never interactive and display_all stays false.
  for (int c; (c = opt.next(argc, argv, incremental ? "t:c:hpvrk:ia" : "t:c:hpvrk:")) != -1;) {
    switch (c) {
      case 'p':
      case 'v':
        // One flag guards both letters: -p with -v is refused, and so is either of them given
        // twice.
        if (has_pv) return usage_simulate(env, incremental);
        has_pv = true;
        o->print = true;
        o->changes_only = c == 'p';
        break;
      case 'r':
      case 'i':
        if (has_mode) return usage_simulate(env, incremental);
        has_mode = true;
        o->mode = c == 'r' ? BMC_SIM_RANDOM : BMC_SIM_INTERACTIVE;
        break;
      case 'a': o->display_all = true; break;
      case 'c':
      case 't':
        // At most one constraint is taken, of either kind. simple records which converter
        // simulate_command has to use, so it must be set together with the text.
        if (o->constraint != nullptr) return usage_simulate(env, incremental);
        o->constraint = opt.optarg;
        o->simple = c == 'c';
        break;
      case 'k': {
        if (has_k) {
          StreamMgr_print_error(streams_of(env), "Option -k cannot be specified more than once.\n");
          return 1;
        }
        has_k = true;
        int v = 0;
        // Zero steps are accepted; negative numbers and text that is not an integer are refused.
        if (Utils_parse_int(opt.optarg, &v) != 0 || v < 0) {
          ErrorMgr_error_invalid_integer_string(errors_of(env), opt.optarg);
          return 1;
        }
        o->steps = v;
        break;
      }
      default:
        return usage_simulate(env, incremental);
    }
  }
  if (opt.optind != argc) return usage_simulate(env, incremental);
  // Tested after the loop, so the order of the two options does not matter: "-a -i" passes just as
  // "-i -a" does, while "-a -r" gives the usage.
  if (o->display_all && o->mode != BMC_SIM_INTERACTIVE) return usage_simulate(env, incremental);
  return 0;
}

// The body of both simulation commands. Parsing, the setup check and the current-trace check each
// stop with 1 before any model data is fetched.
int simulate_command(PellumEnv* env, int argc, const char** argv, bool incremental) {
  SimOptions o;
  if (parse_sim_options(env, argc, argv, incremental, &o) != 0) return 1;
  if (Shell_check_bmc_setup(env, err_file(env), true) != 0) return 1;
  if (BmcSim_get_current_trace(env) == nullptr) {
    StreamMgr_print_error(streams_of(env), "No current state set. Use the \"bmc_pick_state\" command.\n");
    return 1;
  }
  auto* fsm = PellumEnv_get<BeFsm>(env, ENV_BE_FSM);
  auto* bdd_enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  BeEnc* enc = BeFsm_get_be_encoding(fsm);
  int result = 0;
  // Constraint conversion and simulation share one guarded block, so an error in either skips the
  // rest of the block and gives 1.
  const bool completed = ErrorMgr_catch(errors_of(env), [&] {
    // The constant true restricts nothing, so a run without -c or -t leaves the next states free.
    be_ptr c = Be_true(BeEnc_get_be_manager(enc));
    if (o.constraint != nullptr) {
      // "-c" text is read as a simple expression, "-t" text as a next expression. The same simple
      // flag is passed on to the engine, so the flag and the converted constraint must agree.
      c = o.simple ? Bmc_Utils_simple_expr_string_to_be(enc, bdd_enc, o.constraint, nullptr)
                   : Bmc_Utils_next_expr_string_to_be(enc, bdd_enc, o.constraint, nullptr);
    }
    if (incremental) {
      Bmc_StepWiseSimulation(env, fsm, bdd_enc, PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), o.steps, c, o.simple,
                             o.print, o.changes_only, o.mode, o.display_all);
    } else {
      result = Bmc_Simulate(env, fsm, bdd_enc, c, o.simple, o.steps, o.print, o.changes_only, o.mode);
    }
  });
  // The incremental command answers 0 whenever the block completes; the plain one passes on the
  // engine's answer. An unwound error gives 1 for both.
  return completed ? (incremental ? 0 : result) : 1;
}

}  // namespace

// Chooses the start state from a trace label (-s) or from the initial states, optionally narrowed
// by -c. Both ways end in BmcSim_pick_state: the first passes a label and a null constraint, the
// second a null label. A repeated -c or -s keeps the last value.
int Bmc_CommandBmcPickState(PellumEnv* env, int argc, const char** argv) {
  const char* constraint = nullptr;
  const char* label_text = nullptr;
  bool verbose = false, display_all = false, has_mode = false;
  int mode = BMC_SIM_DETERMINISTIC;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hc:s:vrai")) != -1;) {
    switch (c) {
      case 'c': constraint = opt.optarg; break;
      case 's': label_text = opt.optarg; break;
      case 'v': verbose = true; break;
      case 'r':
      case 'i':
        if (has_mode) return usage_pick_state(env);
        has_mode = true;
        mode = c == 'r' ? BMC_SIM_RANDOM : BMC_SIM_INTERACTIVE;
        break;
      case 'a': display_all = true; break;
      default: return usage_pick_state(env);
    }
  }
  // Leftover arguments are refused, and -a needs -i. The mode is final only here, after all
  // options have been read.
  if (opt.optind != argc || (display_all && mode != BMC_SIM_INTERACTIVE)) return usage_pick_state(env);
  if (Shell_check_bmc_setup(env, err_file(env), true) != 0) return 1;
  if (label_text != nullptr) {
    if (constraint != nullptr) {
      StreamMgr_print_error(streams_of(env), "Options -c and -s cannot be used at the same time\n");
      return usage_pick_state(env);
    }
    Node* label = TraceLabel_create_from_string(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), label_text);
    // A text that gives no label is caught first, so the trace manager is asked only about a label
    // that exists.
    if (label == nullptr || !TraceMgr_is_label_valid(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), label)) {
      StreamMgr_print_error(streams_of(env), "Label \"%s\" is invalid\n", label_text);
      return 1;
    }
    int result = 1;
    if (!ErrorMgr_catch(errors_of(env),
                        [&] { result = BmcSim_pick_state(env, label, nullptr, mode, display_all, verbose); })) {
      return 1;
    }
    return result;
  }
  auto* fsm = PellumEnv_get<BeFsm>(env, ENV_BE_FSM);
  // Stays null without -c, and is passed to BmcSim_pick_state that way.
  be_ptr c = nullptr;
  if (constraint != nullptr) {
    // The constraint has its own guarded block, apart from the picking below, so the two extra
    // messages appear only when the conversion failed and not when picking a state did.
    const bool ok = ErrorMgr_catch(errors_of(env), [&] {
      c = Bmc_Utils_simple_expr_string_to_be(BeFsm_get_be_encoding(fsm), PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER),
                                             constraint, nullptr);
    });
    if (!ok) {
      StreamMgr_print_error(streams_of(env), "In constraint: %s\n", constraint);
      StreamMgr_print_error(streams_of(env), "Parsing error: expected a simple expression.\n");
      return 1;
    }
  }
  int result = 1;
  if (!ErrorMgr_catch(errors_of(env),
                      [&] { result = BmcSim_pick_state(env, nullptr, c, mode, display_all, verbose); })) {
    return 1;
  }
  return result;
}

int Bmc_CommandBmcSimulate(PellumEnv* env, int argc, const char** argv) {
  return simulate_command(env, argc, argv, false);
}

int Bmc_CommandBmcIncSimulate(PellumEnv* env, int argc, const char** argv) {
  return simulate_command(env, argc, argv, true);
}

// Collects every -c text in the order given and hands the whole list over in one call; without -c
// the list is empty. -q turns off the verbose form, which is the default.
int Bmc_CommandBmcSimulateCheckFeasibleConstraints(PellumEnv* env, int argc, const char** argv) {
  std::vector<std::string> texts;
  bool verbose = true;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hc:q")) != -1;) {
    switch (c) {
      // Each text is copied into a string, so the list does not depend on the parser's optarg,
      // which changes with the next option.
      case 'c': texts.emplace_back(opt.optarg); break;
      case 'q': verbose = false; break;
      default:
        return print_lines(env, {"usage: bmc_simulate_check_feasible_constraints [-h] [-q] [-c \"next_expr\"] [-c ...]\n",
                                 "  -h \t\t Prints the command usage.\n", "  -q \t\t Prints the output in compact form.\n",
                                 "  -c next_expr\t Checks the given next expression.\n"});
    }
  }
  if (Shell_check_bmc_setup(env, err_file(env), false) != 0) return 1;
  if (BmcSim_get_current_trace(env) == nullptr) {
    StreamMgr_print_error(streams_of(env), "A starting state has to be chosen. Use command 'bmc_pick_state'\n");
    return 1;
  }
  int result = 1;
  if (!ErrorMgr_catch(errors_of(env),
                      [&] { result = BmcSim_check_feasible_constraints_from_texts(env, texts, verbose); })) {
    return 1;
  }
  return result;
}

// ---------------------------------------------------------------------------
// _bmc_test_tableau

int Bmc_CommandBmcTestTableau(PellumEnv* env, int argc, const char** argv) {
  // Bound and loop come from the options bmc_length and bmc_loopback, not from the command line;
  // -l does not exist here and -c means the number of connectives.
  OptsHandler* opts = opt_handler(env);
  const int k = Bmc_opt_get_length(opts);
  // The option's text may name a loop relative to the bound, so it is turned into an absolute
  // position for this k before it is tested and passed on.
  const int l = Bmc_Utils_RelLoopToAbsLoop(Bmc_Utils_ConvertLoopFromString(Bmc_opt_get_loopback(opts), nullptr), k);
  StreamMgr* s = streams_of(env);
  if (Bmc_Utils_IsAllLoopbacks(l)) {
    StreamMgr_print_error(s, "Error: the case 'all loops' is not implemented yet.\nPlease set the variable 'bmc_loopback' to another value.\n\n");
    return 1;
  }
  if (CompileStatus_get_bmc_setup(env) == 0) {
    StreamMgr_print_error(s, "Please call bmc_setup before use this command.\n");
    return 1;
  }
  // Returns 1 through print_lines, so the option loop can leave with it directly.
  auto usage = [&] {
    return print_lines(env, {"usage: _bmc_test_tableau [-h] | [-n <property_index>] | \n",
                             "                          [[ -d <max_depth>] [-c <max_conns>] [-o <operator>] [-p]]\n"});
  };
  // The values used when an option is absent. op 0 means no operator was chosen, since valid codes
  // start at 1.
  int max_depth = -1, max_conns = 1, op = 0;
  bool past = false, compare = false;
  Node* formula = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hn:d:c:po:x")) != -1;) {
    switch (c) {
      case 'n': {
        char* end = nullptr;
        // strtol reports through end where it stopped: "3x" leaves end on the x, and a text
        // without digits leaves it at the start. Both are refused.
        const long index = std::strtol(opt.optarg, &end, 10);
        if (*end != '\0' || end == opt.optarg) {
          StreamMgr_print_output(s, "Error: \"%s\" is not a valid value (must be integer).\n", opt.optarg);
          return 1;
        }
        auto* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
        const int size = PropDb_get_size(db);
        // The range is tested on the long value, before the cast to int, so a number too large for
        // int is refused instead of being cut down to some valid index.
        if (index < 0 || index >= size) {
          StreamMgr_print_output(s, "Error: \"%s\" is not a valid value, must be in the range [0,%d].\n", opt.optarg, size - 1);
          return 1;
        }
        Prop* prop = PropDb_get_prop_at_index(db, static_cast<int>(index));
        if (Prop_get_type(prop) != Prop_Ltl) {
          StreamMgr_print_error(s, "Error: property %d is not of type LTL\n", static_cast<int>(index));
          return 1;
        }
        // Flattens the property with its defines expanded, makes it boolean and brings it to
        // negation normal form. This happens while options are still being read and uses the
        // encoder, so the setup check must stay ahead of the loop.
        const bool ok = ErrorMgr_catch(errors_of(env), [&] {
          SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
          Node* flat = Compile_flatten_expr_expanding_defines(st, Prop_get_expr_core(prop), nullptr);
          formula = Wff_to_nnf(env, Compile_expr_to_bexpr(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER), flat));
        });
        if (!ok) return 1;
        break;
      }
      // Both options take an integer and share the parsing; the letter decides which variable
      // receives it.
      case 'd':
      case 'c': {
        int v = 0;
        if (Utils_parse_int(opt.optarg, &v) != 0) {
          StreamMgr_print_output(s, "Error: \"%s\" is not a valid value (must be integer).\n", opt.optarg);
          return 1;
        }
        (c == 'd' ? max_depth : max_conns) = v;
        break;
      }
      case 'o': {
        static constexpr const char* kOps = "GFURHOST";
        // Only one-character texts are looked up. Without the length test an empty text would
        // match the terminator that ends kOps.
        const char* found = std::strlen(opt.optarg) == 1 ? std::strchr(kOps, opt.optarg[0]) : nullptr;
        if (found != nullptr && *found != '\0') {
          // The code is the letter's position plus one: G is 1, R is 4, H is 5 and T is 8. The
          // past operators H, O, S and T are therefore those from 5 up, and reordering kOps would
          // change both the codes and this test.
          const int code = static_cast<int>(found - kOps) + 1;
          // past is read as it stands at this point, so -p has to come before -o: "-p -o S" gives
          // code 7, while "-o S" alone is refused.
          if (code >= 5 && !past) {
            StreamMgr_print_output(s, "Error: operator \"%s\" is not allowed, unless you turn on the \"p\" option.\n", opt.optarg);
            return 1;
          }
          op = code;
        } else if (op == 0) {
          StreamMgr_print_output(s, "Error: operator \"%s\" is not valid. Use G|F|X|U|R|Y|G|H|S|T\n", opt.optarg);
          return 1;
        }
        break;
      }
      case 'p': past = true; break;
      case 'x': compare = true; break;
      default: return usage();
    }
  }
  if (argc > 8) return usage();
  int result = 1;
  // Without -n the formula is null, and without -o the operator is 0; both go to the test as they
  // are. The result is written through the captured reference.
  if (!ErrorMgr_catch(errors_of(env), [&] {
        result = Bmc_Test_test_tableau(env, formula, op, max_depth, max_conns, past, compare, k, l);
      })) {
    return 1;
  }
  return result;
}

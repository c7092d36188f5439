// The simulation commands: option parsing, preconditions and messages in
// front of the simulation cores (checker/core/simulate/simulate.h).
#include "checker/shell/simulate/SimulateCmd.h"

#include <initializer_list>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/simulate/SimulateState.h"
#include "checker/core/simulate/simulate.h"
#include "checker/core/trace/TraceLabel.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"

namespace {

// Turns four shell commands into calls on the simulation cores. Each handler parses its options
// with UtilGetopt, rejects bad combinations, checks what it needs, and then hands plain flags and
// an optional constraint to a Simulate_ function whose result becomes the command's own. Usage
// errors and failed checks return 1. The current state lives in the environment under
// SIMULATE_STATE_KEY: simulate refuses to run without it and points the user to pick_state, while
// print_current_state explains how to define it.
void print_lines(PellumEnv* env, std::initializer_list<const char*> lines) {
  // The text goes through "%s" so that a percent sign in a help line is printed as it stands
  // instead of being read as a format directive.
  for (const char* line : lines) StreamMgr_print_error(streams_of(env), "%s", line);
}

// Returns 1 so that a handler can print the help and fail in one return statement. An explicit -h
// takes the same path through the default branch, so asking for help also yields 1.
int usage_simulate(PellumEnv* env) {
  print_lines(env,
              {"usage: simulate [-h] [-p | -v] [-r | -i [-a]] [[-c \"constr\"] | [-t \"constr\"]] "
               "[-k steps]\n",
               "  -h \t\tPrints the command usage.\n",
               "  -p \t\tPrints current generated trace (only changed variables).\n",
               "  -v \t\tVerbosely prints current generated trace (all variables).\n",
               "  -r \t\tSets picking mode to random (default is deterministic).\n",
               "  -i \t\tEnters simulation's interactive mode.\n",
               "  -a \t\tDisplays all the state variables (changed and unchanged)\n",
               "     \t\tin every step of an interactive session.\n",
               "     \t\tIt works only together with -i option.\n",
               "  -c \"constr\"\tSets constraint (simple expression) for the next steps.\n",
               "  -t \"constr\"\tSets constraint (next expression) for the next steps.\n",
               "  -k <length> \tSpecifies the simulation length\n\t\tto be used when generating the "
               "simulated problem.\n"});
  return 1;
}

int usage_pick_state(PellumEnv* env) {
  print_lines(env, {"usage: pick_state [-h] [-v] [-r | -i [-a]] [-c \"constr\" | -s trace.state]\n",
                    "  -h \t\tPrints the command usage.\n",
                    "  -v \t\tVerbosely prints picked state.\n",
                    "  -r \t\tRandomly picks a state from the set of the initial states\n",
                    "     \t\t(otherwise choice is deterministic).\n",
                    "  -i \t\tLets the user interactively pick a state from\n",
                    "     \t\tthe set of initial ones.\n",
                    "  -a \t\tDisplays all the state variables (changed and\n",
                    "   \t\tunchanged) in an interactive session.\n",
                    "   \t\tIt works only together with -i option.\n",
                    "  -c \"constr\"   Sets constraints for the initial set of states.\n",
                    "  -s state\tPicks state from trace.state label.\n"});
  return 1;
}

int usage_goto_state(PellumEnv* env) {
  print_lines(env, {"usage: goto_state [-h] state\n", "   -h \t\tPrints the command usage.\n",
                    "   state \tSets current state to \"state\".\n"});
  return 1;
}

int usage_print_current_state(PellumEnv* env) {
  print_lines(env, {"usage: print_current_state [-h] [-v]\n",
                    "   -h \t\tPrints the command usage.\n",
                    "   -v \t\tPrints the value of each state variable in the current state.\n"});
  return 1;
}

// Reports the problem on the error stream itself, so callers just return 1 when this is false. The
// underlying check signals success with 0, hence the comparison.
bool model_built(PellumEnv* env) {
  return Compile_check_model_built(env, StreamMgr_get_error_stream(streams_of(env)), true) == 0;
}

// Callers reach this after model_built has succeeded, because the manager is taken from the BDD
// encoding.
DDMgr* enc_dd_of(PellumEnv* env) { return BddEnc_get_dd_manager(bdd_enc_of(env)); }

// A number of simulation steps: an integer of at least 0; false after the
// error message.
bool parse_steps(PellumEnv* env, const char* text, int* steps) {
  // Parsing goes into a local, so the caller's value, such as the default length, is untouched
  // when the text is rejected. "0" is accepted, while "-3" parses but fails the sign test.
  int value = 0;
  if (Utils_parse_int(text, &value) != 0 || value < 0) {
    ErrorMgr_error_invalid_integer_string(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), text);
    return false;
  }
  *steps = value;
  return true;
}

}  // namespace

int CommandSimulate(PellumEnv* env, int argc, const char** argv) {
  bool print_changes = false, print_all = false, display_all = false;
  bool k_given = false;
  int mode = Deterministic;
  bool mode_given = false;
  const char* simple_constr = nullptr;
  const char* next_constr = nullptr;
  // The configured default length holds unless -k or the deprecated operand overwrites it below.
  int steps = get_default_simulation_steps(opt_handler(env));

  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "t:c:hpvriak:")) != -1;) {
    switch (c) {
      case 'p':
        // The two print options exclude each other, and repeating either one is refused by the
        // same test.
        if (print_changes || print_all) return usage_simulate(env);
        print_changes = true;
        break;
      case 'v':
        if (print_changes || print_all) return usage_simulate(env);
        print_all = true;
        break;
      case 'r':
        if (mode_given) return usage_simulate(env);
        mode_given = true;
        mode = Random;
        break;
      case 'i':
        if (mode_given) return usage_simulate(env);
        mode_given = true;
        mode = Interactive;
        break;
      case 'a':
        display_all = true;
        break;
      case 'c':
        // Both constraint options test both pointers, so at most one constraint of either kind can
        // be given: "-c x -t y" and "-c x -c y" each end in the usage text.
        if (simple_constr != nullptr || next_constr != nullptr) return usage_simulate(env);
        simple_constr = opt.optarg;
        break;
      case 't':
        if (simple_constr != nullptr || next_constr != nullptr) return usage_simulate(env);
        next_constr = opt.optarg;
        break;
      case 'k':
        if (k_given) {
          StreamMgr_print_error(streams_of(env), "Option -k cannot be specified more than once.\n");
          return 1;
        }
        if (!parse_steps(env, opt.optarg, &steps)) return 1;
        k_given = true;
        break;
      default:
        return usage_simulate(env);
    }
  }
  // Tested after the loop so that -a and -i may come in either order.
  if (display_all && mode != Interactive) return usage_simulate(env);

  // The parser leaves optind at the first non-option argument. For "simulate 10", argc is 2 and
  // optind is 1, which gives one operand.
  const int operands = argc - opt.optind;
  if (operands > 1) return usage_simulate(env);
  if (operands == 1) {
    StreamMgr_print_error(streams_of(env),
                          "*** Warning: Parameter \"steps\" is deprecated. Use option \"-k\" "
                          "instead\n");
    // The old operand and -k set the same variable, so giving both is an error rather than letting
    // one silently win.
    if (k_given) {
      StreamMgr_print_error(streams_of(env), "Error: Parameter \"steps\" conflicts with option -k\n");
      return 1;
    }
    if (!parse_steps(env, argv[opt.optind], &steps)) return 1;
  }

  if (!model_built(env)) return 1;
  // Simulation extends an existing state, so a built model alone is not enough.
  if (!PellumEnv_has_value(env, SIMULATE_STATE_KEY)) {
    StreamMgr_print_error(streams_of(env), "No current state set. Use the \"pick_state\" command.\n");
    return 1;
  }

  BddHandle constraint;
  if (simple_constr != nullptr || next_constr != nullptr) {
    // At most one of the two strings is set here, so a non-null next_constr decides both which
    // text is parsed and whether next expressions are allowed.
    const bool is_next = next_constr != nullptr;
    constraint =
        BddHandle(enc_dd_of(env), Simulate_get_constraints_from_string(env, is_next ? next_constr : simple_constr,
                                                                       bdd_enc_of(env), is_next, true));
    // A null result means the constraint text could not be turned into a BDD, so the command stops
    // before simulating.
    if (constraint.null()) return 1;
  } else {
    // Without a constraint the constant true is used, which restricts nothing and lets the core
    // conjoin it like a real one.
    constraint = BddHandle::one(enc_dd_of(env));
  }
  // The two print options become a "print" flag and a "changes only" flag: -p gives true and true,
  // -v gives true and false, and neither gives false and false.
  return Simulate_simulate_command(env, next_constr == nullptr, mode, steps, display_all, print_changes || print_all,
                                   print_changes, constraint.get());
}

int CommandPickState(PellumEnv* env, int argc, const char** argv) {
  bool verbose = false, display_all = false, mode_given = false;
  int mode = Deterministic;
  const char* constr = nullptr;
  const char* label_text = nullptr;

  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hriavc:s:")) != -1;) {
    switch (c) {
      case 'r':
      case 'i':
        // One flag covers both letters, so "-r -i" and "-r -r" are refused alike, and mode stays
        // Deterministic when neither is given.
        if (mode_given) return usage_pick_state(env);
        mode_given = true;
        mode = c == 'r' ? Random : Interactive;
        break;
      case 'a':
        display_all = true;
        break;
      case 'v':
        verbose = true;
        break;
      case 'c':
        constr = opt.optarg;
        break;
      case 's':
        label_text = opt.optarg;
        break;
      default:
        return usage_pick_state(env);
    }
  }
  // This command takes no operands: any argument left after the options leads to the usage text.
  if ((display_all && mode != Interactive) || opt.optind != argc) return usage_pick_state(env);
  if (!model_built(env)) return 1;
  if (constr != nullptr && label_text != nullptr) {
    StreamMgr_print_error(streams_of(env), "Options -c and -s cannot be used at the same time\n");
    return 1;
  }

  // A label names a state in a stored trace, so this path passes no constraint.
  if (label_text != nullptr) {
    Node* label =
        TraceLabel_create_from_string(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), label_text);
    // The null test must come first, so that the trace manager is asked only about a label that
    // was really parsed.
    if (label == nullptr ||
        !TraceMgr_is_label_valid(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), label)) {
      StreamMgr_print_error(streams_of(env), "Label \"%s\" is invalid\n", label_text);
      return 1;
    }
    return Simulate_pick_state_command(env, label, mode, display_all, verbose, nullptr);
  }

  if (constr != nullptr) {
    // The handle is a local that outlives the call below, which receives just the raw pointer from
    // get().
    const BddHandle constraint(enc_dd_of(env),
                               Simulate_get_constraints_from_string(env, constr, bdd_enc_of(env), false, false));
    if (constraint.null()) return 1;
    return Simulate_pick_state_command(env, nullptr, mode, display_all, verbose, constraint.get());
  }
  return Simulate_pick_state_command(env, nullptr, mode, display_all, verbose, nullptr);
}

int CommandGotoState(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  // The sole accepted option is -h, so one call is enough: whatever it returns other than -1 means
  // help or an unknown option. On -1, optind is at the label.
  if (opt.next(argc, argv, "h") != -1) return usage_goto_state(env);
  if (opt.optind >= argc) return usage_goto_state(env);
  if (!model_built(env)) return 1;

  Node* label =
      TraceLabel_create_from_string(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), argv[opt.optind]);
  // Malformed text and a well-formed label that matches no stored state get separate messages, the
  // second being tested below.
  if (label == nullptr) {
    StreamMgr_print_error(streams_of(env),
                          "Parsing error: expected \"goto_state <trace_number>.<state_number>\".\n");
    return 1;
  }
  if (!TraceMgr_is_label_valid(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), label)) {
    // Labels count from 0 internally and from 1 for the user, so a label holding trace 2 and state
    // 4 is shown as 3.5.
    StreamMgr_print_error(streams_of(env), "The label %d.%d is invalid.\n",
                          TraceLabel_get_trace(label) + 1, TraceLabel_get_state(label) + 1);
    return 1;
  }
  return Simulate_goto_state(env, label);
}

int CommandPrintCurrentState(PellumEnv* env, int argc, const char** argv) {
  bool verbose = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hv")) != -1;) {
    if (c != 'v') return usage_print_current_state(env);
    verbose = true;
  }
  if (opt.optind != argc) return usage_print_current_state(env);

  // The core takes the opposite of -v, its flag being true for the short form. The model is not
  // checked on this path; the presence of the state is the sole condition.
  if (PellumEnv_has_value(env, SIMULATE_STATE_KEY))
    return Simulate_print_current_state(env, !verbose);

  StreamMgr* s = streams_of(env);
  // A negative current trace means there is none, so the advice is to start one with pick_state.
  // Otherwise a trace exists and goto_state can select a state in it.
  if (TraceMgr_get_current_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR)) < 0) {
    StreamMgr_print_output(s, "There is no trace actually stored in the system.\n");
    StreamMgr_print_output(s, "Use \"pick_state\" to define the current state.\n");
  } else {
    StreamMgr_print_output(s, "The current state has not yet been defined.\n");
    StreamMgr_print_output(s, "Use \"goto_state\" to define the current state.\n");
  }
  return 1;
}

void Simulate_init_cmd(PellumEnv* env) {
  Cmd_add_command(env, "simulate", CommandSimulate, 0, true);
  Cmd_add_command(env, "pick_state", CommandPickState, 0, true);
  Cmd_add_command(env, "goto_state", CommandGotoState, 0, true);
  Cmd_add_command(env, "print_current_state", CommandPrintCurrentState, 0, true);
}

void Simulate_quit_cmd(PellumEnv* env) {
  // Names are removed in the order in which Simulate_init_cmd adds them, so a new command has to
  // be entered in both places.
  for (const char* name : {"simulate", "pick_state", "goto_state", "print_current_state"})
    if (!Cmd_remove_command(env, name)) return;
}

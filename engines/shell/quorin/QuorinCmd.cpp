// The shell commands of the SMT encoding: go_qsol, qsol_encode_variables,
// _write_quorin_model, _normalize_expr, qsol_pick_state, qsol_simulate and
// qsol_simulate_check_feasible_constraints. Each parses its options and
// calls its core (engines/core/quorin/Qsol.h).
#include "engines/shell/quorin/QuorinCmd.h"

#include <initializer_list>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/quorin/Qsol.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/quorinOpt.h"
#include "engines/core/quorin/simulate/qsolSimulate.h"

namespace {

// The build checks take a plain FILE* and not the stream manager, so the handlers pass this one to
// have the reasons appear on the error stream beside the usage texts.
std::FILE* err_file(PellumEnv* env) { return StreamMgr_get_error_stream(streams_of(env)); }

// Returns 1 so that a handler can leave with "return usage(...)". Each line brings its own newline
// and goes through "%s", so a percent sign in a usage text is not read as a format.
int usage(PellumEnv* env, std::initializer_list<const char*> lines) {
  for (const char* line : lines) StreamMgr_print_error(streams_of(env), "%s", line);
  return 1;
}

// Runs a core under a catch point: an error that unwinds fails the command.
template <class F> int guarded(PellumEnv* env, F&& core) {
  // Stays 1 until the core returns. After a normal return the core's own status, zero or not,
  // becomes the status of the command.
  int result = 1;
  if (!ErrorMgr_catch(errors_of(env), [&] { result = core(); })) return 1;
  return result;
}

int usage_go(PellumEnv* env) {
  return usage(env, {"usage: go_qsol [-h] [-f]\n", "   -h \t\tPrints the command usage.\n",
                     "   -f \t\tForces the construction of the trace executors.\n"});
}

// Asks only for an input file. Unlike the step-by-step commands below, it makes no check of
// flattening or encoding before it calls its core.
int CommandGoQsol(PellumEnv* env, int argc, const char** argv) {
  bool force = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hf")) != -1;) {
    // The option string admits h and f, so -h lands here together with unknown options and returns
    // 1 as they do.
    if (c != 'f') return usage_go(env);
    force = true;
  }
  // No operands are taken. For "go_qsol -f x" argc is 3 and the scan stops with optind at 2, so
  // the usage is printed.
  if (opt.optind != argc) return usage_go(env);
  if (get_input_file(env) == nullptr) {
    StreamMgr_print_error(streams_of(env), "Input file is (null). You must set the input file before.\n");
    return 1;
  }
  // The lambda may hold locals by reference because guarded runs it before it returns.
  return guarded(env, [&] { return Qsol_go(env, force); });
}

int usage_encode(PellumEnv* env) {
  return usage(env, {"usage: qsol_encode_variables [-h]\n", "   -h \t\tPrints the command usage.\n"});
}

int CommandQsolEncodeVariables(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  // -h is the only option, so whatever the scan yields ends in the usage and the body runs at most
  // once.
  for (int c; (c = opt.next(argc, argv, "h")) != -1;) return usage_encode(env);
  if (opt.optind != argc) return usage_encode(env);
  // The checks follow the order of the build: model read, hierarchy flattened, flat model built,
  // variables encoded. The user is told of the earliest missing step, and the core runs only when
  // the four have passed.
  if (CompileStatus_get_read_model(env) == 0) {
    StreamMgr_print_error(streams_of(env), "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  if (Compile_check_flattening_done(env, err_file(env)) != 0) return 1;
  if (CompileStatus_get_build_flat_model(env) == 0) {
    StreamMgr_print_error(streams_of(env),
                          "The flat model must be build before. Use the \"build_flat_model\" command.\n");
    return 1;
  }
  if (Compile_check_encoding_built(env, err_file(env)) != 0) return 1;
  return guarded(env, [&] { return Qsol_build_model(env); });
}

int usage_write(PellumEnv* env) {
  return usage(env, {"usage: _write_quorin_model [-h] [-o filename]\n", "   -h \t\tPrints the command usage.\n",
                     "   -o filename\tWrites the model into the file (default: the output stream).\n"});
}

int CommandWriteQuorinModel(PellumEnv* env, int argc, const char** argv) {
  // Stays null without -o, and the core receives that null as the request for the default output.
  const char* file = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ho:")) != -1;) {
    // Both -h and a second -o end here. The null test is what detects the repeat, so file must not
    // be given a default name above.
    if (c != 'o' || file != nullptr) return usage_write(env);
    file = opt.optarg;
  }
  if (opt.optind != argc) return usage_write(env);
  // The flattening check comes before the flat hierarchy is looked up, and the second check makes
  // sure that there is a built model to write.
  if (Compile_check_flattening_done(env, err_file(env)) != 0) return 1;
  if (Qsol_check_model_built(env, err_file(env)) != 0) return 1;
  auto* hierarchy = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  return guarded(env, [&] { return Qsol_write_model(env, hierarchy, file); });
}

int usage_normalize(PellumEnv* env) {
  return usage(env, {"usage: _normalize_expr [-h] -e \"expression\"\n", "   -h \t\tPrints the command usage.\n",
                     "   -e \"expression\"\tThe expression to normalise.\n"});
}

int CommandNormalizeExpr(PellumEnv* env, int argc, const char** argv) {
  const char* text = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "he:")) != -1;) {
    if (c != 'e' || text != nullptr) return usage_normalize(env);
    text = opt.optarg;
  }
  // -e is mandatory, and a text that is still null shows that it was not given. An empty argument
  // is not null and goes on to the core.
  if (opt.optind != argc || text == nullptr) return usage_normalize(env);
  // Only the encoding is required here, not the model that qsol_encode_variables builds, so
  // expressions can be normalised before that command is run.
  if (Compile_check_encoding_built(env, err_file(env)) != 0) return 1;
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  return guarded(env, [&] { return Qsol_normalize_expr(env, st, text); });
}

int usage_pick(PellumEnv* env) {
  return usage(env, {"usage: qsol_pick_state [-h] [-v] [-i [-a]] [-c \"constr\" | -s trace.state]\n",
                     "  -h \t\tPrints the command usage.\n", "  -v \t\tPrints the chosen state.\n",
                     "  -i \t\tEnters simulation's interactive mode.\n",
                     "  -a \t\tDisplays all the state variables (changed and unchanged)\n",
                     "     \t\tin the interactive session. It works only together with -i option.\n",
                     "  -c \"constr\"   Sets constraints for the initial set of states.\n",
                     "  -s state\tPicks state from trace.state label.\n"});
}

// At most one of constraint and label reaches the core non-null. With neither option both are
// null, and the choice of the state is left to the core.
int CommandQsolPickState(PellumEnv* env, int argc, const char** argv) {
  const char* constraint = nullptr;
  const char* label = nullptr;
  bool verbose = false, all = false;
  // Zero stands for the non-interactive mode. The -i option replaces it, and the test of -a after
  // the scan relies on that value.
  int mode = 0;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hvaic:s:")) != -1;) {
    switch (c) {
      case 'v': verbose = true; break;
      case 'i': mode = QSOL_SIM_INTERACTIVE; break;
      case 'a': all = true; break;
      case 'c':
        // A repeated option is refused, so a second text cannot silently replace the first.
        if (constraint != nullptr) return usage_pick(env);
        constraint = opt.optarg;
        break;
      case 's':
        if (label != nullptr) return usage_pick(env);
        label = opt.optarg;
        break;
      default: return usage_pick(env);
    }
  }
  // Tested after the scan so that "-a -i" and "-i -a" are treated alike. With -a alone the mode is
  // still 0 and the usage is printed.
  if (opt.optind != argc || (all && mode != QSOL_SIM_INTERACTIVE)) return usage_pick(env);
  if (constraint != nullptr && label != nullptr) {
    StreamMgr_print_error(streams_of(env), "Options -c and -s cannot be used at the same time\n");
    return usage_pick(env);
  }
  if (Qsol_check_model_built(env, err_file(env)) != 0) return 1;
  auto* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  return guarded(env, [&] { return Qsol_pick_state(env, traces, label, constraint, mode, all, verbose); });
}

int usage_simulate(PellumEnv* env) {
  return usage(env, {"usage: qsol_simulate [-h] [-v] [-l] [-i [-a]] [-c \"simple_expr\" | -t \"next_expr\"] "
                     "[-k length] [-p \"formula\" | -e]\n",
                     "  -h \t\tPrints the command usage.\n", "  -v \t\tPrints the simulated trace.\n",
                     "  -l \t\tSimulates the steps at once (look-ahead).\n",
                     "  -i \t\tEnters simulation's interactive mode.\n",
                     "  -a \t\tDisplays all the state variables (changed and unchanged)\n",
                     "     \t\tin the interactive session. It works only together with -i option.\n",
                     "  -c \"simple_expr\"\tSets a constraint (simple expression) on the next states.\n",
                     "  -t \"next_expr\"\tSets a constraint (next expression) on the transitions.\n",
                     "  -k length\tNumber of steps (default: option default_simulation_steps).\n",
                     "  -p \"formula\"\tAn LTL formula the simulated path must follow.\n",
                     "  -e \t\tExtends the previous simulation under its formula.\n"});
}

// Bad option combinations are refused before the model and the trace are looked at, so a wrong
// command line is reported even when nothing has been built yet.
int CommandQsolSimulate(PellumEnv* env, int argc, const char** argv) {
  const char* constraint = nullptr;
  const char* formula = nullptr;
  bool verbose = false, lookahead = false, all = false, simple = false, extend = false;
  int mode = 0;
  // Read at each call, so a changed default takes effect on the next run. A -k option overwrites
  // it.
  int steps = get_default_simulation_steps(env);
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hvliac:t:k:p:e")) != -1;) {
    switch (c) {
      case 'v': verbose = true; break;
      case 'l': lookahead = true; break;
      case 'i': mode = QSOL_SIM_INTERACTIVE; break;
      case 'a': all = true; break;
      case 'c':
      case 't':
        // -c and -t share this one slot, so "-c x -t y" is refused just as "-c x -c y" is.
        if (constraint != nullptr) return usage_simulate(env);
        constraint = opt.optarg;
        // Records which option filled the slot, true for -c and false for -t. The core gets a
        // single text for both and needs this flag to tell them apart.
        simple = c == 'c';
        break;
      case 'k':
        // Zero steps are accepted. "-k -1" and "-k abc" stop the command at once, before the
        // remaining options are read.
        if (Utils_parse_int(opt.optarg, &steps) != 0 || steps < 0) {
          ErrorMgr_error_invalid_integer_string(errors_of(env), opt.optarg);
          return 1;
        }
        break;
      // A repeated -p replaces the earlier formula, unlike -c and -t, which refuse a repeat.
      case 'p': formula = opt.optarg; break;
      case 'e': extend = true; break;
      default: return usage_simulate(env);
    }
  }
  if (opt.optind != argc || (all && mode != QSOL_SIM_INTERACTIVE)) return usage_simulate(env);
  if (mode == QSOL_SIM_INTERACTIVE && lookahead) {
    StreamMgr_print_error(streams_of(env), "Interactive mode is not supported if using look-ahead\n");
    return 1;
  }
  // -e goes on under the formula of the previous simulation, so a new formula cannot come with it.
  if (formula != nullptr && extend) {
    StreamMgr_print_error(streams_of(env), "Options -p and -e are incompatible\n");
    return 1;
  }
  if (Qsol_check_model_built(env, err_file(env)) != 0) return 1;
  // The simulation starts from the current trace, which has to exist from an earlier command. The
  // core is not called without one.
  if (Qsol_simulate_get_current_trace() == nullptr) {
    StreamMgr_print_error(streams_of(env), "A starting state has to be chosen. Use command 'qsol_pick_state'\n");
    return 1;
  }
  auto* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  return guarded(env, [&] {
    return Qsol_simulate(env, traces, formula, constraint, mode, steps, extend, lookahead, simple, all, verbose);
  });
}

int usage_feasible(PellumEnv* env) {
  return usage(env, {"usage: qsol_simulate_check_feasible_constraints [-h] [-q] -c \"next_expr\" [-c \"next_expr\" ...]\n",
                     "  -h \t\tPrints the command usage.\n", "  -q \t\tPrints one digit per constraint.\n",
                     "  -c \"next_expr\"\tA constraint to check (repeatable).\n"});
}

int CommandQsolFeasibleConstraints(PellumEnv* env, int argc, const char** argv) {
  std::vector<const char*> texts;
  // The flag is the inverse of the option: the long report is the default and -q turns it off.
  bool verbose = true;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hqc:")) != -1;) {
    switch (c) {
      case 'q': verbose = false; break;
      case 'c': texts.push_back(opt.optarg); break;
      default: return usage_feasible(env);
    }
  }
  // At least one constraint is needed, so a bare command or "-q" alone prints the usage.
  if (opt.optind != argc || texts.empty()) return usage_feasible(env);
  if (Qsol_check_model_built(env, err_file(env)) != 0) return 1;
  if (Qsol_simulate_get_current_trace() == nullptr) {
    StreamMgr_print_error(streams_of(env), "A starting state has to be chosen. Use command 'qsol_pick_state'\n");
    return 1;
  }
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  std::vector<Node*> constraints;
  for (const char* text : texts) {
    // The texts are parsed and flattened in full before the core is called, so one bad constraint
    // ends the command with no partial answer.
    Node* c = Qsol_parse_expr(env, st, text, true);
    if (c == nullptr) {
      // With several -c options this line tells the user which of them was rejected.
      StreamMgr_print_error(streams_of(env), "In constraint: %s\n", text);
      return 1;
    }
    // The defines are expanded while flattening, and the list keeps the order in which the -c
    // options were given.
    constraints.push_back(Compile_flatten_expr_expanding_defines(st, c, nullptr));
  }
  return guarded(env, [&] { return Qsol_print_feasible_constraints(env, constraints, streams_of(env), verbose); });
}

// Must hold the same names as the init function below. A name registered there but absent here
// would stay registered after the quit.
constexpr const char* kCommands[] = {"go_qsol", "qsol_encode_variables", "_write_quorin_model", "_normalize_expr",
                                     "qsol_pick_state", "qsol_simulate", "qsol_simulate_check_feasible_constraints"};

}  // namespace

void Quorin_Cmd_init(PellumEnv* env) {
  // These names are written out a second time here, so a renamed command has to be changed both in
  // this list and in kCommands.
  Cmd_add_command(env, "go_qsol", CommandGoQsol, 0, false);
  Cmd_add_command(env, "qsol_encode_variables", CommandQsolEncodeVariables, 0, false);
  Cmd_add_command(env, "_write_quorin_model", CommandWriteQuorinModel, 0, false);
  Cmd_add_command(env, "_normalize_expr", CommandNormalizeExpr, 0, false);
  Cmd_add_command(env, "qsol_pick_state", CommandQsolPickState, 0, false);
  Cmd_add_command(env, "qsol_simulate", CommandQsolSimulate, 0, false);
  Cmd_add_command(env, "qsol_simulate_check_feasible_constraints", CommandQsolFeasibleConstraints, 0, false);
}

void Quorin_Cmd_quit(PellumEnv* env) {
  // Removal goes by name alone, so the table needs no handlers.
  for (const char* name : kCommands) Cmd_remove_command(env, name);
}

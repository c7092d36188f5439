// The BDD FSM commands: thin front ends that check their options, make
// sure the model is built, route the output (pager, file or the output
// stream) and call the FSM's services.
#include "checker/shell/fsm/FsmCmd.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/CmdOutputRedirection.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/shell/fsm/fsmCmdInt.h"

namespace {

using fsm_cmd::errfile;
using fsm_cmd::print_usage;
using fsm_cmd::streams;

// Implements the commands that check the FSM, compute its reachable states and print reachable or
// fair states, and registers these together with the handlers defined for dumps, statistics and
// expressions. Two constant tables drive registration, and Fsm_quit_cmd walks the first of them
// again for removal. A handler parses its options, confirms through model_not_built that the model
// exists, and only then fetches the FSM with bdd_fsm_of and calls a BddFsm_ service. That order
// matters, since the FSM is used without a further test. A nonzero result of model_not_built means
// that the command must stop.
int model_not_built(PellumEnv* env) { return Compile_check_model_built(env, errfile(env), true); }

// ---- usages ---------------------------------------------------------------

int usage_check_fsm(PellumEnv* env) {
  return print_usage(env, {"usage: check_fsm [-h] [-m | -o file]\n",
                           "   -h \t\tPrints the command usage.\n",
                           "   -m \t\tPipes output through the program specified by\n",
                           "      \t\tthe \"PAGER\" environment variable if defined,\n",
                           "      \t\telse through the UNIX command \"more\".\n",
                           "   -o file\tWrites the generated output to \"file\".\n"});
}

int usage_print_reachable_states(PellumEnv* env) {
  return print_usage(env, {"usage: print_reachable_states [-h] [-v] [-d] [-f] [-o filename]\n",
                           "   -h \t\tPrints the command usage.\n",
                           "   -v \t\tPrints the list of reachable states.\n",
                           "   -d \t\tPrints the list of reachable states with ",
                           "defines (Requires -v).\n",
                           "   -f \t\tPrints the formula representing the ", "reachable states.\n",
                           "   -o filename\tPrints the result on the specified ",
                           "filename instead of on standard output\n"});
}

int usage_compute_reachable(PellumEnv* env) {
  return print_usage(
      env, {"usage: compute_reachable [-h] [-k number] [-t time ]\n",
            "   -h \t\tPrints the command usage.\n",
            "   -k \t\tLimit the forward search to number steps forward starting from the last "
            "reached frontier.\n",
            "   -t \t\tLimit the forward search to time seconds (The limit can be exceeded for the "
            "duration of the last cycle).\n"});
}

int usage_print_fair_states(PellumEnv* env) {
  return print_usage(env, {"usage: print_fair_states [-h] [-v]\n",
                           "   -h \t\tPrints the command usage.\n",
                           "   -v \t\tPrints the list of fair states.\n"});
}

int usage_print_fair_transitions(PellumEnv* env) {
  return print_usage(env, {"usage: print_fair_transitions [-h] [-v]\n",
                           "   -h \t\tPrints the command usage.\n",
                           "   -v \t\tPrints the list of fair transitions.\n"});
}

// Reads "%d" from text; false when there is no number.
bool read_int(const char* text, int* value) { return std::sscanf(text, "%d", value) == 1; }

// One row of a registration table. Fsm_init_cmd passes the three fields on to Cmd_add_command
// unchanged.
struct CommandEntry {
  const char* name;
  CommandHandler handler;
  bool reentrant;
};

// The row order matters for removal: Fsm_quit_cmd goes through this table from the top and ends at
// the first name that cannot be removed.
constexpr CommandEntry kFsmCommands[] = {
    {"check_fsm", CommandCheckFsm, false},
    {"print_reachable_states", CommandPrintReachableStates, false},
    {"compute_reachable", CommandComputeReachable, false},
    {"print_fair_states", CommandPrintFairStates, false},
    {"print_fair_transitions", CommandPrintFairTransitions, false},
    {"dump_fsm", CommandDumpFsm, false},
};

// Read by Fsm_init_cmd alone, so a command added here is registered but is not among those that
// Fsm_quit_cmd removes.
constexpr CommandEntry kOtherCommands[] = {
    {"print_fsm_stats", CommandPrintFsmStats, true},
    {"print_clusterinfo", CommandPrintClusterInfo, true},
    {"print_iwls95options", CommandPrintIwls95Options, true},
    {"clean_sexp2bdd_cache", CommandCleanSexp2BddCache, true},
    {"print_formula", CommandPrintFormula, true},
    {"dump_expr", CommandDumpExpr, true},
};

}  // namespace

void Fsm_init_cmd(PellumEnv* env) {
  for (const CommandEntry& c : kFsmCommands) Cmd_add_command(env, c.name, c.handler, 0, c.reentrant);
  for (const CommandEntry& c : kOtherCommands) {
    Cmd_add_command(env, c.name, c.handler, 0, c.reentrant);
  }
}

void Fsm_quit_cmd(PellumEnv* env) {
  for (const CommandEntry& c : kFsmCommands) {
    // If compute_reachable were already gone, for example, the two rows before it would be removed
    // and the rows after it would not be tried.
    if (!Cmd_remove_command(env, c.name)) break;
  }
}

// ---- check_fsm ---------------------------------------------------------------

int CommandCheckFsm(PellumEnv* env, int argc, const char** argv) {
  bool pager = false;
  const char* file = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hmo:")) != -1;) {
    switch (c) {
      case 'm':
        // -m and -o exclude each other, and options may come in either order, so both cases test
        // for the other: "-o f -m" stops here and "-m -o f" stops in the case below.
        if (file != nullptr) return usage_check_fsm(env);
        pager = true;
        break;
      case 'o':
        if (pager) return usage_check_fsm(env);
        file = opt.optarg;
        // Printed while the options are still being read, before the redirection below is set up.
        StreamMgr_print_output(streams(env), "Output to file: %s\n", file);
        break;
      default:
        return usage_check_fsm(env);
    }
  }
  if (model_not_built(env) != 0) return 1;
  // optind is the index of the first argument that was not consumed as an option; anything left
  // over is refused, because the command takes no plain arguments.
  if (opt.optind != argc) return usage_check_fsm(env);

  // A named local, so it lives until the function returns and spans the whole machine check.
  // failed() has to be tested before anything is printed.
  CmdOutputRedirection redirection(env, pager, file);
  if (redirection.failed()) return 1;
  BddFsm_check_machine(bdd_fsm_of(env));
  set_forward_search(env);
  return 0;
}

// ---- print_reachable_states --------------------------------------------------

int CommandPrintReachableStates(PellumEnv* env, int argc, const char** argv) {
  bool verbose = false, defines = false, formula = false;
  const char* file = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hfvdo:")) != -1;) {
    switch (c) {
      case 'v': verbose = true; break;
      case 'd': defines = true; break;
      case 'f': formula = true; break;
      case 'o':
        // A second -o is refused, while repeating -v, -d or -f merely sets the same flag again.
        if (file != nullptr) return usage_print_reachable_states(env);
        file = opt.optarg;
        break;
      default:
        return usage_print_reachable_states(env);
    }
  }
  StreamMgr* s = streams(env);
  // The three tests leave four valid forms: no flag, -v, -v with -d, and -f. With all three flags
  // given, this first test already ends the command.
  if (verbose && formula) return usage_print_reachable_states(env);
  if (defines && formula) {
    StreamMgr_print_error(s, "-f and -d are non combinable!\n");
    return usage_print_reachable_states(env);
  }
  if (defines && !verbose) {
    StreamMgr_print_error(s, "-d requires -v option!\n");
    return usage_print_reachable_states(env);
  }
  if (model_not_built(env) != 0) return 1;

  // Starts as failure, so that a body which ends before the service returns cannot be taken for
  // success.
  int result = 1;
  // Declared outside the lambda so that the cleanup after the catch can see a stream created
  // inside it.
  OStream* stream = nullptr;
  // Creating the file and printing both run under the error manager, so that control comes back
  // here after an error and the stream can still be destroyed.
  const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    stream = file != nullptr ? OStream_create_file(file, false) : StreamMgr_get_output_ostream(s);
    result = BddFsm_print_reachable_states(bdd_fsm_of(env), env, stream, verbose, defines, formula);
  });
  // Only a stream created for -o is owned here; the one from the StreamMgr is borrowed and must
  // stay open. The null test covers an error raised before the stream was assigned.
  if (file != nullptr && stream != nullptr) OStream_destroy(stream);
  return completed ? result : 1;
}

// ---- compute_reachable -------------------------------------------------------

int CommandComputeReachable(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* s = streams(env);
  // -1 means that the option was not given, and it is passed to the FSM as it stands: "-k 5" alone
  // calls the service with k = 5 and t = -1.
  int k = -1, t = -1;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "t:k:h")) != -1;) {
    switch (c) {
      case 'k':
        if (k != -1) StreamMgr_print_error(s, "You cannot specify -k more than once!\n");
        // sscanf gives 0 for text that does not start with a number and EOF for empty text;
        // read_int accepts only 1, so both are refused.
        if (!read_int(opt.optarg, &k)) {
          StreamMgr_print_error(s, "You must specify a valid integer number as k!\n");
          return 1;
        }
        // Refusing values below 1 also keeps a user's "-k -1" from being taken for an absent
        // option.
        if (k < 1) {
          StreamMgr_print_error(s, "You must specify a positive number as k!\n");
          return 1;
        }
        break;
      case 't':
        if (t != -1) StreamMgr_print_error(s, "You cannot specify -t more than once!\n");
        if (!read_int(opt.optarg, &t)) {
          StreamMgr_print_error(s, "You must specify a valid integer number as time!\n");
          return 1;
        }
        if (t < 1) {
          StreamMgr_print_error(s, "You must specify a positive number as time!\n");
          return 1;
        }
        break;
      default:
        return usage_compute_reachable(env);
    }
  }
  if (opt.optind != argc) return usage_compute_reachable(env);
  if (model_not_built(env) != 0) return 1;

  // Filled in by the service and read in two ways: as the diameter when the search is complete,
  // otherwise as the number of steps performed. With layers at 7, the message is either a diameter
  // of 7 or 7 steps.
  int layers = 0;
  if (BddFsm_compute_reachable(bdd_fsm_of(env), k, t, &layers)) {
    StreamMgr_print_error(s, "The computation of reachable states has been completed.\n");
    StreamMgr_print_error(s, "The diameter of the FSM is %d.\n", layers);
  } else {
    StreamMgr_print_error(s, "The computation of reachable states has not been completed yet.\n");
    StreamMgr_print_error(s, "The number of performed steps is %d.\n", layers);
  }
  // A search stopped by its limit is a normal outcome, so the status is 0 in both cases.
  return 0;
}

// ---- print_fair_states / print_fair_transitions ------------------------------

namespace {

// Shared body of the two fair-set commands, which differ only in their usage text and in the
// service that prints the result. The status of the service becomes that of the command.
int fair_command(PellumEnv* env, int argc, const char** argv, int (*usage)(PellumEnv*),
                 int (*service)(BddFsm*, PellumEnv*, bool)) {
  bool verbose = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hv")) != -1;) {
    // Everything except -v, so -h as well as an unknown option, ends in the usage of the calling
    // command.
    if (c != 'v') return usage(env);
    verbose = true;
  }
  if (model_not_built(env) != 0) return 1;
  return service(bdd_fsm_of(env), env, verbose);
}

}  // namespace

int CommandPrintFairStates(PellumEnv* env, int argc, const char** argv) {
  return fair_command(env, argc, argv, usage_print_fair_states, BddFsm_print_fair_states);
}

int CommandPrintFairTransitions(PellumEnv* env, int argc, const char** argv) {
  return fair_command(env, argc, argv, usage_print_fair_transitions,
                      BddFsm_print_fair_transitions);
}

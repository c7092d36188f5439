// The dd commands: thin front ends of the DD manager's reordering control,
// parameter setting and statistics printer.
#include "checker/shell/dd/ddCmd.h"

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Turns shell command lines into calls on the DD manager and hands the status of those calls back
// to the shell. Dd_init_cmd binds the command names to their handlers; each handler parses its
// options first, then fetches the manager with dd_of and stops with status 1 if there is none.
// After that it calls a Dd_ service or, for dynamic_var_ordering without options, asks the manager
// for its current state. Messages go through the StreamMgr held by the environment, and the usage
// functions return 1 so that a handler can return their result directly.
StreamMgr* streams(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

int no_manager(PellumEnv* env) {
  StreamMgr_print_error(streams(env), "The DD Manager has not been created yet.\n");
  return 1;
}

int usage_dynamic_var_ordering(PellumEnv* env) {
  StreamMgr* s = streams(env);
  StreamMgr_print_error(s, "usage: dynamic_var_ordering [[-d] | [-e method] | [-f method] [-h]]\n");
  StreamMgr_print_error(s, "   -d \t\tDisables dynamic ordering\n");
  StreamMgr_print_error(s, "   -e method \tEnables dynamic ordering with method\n");
  StreamMgr_print_error(s, "   -f method \tForces dynamic ordering with method\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage\n");
  return 1;
}

int usage_set_bdd_parameters(PellumEnv* env) {
  StreamMgr* s = streams(env);
  StreamMgr_print_error(s, "usage: set_bdd_parameters [-h | -s]\n");
  StreamMgr_print_error(s, "   -h  Prints the command usage.\n");
  StreamMgr_print_error(s, "   -s  Prints also the bdd statistics.\n");
  return 1;
}

int usage_print_bdd_stats(PellumEnv* env) {
  StreamMgr* s = streams(env);
  StreamMgr_print_error(s, "usage: print_bdd_stats [-h]\n");
  StreamMgr_print_error(s, "   -h  Prints the command usage.\n");
  return 1;
}

}  // namespace

void Dd_init_cmd(PellumEnv* env) {
  Cmd_add_command(env, "dynamic_var_ordering", CommandDynamicVarOrdering, 0, true);
  Cmd_add_command(env, "set_bdd_parameters", CommandSetBddParameters, 0, true);
  Cmd_add_command(env, "print_bdd_stats", CommandPrintBddStats, 0, true);
}

int CommandDynamicVarOrdering(PellumEnv* env, int argc, const char** argv) {
  int method = REORDER_NONE;
  bool disable = false;
  bool enable = false;
  bool force = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "df:e:h")) != -1;) {
    switch (c) {
      case 'f':
      case 'e':
        // Both options need a method name, so they share this branch and differ only in the flag
        // set below. REORDER_NONE doubles as the mark of a name that was not recognised, so it
        // cannot be requested through -e or -f.
        method = Dd_string_to_reorder_method(opt.optarg);
        if (method == REORDER_NONE) {
          StreamMgr_print_error(streams(env), "unknown method: %s\n", opt.optarg);
          return usage_dynamic_var_ordering(env);
        }
        (c == 'f' ? force : enable) = true;
        break;
      case 'd':
        disable = true;
        break;
      default:
        return usage_dynamic_var_ordering(env);
    }
  }
  DDMgr* dd = dd_of(env);
  if (dd == nullptr) return no_manager(env);
  // At most one action may be chosen: "-d" with "-e", or "-e" with "-f", stops here, while a
  // repeated "-e" passes and keeps the method given last.
  if ((disable && (enable || force)) || (enable && force)) {
    StreamMgr_print_error(streams(env), "Only one of -d, -f, -e is allowed.\n");
    return 1;
  }
  if (disable) return Dd_dynamic_var_ordering(env, dd, method, DD_DYN_VAR_ORDER_DISABLE);
  if (enable) return Dd_dynamic_var_ordering(env, dd, method, DD_DYN_VAR_ORDER_ENABLE);
  if (force) return Dd_dynamic_var_ordering(env, dd, method, DD_DYN_VAR_ORDER_FORCE);

  // Reached only when no action was asked for. The status call fills in current, which is printed
  // only if the status is nonzero.
  int current = REORDER_NONE;
  StreamMgr* s = streams(env);
  if (dd_reordering_status(dd, &current) != 0) {
    StreamMgr_print_output(s, "Dynamic variable ordering is enabled ");
    StreamMgr_print_output(s, "with method: \"%s\".\n", Dd_reorder_method_to_string(current));
  } else {
    StreamMgr_print_output(s, "Dynamic variable ordering is disabled.\n");
  }
  return 0;
}

int CommandSetBddParameters(PellumEnv* env, int argc, const char** argv) {
  bool show = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hs")) != -1;) {
    switch (c) {
      case 's':
        show = true;
        break;
      default:
        return usage_set_bdd_parameters(env);
    }
  }
  DDMgr* dd = dd_of(env);
  if (dd == nullptr) return no_manager(env);
  return Dd_set_bdd_parameters(env, dd, show);
}

int CommandPrintBddStats(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  // One call to next is enough, because any option at all ends in the usage text.
  if (opt.next(argc, argv, "h") != -1) return usage_print_bdd_stats(env);  // -h or unknown
  DDMgr* dd = dd_of(env);
  if (dd == nullptr) return no_manager(env);
  return Dd_print_bdd_stats(env, dd, StreamMgr_get_output_stream(streams(env)));
}

// The command check_invar_bmc_itp: invariants proved or refuted by
// interpolation over the SAT solver's proofs, or by the interpolation
// algorithms of the IC3 library.
#include "engines/shell/bmcitp/BmcItpCmd.h"

#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/BmcSetup.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/ic3/BmcItpPkg.h"
#include "engines/shell/ic3/PropSelect.h"

namespace {

// Turns a command line into one call of the interpolation check and the answer into a command
// status. The handler reads the options, looks up the algorithm, makes sure the BMC setup is in
// place, resolves the selected property and runs the check under the error manager. Errors in the
// options are found first, so a mistyped command is refused before the state of the model is asked
// for.
int usage(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: check_invar_bmc_itp [-h] [-n idx | -p \"formula\" | -P \"name\"] [-k max_len] [-a alg]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  PropSelect_print_usage_lines(env, "INVAR");
  StreamMgr_print_error(s, "  -k max_len\tUpper bound of the search (default: the option bmc_length).\n");
  StreamMgr_print_error(s, "  -a alg\tThe algorithm: mcmillan (default), itp_seq, mcmillan2, itp_seq2,\n");
  StreamMgr_print_error(s, "        \tavy or falsification2.\n");
  return 1;
}

int CommandCheckInvarBmcItp(PellumEnv* env, int argc, const char** argv) {
  PropSelection sel;
  // Marks a missing -k. Negative values are refused below, so -k 0 stays 0 and only a missing -k
  // takes the length from the options.
  int bound = -1;
  const char* algorithm = "mcmillan";
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hn:p:P:k:a:")) != -1;) {
    switch (ch) {
      case 'n': case 'p': case 'P':
        if (!sel.take(ch, opt.optarg)) return usage(env);
        break;
      case 'k':
        if (Utils_parse_int(opt.optarg, &bound) != 0 || bound < 0) {
          ErrorMgr_error_invalid_integer_string(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), opt.optarg);
          return 1;
        }
        break;
      case 'a': algorithm = opt.optarg; break;
      default: return usage(env);
    }
  }
  if (opt.optind != argc) return usage(env);
  // The name becomes a function pointer here, with null for an unknown name. Only the last -a
  // given is looked up.
  BmcItpCheck check = BmcItp_check_of_algorithm(algorithm);
  if (check == nullptr) {
    StreamMgr_print_error(streams_of(env), "Algorithm \"%s\" does not exist.\n", algorithm);
    return 1;
  }
  if (Shell_check_bmc_setup(env, StreamMgr_get_error_stream(streams_of(env)), false) != 0) return 1;
  if (bound < 0) bound = Bmc_opt_get_length(opt_handler(env));
  // Stays null when no property was selected, and the core call then receives that null. A
  // selection that cannot be resolved ends the command instead.
  Prop* prop = nullptr;
  if (sel.any()) {
    prop = PropSelect_resolve(env, sel, Prop_Invar, Prop_Invar);
    if (prop == nullptr) return 1;
  }
  int result = 0;
  if (!ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
        result = BmcItp_check_invars(env, PellumEnv_get<PropDb>(env, ENV_PROP_DB), check, prop, bound);
      }))
    return 1;
  // Folds any non-zero result into 1, the same status as for the errors above.
  return result != 0 ? 1 : 0;
}

}  // namespace

void BmcItp_Cmd_init(PellumEnv* env) { Cmd_add_command(env, "check_invar_bmc_itp", CommandCheckInvarBmcItp, 0, true); }

void BmcItp_Cmd_quit(PellumEnv* env) { Cmd_remove_command(env, "check_invar_bmc_itp"); }

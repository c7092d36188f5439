// The incremental cone-of-influence commands: check_invar_inc_coi and
// check_ltlspec_inc_coi (engines chosen with -v and -e), and the fixed
// engine pairs *_inc_coi_bmc (SAT), *_inc_coi_bdd (BDD) and
// qsol_check_*_inc_coi (SMT). Each checks the selected property, or every
// property of its kind, on growing cones of influence.
#include "engines/shell/icoimc/IcoiMcCmd.h"

#include <vector>

#include "checker/core/bmc/BmcSetup.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/icoimc/IcoiMc.h"
#include "engines/core/quorin/quorinOpt.h"
#include "engines/shell/ic3/PropSelect.h"

namespace {

// A command: its name, the kind of property, and its engines (0: from -v
// and -e).
struct IcoiCommand {
  // Both the registered command name and the name shown in the usage text.
  const char* name;
  PropType type;
  int engine;
};

// The position in this table is the template argument of the command's handler, so a new row also
// needs a new entry in kHandlers.
constexpr IcoiCommand kCommands[] = {
    {"check_invar_inc_coi", Prop_Invar, 0},
    {"check_ltlspec_inc_coi", Prop_Ltl, 0},
    {"check_invar_inc_coi_bmc", Prop_Invar, ICOI_ENGINE_SAT},
    {"check_ltlspec_inc_coi_bmc", Prop_Ltl, ICOI_ENGINE_SAT},
    {"check_invar_inc_coi_bdd", Prop_Invar, ICOI_ENGINE_BDD},
    {"check_ltlspec_inc_coi_bdd", Prop_Ltl, ICOI_ENGINE_BDD},
    {"qsol_check_invar_inc_coi", Prop_Invar, ICOI_ENGINE_SMT},
    {"qsol_check_ltlspec_inc_coi", Prop_Ltl, ICOI_ENGINE_SMT},
};

// Returns 1 so that option parsing can end with "return usage(...)"; a request for help therefore
// also ends with status 1. The -v and -e parts appear only for the commands that accept them.
int usage(PellumEnv* env, const IcoiCommand& c) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: %s [-h] [-n idx | -p \"formula\" | -P \"name\"] [-k bound]%s [-I] [-u] [-i]\n",
                        c.name, c.engine == 0 ? " [-v engine] [-e engine]" : "");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  PropSelect_print_usage_lines(env, c.type == Prop_Invar ? "INVAR" : "LTL");
  StreamMgr_print_error(s, "  -k bound\tThe bound of the bounded engines (default: the option bmc_length).\n");
  if (c.engine == 0) {
    StreamMgr_print_error(s, "  -v engine\tThe verification engine: bdd (default), sat or smt.\n");
    StreamMgr_print_error(s, "  -e engine\tThe trace execution engine: bdd (default), sat or smt.\n");
  }
  StreamMgr_print_error(s, "  -I \t\tExecutes counterexamples on growing cones of influence.\n");
  StreamMgr_print_error(s, "  -u \t\tValidates counterexamples by unsat cores (not available).\n");
  StreamMgr_print_error(s, "  -i \t\tValidates counterexamples by interpolants (not available).\n");
  return 1;
}

// 0 when the model is ready for the engine, else 1 after the reason.
int check_ready(PellumEnv* env, int engine) {
  std::FILE* err = StreamMgr_get_error_stream(streams_of(env));
  switch (engine) {
    case ICOI_ENGINE_SAT:
      // The second check runs only when the first passes, so the user sees the reason of the first
      // missing step. Any nonzero status becomes 1.
      return Compile_check_model_built(env, err, false) != 0 || Shell_check_bmc_setup(env, err, false) != 0 ? 1 : 0;
    case ICOI_ENGINE_SMT:
      return Compile_check_flattening_done(env, err) != 0 || Qsol_check_model_built(env, err) != 0 ? 1 : 0;
    // The BDD engine takes this branch, which needs the built model and no further setup.
    default:
      return Compile_check_model_built(env, err, false) != 0 ? 1 : 0;
  }
}

int run(PellumEnv* env, int argc, const char** argv, const IcoiCommand& c) {
  PropSelection sel;
  // A negative bound means that -k was not given, which is why -k refuses negative numbers but
  // accepts 0.
  int bound = -1;
  int verification = c.engine == 0 ? ICOI_ENGINE_BDD : c.engine;
  // Copied before the options are read, so a later -v does not move it: "-v sat" alone verifies
  // with SAT and still executes traces with BDD. The commands with a fixed engine use that one for
  // both.
  int execution = verification;
  int mode = ICOI_EXEC_WHOLE_MODEL;
  bool unsupported_mode = false;
  // Leaving v and e out of the string makes them unknown options for the fixed-engine commands,
  // which then end in the usage text.
  const char* optstring = c.engine == 0 ? "hn:p:P:k:v:e:Iui" : "hn:p:P:k:Iui";
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, optstring)) != -1;) {
    switch (ch) {
      case 'n': case 'p': case 'P':
        // A second property option, even the same letter again, is refused by take.
        if (!sel.take(ch, opt.optarg)) return usage(env, c);
        break;
      case 'k':
        if (Utils_parse_int(opt.optarg, &bound) != 0 || bound < 0) {
          ErrorMgr_error_invalid_integer_string(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), opt.optarg);
          return 1;
        }
        break;
      case 'v': case 'e': {
        const int e = IcoiMc_parse_engine(opt.optarg);
        if (e == 0) {
          StreamMgr_print_error(streams_of(env), "Invalid engine '%s'\n", opt.optarg);
          return usage(env, c);
        }
        (ch == 'v' ? verification : execution) = e;
        break;
      }
      case 'I': mode = ICOI_EXEC_INCREMENTAL; break;
      // Only noted here and refused after the loop, so a usage error elsewhere on the line is
      // reported first.
      case 'u': case 'i': unsupported_mode = true; break;
      default: return usage(env, c);
    }
  }
  if (opt.optind != argc) return usage(env, c);
  if (unsupported_mode) {
    StreamMgr_print_error(streams_of(env), "** Options -u and -i are not currently supported.\n"
                                           "** They will be supported in next version.\n");
    return 1;
  }
  // Must come before the default is filled in, since afterwards the bound no longer tells whether
  // the user gave -k. The warning does not stop the command.
  if (verification == ICOI_ENGINE_BDD && bound >= 0) {
    StreamMgr_print_error(streams_of(env),
                          "*** WARNING: given -k option will be ignored, since using BDD engine for verification ***\n");
  }
  if (bound < 0) bound = OptsHandler_get_int_option_value(PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER), "bmc_length");
  // The execution engine is checked only when it differs, so the same missing step is not reported
  // twice. With "-v sat -e smt" both sets of conditions must hold before any property is parsed or
  // checked.
  if (check_ready(env, verification) != 0 || (execution != verification && check_ready(env, execution) != 0)) return 1;
  std::vector<Prop*> props;
  if (sel.any()) {
    // The command's kind serves both as the required type and as the type a -p formula is parsed
    // with, so the LTL commands read the formula as LTL.
    Prop* p = PropSelect_resolve(env, sel, c.type, c.type);
    if (p == nullptr) return 1;
    props.push_back(p);
  } else {
    props = PropSelect_all_of_types(env, {c.type});
  }
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  // Stays 0 when the database holds no property of this kind: the loop then does nothing and the
  // command succeeds.
  int result = 0;
  for (Prop* p : props) {
    // Reset to 1 for each property, so an error raised before the assignment cannot be taken for
    // success. A failure is remembered in result, and the loop goes on with the remaining
    // properties.
    int r = 1;
    if (!ErrorMgr_catch(errors, [&] { r = inc_coi_verify_property(env, p, bound, verification, execution, mode); }) ||
        r != 0) {
      result = 1;
    }
  }
  return result;
}

// The registered function receives only the environment and the arguments, not which command was
// called. One instance per table index supplies that: handler<2> runs kCommands[2],
// check_invar_inc_coi_bmc.
template <int I>
int handler(PellumEnv* env, int argc, const char** argv) {
  return run(env, argc, argv, kCommands[I]);
}

constexpr CommandHandler kHandlers[] = {handler<0>, handler<1>, handler<2>, handler<3>,
                                        handler<4>, handler<5>, handler<6>, handler<7>};
// Catches a row added to one table only. It compares the lengths, not the order, so the indices
// above must still be kept in sequence.
static_assert(sizeof(kHandlers) / sizeof(kHandlers[0]) == sizeof(kCommands) / sizeof(kCommands[0]));

}  // namespace

void IcoiMc_Cmd_init(PellumEnv* env) {
  for (size_t i = 0; i < sizeof(kCommands) / sizeof(kCommands[0]); ++i) {
    Cmd_add_command(env, kCommands[i].name, kHandlers[i], 0, true);
  }
}

// Walks the same table as the init, so the names removed are the names registered.
void IcoiMc_Cmd_quit(PellumEnv* env) {
  for (const IcoiCommand& c : kCommands) Cmd_remove_command(env, c.name);
}

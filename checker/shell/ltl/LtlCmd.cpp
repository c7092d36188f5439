// The LTL model-checking command check_ltlspec: selects one LTL property
// (by index, by name or as a formula typed on the command line) or all of
// them, and verifies them with the BDD tableau checker through the property
// database.
#include "checker/shell/ltl/LtlCmd.h"

#include <initializer_list>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/CmdOutputRedirection.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/trans/TransType.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Returns 1, so each option error can leave with a single return statement; -h takes the same path
// through the default branch.
int usage_check_ltlspec(PellumEnv* env) {
  for (const char* line :
       {"usage: check_ltlspec [-h] [-m | -o file] [-n number | -p \"ltl_expr\" | -P \"name\"]\n",
        "   -h \t\t\tPrints the command usage.\n",
        "   -m \t\t\tPipes output through the program specified by\n",
        "      \t\t\tthe \"PAGER\" environment variable if any,\n",
        "      \t\t\telse through the UNIX command \"more\".\n",
        "   -o file\t\tWrites the debugger output to \"file\".\n",
        "   -n number\t\tChecks only the LTLSPEC with the given index number.\n",
        "   -p \"ltl-expr\"\tChecks only the given LTL formula.\n",
        "   -P \"name\"\t\tChecks only the LTLSPEC with the given name.\n"})
    StreamMgr_print_error(streams_of(env), "%s", line);
  return 1;
}

// The compilation steps check_ltlspec needs; false after the message.
bool ltl_model_ready(PellumEnv* env) {
  // The tests follow the order in which a user runs the steps, so the message names the first step
  // still to be done. With nothing loaded it asks for read_model, even though the variables and
  // the transition relation are absent as well.
  StreamMgr* s = streams_of(env);
  if (!CompileStatus_get_read_model(env)) {
    StreamMgr_print_error(s, "A model must be read before. Use the \"read_model\" command.\n");
    return false;
  }
  if (!CompileStatus_get_encode_variables(env)) {
    StreamMgr_print_error(
        s, "The variables must be built before. Use the \"encode_variables\" command.\n");
    return false;
  }
  // An unbuilt model is accepted when cone of influence is enabled. Otherwise the message spells
  // out the build_model call with the partition method now in force.
  if (!CompileStatus_get_build_model(env) && !get_cone_of_influence(env)) {
    const char* method = TransType_to_string(get_partition_method(env));
    StreamMgr_print_error(s, "The current partition method %s has not yet be computed.\n", method);
    StreamMgr_print_error(s, "Use \t \"build_model -f -m %s\"\nto build the transition relation.\n",
                          method);
    return false;
  }
  return true;
}

}  // namespace

int CommandCheckLtlSpec(PellumEnv* env, int argc, const char** argv) {
  PropDb* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  const char* formula = nullptr;
  const char* file = nullptr;
  bool pager = false;
  // The value -1 means that no index is selected. After the option loop, a formula leaves it at -1
  // until the formula has been added to the database; if it is still -1 at verification, all LTL
  // properties are checked.
  int index = -1;
  bool selected = false;

  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hmo:n:p:P:")) != -1;) {
    switch (c) {
      case 'n':
        // The three selecting options share one flag, so any second one is refused, even a repeat
        // of the same letter: "-n 2 -P foo" sets the flag at -n and ends in the usage text at -P.
        if (selected) return usage_check_ltlspec(env);
        selected = true;
        index = PropDb_get_prop_index_from_string(db, opt.optarg);
        if (index == -1) return 1;
        break;
      case 'P':
        if (selected) return usage_check_ltlspec(env);
        selected = true;
        index = PropDb_prop_parse_name(db, opt.optarg);
        if (index == -1) {
          StreamMgr_print_error(streams_of(env), "No property named \"%s\"\n", opt.optarg);
          return 1;
        }
        break;
      case 'p':
        if (selected) return usage_check_ltlspec(env);
        selected = true;
        formula = opt.optarg;
        break;
      case 'm':
        // The pager and the output file exclude each other. Each case tests what the other one
        // sets, so the pair is refused in either order.
        if (file != nullptr) return usage_check_ltlspec(env);
        pager = true;
        break;
      case 'o':
        if (pager) return usage_check_ltlspec(env);
        file = opt.optarg;
        StreamMgr_print_output(streams_of(env), "Output to file: %s\n", file);
        break;
      default:
        return usage_check_ltlspec(env);
    }
  }
  if (opt.optind != argc) return usage_check_ltlspec(env);
  if (!ltl_model_ready(env)) return 1;

  // Installed only after the options and the model have been checked, so those messages are not
  // redirected. The object is a local that lives until the function returns, and the verification
  // below must stay within its lifetime.
  CmdOutputRedirection output(env, pager, file);
  if (output.failed()) return 1;

  if (formula != nullptr) {
    // The typed formula becomes a database entry of type Prop_Ltl, and from here on it is handled
    // like a property chosen by index. It needs no type check, unlike the branch below, where -n
    // or -P may name a property of another kind.
    index = PropDb_prop_parse_and_add(db, PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), formula,
                                      Prop_Ltl, nullptr);
    if (index == -1) return 1;
  } else if (index != -1) {
    if (Prop_check_type(PropDb_get_prop_at_index(db, index), Prop_Ltl) != 0) return 1;
  }

  // An error raised during verification ends the lambda early and makes the result false, which
  // becomes status 1. The status tells whether the check ran to its end, not whether the property
  // holds.
  const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    if (index != -1)
      PropDb_verify_prop_at_index(db, index);
    else
      PropDb_ordered_verify_all_type(db, PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY),
                                     Prop_Ltl);
  });
  return completed ? 0 : 1;
}

void Ltl_init_cmd(PellumEnv* env) {
  Cmd_add_command(env, "check_ltlspec", CommandCheckLtlSpec, 0, false);
}

// The BaPsl command group: check_pslspec_ba decides PSL properties by
// Boolean abstraction and prime implicants (see engines/core/bapsl/BaPsl.h).
#include "engines/shell/bapsl/BaPslCmd.h"

#include <string>

#include "checker/core/bmc/BmcSetup.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/bapsl/BaPsl.h"

namespace {

// Runs the Boolean abstraction check on one chosen PSL property or on those of the database. The
// handler turns its options into a BaPsl_CheckOptions, confirms that the model is built, resolves
// the selector to a database index and calls BaPsl_check_pslspec inside ErrorMgr_catch. An index
// of -1 separates the two modes. The property database is not touched before the checks have
// passed, so a refused command adds no formula to it.
int usage(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s,
                        "usage: check_pslspec_ba [-h] [-n number | -p \"psl-expr\" | -P \"name\"] [-c secs] [-e secs] "
                        "[-s] [-a] [-b] [-f] [-t] [-l] [-r] [-m]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -n number\tChecks the PSLSPEC with the given index number.\n");
  StreamMgr_print_error(s, "   -p \"psl-expr\"\tChecks the given PSL formula.\n");
  StreamMgr_print_error(s, "   -P \"name\"\tChecks the PSLSPEC with the given name.\n");
  StreamMgr_print_error(s, "   -c secs\tCPU seconds for building the automaton of one check (0: no limit).\n");
  StreamMgr_print_error(s, "   -e secs\tCPU seconds for the search of one check (0: no limit).\n");
  StreamMgr_print_error(s, "   -s \t\tLooks for a path satisfying the formula instead of violating it.\n");
  StreamMgr_print_error(s, "   -a \t\tChecks the whole formula, without Boolean abstraction.\n");
  StreamMgr_print_error(s, "   -b \t\tDecides with BDDs instead of bounded model checking (BMC setup needed).\n");
  StreamMgr_print_error(s, "   -f \t\tPrunes the abstraction with the conflicts of refuted implicants.\n");
  StreamMgr_print_error(s, "   -t \t\tTranslates the formula in the date07 normal form.\n");
  StreamMgr_print_error(s, "   -l \t\tTranslates the LTL part of the normal form into tableau modules.\n");
  StreamMgr_print_error(s, "   -r \t\tLets the automata library build the observers of SEREs.\n");
  StreamMgr_print_error(s, "   -m \t\tTranslates the whole formula as one observer (monolithic).\n");
  return 1;
}

// Zero passes and stands for no limit; -5 parses but fails the range test. When the text does not
// parse, && keeps *out from being read.
bool parse_seconds(const char* text, int* out) { return Utils_parse_int(text, out) == 0 && *out >= 0; }

int CommandCheckPslspecBa(PellumEnv* env, int argc, const char** argv) {
  BaPsl_CheckOptions o;
  BaPsl_CheckOptions_init(&o);
  const char* index_text = nullptr;
  const char* formula = nullptr;
  const char* name = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hn:p:P:c:e:sabftlrm")) != -1;) {
    switch (c) {
      case 'n':
      case 'p':
      case 'P':
        if (index_text != nullptr || formula != nullptr || name != nullptr) return usage(env);
        (c == 'n' ? index_text : c == 'p' ? formula : name) = opt.optarg;
        break;
      case 'c':
        if (!parse_seconds(opt.optarg, &o.construction_time_limit)) return usage(env);
        break;
      case 'e':
        if (!parse_seconds(opt.optarg, &o.search_time_limit)) return usage(env);
        break;
      case 's': o.negate = false; break;
      case 'a': o.no_abstraction = true; break;
      case 'b': o.use_bdds = true; break;
      case 'f': o.feedback = true; break;
      case 't': o.tacas07 = true; break;
      case 'l': o.ltl2smv4psl = true; break;
      case 'r': o.automata_library = true; break;
      case 'm': o.monolithic = true; break;
      default: return usage(env);
    }
  }
  if (opt.optind != argc) return usage(env);
  std::FILE* err = StreamMgr_get_error_stream(streams_of(env));
  if (Compile_check_model_built(env, err, false) != 0) return 1;
  // With -b the BDDs decide, so the BMC setup is not demanded.
  if (!o.use_bdds && Shell_check_bmc_setup(env, err, false) != 0) return 1;
  auto* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  // The lookups below return as soon as they yield -1, so past them -1 can only mean that no
  // selector was given.
  int index = -1;
  if (index_text != nullptr) {
    index = PropDb_get_prop_index_from_string(db, index_text);
    if (index == -1) return 1;
  } else if (name != nullptr) {
    index = PropDb_prop_parse_name(db, name);
    if (index == -1) {
      StreamMgr_print_error(streams_of(env), "No property named \"%s\"\n", name);
      return 1;
    }
  } else if (formula != nullptr) {
    // The formula becomes a property of the database and this command does not take it out again,
    // so a later run without a selector can meet it.
    index = PropDb_prop_parse_and_add(db, PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), formula, Prop_Psl, nullptr);
    if (index == -1) return 1;
  }
  int rc = 0;
  const bool done = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    if (index >= 0) {
      Prop* prop = PropDb_get_prop_at_index(db, index);
      // An index or a name can lead to a property of another type. The return leaves only the
      // lambda, so the outcome travels through rc.
      if (Prop_check_type(prop, Prop_Psl) != 0) {
        rc = 1;
        return;
      }
      rc = BaPsl_check_pslspec(env, prop, &o);
      return;
    }
    // Every property of the fragment, as check_pslspec checks them.
    for (int i = 0; i < PropDb_get_size(db) && rc == 0; ++i) {
      Prop* prop = PropDb_get_prop_at_index(db, i);
      if (Prop_get_type(prop) == Prop_Psl && Prop_is_psl_ltl(prop)) rc = BaPsl_check_pslspec(env, prop, &o);
    }
  });
  // A raised error gives 1 whatever rc holds, since rc may still be 0 from an earlier property of
  // the loop.
  return done ? rc : 1;
}

}  // namespace

void BaPsl_Cmd_init(PellumEnv* env) { Cmd_add_command(env, "check_pslspec_ba", CommandCheckPslspecBa, 0, true); }

void BaPsl_Cmd_quit(PellumEnv* env) { Cmd_remove_command(env, "check_pslspec_ba"); }

// The requirements-analysis commands: reqan_check_consistency,
// reqan_check_assertion and reqan_check_possibility. -r selects the
// requirements by an index list ("1:3-6:8"), -p the assertion or the
// possibility by index, -e the engine, -i the language-only FSMs, -t the
// time variable of the kzeno engine.
#include "engines/shell/reqan/ReqanCmd.h"

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/reqan/Reqan.h"

namespace {

// Tells the shared run function which command it serves. It decides whether -p exists, which core
// is called and how the answer becomes a status.
enum class Kind { Consistency, Assertion, Possibility };

const char* name_of(Kind k) {
  switch (k) {
    case Kind::Consistency: return "reqan_check_consistency";
    case Kind::Assertion: return "reqan_check_assertion";
    case Kind::Possibility: return "reqan_check_possibility";
  }
  // Reached only by a value outside the three enumerators; it gives the function a return on that
  // path too.
  return "";
}

// Builds one text for the three commands: the -p part is left out for the consistency check, which
// has no second property. Returns 1 so that the caller can return it directly.
int usage(PellumEnv* env, Kind k) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: %s [-h] -r idx_list%s [-e bdd|sat|qsol|ic3] [-i] [-t time_var]\n", name_of(k),
                        k == Kind::Consistency ? "" : " -p idx");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -r idx_list\tThe requirements: property indexes such as \"1:3-6:8\".\n");
  if (k == Kind::Assertion) StreamMgr_print_error(s, "  -p idx\tThe index of the assertion.\n");
  if (k == Kind::Possibility) StreamMgr_print_error(s, "  -p idx\tThe index of the possibility.\n");
  StreamMgr_print_error(s, "  -e engine\tThe engine (default sat).\n");
  StreamMgr_print_error(s, "  -i \t\tIgnores the user's FSM (takes only the language).\n");
  StreamMgr_print_error(s, "  -t time_var\tThe time variable of the kzeno engine.\n");
  return 1;
}

// Serves the three commands. It parses and checks the options, resolves the properties, runs the
// core chosen by kind and engine, and prints the answer. The last three steps run under an outer
// catch point, with a second one around the core alone.
int run(PellumEnv* env, int argc, const char** argv, Kind k) {
  const char* reqs_text = nullptr;
  const char* other_text = nullptr;
  const char* engine_text = "sat";
  const char* time_var = nullptr;
  bool language_only = false;
  UtilGetopt opt;
  // For the consistency check p is not in the option string, so -p is treated as an unknown option
  // and ends in the usage.
  const char* optstring = k == Kind::Consistency ? "hr:e:it:" : "hr:p:e:it:";
  for (int ch; (ch = opt.next(argc, argv, optstring)) != -1;) {
    switch (ch) {
      case 'r': reqs_text = opt.optarg; break;
      case 'p': other_text = opt.optarg; break;
      case 'e': engine_text = opt.optarg; break;
      case 'i': language_only = true; break;
      case 't': time_var = opt.optarg; break;
      default: return usage(env, k);
    }
  }
  if (opt.optind != argc) return usage(env, k);
  StreamMgr* s = streams_of(env);
  // Zero is the parser's answer for a name it does not know, so no engine constant may have that
  // value.
  const int engine = Reqan_parse_engine(engine_text);
  if (engine == 0) {
    StreamMgr_print_error(s, "Invalid engine '%s'\n", engine_text);
    return 1;
  }
  if (engine == REQAN_ENGINE_KZENO && time_var == nullptr) {
    StreamMgr_print_error(s, "Error: t option is mandatory with kzeno algorithm\n");
    return 1;
  }
  // Only a warning: the run goes on, and time_var is handed to no core but the kzeno ones.
  if (engine != REQAN_ENGINE_KZENO && time_var != nullptr) {
    StreamMgr_print_error(s, "Warning: t option ignored with algorithm different from kzeno\n");
  }
  if (k == Kind::Consistency && reqs_text == nullptr) {
    StreamMgr_print_error(s, "At least one property has to be selected\n");
    return usage(env, k);
  }
  // The assertion and the possibility need -p but not -r. Without -r they run against an empty set
  // of requirements.
  if (k != Kind::Consistency && other_text == nullptr) return usage(env, k);
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(s)) != 0) return 1;

  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  auto* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  Set* reqs = nullptr;
  // Declared outside the catch point so that the set is released on each way out, including an
  // error that unwinds. The null test covers an error raised before the set was made.
  const ScopeExit release_reqs([&] {
    if (reqs != nullptr) Set_release(reqs);
  });
  Prop* other = nullptr;
  int result = 0;
  const bool completed = ErrorMgr_catch(errors, [&] {
    // Either branch yields a set that this function must release, which is why an empty one is
    // made here and not a null passed on.
    reqs = reqs_text != nullptr ? PropDb_env_get_props_from_indexes(env, reqs_text) : Set_make_empty();
    if (k != Kind::Consistency) {
      int index = -1;
      // Indexes run from 0 to the size less one. With 3 properties "2" is accepted, while "3",
      // "-1" and "x" are refused.
      if (Utils_parse_int(other_text, &index) != 0 || index < 0 || index >= PropDb_get_size(db)) {
        StreamMgr_print_error(s, "Invalid property index \"%s\"\n", other_text);
        result = 1;
        return;
      }
      other = PropDb_get_prop_at_index(db, index);
    }
    // Asked once the requirements are known, because the answer may depend on them as well as on
    // the engine.
    if (Reqan_check_engine(env, engine, reqs) != 0) {
      result = 1;
      return;
    }
    // This looks only at the -p property. For the consistency check other is null and the test is
    // skipped.
    if (other != nullptr && engine != REQAN_ENGINE_BDD && Prop_get_type(other) == Prop_Ctl) {
      StreamMgr_print_error(s, "CTL properties can be checked only with BDD engine\n");
      result = 1;
      return;
    }
    Reqan_get_props_type(env, reqs);
    // -2 means that no answer was obtained. It stays in place unless a core returns, and the
    // statuses below test for it.
    int r = -2;
    const bool smt = engine == REQAN_ENGINE_SMT;
    // The SMT engine's errors make its answer undecided.
    const bool ran = ErrorMgr_catch(errors, [&] {
      switch (k) {
        case Kind::Consistency:
          switch (engine) {
            case REQAN_ENGINE_BDD: r = Reqan_check_consistency_bdd(env, reqs, language_only); break;
            case REQAN_ENGINE_SAT: r = Reqan_check_consistency_sat(env, reqs, language_only); break;
            case REQAN_ENGINE_IC3: r = Reqan_check_consistency_ic3(env, reqs, language_only, nullptr); break;
            case REQAN_ENGINE_SMT: r = Reqan_check_consistency_smt(env, reqs, language_only, nullptr); break;
            // Takes the engine left over by the named cases, kzeno, the one that needs time_var. A
            // new engine constant would also land here unless it got its own case in each of the
            // three switches.
            default: r = Reqan_check_consistency_kzeno(env, reqs, language_only, time_var); break;
          }
          break;
        case Kind::Assertion:
          switch (engine) {
            case REQAN_ENGINE_BDD: r = Reqan_check_assertion_bdd(env, reqs, other, language_only); break;
            case REQAN_ENGINE_SAT: r = Reqan_check_assertion_sat(env, reqs, other, language_only); break;
            case REQAN_ENGINE_IC3: r = Reqan_check_assertion_ic3(env, reqs, other, language_only, nullptr); break;
            case REQAN_ENGINE_SMT: r = Reqan_check_assertion_smt(env, reqs, other, language_only, nullptr); break;
            default: r = Reqan_check_assertion_kzeno(env, reqs, other, language_only, time_var); break;
          }
          break;
        case Kind::Possibility:
          switch (engine) {
            case REQAN_ENGINE_BDD: r = Reqan_check_possibility_bdd(env, reqs, other, language_only); break;
            case REQAN_ENGINE_SAT: r = Reqan_check_possibility_sat(env, reqs, other, language_only); break;
            case REQAN_ENGINE_IC3: r = Reqan_check_possibility_ic3(env, reqs, other, language_only, nullptr); break;
            case REQAN_ENGINE_SMT: r = Reqan_check_possibility_smt(env, reqs, other, language_only, nullptr); break;
            default: r = Reqan_check_possibility_kzeno(env, reqs, other, language_only, time_var); break;
          }
          break;
      }
    });
    if (!ran) {
      // For the other engines an error fails the command and no result is printed.
      if (!smt) {
        result = 1;
        return;
      }
      // -1 is the undecided answer. Being different from -2, it lets an assertion or possibility
      // check end with status 0 after its result is printed.
      r = -1;
    }
    switch (k) {
      // Here the printer chooses the status itself, while the two cases below derive it: 1 for -2,
      // and 0 for the other answers, whether positive or negative.
      case Kind::Consistency: result = Reqan_print_consistency_result(env, r); break;
      case Kind::Assertion: Reqan_print_assertion_result(env, r); result = r == -2 ? 1 : 0; break;
      case Kind::Possibility: Reqan_print_possibility_result(env, r); result = r == -2 ? 1 : 0; break;
    }
  });
  // An error caught by the outer catch point may leave result at its initial 0, so completed has
  // to be tested first.
  return completed ? result : 1;
}

int CommandCheckConsistency(PellumEnv* env, int argc, const char** argv) {
  return run(env, argc, argv, Kind::Consistency);
}
int CommandCheckAssertion(PellumEnv* env, int argc, const char** argv) { return run(env, argc, argv, Kind::Assertion); }
int CommandCheckPossibility(PellumEnv* env, int argc, const char** argv) {
  return run(env, argc, argv, Kind::Possibility);
}

struct CommandEntry {
  const char* name;
  CommandHandler handler;
};

// Both the init and the quit walk this table, so a command added here is registered and removed
// with no further change.
constexpr CommandEntry kCommands[] = {
    {"reqan_check_consistency", CommandCheckConsistency},
    {"reqan_check_assertion", CommandCheckAssertion},
    {"reqan_check_possibility", CommandCheckPossibility},
};

}  // namespace

void Reqan_Cmd_init(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_add_command(env, c.name, c.handler, 0, true);
}

void Reqan_Cmd_quit(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_remove_command(env, c.name);
}

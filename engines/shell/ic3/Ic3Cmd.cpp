// The IC3 command group: check_invar_ic3, check_property_as_invar_ic3,
// check_ltlspec_klive and write_vmt_model. Each checking handler parses its
// options into an IC3 option record, picks the properties, runs the list
// core and prints every property's verdict. Finite models go on the circuit
// road (the boolean model exported as an AIGER circuit and checked by the
// IC3 library); models with infinite domains, and runs that ask for it with
// -s, go on the SMT road (the model's SMT encoding checked by the SMT IC3
// module). write_vmt_model writes the SMT transition system of the model.
#include "engines/shell/ic3/Ic3Cmd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/ic3/Ic3.h"
#include "engines/core/ic3/Ic3Smt.h"
#include "engines/core/quorin/Qsol.h"
#include "engines/core/quorin/quorinOpt.h"
#include "engines/shell/ic3/PropSelect.h"
#include "ic3lib/zorlic3.h"

namespace {

// The three checking commands are one function, run, steered by this enumeration: it selects the
// option string, the usage text, the property types and the core call. Control passes through run
// in a fixed order: parse, choose the road, prepare the model that road needs, validate the
// algorithm, select the properties, check them, print the verdicts. The properties themselves
// carry the results from the core calls to the printing step. The VMT writer stands apart with its
// own parsing, but shares the property selection and the SMT model preparation. The command table
// at the end registers and removes all four.
enum class Ic3Command { Invar, PropAsInvar, Klive };

// Gives the name used in the usage line and as the prefix of error messages. It has to match the
// name in kCommands, which is written separately.
const char* command_name(Ic3Command c) {
  switch (c) {
    case Ic3Command::Invar: return "check_invar_ic3";
    case Ic3Command::PropAsInvar: return "check_property_as_invar_ic3";
    case Ic3Command::Klive: return "check_ltlspec_klive";
  }
  // Every enumerator returns inside the switch, so this line only serves a value outside the
  // enumeration.
  return "";
}

// Builds the text from the command, so its conditions must follow the option strings in run: -a
// and -g are shown for all but the K-liveness command, -b for that command alone. Returns 1 so
// that callers can return it directly, -h included.
int usage(PellumEnv* env, Ic3Command c) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: %s [-h] [-n idx | -p \"formula\" | -P \"name\"] [-k bound]%s [-s]\n",
                        command_name(c), c == Ic3Command::Klive ? " [-b]" : " [-a alg] [-g]");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  const char* kind = c == Ic3Command::Invar ? "INVAR" : c == Ic3Command::Klive ? "LTL" : "INVAR or LTL";
  PropSelect_print_usage_lines(env, kind);
  if (c == Ic3Command::PropAsInvar)
    StreamMgr_print_error(s, "\t\tA formula given with -p is read as an LTL formula.\n");
  StreamMgr_print_error(s, "  -k bound\tBounds the depth of the search (0: no bound).\n");
  if (c != Ic3Command::Klive) {
    StreamMgr_print_error(s, "  -a alg\tUses the named algorithm of the IC3 library (default ic3;\n");
    StreamMgr_print_error(s, "        \talso aic3, bmc, ind, itp, itps, dar, avy). The SMT engine takes\n");
    StreamMgr_print_error(s, "        \tic3 (plain IC3: Boolean, finite, real and word variables only,\n");
    StreamMgr_print_error(s, "        \tno integers) or aic3 (implicit abstraction, its default: every\n");
    StreamMgr_print_error(s, "        \tmodel).\n");
    StreamMgr_print_error(s, "  -g \t\tGeneralises clauses with counterexamples to generalisation\n");
    StreamMgr_print_error(s, "        \t(circuit engine only).\n");
  }
  if (c == Ic3Command::Klive) {
    StreamMgr_print_error(s, "  -b \t\tDoes not complement K-liveness with the bounded lasso search\n");
    StreamMgr_print_error(s, "        \t(SMT engine only).\n");
  }
  StreamMgr_print_error(s, "  -s \t\tUses the SMT engine (always for models with infinite domains).\n");
  return 1;
}

// The properties a command works on: the selected one, or all of its types.
bool select_props(PellumEnv* env, const PropSelection& sel, Ic3Command c, PropType type, std::vector<Prop*>* props) {
  // With a selector the list holds exactly one property. The last argument is the type given to a
  // -p formula: INVAR for check_invar_ic3, LTL for the other two commands. False is returned when
  // nothing could be resolved, and run then stops with status 1.
  if (sel.any()) {
    Prop* p = PropSelect_resolve(env, sel, type, c == Ic3Command::Invar ? Prop_Invar : Prop_Ltl);
    if (p == nullptr) return false;
    props->push_back(p);
  } else if (c == Ic3Command::PropAsInvar) {
    *props = PropSelect_all_of_types(env, {Prop_Invar, Prop_Ltl});
  } else {
    *props = PropSelect_all_of_types(env, {type});
  }
  // True means only that the selection was not refused. When the model has no property of the
  // wanted types the list may be empty, and the loops in run then simply do nothing.
  return true;
}

// Status 0 requires that parsing, preparation and the core call all succeed and that no property's
// verdict print returns nonzero.
int run(PellumEnv* env, int argc, const char** argv, Ic3Command c) {
  Ic3Options opts;
  // The record starts from defaults taken from the environment, so this has to come before the
  // option loop, which overwrites single fields.
  if (c == Ic3Command::Klive) Ic3_klive_options_init(&opts, env);
  else Ic3_options_init(&opts, env);
  PropSelection sel;
  bool smt = false;
  bool no_lasso = false;
  std::string algorithm;
  bool algorithm_given = false;
  // An option missing from the string never reaches its case: -a and -g are not accepted by the
  // K-liveness command, nor -b by the other two. The shared switch can therefore handle all of
  // them without checking the command.
  const char* optstring = c == Ic3Command::Klive ? "hn:p:P:k:bs" : "hn:p:P:k:a:gs";
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, optstring)) != -1;) {
    switch (ch) {
      case 'n': case 'p': case 'P':
        if (!sel.take(ch, opt.optarg)) return usage(env, c);
        break;
      case 'k': {
        int k = 0;
        // Accepts 0, which stands for no bound, and refuses negative numbers and text that is not
        // an integer: "-k 0" and "-k 12" pass, "-k -1" and "-k x" end the command.
        if (Utils_parse_int(opt.optarg, &k) != 0 || k < 0) {
          ErrorMgr_error_invalid_integer_string(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), opt.optarg);
          return 1;
        }
        opts.max_depth = k;
        break;
      }
      case 'a':
        algorithm = opt.optarg;
        algorithm_given = true;
        break;
      case 'g': opts.generalization = true; break;
      case 'b': no_lasso = true; break;
      case 's': smt = true; break;
      default: return usage(env, c);
    }
  }
  if (opt.optind != argc) return usage(env, c);
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(streams_of(env))) != 0) return 1;
  // -s can only add the SMT road, not refuse it: a model with infinite domains takes it in any
  // case. Every later choice tests this flag, not smt.
  const bool smt_road = smt || PropSelect_model_is_infinite(env);
  // On the SMT road -a chooses between plain IC3 and IC3 with implicit
  // abstraction (the record's abstraction field).
  bool abstraction = true;
  if (smt_road) {
    if (opts.generalization) {
      StreamMgr_print_error(streams_of(env), "%s: -g applies to the circuit engine only.\n", command_name(c));
      return 1;
    }
    // "-a ic3" turns abstraction off; "-a aic3" or no -a leaves it on; "-a bmc" is refused here
    // although the circuit engine may know it. algorithm_given is what separates a missing -a from
    // an unsupported name.
    if (algorithm == "ic3") {
      abstraction = false;
    } else if (algorithm_given && algorithm != "aic3") {
      StreamMgr_print_error(streams_of(env), "%s: the SMT engine takes -a ic3 or -a aic3, not \"%s\".\n",
                            command_name(c), algorithm.c_str());
      return 1;
    }
    // Each road prepares only its own model: the SMT encoding here, the boolean model in the last
    // branch of this chain. The option errors come first, so a wrong combination is reported
    // before that work starts.
    if (PropSelect_ensure_smt_model(env) != 0) return 1;
  } else if (no_lasso) {
    StreamMgr_print_error(streams_of(env), "%s: -b applies to the SMT engine only.\n", command_name(c));
    return 1;
  } else if (PropSelect_check_bool_model(env, false) != 0) {
    return 1;
  }
  if (algorithm_given && !smt_road) {
    // The circuit engine answers whether it knows the algorithm (an unknown
    // one would otherwise leave its default in place unseen).
    const std::unique_ptr<zorlic3_handle, void (*)(zorlic3_handle*)> engine(zorlic3_new(), zorlic3_free);
    if (zorlic3_set_option(engine.get(), "-a", algorithm.c_str()) != 0) {
      StreamMgr_print_error(streams_of(env), "%s: %s.\n", command_name(c), zorlic3_last_error(engine.get()));
      return 1;
    }
    // The string is not modified after this point and lives until run returns, so a pointer kept
    // in opts stays valid through the core calls.
    opts.algorithm = algorithm.c_str();
  }
  // Prop_NoType lets check_property_as_invar_ic3 accept a selected property of more than one type;
  // without a selector, select_props ignores it and names both types itself.
  const PropType type = c == Ic3Command::Invar ? Prop_Invar : c == Ic3Command::Klive ? Prop_Ltl : Prop_NoType;
  std::vector<Prop*> props;
  if (!select_props(env, sel, c, type, &props)) return 1;
  // The core calls take an Olist, while props is kept for printing. Both hold the same Prop
  // pointers, so the verdicts stored by the core are visible through props after the list is
  // destroyed.
  Olist* list = Olist_create();
  for (Prop* p : props) Olist_append(list, p);
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  // Only the SMT calls assign this. On the circuit road it stays 0, and completed alone tells
  // whether the call ended normally.
  int core_result = 0;
  const bool completed = ErrorMgr_catch(errors, [&] {
    if (smt_road) {
      Ic3SmtRunOptions smt_opts;
      // A portfolio executable set by the option serves the SMT road.
      const char* portfolio = OptsHandler_get_string_option_value(
          PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER), "ic3.smt_portfolio_exe");
      const bool use_portfolio = portfolio != nullptr && *portfolio != '\0';
      if (c == Ic3Command::Klive) {
        // -k bounds K, the number of times the live signal may fail.
        Ic3_smt_options_init_live(&smt_opts, env);
        // The single -k value ends up in different fields: "-k 5" sets klive_max_k to 5 here,
        // max_frames to 5 for the invariant checks, and stays in opts.max_depth on the circuit
        // road. Without -k, the default held in opts is copied over the SMT record's own.
        smt_opts.klive_max_k = opts.max_depth;
        smt_opts.klive_bmc = !no_lasso;
        smt_opts.use_portfolio = use_portfolio;
        core_result = Ic3_smt_check_ltlspecs_klive(env, list, &smt_opts);
      } else {
        Ic3_smt_options_init(&smt_opts, env);
        smt_opts.max_frames = opts.max_depth;
        smt_opts.abstraction = abstraction;
        smt_opts.use_portfolio = use_portfolio;
        core_result = c == Ic3Command::Invar ? Ic3_smt_check_invars(env, list, &smt_opts)
                                             : Ic3_smt_check_props_as_invar(env, list, &smt_opts);
      }
    } else {
      // The SAT portfolio when "ic3.sat_portfolio_exe" names one, else the
      // executable road when ZORLIC3 names the circuit engine's program.
      const char* portfolio = OptsHandler_get_string_option_value(
          PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER), "ic3.sat_portfolio_exe");
      opts.use_portfolio = portfolio != nullptr && *portfolio != '\0';
      const char* exe = std::getenv("ZORLIC3");
      // A portfolio counts as external too, and opts.use_portfolio tells the called function which
      // of the two was asked for. With ZORLIC3 set and no portfolio, external is true and
      // use_portfolio false.
      const bool external = opts.use_portfolio || (exe != nullptr && *exe != '\0');
      if (c == Ic3Command::Invar) {
        if (external) Ic3_check_invars_exe(env, list, &opts, enc);
        else Ic3_check_invars(env, list, &opts, enc);
      } else if (c == Ic3Command::Klive) {
        if (external) Ic3_check_ltlspecs_klive_exe(env, list, &opts, enc);
        else Ic3_check_ltlspecs_klive(env, list, &opts, enc);
      } else if (opts.use_portfolio) {
        Ic3_check_props_as_invar_portfolio(env, list, &opts, enc);
      } else if (external) {
        Ic3_check_props_as_invar_exe(env, list, &opts, enc);
      } else {
        Ic3_check_props_as_invar(env, list, &opts, enc);
      }
    }
  });
  // Done before the failure test so that the list is freed on both outcomes.
  Olist_destroy(list);
  // After an error no verdict is printed at all, not even for properties that were settled before
  // it.
  if (!completed || core_result != 0) return 1;
  int result = 0;
  // The loop does not stop at a nonzero return: if three properties give 0, 1 and 0, all three are
  // printed and the command returns 1.
  for (Prop* p : props)
    if (Ic3_print_verification_result(env, p) != 0) result = 1;
  return result;
}

int Ic3_CommandCheckInvarIc3(PellumEnv* env, int argc, const char** argv) {
  return run(env, argc, argv, Ic3Command::Invar);
}
int Ic3_CommandCheckPropertyAsInvarIc3(PellumEnv* env, int argc, const char** argv) {
  return run(env, argc, argv, Ic3Command::PropAsInvar);
}
int Ic3_CommandCheckLtlspecKlive(PellumEnv* env, int argc, const char** argv) {
  return run(env, argc, argv, Ic3Command::Klive);
}

int vmt_usage(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: write_vmt_model [-h] [-n idx | -p \"formula\" | -P \"name\"] [-o file]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  PropSelect_print_usage_lines(env, "INVAR");
  StreamMgr_print_error(s, "  -o file\tWrites to the file (default: the standard output).\n");
  StreamMgr_print_error(s, "Without a property the transition system is written with the invariant TRUE.\n");
  return 1;
}

// Writes one transition system with at most one property. All checks and the property lookup come
// before the file is opened, so a refused command leaves an existing file of that name as it was.
int Ic3_CommandWriteVmtModel(PellumEnv* env, int argc, const char** argv) {
  PropSelection sel;
  const char* file = nullptr;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hn:p:P:o:")) != -1;) {
    switch (ch) {
      case 'n': case 'p': case 'P':
        if (!sel.take(ch, opt.optarg)) return vmt_usage(env);
        break;
      case 'o':
        // A second -o is refused rather than replacing the first.
        if (file != nullptr) return vmt_usage(env);
        file = opt.optarg;
        break;
      default: return vmt_usage(env);
    }
  }
  if (opt.optind != argc) return vmt_usage(env);
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(streams_of(env))) != 0) return 1;
  if (PropSelect_ensure_smt_model(env) != 0) return 1;
  Prop* prop = nullptr;
  // The assignment runs only when a selector was given. Without one prop stays null and goes to
  // the dump like that, which is the case the usage text describes as the invariant TRUE.
  if (sel.any() && (prop = PropSelect_resolve(env, sel, Prop_Invar, Prop_Invar)) == nullptr) return 1;
  std::FILE* const screen = StreamMgr_get_output_stream(streams_of(env));
  std::FILE* out = screen;
  if (file != nullptr && (out = std::fopen(file, "w")) == nullptr) {
    // errno is read right after the failed fopen, before another library call can change it.
    StreamMgr_print_error(streams_of(env), "Cannot open \"%s\" for writing: %s\n", file, std::strerror(errno));
    return 1;
  }
  // The dump writes to the raw stream, so text still waiting in the stream manager is flushed
  // first to keep the output in order.
  if (out == screen) StreamMgr_flush_streams(streams_of(env));
  // Starts at 1 so that an error caught during the dump leaves a failing status; the catch's own
  // return value is therefore not needed.
  int r = 1;
  ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                 [&] { r = Ic3_smt_dump_model(env, prop, out, nullptr, nullptr); });
  // The output stream is shared and must stay open, so only a file opened here is closed. The
  // result of fclose matters because buffered data may be written only then: on a full disk the
  // dump can return 0 and the close still fail, which gives 1.
  if (out != screen && std::fclose(out) != 0) r = 1;
  return r;
}

struct CommandEntry {
  const char* name;
  CommandHandler handler;
};

// The first three handlers only call run with their enumerator, so a further checking variant
// needs an enumerator, a handler and a row here.
constexpr CommandEntry kCommands[] = {
    {"check_invar_ic3", Ic3_CommandCheckInvarIc3},
    {"check_property_as_invar_ic3", Ic3_CommandCheckPropertyAsInvarIc3},
    {"check_ltlspec_klive", Ic3_CommandCheckLtlspecKlive},
    {"write_vmt_model", Ic3_CommandWriteVmtModel},
};

}  // namespace

void Ic3_Cmd_init(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_add_command(env, c.name, c.handler, 0, true);
}

// Uses the same table as Ic3_Cmd_init, so no registered name can be left behind.
void Ic3_Cmd_quit(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_remove_command(env, c.name);
}

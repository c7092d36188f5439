// The shell commands of SAT-based bounded model checking: bmc_setup, the
// check_*/gen_* commands of LTL, invariant and PSL properties, and the
// tableau self-test. Each handler parses its options, checks that the BE
// model is set up, picks the property (or every property of its type) and
// calls an engine.
#include "checker/shell/bmc/BmcCmd.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/BmcSetup.h"
#include "checker/core/bmc/bmcTest.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/CmdOutputRedirection.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/GenList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/shell/bmc/SbmcCmd.h"

namespace {

// Turns command arguments into a property, a bound k, a loopback and some option texts, then
// passes them to an engine through Bmc_cmd_for_props. The LTL and invariant handlers share
// Bmc_cmd_options_handling, which fills the slots their BmcCmdOptions points to, while the PSL
// handlers share Bmc_cmd_psl_command, which has its own option loop and receives the engine as a
// parameter. On both paths the BMC setup must be ready before a -p formula is parsed and added to
// the property database. Bmc_init_cmd and Bmc_quit_cmd walk the same table, kCommands, to register
// and remove the commands.
std::FILE* err_file(PellumEnv* env) { return StreamMgr_get_error_stream(streams_of(env)); }
OptsHandler* checked_opts(PellumEnv* env) { return opt_handler(env); }

// Returns 1 so that a handler can print its usage and fail in one return statement; the usage_
// functions below keep the same convention.
int print_lines(PellumEnv* env, std::initializer_list<const char*> lines) {
  for (const char* line : lines) StreamMgr_print_error(streams_of(env), "%s", line);
  return 1;
}

// Maps the zero-for-ready result of the shell check to a bool. The callers return failure at once
// when it is false and print nothing themselves.
bool setup_ready(PellumEnv* env) { return Shell_check_bmc_setup(env, err_file(env), false) == 0; }

// A non-negative (positive when `positive`) decimal integer; the
// invalid-integer error otherwise.
bool parse_count(PellumEnv* env, const char* text, bool positive, int* value) {
  int v = 0;
  // With positive false, "0" is accepted and "-1" refused; with positive true both are refused.
  // The value is stored only after this test, so the caller's default survives a bad text.
  if (Utils_parse_int(text, &v) != 0 || v < 0 || (positive && v == 0)) {
    ErrorMgr_error_invalid_integer_string(errors_of(env), text);
    return false;
  }
  *value = v;
  return true;
}

// The property of an index text, type-checked; null after the messages.
Prop* prop_from_index(PellumEnv* env, const char* text, int type) {
  const int index = PropDb_get_prop_index_from_string(propdb_of(env), text);
  if (index == -1) return nullptr;
  Prop* prop = PropDb_get_prop_at_index(propdb_of(env), index);
  // An index may name a property of another kind; this keeps, for example, an invariant from being
  // handed to an LTL engine.
  if (Prop_check_type(prop, static_cast<PropType>(type)) != 0) return nullptr;
  return prop;
}

// The counterpart of prop_from_index for -P. An unknown name is reported here, so callers only
// have to test for null.
Prop* prop_from_name(PellumEnv* env, const char* name, int type) {
  const int index = PropDb_prop_parse_name(propdb_of(env), name);
  if (index == -1) {
    StreamMgr_print_error(streams_of(env), "No property named \"%s\"\n", name);
    return nullptr;
  }
  Prop* prop = PropDb_get_prop_at_index(propdb_of(env), index);
  if (Prop_check_type(prop, static_cast<PropType>(type)) != 0) return nullptr;
  return prop;
}

int default_length(PellumEnv* env) { return Bmc_opt_get_length(checked_opts(env)); }

int default_loop(PellumEnv* env) {
  // No outcome is requested for the option's own text, whereas text typed after -l has its outcome
  // checked in bmc_cmd_loopback_from_text.
  return Bmc_Utils_ConvertLoopFromString(Bmc_opt_get_loopback(checked_opts(env)), nullptr);
}

// ---------------------------------------------------------------------------
// Usages

void option_lines_property(PellumEnv* env, const char* kind) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -n idx\tChecks the %s property stored in the properties\n", kind);
  StreamMgr_print_error(s, "        \tdatabase with index \"idx\".\n");
  StreamMgr_print_error(s, "  -p \"formula\"\tChecks the specified %s property.\n", kind);
  StreamMgr_print_error(s, "  -P \"name\"\tChecks the %s property with the given name.\n", kind);
  StreamMgr_print_error(s, "\t\tIf no property is specified, checks all %s properties.\n", kind);
}

// The header carries the usage line of the one command, and the flags pick the wording: max_length
// for commands that take k as an upper limit rather than one exact length, with_file for those
// that accept -o, and gen for those where -o replaces a default file name instead of asking for an
// additional file.
int usage_ltl(PellumEnv* env, const char* header, bool max_length, bool with_file, bool gen) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "%s", header);
  option_lines_property(env, "LTL");
  if (max_length) {
    StreamMgr_print_error(s, "  -k max_length\tChecks the property using <max_length> value instead\n");
  } else {
    StreamMgr_print_error(s, "  -k length\tChecks the property using <length> value instead\n");
  }
  StreamMgr_print_error(s, "         \tof using the variable <bmc_length> value.\n");
  StreamMgr_print_error(s, "  -l loopback\tChecks the property using <loopback> value instead\n");
  StreamMgr_print_error(s, "         \tof using the variable <bmc_loopback> value.\n");
  if (with_file) {
    StreamMgr_print_error(s, gen ? "  -o filename\tUses <filename> as dimacs file instead of the variable\n"
                                 : "  -o filename\tGenerates dimacs output file too. <filename> may contain patterns\n");
    if (gen) StreamMgr_print_error(s, "         \t<bmc_dimacs_filename> value. <filename> may contain patterns.\n");
  }
  StreamMgr_print_error(s, "\n");
  return 1;
}

int usage_check_invar(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "\nusage: check_invar_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_len] [-s] [-a alg] [-o filename]\n");
  option_lines_property(env, "INVAR");
  StreamMgr_print_error(s, "  -k max_len\tUpper bound for the search.\n");
  StreamMgr_print_error(s, "            \tUse only when 'een-sorensson' algorithm is selected.\n");
  StreamMgr_print_error(s, "            \tIf not specified, variable bmc_length is taken.\n");
  StreamMgr_print_error(s, "  -e \t\tPerforms an extra step for finding a proof.\n");
  StreamMgr_print_error(s, "     \t\tCan be used only with the 'een-sorensson' algorithm.\n");
  StreamMgr_print_error(s, "  -a alg\tUses the specified algorithm. Valid values are:\n");
  StreamMgr_print_error(s, "        \tclassic, een-sorensson.\n");
  StreamMgr_print_error(s, "        \tDefault value is taken from variable bmc_invar_alg.\n");
  StreamMgr_print_error(s, "  -o filename\tGenerates dimacs output file too. <filename> may contain patterns.\n\n");
  return 1;
}

int usage_gen_invar(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "\nusage: gen_invar_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-o filename]\n");
  option_lines_property(env, "INVAR");
  StreamMgr_print_error(s, "  -o filename\tUses <filename> as dimacs file instead of the variable\n");
  StreamMgr_print_error(s, "         \t<bmc_invar_dimacs_filename> value. <filename> may contain patterns.\n\n");
  return 1;
}

int usage_check_invar_inc(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "\nusage: check_invar_bmc_inc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_len] [-K step_size] [-a alg] [-s strategy]\n");
  option_lines_property(env, "INVAR");
  StreamMgr_print_error(s, "  -k max_len\tUpper bound for the search.\n");
  StreamMgr_print_error(s, "            \tIf not specified, variable bmc_length is taken.\n");
  StreamMgr_print_error(s, "  -K step_size\tFor falsification algorithm, the number of bounds\n");
  StreamMgr_print_error(s, "            \tsolved at each step (default value is 1)\n");
  StreamMgr_print_error(s, "  -a alg\tUses the specified algorithm. Valid values are:\n");
  StreamMgr_print_error(s, "        \tdual, zigzag, falsification.\n");
  StreamMgr_print_error(s, "        \tDefault value is taken from variable bmc_inc_invar_alg.\n");
  StreamMgr_print_error(s, "  -s strategy\tUses the specified closure strategy for 'dual':\n");
  StreamMgr_print_error(s, "        \tbackward, forward.\n");
  StreamMgr_print_error(s, "\t\tDefault value is 'backward'.\n\n");
  return 1;
}

// The incremental form has its own header and leaves out -g, in step with Bmc_cmd_psl_command,
// which answers -g with this usage when incremental is set.
int usage_psl(PellumEnv* env, bool incremental) {
  StreamMgr* s = streams_of(env);
  if (incremental) {
    StreamMgr_print_error(s, "usage: check_pslspec_bmc_inc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n");
    StreamMgr_print_error(s, "                             [-1] \n");
    StreamMgr_print_error(s, "                             [-k bmc_length] [-l loopback]\n");
  } else {
    StreamMgr_print_error(s, "usage: check_pslspec_bmc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n");
    StreamMgr_print_error(s, "                         [-g] [-1] \n");
    StreamMgr_print_error(s, "                         [-k bmc_length] [-l loopback]\n");
  }
  StreamMgr_print_error(s, "   -h \t\t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -m \t\t\tPipes output through the program specified by\n");
  StreamMgr_print_error(s, "      \t\t\tthe \"PAGER\" environment variable if defined,\n");
  StreamMgr_print_error(s, "      \t\t\telse through the UNIX command \"more\".\n");
  StreamMgr_print_error(s, "   -o file\t\tWrites the generated output to \"file\".\n");
  StreamMgr_print_error(s, "   -n number\t\tChecks only the PSL property with given index number.\n");
  StreamMgr_print_error(s, "   -p \"psl-expr\"\tChecks only the given PSL formula.\n");
  StreamMgr_print_error(s, "   -P \"name\"\t\tChecks only the PSL property with given name.\n");
  if (!incremental) StreamMgr_print_error(s, "   -g \t\t\tDumps generated problems in DIMACS format.\n");
  StreamMgr_print_error(s, "   -1 \t\t\tGenerates and solves single problems.\n");
  StreamMgr_print_error(s, "   -k bmc_length\tChecks the property using <bmc_length> value instead\n");
  StreamMgr_print_error(s, "      \t\t\tof using the variable <bmc_length> value.\n");
  StreamMgr_print_error(s, "   -l loopback\t\tChecks the property using <loopback> value instead\n");
  StreamMgr_print_error(s, "      \t\t\tof using the variable <bmc_loopback> value.\n");
  return 1;
}

}  // namespace

// Returns plain pointers in the order of the list they came from. The list itself is destroyed
// before returning, and no property is released here.
std::vector<Prop*> Bmc_cmd_props_of_type(PellumEnv* env, int type) {
  std::vector<Prop*> props;
  // Ordering by cone size computes every property's cone: not for one property.
  GenList* list = PropDb_get_props_of_type(propdb_of(env), static_cast<PropType>(type));
  // With zero or one property the order cannot matter, so the first list is kept. From two on it
  // is dropped and fetched again in cone order.
  if (GenList_length(list) > 1) {
    GenList_destroy(list, nullptr);
    list = PropDb_get_ordered_props_of_type(propdb_of(env), static_cast<PropType>(type));
  }
  for (void* data = nullptr; GenList_pop_front(list, &data) == 0;) props.push_back(static_cast<Prop*>(data));
  GenList_destroy(list, nullptr);
  return props;
}

// ---------------------------------------------------------------------------
// Shared parsing

BmcOutcome bmc_cmd_loopback_from_text(PellumEnv* env, int* loop, const char* text, int k) {
  // Without text the option's loopback is used as it stands and is not checked against k.
  if (text == nullptr) {
    *loop = default_loop(env);
    return BMC_OUTCOME_SUCCESS;
  }
  int outcome = BMC_OUTCOME_FAILURE;
  // The outcome starts as failure and is judged before l is used. The caller's loop is written
  // only once both checks below have passed, so a refused text leaves it unchanged.
  const int l = Bmc_Utils_ConvertLoopFromString(text, &outcome);
  if (outcome != BMC_OUTCOME_SUCCESS) {
    ErrorMgr_error_invalid_integer_string(errors_of(env), text);
    return BMC_OUTCOME_FAILURE;
  }
  // The conversion to an absolute loop and the range check both take k, so k must have its final
  // value before this function is called. The message reports l as the user wrote it, not the
  // converted number.
  if (Bmc_Utils_check_k_l(k, Bmc_Utils_RelLoopToAbsLoop(l, k)) != BMC_OUTCOME_SUCCESS) {
    ErrorMgr_error_length_loopback(errors_of(env), k, l);
    return BMC_OUTCOME_FAILURE;
  }
  *loop = l;
  return BMC_OUTCOME_SUCCESS;
}

// Parses the options shared by the LTL and invariant commands. A non-null pointer in out both
// enables an option letter and says where its value goes, so a command rejects an option simply by
// leaving its slot null. Option texts are stored as plain pointers, without a copy. The result
// separates help from failure because the caller prints its own usage for help, while failures are
// returned without it.
BmcOutcome Bmc_cmd_options_handling(PellumEnv* env, int argc, const char** argv, int prop_type,
                                    const BmcCmdOptions& out) {
  // For check_ltlspec_bmc_inc, which sets prop, k and loop, the string becomes "hn:p:P:k:l:". The
  // switch below dereferences slots without testing them, which relies on a letter being listed
  // only when its slot exists.
  std::string optstring = "h";
  if (out.prop != nullptr) optstring += "n:p:P:";
  if (out.k != nullptr) optstring += "k:";
  if (out.loop != nullptr) optstring += "l:";
  if (out.algorithm != nullptr) optstring += "a:";
  if (out.strategy != nullptr) optstring += "s:";
  if (out.file != nullptr) optstring += "o:";
  if (out.extra_step != nullptr) optstring += "e";
  if (out.step != nullptr) optstring += "K:";
  // These slots are cleared because the duplicate checks read null as "not given yet". The slots
  // k, loop and step are left alone: they hold the caller's defaults and must be initialised
  // before the call.
  if (out.prop != nullptr) *out.prop = nullptr;
  if (out.algorithm != nullptr) *out.algorithm = nullptr;
  if (out.strategy != nullptr) *out.strategy = nullptr;
  if (out.file != nullptr) *out.file = nullptr;
  if (out.extra_step != nullptr) *out.extra_step = false;

  const char* formula = nullptr;
  const char* loop_arg = nullptr;
  // The numeric slots already hold a default, so their value cannot tell whether the option was
  // given; separate flags are needed to catch a repetition.
  bool has_k = false, has_K = false, has_e = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, optstring.c_str())) != -1;) {
    switch (c) {
      // Help ends the parse at once, so later arguments are not examined, but a mistake in an
      // earlier option has already returned failure.
      case 'h': return BMC_OUTCOME_HELP;
      case 'n':
      case 'P':
      case 'p':
        // The three ways of naming a property exclude each other. Both variables are tested
        // because -p only sets formula while -n and -P set the property: "-n 0 -p f" and "-p f -n
        // 0" are both refused at the second option.
        if (*out.prop != nullptr || formula != nullptr) {
          ErrorMgr_error_multiple_properties(errors_of(env));
          return BMC_OUTCOME_FAILURE;
        }
        if (c == 'p') {
          // The formula is only remembered here. It is added to the database after the other
          // options have been accepted, so a later bad option does not leave a new property
          // behind.
          formula = opt.optarg;
        } else {
          *out.prop = c == 'n' ? prop_from_index(env, opt.optarg, prop_type) : prop_from_name(env, opt.optarg, prop_type);
          if (*out.prop == nullptr) return BMC_OUTCOME_FAILURE;
        }
        break;
      case 'k':
        if (has_k) {
          StreamMgr_print_error(streams_of(env), "Option -k cannot be specified more than once.\n");
          return BMC_OUTCOME_FAILURE;
        }
        has_k = true;
        if (!parse_count(env, opt.optarg, false, out.k)) return BMC_OUTCOME_FAILURE;
        break;
      case 'K':
        if (has_K) {
          StreamMgr_print_error(streams_of(env), "Option -K cannot be specified more than once.\n");
          return BMC_OUTCOME_FAILURE;
        }
        has_K = true;
        // Zero is refused here, unlike for -k, so a given step size is at least 1.
        if (!parse_count(env, opt.optarg, true, out.step)) return BMC_OUTCOME_FAILURE;
        break;
      case 'l':
        if (loop_arg != nullptr) {
          StreamMgr_print_error(streams_of(env), "Option -l cannot be specified more than once.\n");
          return BMC_OUTCOME_FAILURE;
        }
        // Kept as text until the loop is over, since its range depends on k.
        loop_arg = opt.optarg;
        break;
      case 'a':
        if (*out.algorithm != nullptr) {
          StreamMgr_print_error(streams_of(env), "Algorithm can be specified only once.\n\n");
          return BMC_OUTCOME_FAILURE;
        }
        *out.algorithm = opt.optarg;
        break;
      case 's':
        if (*out.strategy != nullptr) {
          StreamMgr_print_error(streams_of(env), "Closure strategy can be specified only once.\n\n");
          return BMC_OUTCOME_FAILURE;
        }
        *out.strategy = opt.optarg;
        break;
      // A repeated -o is accepted, and the last name given is the one kept.
      case 'o':
        *out.file = opt.optarg;
        break;
      case 'e':
        if (has_e) {
          StreamMgr_print_error(streams_of(env), "Option -e cannot be specified more than once.\n");
          return BMC_OUTCOME_FAILURE;
        }
        has_e = true;
        *out.extra_step = true;
        break;
      default:
        return BMC_OUTCOME_FAILURE;
    }
  }
  // The parse stopped before the end of the arguments, so there are words that belong to no
  // option; the commands take no operands.
  if (opt.optind < argc) {
    StreamMgr_print_error(streams_of(env), "You specified one or more invalid options.\n\n");
    return BMC_OUTCOME_FAILURE;
  }
  // This must follow the option loop because -k may come after -l: for "-l 3 -k 5" the loopback
  // has to be checked against 5, not against the default length. A command without a -k slot is
  // checked against the default length.
  if (loop_arg != nullptr && out.loop != nullptr) {
    const int k = out.k != nullptr ? *out.k : default_length(env);
    if (bmc_cmd_loopback_from_text(env, out.loop, loop_arg, k) != BMC_OUTCOME_SUCCESS) return BMC_OUTCOME_FAILURE;
  }
  if (formula == nullptr) return BMC_OUTCOME_SUCCESS;
  // Tested before the formula enters the database, so that a command refused for a missing setup
  // adds no property. Commands without -p get past this function without the test and must make it
  // themselves.
  if (!setup_ready(env)) return BMC_OUTCOME_FAILURE;
  // The formula is parsed as a property of the command's own type, so no separate Prop_check_type
  // is made as for -n and -P.
  const int index = PropDb_prop_parse_and_add(propdb_of(env), PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE),
                                              formula, static_cast<PropType>(prop_type), nullptr);
  if (index == -1) return BMC_OUTCOME_FAILURE;
  *out.prop = PropDb_get_prop_at_index(propdb_of(env), index);
  return BMC_OUTCOME_SUCCESS;
}

// ---------------------------------------------------------------------------
// bmc_setup

int Bmc_CommandBmcSetup(PellumEnv* env, int argc, const char** argv) {
  bool forced = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hf")) != -1;) {
    if (c == 'f') {
      forced = true;
      continue;
    }
    // Reached for -h and for an unknown option alike; in both cases nothing has been built yet.
    return print_lines(env, {"usage: bmc_setup [-h][-f]\n", "  -h \t\tPrints the command usage.\n",
                             "  -f \t\tForces the BMC model to be built.\n"});
  }
  // The boolean model is checked before the BMC status, and -f is passed on to this check as well.
  if (Compile_check_bool_model_built(env, err_file(env), forced) != 0) return 1;
  // A second plain call is refused. With -f this test is bypassed, so the setup can be run again.
  if (CompileStatus_get_bmc_setup(env) != 0 && !forced) {
    StreamMgr_print_error(streams_of(env), "A call to bmc_setup has already been done.\n");
    return 1;
  }
  int result = 1;
  // The build runs inside ErrorMgr_catch, so an error raised in it comes back as false and the
  // command returns 1 instead of letting the error leave the handler.
  if (!ErrorMgr_catch(errors_of(env), [&] { result = Shell_bmc_setup(env, forced); })) return 1;
  return result;
}

// ---------------------------------------------------------------------------
// LTL

namespace {

// Selects the behaviour of ltl_command. Two traits are derived from it there: one, for commands
// that treat a single length, and gen, for commands whose purpose is the DIMACS file. CheckInc has
// neither and uses a different engine.
enum class LtlCommand { Check, CheckOnePb, Gen, GenOnePb, CheckInc };

const char* ltl_header(LtlCommand kind) {
  switch (kind) {
    case LtlCommand::Check:
      return "\nusage: check_ltlspec_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l loopback]\n\t\t\t [-o <filename>]\n";
    case LtlCommand::CheckOnePb:
      return "\nusage: check_ltlspec_bmc_onepb [-h | -n idx | -p \"formula\" | -P \"name\"] [-k length] [-l loopback]\n\t\t\t [-o filename]\n";
    case LtlCommand::Gen:
      return "\nusage: gen_ltlspec_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l loopback]\n\t\t\t [-o filename]\n";
    case LtlCommand::GenOnePb:
      return "\nusage: gen_ltlspec_bmc_onepb [-h | -n idx | -p \"formula\" | -P \"name\"] [-k length] [-l loopback]\n\t\t\t [-o filename]\n";
    case LtlCommand::CheckInc:
      return "\nusage: check_ltlspec_bmc_inc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l loopback]\n";
  }
  return "";
}

// Common body of the LTL commands. The defaults for k and loop are read before parsing, so -k and
// -l simply overwrite them.
int ltl_command(PellumEnv* env, int argc, const char** argv, LtlCommand kind) {
  Prop* prop = nullptr;
  int k = default_length(env);
  int loop = default_loop(env);
  const char* file = nullptr;
  BmcCmdOptions out;
  out.prop = &prop;
  out.k = &k;
  out.loop = &loop;
  // The incremental command has no dump parameter to pass on, so its file slot stays null and -o
  // is an invalid option for it.
  if (kind != LtlCommand::CheckInc) out.file = &file;
  const bool one = kind == LtlCommand::CheckOnePb || kind == LtlCommand::GenOnePb;
  const bool gen = kind == LtlCommand::Gen || kind == LtlCommand::GenOnePb;
  const BmcOutcome outcome = Bmc_cmd_options_handling(env, argc, argv, Prop_Ltl, out);
  if (outcome == BMC_OUTCOME_HELP) return usage_ltl(env, ltl_header(kind), !one, kind != LtlCommand::CheckInc, gen);
  if (outcome != BMC_OUTCOME_SUCCESS) return 1;
  // The options handler tests the setup only when -p is given; this covers -n, -P and the case
  // where no property is selected.
  if (!setup_ready(env)) return 1;
  // A generating command without -o takes the file name from the option. A checking command
  // without -o keeps null here and so runs with BMC_DUMP_NONE.
  if (gen && file == nullptr) file = Bmc_opt_get_dimacs_filename(checked_opts(env));
  // A std::string must not be built from null, hence the test. Whether a name was given is carried
  // by dump, which is derived from file too, and not by the template.
  const std::string templ = file != nullptr ? file : "";
  const int dump = file != nullptr ? BMC_DUMP_DIMACS : BMC_DUMP_NONE;
  const int result = Bmc_cmd_for_props(env, prop, Prop_Ltl, [&](Prop* p) {
    switch (kind) {
      case LtlCommand::CheckInc: return Bmc_GenSolveLtlInc(env, p, k, loop, true);
      // The two flags come from the traits: check_ltlspec_bmc_onepb passes false and true,
      // gen_ltlspec_bmc passes true and false, and check_ltlspec_bmc passes true for both.
      default: return Bmc_GenSolveLtl(env, p, k, loop, !one, !gen, dump, templ.c_str());
    }
  });
  // The command status does not always follow the engines: check_ltlspec_bmc and
  // gen_ltlspec_bmc_onepb return 0 once the properties have been run, while the other kinds turn a
  // nonzero result into 1.
  switch (kind) {
    case LtlCommand::Check: return 0;
    case LtlCommand::GenOnePb: return 0;
    default: return result != 0 ? 1 : 0;
  }
}

}  // namespace

// This handler and the four after it differ only in the kind they pass; the command table needs a
// separate function for each name.
int Bmc_CommandCheckLtlSpecBmc(PellumEnv* env, int argc, const char** argv) {
  return ltl_command(env, argc, argv, LtlCommand::Check);
}
int Bmc_CommandCheckLtlSpecBmcOnePb(PellumEnv* env, int argc, const char** argv) {
  return ltl_command(env, argc, argv, LtlCommand::CheckOnePb);
}
int Bmc_CommandGenLtlSpecBmc(PellumEnv* env, int argc, const char** argv) {
  return ltl_command(env, argc, argv, LtlCommand::Gen);
}
int Bmc_CommandGenLtlSpecBmcOnePb(PellumEnv* env, int argc, const char** argv) {
  return ltl_command(env, argc, argv, LtlCommand::GenOnePb);
}
int Bmc_CommandCheckLtlSpecBmcInc(PellumEnv* env, int argc, const char** argv) {
  return ltl_command(env, argc, argv, LtlCommand::CheckInc);
}

// ---------------------------------------------------------------------------
// Invariants

int Bmc_CommandCheckInvarBmc(PellumEnv* env, int argc, const char** argv) {
  Prop* prop = nullptr;
  // The value -1 marks an absent -k. It cannot be typed, since parse_count refuses negative
  // numbers, and it lets the classic branch tell a given bound from a default one.
  int k = -1;
  const char* algorithm = nullptr;
  const char* file = nullptr;
  bool extra = false;
  BmcCmdOptions out;
  out.prop = &prop;
  out.k = &k;
  out.algorithm = &algorithm;
  out.file = &file;
  out.extra_step = &extra;
  const BmcOutcome outcome = Bmc_cmd_options_handling(env, argc, argv, Prop_Invar, out);
  if (outcome == BMC_OUTCOME_HELP) return usage_check_invar(env);
  if (outcome != BMC_OUTCOME_SUCCESS) return 1;
  if (!setup_ready(env)) return 1;
  // The name is settled before -k and -e are judged, so they are tested against the algorithm in
  // effect, whether it was typed with -a or taken from the option.
  const std::string alg = algorithm != nullptr ? algorithm : Bmc_opt_get_invar_alg(checked_opts(env));
  const int dump = file != nullptr ? BMC_DUMP_DIMACS : BMC_DUMP_NONE;
  const std::string templ = file != nullptr ? file : "";
  if (alg == "classic") {
    // The classic engine receives neither a bound nor the extra step, so both options are refused
    // here instead of being silently ignored.
    if (k != -1) {
      StreamMgr_print_error(streams_of(env), "Option -k can be used only when 'een-sorensson' algorithm is selected.\n");
      return 1;
    }
    if (extra) {
      StreamMgr_print_error(streams_of(env), "Option -e can be used only when 'een-sorensson' algorithm is selected.\n");
      return 1;
    }
    return Bmc_cmd_for_props(env, prop, Prop_Invar,
                     [&](Prop* p) { return Bmc_GenSolveInvar(env, p, true, dump, templ.c_str()); });
  }
  if (alg == "een-sorensson") {
    // The default length is filled in only now: "-k 0" gives a bound of 0, and no -k gives the
    // option's length.
    const int bound = k != -1 ? k : default_length(env);
    return Bmc_cmd_for_props(env, prop, Prop_Invar, [&](Prop* p) {
      return Bmc_GenSolveInvar_EenSorensson(env, p, bound, dump, templ.c_str(), extra);
    });
  }
  StreamMgr_print_error(streams_of(env),
                        "'%s' is an invalid algorithm name.\nValid names are 'classic' and 'een-sorensson'.\n",
                        alg.c_str());
  return 1;
}

// Accepts -a like the checking command, but lets only 'classic' through.
int Bmc_CommandGenInvarBmc(PellumEnv* env, int argc, const char** argv) {
  Prop* prop = nullptr;
  const char* algorithm = nullptr;
  const char* file = nullptr;
  BmcCmdOptions out;
  out.prop = &prop;
  out.algorithm = &algorithm;
  out.file = &file;
  const BmcOutcome outcome = Bmc_cmd_options_handling(env, argc, argv, Prop_Invar, out);
  if (outcome == BMC_OUTCOME_HELP) return usage_gen_invar(env);
  if (outcome != BMC_OUTCOME_SUCCESS) return 1;
  if (!setup_ready(env)) return 1;
  const std::string templ = file != nullptr ? file : Bmc_opt_get_invar_dimacs_filename(checked_opts(env));
  const std::string alg = algorithm != nullptr ? algorithm : Bmc_opt_get_invar_alg(checked_opts(env));
  // The default comes from the same option that check_invar_bmc reads, so the command can be
  // refused even without -a: while that option holds 'een-sorensson', the user has to add "-a
  // classic".
  if (alg != "classic") {
    StreamMgr_print_error(streams_of(env), "Generation of invariants are allowed only with 'classic' algorithm.\n");
    return 1;
  }
  const int result = Bmc_cmd_for_props(env, prop, Prop_Invar, [&](Prop* p) {
    // Where check_invar_bmc passes true and dumps only when -o is given, this command passes false
    // and asks for the DIMACS dump every time.
    return Bmc_GenSolveInvar(env, p, false, BMC_DUMP_DIMACS, templ.c_str());
  });
  return result != 0 ? 1 : 0;
}

int Bmc_CommandCheckInvarBmcInc(PellumEnv* env, int argc, const char** argv) {
  Prop* prop = nullptr;
  // No -1 marker is needed as in check_invar_bmc, because each of the three engines below takes a
  // bound.
  int k = default_length(env);
  // Only the falsification engine receives the step; for the other two algorithms a given -K is
  // parsed but has no effect on the call.
  int step = 1;
  const char* algorithm = nullptr;
  const char* strategy = nullptr;
  BmcCmdOptions out;
  out.prop = &prop;
  out.k = &k;
  out.step = &step;
  out.algorithm = &algorithm;
  out.strategy = &strategy;
  const BmcOutcome outcome = Bmc_cmd_options_handling(env, argc, argv, Prop_Invar, out);
  if (outcome == BMC_OUTCOME_HELP) return usage_check_invar_inc(env);
  if (outcome != BMC_OUTCOME_SUCCESS) return 1;
  if (!setup_ready(env)) return 1;
  const std::string alg = algorithm != nullptr ? algorithm : Bmc_opt_get_inc_invar_alg(checked_opts(env));
  // The engine choice at the end treats whatever is neither dual nor zigzag as falsification and
  // relies on this test, so a new algorithm name has to be added in both places.
  if (alg != "dual" && alg != "falsification" && alg != "zigzag") {
    StreamMgr_print_error(streams_of(env),
                          "'%s' is an invalid algorithm name.\nValid names are 'dual', 'falsification' and 'zigzag'.\n",
                          alg.c_str());
    return 1;
  }
  // The pointer is tested and not closure, which is filled with "backward" even when -s is absent
  // and would make every zigzag or falsification run fail here.
  if (strategy != nullptr && alg != "dual") {
    StreamMgr_print_error(streams_of(env), "Closure strategy can be specified for 'dual' only.\n");
    return 1;
  }
  const std::string closure = strategy != nullptr ? strategy : "backward";
  if (closure != "backward" && closure != "forward") {
    StreamMgr_print_error(streams_of(env),
                          "'%s' is an invalid closure strategy name.\nValid names are 'backward' and 'forward'.\n",
                          closure.c_str());
    return 1;
  }
  return Bmc_cmd_for_props(env, prop, Prop_Invar, [&](Prop* p) {
    // The direction is passed as a number, 1 for forward and 0 for backward; the test above has
    // ruled out other names.
    if (alg == "dual") return Bmc_GenSolveInvarDual(env, p, k, closure == "forward" ? 1 : 0);
    if (alg == "zigzag") return Bmc_GenSolveInvarZigzag(env, p, k);
    return Bmc_GenSolveInvarFalsification(env, p, k, step);
  });
}

// ---------------------------------------------------------------------------
// PSL

int Bmc_cmd_psl_command(PellumEnv* env, int argc, const char** argv, bool incremental, BmcPslEngine engine) {
  // Body of the PSL commands for whichever engine the caller supplies. The engine brings its
  // option string, its usage text and its check function, and the order is fixed: parse, resolve
  // the loopback, test the model, add the formula, redirect the output, check.
  const char* file = nullptr;
  const char* formula = nullptr;
  const char* loop_arg = nullptr;
  bool pager = false, dump = false, single = false, selected = false, has_k = false;
  // These defaults stand for engines whose option string lacks c and N. The two commands in this
  // file are such a case, so their engine is called with false and true.
  bool completeness = false, virtual_unrolling = true;
  Prop* prop = nullptr;
  int k = default_length(env);
  const char* optstring = engine.optstring;
  auto usage = [&] { return engine.usage(env); };
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, optstring)) != -1;) {
    switch (c) {
      case '1': single = true; break;
      case 'g':
        // The incremental command uses an option string that also lists g, so the refusal has to
        // be made here and not by the option parser.
        if (incremental) return usage();
        dump = true;
        break;
      case 'c': completeness = true; break;
      case 'N': virtual_unrolling = false; break;
      case 'm':
        // The pager and an output file exclude each other in either order: this case tests what -o
        // left behind, and the -o case tests what -m left.
        if (file != nullptr) return usage();
        pager = true;
        break;
      case 'o':
        if (pager) return usage();
        file = opt.optarg;
        // Printed during the parse, before the redirection object exists, so the notice does not
        // end up in the named file.
        StreamMgr_print_output(streams_of(env), "Output to file: %s\n", file);
        break;
      case 'n':
      case 'P':
      case 'p':
        // A flag is needed because prop stays null after -p until the formula is added, further
        // down.
        if (selected) return usage();
        selected = true;
        if (c == 'p') {
          formula = opt.optarg;
        } else if (c == 'n') {
          const int index = PropDb_get_prop_index_from_string(propdb_of(env), opt.optarg);
          if (index == -1) return 1;
          // The type is not checked yet; an index that names a property of another kind is caught
          // by Prop_check_type just before the engine call.
          prop = PropDb_get_prop_at_index(propdb_of(env), index);
        } else {
          const int index = PropDb_prop_parse_name(propdb_of(env), opt.optarg);
          if (index == -1) {
            StreamMgr_print_error(streams_of(env), "No property named \"%s\"\n", opt.optarg);
            return 1;
          }
          prop = PropDb_get_prop_at_index(propdb_of(env), index);
        }
        break;
      case 'k':
        if (has_k) {
          StreamMgr_print_error(streams_of(env), "Option -k cannot be specified more than once.\n");
          return 1;
        }
        has_k = true;
        if (!parse_count(env, opt.optarg, false, &k)) return 1;
        break;
      case 'l':
        if (loop_arg != nullptr) {
          StreamMgr_print_error(streams_of(env), "Option -l cannot be specified more than once.\n");
          return 1;
        }
        loop_arg = opt.optarg;
        break;
      default:
        return usage();
    }
  }
  if (opt.optind != argc) return usage();
  int loop = 0;
  // Runs after the option loop, so k is final even when -k follows -l. Without -l it delivers the
  // option's loopback.
  if (bmc_cmd_loopback_from_text(env, &loop, loop_arg, k) != BMC_OUTCOME_SUCCESS) return 1;
  // This test and the next one come before the formula is added, so a command refused for a model
  // that is not ready leaves the property database as it was.
  if (!CompileStatus_get_encode_variables(env)) {
    StreamMgr_print_error(streams_of(env), "The variables must be built before. Use the \"encode_variables\" command.\n");
    return 1;
  }
  if (!setup_ready(env)) return 1;
  if (formula != nullptr) {
    const int index = PropDb_prop_parse_and_add(propdb_of(env), PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE),
                                                formula, Prop_Psl, nullptr);
    if (index == -1) return 1;
    prop = PropDb_get_prop_at_index(propdb_of(env), index);
  }
  // A named local, so that it lives through the engine calls below and not merely to the end of
  // this statement.
  const CmdOutputRedirection redirection(env, pager, file);
  if (redirection.failed()) return 1;
  // This value remains when the selected property is not a PSL property, so the command then
  // returns 1 without calling the engine.
  int result = 1;
  if (prop != nullptr) {
    if (Prop_check_type(prop, Prop_Psl) == 0) {
      result = Bmc_cmd_for_props(env, prop, Prop_Psl, [&](Prop* p) {
        return engine.check(env, p, dump, incremental, single, k, loop, completeness, virtual_unrolling);
      });
    }
  } else {
    result = Bmc_cmd_for_props(env, nullptr, Prop_Psl, [&](Prop* p) {
      // When all PSL properties are run, those that fail this test are skipped and yield 0, so
      // they do not count as failures. A property selected by the user goes to the engine without
      // this test.
      if (!Prop_is_psl_ltl(p)) return 0;
      return engine.check(env, p, dump, incremental, single, k, loop, completeness, virtual_unrolling);
    });
  }
  return result != 0 ? 1 : 0;
}

namespace {

// Adapts Bmc_check_psl_property to the engine signature. The two unnamed flags, completeness and
// virtual unrolling, are dropped because that function has no parameters for them.
int check_psl_bmc(PellumEnv* env, Prop* p, bool dump, bool incremental, bool single, int k, int loop, bool, bool) {
  return Bmc_check_psl_property(env, p, dump, incremental, single, k, loop);
}

}  // namespace

int Bmc_CommandCheckPslSpecBmc(PellumEnv* env, int argc, const char** argv) {
  // The lambda fixes the incremental flag of usage_psl, since the usage callback is given only the
  // environment. That flag must agree with the one passed to Bmc_cmd_psl_command, or the usage
  // text would describe the other command.
  return Bmc_cmd_psl_command(env, argc, argv, false,
                             {"h1gmo:n:p:P:k:l:", [](PellumEnv* e) { return usage_psl(e, false); }, check_psl_bmc});
}

int Bmc_CommandCheckPslSpecBmcInc(PellumEnv* env, int argc, const char** argv) {
  return Bmc_cmd_psl_command(env, argc, argv, true,
                             {"h1gmo:n:p:P:k:l:", [](PellumEnv* e) { return usage_psl(e, true); }, check_psl_bmc});
}

// ---------------------------------------------------------------------------
// Registration

namespace {

// One row of the command table: the name typed in the shell, its handler, and the flag that
// becomes the last argument of Cmd_add_command.
struct CommandEntry {
  const char* name;
  CommandHandler handler;
  bool reentrant;
};

// Adding a row both registers and removes a command. The order of the rows matters on removal,
// where Bmc_quit_cmd stops at the first row that fails. Among these rows only bmc_setup is marked
// as not reentrant.
constexpr CommandEntry kCommands[] = {
    {"bmc_setup", Bmc_CommandBmcSetup, false},
    {"bmc_simulate", Bmc_CommandBmcSimulate, true},
    {"bmc_inc_simulate", Bmc_CommandBmcIncSimulate, true},
    {"bmc_pick_state", Bmc_CommandBmcPickState, true},
    {"bmc_simulate_check_feasible_constraints", Bmc_CommandBmcSimulateCheckFeasibleConstraints, true},
    {"gen_ltlspec_bmc", Bmc_CommandGenLtlSpecBmc, true},
    {"gen_ltlspec_bmc_onepb", Bmc_CommandGenLtlSpecBmcOnePb, true},
    {"check_ltlspec_bmc", Bmc_CommandCheckLtlSpecBmc, true},
    {"check_ltlspec_bmc_onepb", Bmc_CommandCheckLtlSpecBmcOnePb, true},
    {"gen_invar_bmc", Bmc_CommandGenInvarBmc, true},
    {"check_invar_bmc", Bmc_CommandCheckInvarBmc, true},
    {"check_pslspec_bmc", Bmc_CommandCheckPslSpecBmc, true},
    {"check_ltlspec_bmc_inc", Bmc_CommandCheckLtlSpecBmcInc, true},
    {"check_invar_bmc_inc", Bmc_CommandCheckInvarBmcInc, true},
    {"check_pslspec_bmc_inc", Bmc_CommandCheckPslSpecBmcInc, true},
    {"_bmc_test_tableau", Bmc_CommandBmcTestTableau, true},
};

}  // namespace

void Bmc_init_cmd(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_add_command(env, c.name, c.handler, 0, c.reentrant);
  Sbmc_init_cmd(env);
}

void Bmc_quit_cmd(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) {
    // The first failed removal ends the walk: if bmc_setup, the first row, cannot be removed, the
    // other rows are not tried. Sbmc_quit_cmd runs in either case.
    if (!Cmd_remove_command(env, c.name)) break;
  }
  Sbmc_quit_cmd(env);
}

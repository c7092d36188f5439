// The shell commands of simple bounded model checking (SBMC):
// check_ltlspec_sbmc, gen_ltlspec_sbmc and the PSL pair.
#include "checker/shell/bmc/SbmcCmd.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/BmcSetup.h"
#include "checker/core/bmc/bmcDump.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/bmc/sbmc/sbmc.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/GenList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/shell/bmc/BmcCmd.h"

namespace {

// Registers and runs the SBMC commands for LTL and PSL properties. The LTL commands preset the
// bound from the bmc options, let parse_ltl overwrite it, check that BMC is set up, and then have
// Bmc_cmd_for_props call the engine on the chosen property, or on the LTL properties in turn until
// one gives a non-zero answer. The PSL commands only supply an option string, a usage printer and
// check_psl to Bmc_cmd_psl_command, which does the rest. Sbmc_init_cmd makes the commands
// available and Sbmc_quit_cmd removes them.
int print_lines(PellumEnv* env, std::initializer_list<const char*> lines) {
  for (const char* line : lines) StreamMgr_print_error(streams_of(env), "%s", line);
  return 1;
}

// Shared by the check and the gen command, which differ only in the name filled into the first
// line. Answers 1, so help counts as a non-zero result.
int usage_ltl(PellumEnv* env, const char* name) {
  StreamMgr_print_error(streams_of(env),
                        "\nusage: %s [-h | -n idx | -p \"formula\"] [-k max_length] [-l loopback]\n\t\t\t [-1] [-o <filename>]\n",
                        name);
  return print_lines(env, {"  -h \t\tPrints the command usage.\n",
                           "  -n idx\tChecks the LTL property stored in the properties\n",
                           "        \tdatabase with index \"idx\".\n",
                           "  -p \"formula\"\tChecks the specified LTL property.\n",
                           "  -P \"name\"\tChecks the LTL property with the given name.\n",
                           "\t\tIf no property is specified, checks all LTL properties.\n",
                           "  -k max_length\tChecks the property using <max_length> value instead\n",
                           "         \tof using the variable <bmc_length> value.\n",
                           "  -l loopback\tChecks the property using <loopback> value instead\n",
                           "         \tof using the variable <bmc_loopback> value.\n",
                           "  -1 \t\tGenerates and solves a single problem.\n",
                           "  -o filename\tGenerates dimacs output file too. <filename> may contain patterns\n\n"});
}

// Builds the text in pieces so that the two PSL commands share what they have in common;
// incremental selects the synopsis and the options shown for one command alone.
int usage_psl(PellumEnv* env, bool incremental) {
  if (incremental) {
    print_lines(env, {"usage: check_pslspec_sbmc_inc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n",
                      "                              [-1] [-c] [-N]\n",
                      "                              [-k bmc_length] [-l loopback]\n"});
  } else {
    print_lines(env, {"usage: check_pslspec_sbmc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n",
                      "                          [-g] [-1] \n", "                          [-k bmc_length] [-l loopback]\n"});
  }
  print_lines(env, {"   -h \t\t\tPrints the command usage.\n", "   -m \t\t\tPipes output through the program specified by\n",
                    "      \t\t\tthe \"PAGER\" environment variable if defined,\n",
                    "      \t\t\telse through the UNIX command \"more\".\n",
                    "   -o file\t\tWrites the generated output to \"file\".\n",
                    "   -n number\t\tChecks only the PSL property with given index number.\n",
                    "   -p \"psl-expr\"\tChecks only the given PSL formula.\n",
                    "   -P \"name\"\t\tChecks only the PSL property with given name.\n"});
  if (!incremental) print_lines(env, {"   -g \t\t\tDumps generated problems in DIMACS format.\n"});
  print_lines(env, {"   -1 \t\t\tGenerates and solves single problems.\n"});
  if (incremental) {
    // (The incremental PSL road is plain incremental BMC: both options are
    // taken and change nothing, and no property is ever proved there.)
    print_lines(env, {"   -c \t\t\tAccepted, changes nothing: this check is plain incremental\n",
                      "      \t\t\tBMC, which refutes properties and never proves one.\n",
                      "   -N \t\t\tAccepted, changes nothing (no virtual unrolling is done).\n\n"});
  }
  return print_lines(env, {"   -k bmc_length\tChecks the property using <bmc_length> value instead\n",
                           "      \t\t\tof using the variable <bmc_length> value.\n",
                           "   -l loopback\t\tChecks the property using <loopback> value instead\n",
                           "      \t\t\tof using the variable <bmc_loopback> value.\n"});
}

// The options of the LTL commands: property, bound, loop, file, single.
struct LtlOptions {
  // Null after a successful parse means that no property was named, and the command then runs over
  // all LTL properties.
  Prop* prop = nullptr;
  int k = 0;
  int loop = 0;
  const char* file = nullptr;
  bool single = false;
  // This field and completeness can change only in the incremental command, since -N and -c are in
  // its option string alone.
  bool virtual_unrolling = true;
  bool completeness = false;
};

// Fills o, whose k and loop the caller has preset. Named properties are resolved at once, but a
// loop text and a formula wait until all options are known. On any outcome but success o may be
// half filled and must not be used.
BmcOutcome parse_ltl(PellumEnv* env, int argc, const char** argv, LtlOptions* o, bool incremental) {
  const char* formula = nullptr;
  const char* loop_arg = nullptr;
  bool has_k = false;
  UtilGetopt opt;
  // The incremental command takes neither -l, -o nor -1, so their cases below serve the other two
  // commands only.
  for (int c; (c = opt.next(argc, argv, incremental ? "hn:p:P:k:Nc" : "hn:p:P:k:l:o:1")) != -1;) {
    switch (c) {
      case 'h': return BMC_OUTCOME_HELP;
      case 'n':
      case 'P':
      case 'p': {
        // Only one property may be named, however it is done. formula is tested as well because -p
        // leaves prop null until after the loop, so "-p f -n 2" is caught too.
        if (o->prop != nullptr || formula != nullptr) {
          ErrorMgr_error_multiple_properties(errors_of(env));
          return BMC_OUTCOME_FAILURE;
        }
        if (c == 'p') {
          formula = opt.optarg;
          break;
        }
        // An index text and a name both lead to a database index, with -1 for failure, so the
        // steps after this are the same for both.
        const int index = c == 'n' ? PropDb_get_prop_index_from_string(propdb_of(env), opt.optarg)
                                   : PropDb_prop_parse_name(propdb_of(env), opt.optarg);
        if (index == -1) {
          if (c == 'P') StreamMgr_print_error(streams_of(env), "No property named \"%s\"\n", opt.optarg);
          return BMC_OUTCOME_FAILURE;
        }
        o->prop = PropDb_get_prop_at_index(propdb_of(env), index);
        // A property of another type is refused here, before it can reach the LTL engine.
        if (Prop_check_type(o->prop, Prop_Ltl) != 0) return BMC_OUTCOME_FAILURE;
        break;
      }
      case 'k': {
        if (has_k) {
          StreamMgr_print_error(streams_of(env), "Option -k cannot be specified more than once.\n");
          return BMC_OUTCOME_FAILURE;
        }
        has_k = true;
        int v = 0;
        // A bound of 0 is allowed; a negative one is not.
        if (Utils_parse_int(opt.optarg, &v) != 0 || v < 0) {
          ErrorMgr_error_invalid_integer_string(errors_of(env), opt.optarg);
          return BMC_OUTCOME_FAILURE;
        }
        o->k = v;
        break;
      }
      case 'l':
        if (loop_arg != nullptr) {
          StreamMgr_print_error(streams_of(env), "Option -l cannot be specified more than once.\n");
          return BMC_OUTCOME_FAILURE;
        }
        // Only remembered for now, because the loop has to be checked against the final bound and
        // -k may still follow.
        loop_arg = opt.optarg;
        break;
      case 'o': o->file = opt.optarg; break;
      case '1': o->single = true; break;
      case 'N': o->virtual_unrolling = false; break;
      case 'c': o->completeness = true; break;
      default: return BMC_OUTCOME_FAILURE;
    }
  }
  if (opt.optind < argc) {
    StreamMgr_print_error(streams_of(env), "You specified one or more invalid options.\n\n");
    return BMC_OUTCOME_FAILURE;
  }
  // With "-l 3 -k 10" the loop 3 is checked against 10, not against the preset bound. Without -l
  // the preset loop stays and is not checked here.
  if (loop_arg != nullptr && bmc_cmd_loopback_from_text(env, &o->loop, loop_arg, o->k) != BMC_OUTCOME_SUCCESS) {
    return BMC_OUTCOME_FAILURE;
  }
  // A formula enters the property database only after all other arguments have been accepted and
  // BMC is set up, so a command line refused earlier adds no property.
  if (formula == nullptr) return BMC_OUTCOME_SUCCESS;
  if (Shell_check_bmc_setup(env, StreamMgr_get_error_stream(streams_of(env)), false) != 0) return BMC_OUTCOME_FAILURE;
  const int index = PropDb_prop_parse_and_add(propdb_of(env), PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), formula,
                                              Prop_Ltl, nullptr);
  if (index == -1) return BMC_OUTCOME_FAILURE;
  o->prop = PropDb_get_prop_at_index(propdb_of(env), index);
  return BMC_OUTCOME_SUCCESS;
}

// The body of the check and gen commands. gen builds the problems without solving them and always
// wants a dump file; check solves them and dumps only when -o is given.
int ltl_command(PellumEnv* env, int argc, const char** argv, bool gen) {
  const char* name = gen ? "gen_ltlspec_sbmc" : "check_ltlspec_sbmc";
  LtlOptions o;
  OptsHandler* opts = opt_handler(env);
  o.k = Bmc_opt_get_length(opts);
  // Preset from the bmc_loopback option; a loop given with -l replaces it.
  o.loop = Bmc_Utils_ConvertLoopFromString(Bmc_opt_get_loopback(opts), nullptr);
  const BmcOutcome outcome = parse_ltl(env, argc, argv, &o, false);
  if (outcome == BMC_OUTCOME_HELP) return usage_ltl(env, name);
  if (outcome != BMC_OUTCOME_SUCCESS) return 1;
  // Needed although parse_ltl makes the same check, since it does so only when a formula was given
  // with -p.
  if (Shell_check_bmc_setup(env, StreamMgr_get_error_stream(streams_of(env)), false) != 0) return 1;
  // gen falls back on the configured DIMACS name. If that is null too, the dump kind below becomes
  // none.
  if (gen && o.file == nullptr) o.file = Bmc_opt_get_dimacs_filename(opts);
  // A std::string must not be built from a null pointer, so a missing file becomes an empty name;
  // dump then tells the engine that none is wanted.
  const std::string templ = o.file != nullptr ? o.file : "";
  const int dump = o.file != nullptr ? BMC_DUMP_DIMACS : BMC_DUMP_NONE;
  const int result = Bmc_cmd_for_props(env, o.prop, Prop_Ltl, [&](Prop* p) {
    // Two flags are passed inverted: -1 turns off the argument taken from single, and gen turns
    // off solving.
    return Sbmc_GenSolveLtl(env, p, o.k, o.loop, !o.single, !gen, dump, templ.c_str());
  });
  if (gen) return 0;
  return result != 0 ? 1 : 0;
}

// Checks LTL properties with the incremental engine. It presets only the bound; the loop keeps its
// default 0 and is not handed to the engine, which gets the bound, the unrolling flag and the
// completeness flag instead.
int CommandCheckLtlSpecSbmcInc(PellumEnv* env, int argc, const char** argv) {
  LtlOptions o;
  o.k = Bmc_opt_get_length(opt_handler(env));
  const BmcOutcome outcome = parse_ltl(env, argc, argv, &o, true);
  if (outcome == BMC_OUTCOME_HELP) {
    StreamMgr_print_error(streams_of(env),
                          "\nusage: check_ltlspec_sbmc_inc [-h | -n idx | -p \"formula\"] [-k max_length] [-N] [-c]\n");
    return print_lines(env, {"  -h \t\tPrints the command usage.\n",
                             "  -n idx\tChecks the LTL property stored in the properties\n",
                             "        \tdatabase with index \"idx\".\n",
                             "  -p \"formula\"\tChecks the specified LTL property.\n",
                             "  -P \"name\"\tChecks the LTL property with the given name.\n",
                             "\t\tIf no property is specified, checks all LTL properties.\n",
                             "  -k max_length\tChecks the property using <max_length> value instead\n",
                             "         \tof using the variable <bmc_length> value.\n",
                             "  -N \t\tDoes not perform virtual unrolling.\n", "  -c \t\tPerforms completeness check.\n"});
  }
  if (outcome != BMC_OUTCOME_SUCCESS) return 1;
  if (Shell_check_bmc_setup(env, StreamMgr_get_error_stream(streams_of(env)), false) != 0) return 1;
  // Stops at the first property with a non-zero answer, so the properties after it are not checked
  // in this run.
  const int result =
      Bmc_cmd_for_props(env, o.prop, Prop_Ltl, [&](Prop* p) { return Sbmc_zigzag_incr(env, p, o.k, o.virtual_unrolling, o.completeness); });
  return result != 0 ? 1 : 0;
}

// Adapts the argument order of BmcPslEngine::check to that of Sbmc_CheckPslProperty, where
// completeness and virtual_unrolling come before single, k and loop. bool and int convert into
// each other silently, so a swapped argument would still compile.
int check_psl(PellumEnv* env, Prop* p, bool dump, bool incremental, bool single, int k, int loop, bool completeness,
              bool virtual_unrolling) {
  return Sbmc_CheckPslProperty(env, p, dump, incremental, completeness, virtual_unrolling, single, k, loop);
}

int CommandCheckLtlSpecSbmc(PellumEnv* env, int argc, const char** argv) { return ltl_command(env, argc, argv, false); }
int CommandGenLtlSpecSbmc(PellumEnv* env, int argc, const char** argv) { return ltl_command(env, argc, argv, true); }

int CommandCheckPslSpecSbmc(PellumEnv* env, int argc, const char** argv) {
  // The engine is passed as plain function pointers, so the usage lambda must capture nothing; it
  // fixes the incremental flag as a constant instead.
  return Bmc_cmd_psl_command(env, argc, argv, false,
                             {"h1gmo:n:p:P:k:l:", [](PellumEnv* e) { return usage_psl(e, false); }, check_psl});
}

int CommandCheckPslSpecSbmcInc(PellumEnv* env, int argc, const char** argv) {
  // The option string adds i, c, N to that of the plain command; the flag true before it and the
  // true inside the usage lambda have to stay in step.
  return Bmc_cmd_psl_command(env, argc, argv, true,
                             {"hicN1gmo:n:p:P:k:l:", [](PellumEnv* e) { return usage_psl(e, true); }, check_psl});
}

// The names that Sbmc_quit_cmd removes. They must match those registered in Sbmc_init_cmd, so a
// new command has to be added in both places.
constexpr const char* kNames[] = {"check_ltlspec_sbmc", "gen_ltlspec_sbmc", "check_ltlspec_sbmc_inc",
                                  "check_pslspec_sbmc", "check_pslspec_sbmc_inc"};

}  // namespace

void Sbmc_init_cmd(PellumEnv* env) {
  Cmd_add_command(env, "check_ltlspec_sbmc", CommandCheckLtlSpecSbmc, 0, true);
  Cmd_add_command(env, "gen_ltlspec_sbmc", CommandGenLtlSpecSbmc, 0, true);
  Cmd_add_command(env, "check_ltlspec_sbmc_inc", CommandCheckLtlSpecSbmcInc, 0, true);
  Cmd_add_command(env, "check_pslspec_sbmc", CommandCheckPslSpecSbmc, 0, true);
  Cmd_add_command(env, "check_pslspec_sbmc_inc", CommandCheckPslSpecSbmcInc, 0, true);
}

// Undoes Sbmc_init_cmd by walking kNames in order.
void Sbmc_quit_cmd(PellumEnv* env) {
  for (const char* name : kNames) {
    // The first name that cannot be removed ends the loop and leaves the names after it
    // registered, so a name in kNames that was never registered would keep later commands alive.
    if (!Cmd_remove_command(env, name)) break;
  }
}

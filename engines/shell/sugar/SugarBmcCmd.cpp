// The commands over PSL automata beyond abw_psl_to_smv: bounded model
// checking of PSL properties and of ABW automata through their automata
// (sugar_check_pslspec_bmc, sugar_pslspec_zigzag_inc_bmc, abw_check_bmc,
// abw_zigzag_inc_bmc) and the translation commands abw_psl_to_waba,
// abw_psl_to_aut and abw_vis_get_nbw. One table describes every command's
// options; one parser reads them.
#include "engines/shell/sugar/SugarBmcCmd.h"

#include <cstdio>
#include <string>

#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/BmcSetup.h"
#include "checker/core/bmc/bmcDump.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/sugar/PslPrint.h"
#include "engines/core/sugar/SugarBmc.h"
#include "engines/core/sugar/SugarMh.h"

namespace {

// What a command offers; the option letters follow the BMC commands.
enum Offer : unsigned {
  kProperty = 1U << 0,  // -n idx | -p "formula" | -P "name"
  kInput = 1U << 1,     // -i file (required)
  kBound = 1U << 2,     // -k
  kLoop = 1U << 3,      // -l
  kDump = 1U << 4,      // -o template (DIMACS dump)
  kWitness = 1U << 5,   // -s
  kNoVirtual = 1U << 6, // -N
  kIgnored = 1U << 7,   // -S
  kOutput = 1U << 8,    // -o file (written text)
  kBuchi = 1U << 9,     // -b
  kDeterministic = 1U << 10,  // -d
};

struct CommandSpec {
  const char* name;
  unsigned offers;
  const char* what;  // the first usage line's tail after the options
};

struct Options {
  Prop* prop = nullptr;
  const char* formula = nullptr;
  const char* input = nullptr;
  const char* output = nullptr;
  int k = 0;
  int loop = 0;
  bool witness = false;
  bool virtual_unrolling = true;
  bool ignored = false;
  bool buchi = false;
  bool deterministic = false;
};

int usage(PellumEnv* env, const CommandSpec& c) {
  StreamMgr* s = streams_of(env);
  std::string line = std::string("usage: ") + c.name + " [-h]";
  if ((c.offers & kProperty) != 0U) line += " [-n idx | -p \"formula\" | -P \"name\"]";
  if ((c.offers & kInput) != 0U) line += " -i file";
  if ((c.offers & kBound) != 0U) line += " [-k max_length]";
  if ((c.offers & kLoop) != 0U) line += " [-l loopback]";
  if ((c.offers & kDump) != 0U) line += " [-o filename]";
  if ((c.offers & kOutput) != 0U) line += " [-o file]";
  if ((c.offers & kWitness) != 0U) line += " [-s]";
  if ((c.offers & kNoVirtual) != 0U) line += " [-N]";
  if ((c.offers & kIgnored) != 0U) line += " [-S]";
  if ((c.offers & kBuchi) != 0U) line += " [-b]";
  if ((c.offers & kDeterministic) != 0U) line += " [-d]";
  StreamMgr_print_error(s, "%s\n", line.c_str());
  StreamMgr_print_error(s, "  %s\n", c.what);
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  if ((c.offers & kProperty) != 0U) {
    StreamMgr_print_error(s, "  -n idx\tChecks the PSL property with index \"idx\".\n");
    StreamMgr_print_error(s, "  -p \"formula\"\tChecks the given PSL formula.\n");
    StreamMgr_print_error(s, "  -P \"name\"\tChecks the PSL property named \"name\".\n");
  }
  if ((c.offers & kInput) != 0U) StreamMgr_print_error(s, "  -i file\tReads the ABW automaton in \"file\".\n");
  if ((c.offers & kBound) != 0U)
    StreamMgr_print_error(s, "  -k max_length\tChecks up to the given bound (default: option bmc_length).\n");
  if ((c.offers & kLoop) != 0U)
    StreamMgr_print_error(s, "  -l loopback\tThe loopback value (default: option bmc_loopback).\n");
  if ((c.offers & kDump) != 0U)
    StreamMgr_print_error(s, "  -o filename\tDumps every problem in DIMACS format to \"filename\".\n");
  if ((c.offers & kOutput) != 0U) StreamMgr_print_error(s, "  -o file\tWrites the text to \"file\".\n");
  if ((c.offers & kWitness) != 0U) StreamMgr_print_error(s, "  -s \t\tLooks for a witness (the property not negated).\n");
  if ((c.offers & kNoVirtual) != 0U) StreamMgr_print_error(s, "  -N \t\tDoes not use virtual unrolling.\n");
  if ((c.offers & kIgnored) != 0U) StreamMgr_print_error(s, "  -S \t\tAccepted; changes nothing.\n");
  if ((c.offers & kBuchi) != 0U) StreamMgr_print_error(s, "  -b \t\tWrites the nondeterministic Buchi automaton.\n");
  if ((c.offers & kDeterministic) != 0U)
    StreamMgr_print_error(s, "  -d \t\tWrites the determinised automaton.\n");
  return 1;
}

// Parses argv by the command's offers; false after the usage or a message.
bool parse(PellumEnv* env, const CommandSpec& c, int argc, const char** argv, Options* o, int* status) {
  *status = 1;
  std::string optstring = "h";
  if ((c.offers & kProperty) != 0U) optstring += "n:p:P:";
  if ((c.offers & kInput) != 0U) optstring += "i:";
  if ((c.offers & kBound) != 0U) optstring += "k:";
  if ((c.offers & kLoop) != 0U) optstring += "l:";
  if ((c.offers & (kDump | kOutput)) != 0U) optstring += "o:";
  if ((c.offers & kWitness) != 0U) optstring += "s";
  if ((c.offers & kNoVirtual) != 0U) optstring += "N";
  if ((c.offers & kIgnored) != 0U) optstring += "S";
  if ((c.offers & kBuchi) != 0U) optstring += "b";
  if ((c.offers & kDeterministic) != 0U) optstring += "d";
  OptsHandler* opts = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  o->k = Bmc_opt_get_length(opts);
  const char* loop_text = nullptr;
  const char* index = nullptr;
  const char* name = nullptr;
  int selections = 0;
  bool has_k = false;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, optstring.c_str())) != -1;) {
    switch (ch) {
      case 'n': index = opt.optarg; ++selections; break;
      case 'p': o->formula = opt.optarg; ++selections; break;
      case 'P': name = opt.optarg; ++selections; break;
      case 'i':
        if (o->input != nullptr) return usage(env, c) == 0;
        o->input = opt.optarg;
        break;
      case 'k': {
        int v = 0;
        if (has_k || Utils_parse_int(opt.optarg, &v) != 0 || v < 0) {
          if (!has_k) ErrorMgr_error_invalid_integer_string(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), opt.optarg);
          return usage(env, c) == 0;
        }
        has_k = true;
        o->k = v;
        break;
      }
      case 'l':
        if (loop_text != nullptr) return usage(env, c) == 0;
        loop_text = opt.optarg;
        break;
      case 'o': o->output = opt.optarg; break;
      case 's': o->witness = true; break;
      case 'N': o->virtual_unrolling = false; break;
      case 'S': o->ignored = true; break;
      case 'b': o->buchi = true; break;
      case 'd': o->deterministic = true; break;
      default: return usage(env, c) == 0;
    }
  }
  if (opt.optind != argc || selections > 1) return usage(env, c) == 0;
  if ((c.offers & kInput) != 0U && o->input == nullptr) return usage(env, c) == 0;
  if ((c.offers & kLoop) != 0U) {
    int outcome = 0;
    o->loop = Bmc_Utils_ConvertLoopFromString(loop_text != nullptr ? loop_text : Bmc_opt_get_loopback(opts), &outcome);
    if (outcome != BMC_OUTCOME_SUCCESS) {
      StreamMgr_print_error(streams_of(env), "Invalid loopback value: \"%s\"\n", loop_text != nullptr ? loop_text : "");
      return false;
    }
  }
  if (index != nullptr) {
    const int i = PropDb_get_prop_index_from_string(propdb_of(env), index);
    if (i == -1) return false;
    o->prop = PropDb_get_prop_at_index(propdb_of(env), i);
  } else if (name != nullptr) {
    const int i = PropDb_prop_parse_name(propdb_of(env), name);
    if (i == -1) {
      StreamMgr_print_error(streams_of(env), "No property named \"%s\"\n", name);
      return false;
    }
    o->prop = PropDb_get_prop_at_index(propdb_of(env), i);
  }
  if (o->prop != nullptr && Prop_check_type(o->prop, Prop_Psl) != 0) return false;
  *status = 0;
  return true;
}

// The checks every checking command needs: a flattened model and BMC set up.
bool ready_for_bmc(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(s)) != 0) return false;
  return Shell_check_bmc_setup(env, StreamMgr_get_error_stream(s), false) == 0;
}

// Runs check on the selected property (a formula is added to the database
// first), or on every PSL property until one answers non-zero. Errors of
// the engines fail the command.
template <class Check> int for_properties(PellumEnv* env, const Options& o, Check check) {
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  int result = 0;
  const bool completed = ErrorMgr_catch(errors, [&] {
    Prop* prop = o.prop;
    if (o.formula != nullptr) {
      const int i = PropDb_prop_parse_and_add(propdb_of(env), PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), o.formula,
                                              Prop_Psl, nullptr);
      if (i == -1) {
        result = 1;
        return;
      }
      prop = PropDb_get_prop_at_index(propdb_of(env), i);
    }
    if (prop != nullptr) {
      result = check(prop);
      return;
    }
    for (int i = 0; i < PropDb_get_size(propdb_of(env)); ++i) {
      Prop* p = PropDb_get_prop_at_index(propdb_of(env), i);
      if (Prop_get_type(p) != Prop_Psl) continue;
      result = check(p);
      if (result != 0) return;
    }
  });
  return completed && result == 0 ? 0 : 1;
}

// Opens the ABW file and runs body on it; errors fail the command.
template <class Body> int with_input(PellumEnv* env, const CommandSpec& c, const char* input, Body body) {
  std::FILE* in = Utils_open_input_file(input, "r");
  if (in == nullptr) {
    StreamMgr_print_error(streams_of(env), "%s: cannot open \"%s\"\n", c.name, input);
    return 1;
  }
  int result = 0;
  const bool completed =
      ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] { result = body(in); });
  std::fclose(in);
  return completed && result == 0 ? 0 : 1;
}

// ---------------------------------------------------------------- commands

const CommandSpec kCheckBmc{"sugar_check_pslspec_bmc", kProperty | kBound | kLoop | kDump | kWitness,
                            "Checks PSL properties by bounded model checking through their automata."};
const CommandSpec kZigzag{"sugar_pslspec_zigzag_inc_bmc", kProperty | kBound | kNoVirtual | kIgnored | kWitness,
                          "Checks PSL properties through their automata with incremental simple bounded model "
                          "checking."};
const CommandSpec kAbwCheck{"abw_check_bmc", kInput | kBound | kLoop,
                            "Looks for a path of the model that the ABW automaton accepts, bound by bound."};
const CommandSpec kAbwZigzag{"abw_zigzag_inc_bmc", kInput | kBound | kNoVirtual,
                             "Looks for a path of the model that the ABW automaton accepts, incrementally."};
const CommandSpec kToWaba{"abw_psl_to_waba", kProperty | kOutput,
                          "Writes the automaton of a PSL property as an \"aba\" block."};
const CommandSpec kToAut{"abw_psl_to_aut", kProperty | kOutput | kBuchi | kDeterministic,
                         "Writes the listing of the automaton of a PSL property."};
const CommandSpec kMhGraph{"sugar_mh_makegraph", kProperty | kBound | kWitness,
                           "Builds the Miyano-Hayashi graph of a PSL property's automaton and lists its fair "
                           "lassos of length max_length."};
const CommandSpec kAbwMhGraph{"abw_mh_makegraph", kInput,
                              "Builds the Miyano-Hayashi graph of the ABW automaton and looks for a fair path."};
const CommandSpec kVisNbw{"abw_vis_get_nbw", kInput | kDeterministic,
                          "Prints the Buchi (or determinised) automaton of an ABW file."};

int CommandCheckBmc(PellumEnv* env, int argc, const char** argv) {
  Options o;
  int status = 0;
  if (!parse(env, kCheckBmc, argc, argv, &o, &status)) return status;
  if (!ready_for_bmc(env)) return 1;
  const int dump = o.output != nullptr ? BMC_DUMP_DIMACS : BMC_DUMP_NONE;
  return for_properties(env, o, [&](Prop* p) {
    return Sugar_BmcGenSolvePsl(env, p, o.k, o.loop, true, true, dump, !o.witness, o.output);
  });
}

int CommandZigzag(PellumEnv* env, int argc, const char** argv) {
  Options o;
  int status = 0;
  if (!parse(env, kZigzag, argc, argv, &o, &status)) return status;
  if (!ready_for_bmc(env)) return 1;
  return for_properties(env, o, [&](Prop* p) {
    return Sugar_ZigzagIncBmcPsl(env, p, o.k, o.virtual_unrolling, false, o.ignored, !o.witness);
  });
}

int CommandAbwCheck(PellumEnv* env, int argc, const char** argv) {
  Options o;
  int status = 0;
  if (!parse(env, kAbwCheck, argc, argv, &o, &status)) return status;
  if (!ready_for_bmc(env)) return 1;
  return with_input(env, kAbwCheck, o.input, [&](std::FILE* in) {
    return ABW_BmcGenSolvePsl(env, in, o.k, o.loop, true, true, BMC_DUMP_NONE, false, nullptr);
  });
}

int CommandAbwZigzag(PellumEnv* env, int argc, const char** argv) {
  Options o;
  int status = 0;
  if (!parse(env, kAbwZigzag, argc, argv, &o, &status)) return status;
  if (!ready_for_bmc(env)) return 1;
  return with_input(env, kAbwZigzag, o.input,
                    [&](std::FILE* in) { return ABW_ZigzagIncBmc(env, in, o.k, o.virtual_unrolling, true); });
}

// The formula of the selected property (or of -p), for the translations.
Node* formula_of(PellumEnv* env, const Options& o) {
  if (o.formula != nullptr) {
    Node* f = Sugar_parse_psl_string(env, o.formula);
    if (f == nullptr) StreamMgr_print_error(streams_of(env), "Parsing error: expected an \"PSL\" expression.\n");
    return f;
  }
  if (o.prop == nullptr) {
    StreamMgr_print_error(streams_of(env), "No property given (use -n, -p or -P).\n");
    return nullptr;
  }
  Node* f = Prop_get_expr(o.prop);
  return f != nullptr && node_get_type(f) == CONTEXT ? node_get_right(f) : f;
}

// Writes through write(out) to the -o file or the output stream.
template <class Write> int write_translation(PellumEnv* env, const CommandSpec& c, const Options& o, Write write) {
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(streams_of(env))) != 0) return 1;
  std::FILE* out = StreamMgr_get_output_stream(streams_of(env));
  if (o.output != nullptr && (out = CmdOpenFile(env, o.output)) == nullptr) return 1;
  bool written = false;
  const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    Node* f = formula_of(env, o);
    if (f == nullptr) return;
    write(out, f);
    written = true;
  });
  if (o.output != nullptr) {
    if (std::fclose(out) != 0 && completed && written) {
      StreamMgr_print_error(streams_of(env), "%s: cannot write \"%s\"\n", c.name, o.output);
      return 1;
    }
  } else {
    std::fflush(out);
  }
  return completed && written ? 0 : 1;
}

int CommandToWaba(PellumEnv* env, int argc, const char** argv) {
  Options o;
  int status = 0;
  if (!parse(env, kToWaba, argc, argv, &o, &status)) return status;
  return write_translation(env, kToWaba, o, [&](std::FILE* out, Node* f) { ABW_PslToWaba(env, out, f); });
}

int CommandToAut(PellumEnv* env, int argc, const char** argv) {
  Options o;
  int status = 0;
  if (!parse(env, kToAut, argc, argv, &o, &status)) return status;
  return write_translation(env, kToAut, o,
                           [&](std::FILE* out, Node* f) { ABW_PslToAut(env, out, f, o.buchi, o.deterministic); });
}

int CommandVisNbw(PellumEnv* env, int argc, const char** argv) {
  Options o;
  int status = 0;
  if (!parse(env, kVisNbw, argc, argv, &o, &status)) return status;
  return with_input(env, kVisNbw, o.input, [&](std::FILE* in) {
    ABW_VisGetNbw(env, in, o.deterministic);
    return 0;
  });
}

int CommandMhGraph(PellumEnv* env, int argc, const char** argv) {
  Options o;
  int status = 0;
  if (!parse(env, kMhGraph, argc, argv, &o, &status)) return status;
  if (Compile_check_model_built(env, StreamMgr_get_error_stream(streams_of(env)), false) != 0) return 1;
  return for_properties(env, o, [&](Prop* p) { return Sugar_MhMakeGraph(env, p, o.k, !o.witness); });
}

int CommandAbwMhGraph(PellumEnv* env, int argc, const char** argv) {
  Options o;
  int status = 0;
  if (!parse(env, kAbwMhGraph, argc, argv, &o, &status)) return status;
  if (Compile_check_model_built(env, StreamMgr_get_error_stream(streams_of(env)), false) != 0) return 1;
  return with_input(env, kAbwMhGraph, o.input, [&](std::FILE* in) {
    ABW_MhMakeGraph(env, in);
    return 0;
  });
}

struct Entry {
  const CommandSpec* spec;
  CommandHandler handler;
};

const Entry kCommands[] = {
    {&kCheckBmc, CommandCheckBmc}, {&kZigzag, CommandZigzag}, {&kAbwCheck, CommandAbwCheck},
    {&kAbwZigzag, CommandAbwZigzag}, {&kToWaba, CommandToWaba}, {&kToAut, CommandToAut},
    {&kVisNbw, CommandVisNbw}, {&kMhGraph, CommandMhGraph}, {&kAbwMhGraph, CommandAbwMhGraph},
};

}  // namespace

void SugarBmc_Cmd_init(PellumEnv* env) {
  for (const Entry& e : kCommands) Cmd_add_command(env, e.spec->name, e.handler, 0, true);
}

void SugarBmc_Cmd_quit(PellumEnv* env) {
  for (const Entry& e : kCommands) Cmd_remove_command(env, e.spec->name);
}

// The commands that dump the BDD FSM and expressions, print FSM and
// clustering statistics, and clean the encoder's evaluation cache.
#include <cstdio>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/trans/bdd/ClusterOptions.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/shell/fsm/FsmCmd.h"
#include "checker/shell/fsm/fsmCmdInt.h"

namespace {

using fsm_cmd::errfile;
using fsm_cmd::print_usage;
using fsm_cmd::streams;

// Carries out the commands that write the FSM or a single expression to a file or stream, print
// statistics and clustering options, and clear the evaluation cache of the BDD encoder. Handlers
// validate their options, check that the model or the encoding is ready, parse an expression where
// one is given, and leave the real work to a BddFsm_, BddEnc_ or Compile_ service. Output handles
// follow one ownership rule: what a handler opens it closes on return, by way of FileCloser or
// ScopeExit, while the StreamMgr's own stream is only borrowed. print_clusterinfo has no logic of
// its own and runs print_fsm_stats between two banners.
int usage_dump_fsm(PellumEnv* env) {
  return print_usage(env, {"usage: dump_fsm [-h] -o <fname> [-i][-I][-t][-F][-r][-e <expr>\n",
                           "   -h \t\tPrints the command usage.\n",
                           "   -o fname \tDumps to the specified file.\n",
                           "   -e expr \tDumps the specified expression.\n",
                           "   -i \t\tDumps the initial states.\n",
                           "   -I \t\tDumps the invariant states.\n",
                           "   -t \t\tDumps the transition relation.\n",
                           "   -F \t\tDumps the fair states.\n",
                           "   -r \t\tDumps the reachable states.\n"});
}

int usage_print_fsm_stats(PellumEnv* env) {
  return print_usage(env, {"usage: print_fsm_stats [-h] [-m] [-o file] [-p]\n",
                           "   -h \t\tPrints the command usage\n",
                           "   -m \t\tPipes output through the program specified by\n",
                           "      \t\tthe \"PAGER\" shell variable if defined,\n",
                           "      \t\t else through the UNIX command \"more\"\n",
                           "   -p \t\tPrints out the normalized predicates the FSM\n",
                           "      \t\tconsists of. A normalized predicate is a boolean\n",
                           "      \t\texpression without boolean sub-expressions.\n",
                           "   -o file\tWrites the output to \"file\".\n"});
}

int usage_print_iwls95options(PellumEnv* env) {
  return print_usage(env, {"usage: print_iwls95options [-h]\n",
                           "   -h \t\tPrints the command usage.\n"});
}

int usage_clean_sexp2bdd_cache(PellumEnv* env) {
  return print_usage(
      env, {"usage: clean_sexp2bdd_cache [-h]\n",
            "   -h \t\tPrints the command usage\nThe command cleans the cache and frees "
            "intermediate BDDs constructed\nduring evaluation of symbolic expressions into ADD "
            "and BDD form\n"});
}

int usage_print_formula(PellumEnv* env) {
  return print_usage(env, {"usage: print_formula [-h] | [-v] | [-f] <expr>\n",
                           "   -h \t\tPrints the command usage.\n",
                           "   -v \t\tPrints explicit models of the formula.\n",
                           "   -f \t\tPrints the simplified and canonical formula.\n"});
}

int usage_dump_expr(PellumEnv* env) {
  return print_usage(env, {"usage: dump_expr [-h] | -e <expr> -f <format> [-o fname]\n",
                           "   -h \t\tPrints the command usage.\n",
                           "   -e <expr> \tExpression to be dumped.\n",
                           "   -f <format> \tThe format of dumping (e.g. 'dot').\n",
                           "   -o <fname> \tThe output file name.\n"});
}

// Printed by print_clusterinfo both before and after the statistics, so that the notice stays in
// view after long output.
constexpr const char* kDeprecatedBanner[] = {
    "----------------------------------------------------------------------\n",
    "--             Deprecated in 2.4: use 'print_fsm_stats'             --\n",
    "----------------------------------------------------------------------\n",
};


// The expression of a parsed NEXTWFF/SIMPWFF command.
Node* parsed_expression(Node* tree) {
  // Strips the command node so that callers work on the bare expression: for a NEXTWFF node whose
  // left child is a & b, the result is the a & b node. Null and any other node type come back
  // unchanged.
  if (tree != nullptr && (tree->type == NEXTWFF || tree->type == SIMPWFF)) return tree->left;
  return tree;
}

// Closes a file the command opened, on every way out.
class FileCloser {
 public:
  // f may be null, which makes the object do nothing; CommandDumpExpr relies on this when it
  // writes to the shell's output stream.
  explicit FileCloser(std::FILE* f) : f_(f) {}
  ~FileCloser() {
    if (f_ != nullptr) std::fclose(f_);
  }
  // Copying is forbidden because two closers holding the same handle would call fclose on it
  // twice.
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  // Owned from construction on; nobody else may close it while this object lives.
  std::FILE* f_;
};

}  // namespace

// ---- dump_fsm ------------------------------------------------------------------

int CommandDumpFsm(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* s = streams(env);
  const char* file = nullptr;
  const char* expr_text = nullptr;
  bool init = false, invar = false, trans = false, fair = false, reachable = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ho:e:iItFr")) != -1;) {
    switch (c) {
      // -h prints the usage, whereas an option that is not recognised returns 1 without it.
      case 'h': return usage_dump_fsm(env);
      case 'o': file = opt.optarg; break;
      case 'e': expr_text = opt.optarg; break;
      case 'i': init = true; break;
      case 'I': invar = true; break;
      case 't': trans = true; break;
      case 'F': fair = true; break;
      case 'r': reachable = true; break;
      default: return 1;
    }
  }
  if (Compile_check_model_built(env, errfile(env), true) != 0) return 1;
  if (file == nullptr) {
    StreamMgr_print_error(s, "Output file must be specified\n");
    return 1;
  }
  // An expression counts as a choice just like the flags, so "-o f -e x" is enough, while "-o f"
  // alone is refused before the file is touched.
  if (expr_text == nullptr && !init && !invar && !trans && !fair && !reachable) {
    StreamMgr_print_error(s, "At least one option in 'eiItFr' must be specified.\n");
    return 1;
  }
  // Mode "w" creates the file or empties an existing one, which is why the option checks come
  // first.
  std::FILE* out = std::fopen(file, "w");
  if (out == nullptr) {
    StreamMgr_print_error(s, "Problems opening output file '%s'.\n", file);
    return 1;
  }
  // From here on each return closes the file, including the early ones for a bad expression and
  // the final one after the dump has finished.
  FileCloser closer(out);

  // Stays null without -e, as does expr_text, and both are passed to the dump in that state.
  Node* flat = nullptr;
  if (expr_text != nullptr) {
    Node* tree = nullptr;
    // A zero status with no tree is also treated as failure, since the next step needs a node to
    // work on.
    if (Parser_read_next_expr_from_string(env, expr_text, &tree) != 0 || tree == nullptr) return 1;
    SymbTable* st = BaseEnc_get_symb_table(bdd_enc_of(env));
    // Flattening comes before the type check, because it is the flat form that is both checked and
    // dumped. The symbol table of the BDD encoder serves both steps.
    flat = Compile_flatten_expr(st, parsed_expression(tree), nullptr);
    SymbType* type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), flat, nullptr);
    if (SymbType_is_error(type)) {
      StreamMgr_print_error(s, "Type of expression is not correct.\n");
      return 1;
    }
    // These types are well formed but are not dumped, so they get a message different from that of
    // a type error.
    if (SymbType_is_real(type) || SymbType_is_continuous(type) || SymbType_is_string(type) ||
        SymbType_is_statement(type)) {
      StreamMgr_print_error(s, "Type of expression is not supported.\n");
      return 1;
    }
  }
  // The dump receives the flat expression together with the text as the user typed it.
  return BddFsm_dump_fsm(env, flat, expr_text, init, invar, trans, fair, reachable, out);
}

// ---- print_fsm_stats / print_clusterinfo ----------------------------------------

int CommandPrintFsmStats(PellumEnv* env, int argc, const char** argv) {
  bool pager = false, predicates = false;
  const char* file = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hmpo:")) != -1;) {
    switch (c) {
      case 'm':
        // The pager and a file exclude each other whichever comes first; the cleanup below depends
        // on at most one of them being in use.
        if (file != nullptr) return usage_print_fsm_stats(env);
        pager = true;
        break;
      case 'o':
        if (pager) return usage_print_fsm_stats(env);
        file = opt.optarg;
        break;
      case 'p': predicates = true; break;
      default: return usage_print_fsm_stats(env);
    }
  }
  if (Compile_check_model_built(env, errfile(env), true) != 0) return 1;

  // The default target, replaced below when -m or -o was given.
  std::FILE* out = StreamMgr_get_output_stream(streams(env));
  if (pager) {
    out = Cmd_open_pager(env);
    if (out == nullptr) return 1;
  } else if (file != nullptr) {
    // The file name is logged only when the verbosity is above 1.
    if (opt_verbose_level_gt(env, 1)) {
      Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "Output to file: %s\n", file);
    }
    out = CmdOpenFile(env, file);
    if (out == nullptr) return 1;
  }
  // Set up only after a successful open, so a failed one returns with nothing to close. It picks
  // the closing call that matches how out was obtained, and with neither -m nor -o it leaves the
  // shell's stream open.
  ScopeExit close([&] {
    if (pager) Cmd_close_pager(out);
    if (file != nullptr) Cmd_close_file(out);
  });
  Compile_print_fsm_stats(env, PellumEnv_get<BddFsm>(env, ENV_BDD_FSM), out, predicates);
  return 0;
}

int CommandPrintClusterInfo(PellumEnv* env, int argc, const char** argv) {
  for (const char* line : kDeprecatedBanner) StreamMgr_print_error(streams(env), "%s", line);
  // The arguments are forwarded untouched, so this command accepts the same options as
  // print_fsm_stats, and its status is kept while the second banner is printed.
  const int result = CommandPrintFsmStats(env, argc, argv);
  for (const char* line : kDeprecatedBanner) StreamMgr_print_error(streams(env), "%s", line);
  return result;
}

// ---- print_iwls95options ---------------------------------------------------------

int CommandPrintIwls95Options(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  if (opt.next(argc, argv, "h") != -1) return usage_print_iwls95options(env);
  // The options object is built from the current option handler for this call alone, and it must
  // be destroyed here after printing.
  ClusterOptions* options = ClusterOptions_create(opt_handler(env));
  ClusterOptions_print(options, StreamMgr_get_output_stream(streams(env)));
  ClusterOptions_destroy(options);
  return 0;
}

// ---- clean_sexp2bdd_cache ------------------------------------------------------

int CommandCleanSexp2BddCache(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  if (opt.next(argc, argv, "h") != -1 || opt.optind != argc) {
    return usage_clean_sexp2bdd_cache(env);
  }
  BddEnc* enc = bdd_enc_of(env);
  // The null test comes first, so the encoding check runs only when there is an encoder. It is
  // given no error file, and the message for both cases is printed here.
  if (enc == nullptr || Compile_check_encoding_built(env, nullptr) != 0) {
    StreamMgr_print_error(streams(env), "ERROR: BDD encoding has to be created before. Use "
                                        "\"encode_variables\" command.\n\n");
    return usage_clean_sexp2bdd_cache(env);
  }
  BddEnc_clean_evaluation_cache(enc);
  return 0;
}

// ---- print_formula ---------------------------------------------------------------

int CommandPrintFormula(PellumEnv* env, int argc, const char** argv) {
  bool models = false, formula = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hvf")) != -1;) {
    switch (c) {
      case 'v': models = true; break;
      case 'f': formula = true; break;
      default: return usage_print_formula(env);
    }
  }
  // -v and -f select two different kinds of output, so giving both only prints the usage.
  if (models && formula) {
    usage_print_formula(env);
    return 0;
  }
  // The expression is the first argument left after the options: for print_formula -v "a & b",
  // optind is 2 and text is "a & b". An absent and an empty argument are handled alike.
  const char* text = opt.optind < argc ? argv[opt.optind] : nullptr;
  if (text == nullptr || text[0] == '\0') {
    StreamMgr_print_error(streams(env), "No expression given.\n\n");
    usage_print_formula(env);
    return 0;
  }
  if (Compile_check_model_built(env, errfile(env), true) != 0) return 0;

  // A fresh two-word argument list holding the command name and the expression, so that options
  // such as -v do not reach the parser.
  const char* words[] = {argv[0], text};
  Node* tree = nullptr;
  // The prefix and the closing ";" turn the bare expression into a complete SIMPWFF command for
  // the parser.
  if (Parser_read_prefixed_args(env, 2, words, "SIMPWFF ", ";", &tree) != 0 || tree == nullptr) {
    StreamMgr_print_error(streams(env), "Parsing error: expected an expression.\n");
    return 0;
  }
  // The tree is handed over with its command node still in place, unlike in CommandDumpExpr, which
  // strips it.
  BddEnc_print_formula(env, tree, models, formula);
  return 0;
}

// ---- dump_expr ---------------------------------------------------------------------

int CommandDumpExpr(PellumEnv* env, int argc, const char** argv) {
  StreamMgr* s = streams(env);
  const char* expr_text = nullptr;
  const char* format_name = nullptr;
  const char* file = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "he:o:f:")) != -1;) {
    switch (c) {
      case 'h': return usage_dump_expr(env);
      case 'e': expr_text = opt.optarg; break;
      case 'f': format_name = opt.optarg; break;
      case 'o': file = opt.optarg; break;
      default: return 1;
    }
  }
  // Only the encoding is required here, not the complete model that dump_fsm asks for, because no
  // part of the FSM is dumped.
  if (Compile_check_encoding_built(env, errfile(env)) != 0) return 1;
  if (expr_text == nullptr) {
    StreamMgr_print_error(s, "No expression given.\n");
    return 1;
  }
  if (format_name == nullptr) {
    StreamMgr_print_error(s, "No format was specified.\n");
    return 1;
  }
  // 0 means that no name matched, so the format constants must be nonzero. Names are compared
  // without regard to case: "DOT" selects the same format as "dot".
  int format = 0;
  if (Utils_strcasecmp(format_name, "dot") == 0) format = BDD_ENC_DUMP_DOT;
  if (Utils_strcasecmp(format_name, "davinci") == 0) format = BDD_ENC_DUMP_DAVINCI;
  if (format == 0) {
    StreamMgr_print_error(s, "Invalid format. Valid formats are: ");
    StreamMgr_print_error(s, "'%s' ", "dot");
    StreamMgr_print_error(s, "'%s' ", "davinci");
    StreamMgr_print_error(s, "\n");
    return 1;
  }
  Node* tree = nullptr;
  // Parsing comes before the file is opened, so an expression that cannot be parsed leaves an
  // existing output file as it was.
  if (Parser_read_next_expr_from_string(env, expr_text, &tree) != 0 || tree == nullptr) return 1;

  std::FILE* out = StreamMgr_get_output_stream(s);
  // Kept apart from out so that the closer sees only a file opened here. Without -o it stays null
  // and the shell's stream is left open.
  std::FILE* opened = nullptr;
  if (file != nullptr) {
    opened = std::fopen(file, "w");
    if (opened == nullptr) {
      StreamMgr_print_error(s, "Problems opening output file '%s'.\n", file);
      return 1;
    }
    out = opened;
  }
  FileCloser closer(opened);
  return BddEnc_dump_expr(bdd_enc_of(env), parsed_expression(tree), expr_text, format, out);
}

// The Automata command group: read_smv_automaton (the automaton written as
// the flattened SMV model), _automata_test_hybrid (a small hybrid automaton
// built, completed and printed), and the SERE test bench:
// automata_print_automaton (one SERE built both ways, with a report) and
// automata_performs_test (a file of tests compared both ways; a test on which
// the two constructions disagree makes the command fail) and
// automata_generate_test (test instances from patterns and SEREs).
#include "engines/shell/automata/AutomataCmd.h"

#include <cstring>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/HybridAutomaton.h"
#include "engines/core/automata/labels/AutomataHybridLabel.h"
#include "engines/core/automata/serebench/AutomataGenerateTest.h"
#include "engines/core/automata/serebench/AutomataTestRun.h"

namespace {

// Puts the automata library and its SERE test bench behind shell commands. Apart from the hybrid
// test, which builds its automaton by hand and checks no model state, a handler parses its
// options, checks that the model is prepared, opens its files and runs the engine inside
// ErrorMgr_catch. That call turns a raised error into a false result, so the handler can still
// release what it holds. One table ties names to handlers for both registration and removal.
int usage_read_smv_automaton(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: read_smv_automaton [-h] [-p]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -p \t\tPrints the automaton read from the model.\n");
  return 1;
}

int Automata_CommandReadSmvAutomaton(PellumEnv* env, int argc, const char** argv) {
  bool print = false;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hp")) != -1;) {
    if (ch == 'p') {
      print = true;
      continue;
    }
    return usage_read_smv_automaton(env);
  }
  if (opt.optind != argc) return usage_read_smv_automaton(env);
  std::FILE* err = StreamMgr_get_error_stream(streams_of(env));
  // Flattening is tested first and the BDD encoding second; || stops at the first failure, so only
  // one of the checks can complain.
  if (Compile_check_flattening_done(env, err) != 0 || Compile_check_bdd_encoding_built(env, err) != 0) return 1;
  AutomataOptions* options = AutomataOptions_create(env);
  // Declared outside the lambda because printing and release come after it; it keeps null if the
  // build raises an error before the assignment.
  Automaton* a = nullptr;
  const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    a = AutomataBuilder_build_automaton(options, PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY),
                                        PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE));
  });
  if (ok && print) Automaton_print(a, env, StreamMgr_get_output_stream(streams_of(env)));
  // Reached on failure too: the early returns all lie above the creation of the options, so these
  // two calls cover both outcomes.
  Automaton_destroy(a);
  AutomataOptions_destroy(options);
  return ok ? 0 : 1;
}

int Automata_CommandTestHybrid(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  if (opt.next(argc, argv, "h") != -1 || opt.optind != argc) {
    StreamMgr_print_error(streams_of(env), "usage: _automata_test_hybrid [-h]\n");
    StreamMgr_print_error(streams_of(env), "  -h \t\tPrints the command usage.\n");
    return 1;
  }
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  HybridAutomaton* h = HybridAutomaton_create(env);
  AutomataHybridLocEx* init = AutomataHybridLocEx_create(AUTOMATA_LABEL_HYBRID);
  AutomataNamedLoc_set_name(init, "Initial");
  AutomataHybridLoc* other = AutomataHybridLoc_create(AUTOMATA_LABEL_HYBRID);
  AutomataNamedLoc_set_name(other, "Running");
  h->add_location(init);
  h->add_location(other);
  HybridAutomaton_add_initial_location(h, init);
  AutomataHybridLabel* go = AutomataHybridLabel_create(nodes);
  // Both the base expression and the first appended element are true, so the step from Initial to
  // Running carries no condition.
  AutomataHybridLabel_set_base_expr(go, ExprMgr_true(exprs));
  AutomataHybridLabel_append_first(go, ExprMgr_true(exprs));
  AutomataLoc_add_transition(init, other, go, errmgr);
  // Completion comes before printing, so the output shows the completed automaton and not just
  // what was joined by hand.
  HybridAutomaton_complete(h, env);
  HybridAutomaton_print(h, env, StreamMgr_get_output_stream(streams_of(env)));
  HybridAutomaton_destroy(h);
  return 0;
}

int usage_print_automaton(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: automata_print_automaton [-h] [-n] [-o file] \"sere\"\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -n \t\tMinimizes the automata during their construction.\n");
  StreamMgr_print_error(s, "  -o file\tWrites the dot graphs of the automata to file.\n");
  return 1;
}

int Automata_CommandPrintAutomaton(PellumEnv* env, int argc, const char** argv) {
  bool minimize = false;
  const char* file = nullptr;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hno:")) != -1;) {
    if (ch == 'n') {
      minimize = true;
    } else if (ch == 'o') {
      file = opt.optarg;
    } else {
      return usage_print_automaton(env);
    }
  }
  // Exactly one word must follow the options: with -n and a SERE, argc is 3 and optind 2, equal to
  // argc - 1. A SERE with spaces therefore has to arrive as a single quoted word.
  if (opt.optind != argc - 1) return usage_print_automaton(env);
  std::FILE* err = StreamMgr_get_error_stream(streams_of(env));
  if (Compile_check_flattening_done(env, err) != 0 || Compile_check_bdd_encoding_built(env, err) != 0) return 1;
  std::FILE* stream = StreamMgr_get_output_stream(streams_of(env));
  // Opening with "w" empties the file, so it waits until the usage and model checks have passed.
  // The construction can still fail afterwards and leave a partial file.
  if (file != nullptr) {
    stream = std::fopen(file, "w");
    if (stream == nullptr) {
      StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\"\n", file);
      return 1;
    }
  }
  const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                 [&] { automata_test_run_print_automaton(env, argv[argc - 1], minimize, stream); });
  // Only a file opened here is closed; the shell's output stream must stay open for later
  // commands. A failing fclose can mean that buffered text was not written, hence the 1 even after
  // a good run.
  if (file != nullptr && std::fclose(stream) != 0) return 1;
  return ok ? 0 : 1;
}

int usage_performs_test(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s,
                        "usage: automata_performs_test [-h] [-t alg] [-l labels] [-r min] [-k] [-c] [-s] [-n] [-a] [-z] "
                        "[-T test] -i tests -f patterns [-o results]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -t alg\tSuccessor labels: alphabet, transitions (default), heuristic.\n");
  StreamMgr_print_error(s, "  -l labels\tLabel type: BDD (default), HYBRID.\n");
  StreamMgr_print_error(s, "  -r min\tMinimization: BISIMULATION (default), BRZOZOWSKI.\n");
  StreamMgr_print_error(s, "  -k \t\tKeeps the type of the automata.\n");
  StreamMgr_print_error(s, "  -c \t\tKeeps the automata complete.\n");
  StreamMgr_print_error(s, "  -s \t\tKeeps the supports of the locations.\n");
  StreamMgr_print_error(s, "  -n \t\tMinimizes the automata during their construction.\n");
  StreamMgr_print_error(s, "  -a \t\tUses the length abstraction.\n");
  StreamMgr_print_error(s, "  -z \t\tRewrites the tests into their normal form first.\n");
  StreamMgr_print_error(s, "  -T test\tAUT_EMPTY, SUGAR_EMPTY, CROSS_EMPTY or CROSS_TEST (default).\n");
  StreamMgr_print_error(s, "  -i tests\tThe file of test SEREs.\n");
  StreamMgr_print_error(s, "  -f patterns\tThe file binding the tests' labels to SEREs.\n");
  StreamMgr_print_error(s, "  -o results\tWrites the result lines to results (default: the output).\n");
  return 1;
}

// Maps an option word to its position in the list, or to -1 when none matches exactly, case
// included. Callers store the position as a numeric code, so the order of a list is part of its
// meaning: "heuristic" in the list of -t gives 2.
int choice(const char* text, std::initializer_list<const char*> names) {
  int i = 0;
  for (const char* n : names) {
    if (std::strcmp(text, n) == 0) return i;
    ++i;
  }
  return -1;
}

int Automata_CommandPerformsTest(PellumEnv* env, int argc, const char** argv) {
  // Created before parsing because the switch writes the choices straight into it; each return
  // below therefore has to destroy it first.
  AutomataOptions* options = AutomataOptions_create(env);
  const char* tests = nullptr;
  const char* patterns = nullptr;
  const char* results = nullptr;
  bool rewrite = false;
  int type = AUTOMATA_TEST_CROSS_TEST;
  UtilGetopt opt;
  int bad = 0;
  for (int ch; bad == 0 && (ch = opt.next(argc, argv, "ht:l:r:kcsnazT:i:f:o:")) != -1;) {
    switch (ch) {
      // The inner assignment stores the position and the comparison flags a miss: "transitions"
      // stores 1 and leaves bad at 0, an unknown word stores -1 and sets bad to 1. The -1 never
      // reaches the engine, because bad leads to the usage.
      case 't': bad = (options->algorithm_type = choice(opt.optarg, {"alphabet", "transitions", "heuristic"})) < 0; break;
      case 'l': bad = (options->label_type = choice(opt.optarg, {"BDD", "HYBRID"})) < 0; break;
      case 'r':
        bad = (options->minimization_algorithm = choice(opt.optarg, {"BISIMULATION", "BRZOZOWSKI"})) < 0;
        break;
      case 'k': options->keep_type = true; break;
      case 'c': options->keep_complete = true; break;
      case 's': options->memoize_support = true; break;
      case 'n': options->minimize_during_construction = true; break;
      case 'a': options->use_length_abstraction = true; break;
      case 'z': rewrite = true; break;
      // type holds either the constant it was initialised with or a position in this list, so the
      // list has to follow the numbering of the AUTOMATA_TEST constants.
      case 'T': bad = (type = choice(opt.optarg, {"AUT_EMPTY", "SUGAR_EMPTY", "CROSS_EMPTY", "CROSS_TEST"})) < 0; break;
      case 'i': tests = opt.optarg; break;
      case 'f': patterns = opt.optarg; break;
      case 'o': results = opt.optarg; break;
      default: bad = 1;
    }
  }
  if (bad != 0 || opt.optind != argc || tests == nullptr || patterns == nullptr) {
    AutomataOptions_destroy(options);
    return usage_performs_test(env);
  }
  std::FILE* err = StreamMgr_get_error_stream(streams_of(env));
  if (Compile_check_flattening_done(env, err) != 0 || Compile_check_bdd_encoding_built(env, err) != 0) {
    AutomataOptions_destroy(options);
    return 1;
  }
  // The opens are chained: patterns are tried only after tests, and results only after both inputs
  // have opened. A missing input thus never empties an existing results file, and the message
  // below can name the first file that failed.
  std::FILE* tf = Utils_open_input_file(tests, "r");
  std::FILE* pf = tf != nullptr ? Utils_open_input_file(patterns, "r") : nullptr;
  std::FILE* out = results == nullptr ? StreamMgr_get_output_stream(streams_of(env))
                                      : (pf != nullptr ? std::fopen(results, "w") : nullptr);
  // Stays 1 unless the run finishes and hands back its own result, so a failed open needs no
  // assignment.
  int rc = 1;
  if (tf == nullptr || pf == nullptr || out == nullptr) {
    StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\"\n",
                          tf == nullptr ? tests : pf == nullptr ? patterns : results);
  } else {
    const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
      rc = automata_test_run_performs_test(tf, pf, out, rewrite, options, type);
    });
    if (!ok) rc = 1;
  }
  // Shared by the failed and the finished case; the pointers are tested because a chain cut short
  // leaves the later ones null. For out, results decides as well: without -o it is the shell's
  // stream and must not be closed.
  if (tf != nullptr) std::fclose(tf);
  if (pf != nullptr) std::fclose(pf);
  if (results != nullptr && out != nullptr && std::fclose(out) != 0) rc = 1;
  AutomataOptions_destroy(options);
  return rc;
}

int usage_generate_test(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: automata_generate_test [-h] -f patterns -i seres [-o output | -d dir]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -f patterns\tThe file of test patterns over labels.\n");
  StreamMgr_print_error(s, "  -i seres\tThe file of PSL SEREs, one a line.\n");
  StreamMgr_print_error(s, "  -o output\tWrites the instances to output (default: the output).\n");
  StreamMgr_print_error(s, "  -d dir\tWrites every instance and its bindings to files of their own in dir.\n");
  return 1;
}

int Automata_CommandGenerateTest(PellumEnv* env, int argc, const char** argv) {
  const char* patterns = nullptr;
  const char* seres = nullptr;
  const char* output = nullptr;
  const char* dir = nullptr;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hf:i:o:d:")) != -1;) {
    switch (ch) {
      case 'f': patterns = opt.optarg; break;
      case 'i': seres = opt.optarg; break;
      case 'o': output = opt.optarg; break;
      case 'd': dir = opt.optarg; break;
      default: return usage_generate_test(env);
    }
  }
  // Both inputs are required although they are given as options, and -o and -d are alternative
  // destinations that exclude each other.
  if (opt.optind != argc || patterns == nullptr || seres == nullptr || (output != nullptr && dir != nullptr)) {
    return usage_generate_test(env);
  }
  std::FILE* err = StreamMgr_get_error_stream(streams_of(env));
  // Asks for flattening only, while the two commands that build and compare automata also ask for
  // the BDD encoding.
  if (Compile_check_flattening_done(env, err) != 0) return 1;
  std::FILE* pf = Utils_open_input_file(patterns, "r");
  // A pattern file that fails to open stops the SERE file from being tried, and either failure
  // keeps output from being emptied.
  std::FILE* sf = pf != nullptr ? Utils_open_input_file(seres, "r") : nullptr;
  std::FILE* out = output == nullptr ? StreamMgr_get_output_stream(streams_of(env))
                                     : (sf != nullptr ? std::fopen(output, "w") : nullptr);
  int rc = 1;
  if (pf == nullptr || sf == nullptr || out == nullptr) {
    StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\"\n",
                          pf == nullptr ? patterns : sf == nullptr ? seres : output);
  } else {
    const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
      // The directory falls back to ".", so the last argument, not the path, tells the run whether
      // -d was given.
      rc = automata_generate_test_run(env, pf, sf, out, dir != nullptr ? dir : ".", dir != nullptr);
    });
    if (!ok) rc = 1;
    // Limited to runs that ended without a raised error, so that such an error is not followed by
    // this unrelated reason.
    if (ok && rc != 0) StreamMgr_print_error(streams_of(env), "No SERE or no pattern: no test was generated.\n");
  }
  if (pf != nullptr) std::fclose(pf);
  if (sf != nullptr) std::fclose(sf);
  if (output != nullptr && out != nullptr && std::fclose(out) != 0) rc = 1;
  return rc;
}

struct CommandEntry {
  const char* name;
  CommandHandler handler;
};

// Registration and removal both walk this table, so a new command needs one row here and is then
// also removed at the quit.
constexpr CommandEntry kCommands[] = {
    {"read_smv_automaton", Automata_CommandReadSmvAutomaton},
    {"_automata_test_hybrid", Automata_CommandTestHybrid},
    {"automata_print_automaton", Automata_CommandPrintAutomaton},
    {"automata_performs_test", Automata_CommandPerformsTest},
    {"automata_generate_test", Automata_CommandGenerateTest},
};

}  // namespace

void Automata_Cmd_init(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_add_command(env, c.name, c.handler, 0, true);
}

void Automata_Cmd_quit(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_remove_command(env, c.name);
}

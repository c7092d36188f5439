// The compositional-checking commands: check_ltlspec_compositional (-f
// proof-graph file, -t bdd|bmc|smt) checks the properties of a proof graph
// compositionally; _crmc_print_problems (-f, -v, -o pattern) prints each
// node's problem as an SMV model; _crmc_check_proof_graph (-f) prints the
// graph and its structural checks.
#include "engines/shell/crmc/CrmcCmd.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "checker/core/bmc/BmcSetup.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/crmc/ProofGraph.h"
#include "engines/core/crmc/ProofGraphParser.h"
#include "engines/core/crmc/crmcMc.h"
#include "engines/core/quorin/quorinOpt.h"

namespace {

// Runs three commands through one shared function, with a kind value choosing the option letters,
// the usage text, the readiness test and the core call. After the options are accepted and the
// model is found ready, the proof-graph file is opened and kept open until the function returns.
// The compositional check hands the open file straight to its core. The other two commands parse
// the file and build the graph themselves, and they release both objects whether or not an error
// stopped the work. Registration and removal walk the same table.
std::FILE* err_of(PellumEnv* env) { return StreamMgr_get_error_stream(streams_of(env)); }

// Tells the shared code which of the three commands is running.
enum class Kind { Check, Print, Graph };

// Returns 1 so that a caller can print the help and fail in one statement; -h ends here too and so
// also gives status 1.
int usage(PellumEnv* env, Kind k) {
  StreamMgr* s = streams_of(env);
  switch (k) {
    case Kind::Check:
      StreamMgr_print_error(s, "usage: check_ltlspec_compositional [-h] -f file [-t bdd|bmc|smt]\n");
      break;
    case Kind::Print: StreamMgr_print_error(s, "usage: _crmc_print_problems [-h] -f file [-v] [-o pattern]\n"); break;
    case Kind::Graph: StreamMgr_print_error(s, "usage: _crmc_check_proof_graph [-h] -f file\n"); break;
  }
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -f file\tThe proof-graph file.\n");
  if (k == Kind::Check) StreamMgr_print_error(s, "  -t technique\tbdd (default), bmc or smt.\n");
  if (k == Kind::Print) {
    StreamMgr_print_error(s, "  -v \t\tAlso logs the graph and the file of each problem.\n");
    StreamMgr_print_error(s, "  -o pattern\tWrites problem n into \"pattern_n.smv\".\n");
  }
  return 1;
}

int technique_of(const char* text) {
  if (std::strcmp(text, "bdd") == 0) return CRMC_BDD;
  if (std::strcmp(text, "bmc") == 0) return CRMC_BMC;
  if (std::strcmp(text, "smt") == 0) return CRMC_SMT;
  // The caller tests for a negative number, so this value must stay apart from the technique
  // constants.
  return -1;
}

// 0 when the model is prepared for the technique, else 1 after the reason.
int check_ready(PellumEnv* env, int technique) {
  std::FILE* err = err_of(env);
  switch (technique) {
    // The second test runs only if the first one passes, so the user sees the reason that comes
    // first.
    case CRMC_BMC: return Compile_check_model_built(env, err, false) != 0 || Shell_check_bmc_setup(env, err, false) != 0;
    // SMT needs the flattened model and the model of the Qsol side, and does not ask for the build
    // that BDD and BMC need.
    case CRMC_SMT: return Compile_check_flattening_done(env, err) != 0 || Qsol_check_model_built(env, err) != 0;
    default: return Compile_check_model_built(env, err, false) != 0 ? 1 : 0;
  }
}

int run(PellumEnv* env, int argc, const char** argv, Kind k) {
  const char* file = nullptr;
  const char* pattern = nullptr;
  // The default also serves the two commands that have no -t: it keeps the technique test below
  // from refusing them.
  const char* technique_text = "bdd";
  bool verbose = false;
  const char* optstring = k == Kind::Check ? "hf:t:" : k == Kind::Print ? "hf:vo:" : "hf:";
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, optstring)) != -1;) {
    switch (ch) {
      case 'f': file = opt.optarg; break;
      case 't': technique_text = opt.optarg; break;
      case 'v': verbose = true; break;
      case 'o': pattern = opt.optarg; break;
      default: return usage(env, k);
    }
  }
  if (opt.optind != argc || file == nullptr) return usage(env, k);
  const int technique = technique_of(technique_text);
  if (technique < 0) {
    StreamMgr_print_error(streams_of(env), "Unknown technique \"%s\"\n", technique_text);
    return usage(env, k);
  }
  // The technique matters only to the compositional check. Printing and graph checking need no
  // more than a flattened model.
  if (k == Kind::Check ? check_ready(env, technique) != 0 : Compile_check_flattening_done(env, err_of(env)) != 0) {
    return 1;
  }
  std::FILE* in = Utils_open_input_file(file, "r");
  if (in == nullptr) {
    // The reason comes from errno, so no call that might change it should be put between the
    // failed open and this message.
    StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\": %s\n", file, std::strerror(errno));
    return 1;
  }
  // Set up only after the null test, since closing a null stream is undefined. From here on each
  // return closes the file.
  const ScopeExit close_in([&] { std::fclose(in); });
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  int result = 1;
  if (k == Kind::Check) {
    if (!ErrorMgr_catch(errors, [&] { result = Crmc_check_ltlspec_compositional(env, in, technique); })) return 1;
    return result;
  }
  ProofGraphParser* reader = ProofGraphParser_create(env);
  // Declared outside the guarded block so that the graph can still be released after an error
  // inside it.
  ProofGraph* graph = nullptr;
  const bool completed = ErrorMgr_catch(errors, [&] {
    // A failed parse or build leaves the block early with the result still at 1, so the command
    // fails although no error was caught.
    if (!ProofGraphParser_parse(reader, in)) return;
    graph = Crmc_build_proof_graph(env, reader);
    if (graph == nullptr) return;
    result = k == Kind::Print ? Crmc_print_problems(env, graph, verbose, pattern) : Crmc_check_proof_graph(env, graph);
  });
  // The graph was built from the reader and is released before it. After a failed parse the
  // pointer is still null here.
  ProofGraph_destroy(graph);
  ProofGraphParser_destroy(reader);
  return completed ? result : 1;
}

int CommandCheckCompositional(PellumEnv* env, int argc, const char** argv) { return run(env, argc, argv, Kind::Check); }
int CommandPrintProblems(PellumEnv* env, int argc, const char** argv) { return run(env, argc, argv, Kind::Print); }
int CommandCheckProofGraph(PellumEnv* env, int argc, const char** argv) { return run(env, argc, argv, Kind::Graph); }

struct CommandEntry {
  const char* name;
  CommandHandler handler;
};

// Init and quit both loop over this table, so a new row is registered and removed without further
// changes.
constexpr CommandEntry kCommands[] = {
    {"check_ltlspec_compositional", CommandCheckCompositional},
    {"_crmc_print_problems", CommandPrintProblems},
    {"_crmc_check_proof_graph", CommandCheckProofGraph},
};

}  // namespace

void Crmc_Cmd_init(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_add_command(env, c.name, c.handler, 0, true);
}

void Crmc_Cmd_quit(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_remove_command(env, c.name);
}

// The Qe command group: qe_go (quantifier elimination of an aprob problem)
// and qe_qsol_benchmark (the SMT engine's cube timer).
#include "engines/shell/qe/QeCmd.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileInstantiateModule.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/qe/Qe.h"
#include "engines/core/qe/qsol/QeQsol.h"
#include "engines/core/qe/utils/Aprob.h"
#include "engines/core/qe/utils/MTimer.h"

namespace {

// Eliminates the quantifiers of a problem read from a file or the standard input, and registers a
// benchmark command that forwards to the SMT timer. The problem is parsed first; then its
// variables are declared in a temporary layer, the formula is flattened, optionally saved, and
// solved, and the result is printed. The layer lives inside the guarded block, so it exists for as
// long as the formula and its result are in use. The layer name and the file counter are kept in
// the shared environment.
constexpr char kLayer[] = "qe_aprob_problem";
// Key of the environment value that numbers the saved problems, so numbering goes on from one
// qe_go to the next.
constexpr char kProblemCounter[] = "__qe_problem_counter__";

int usage_go(PellumEnv* env) {
  for (const char* line : {"usage: qe_go [-h] [-i file]\n", "   -h \t\tPrints the command usage.\n",
                           "   -i file\tReads the problem from the aprob file (the standard input when not "
                           "given).\n"}) {
    StreamMgr_print_error(streams_of(env), "%s", line);
  }
  return 1;
}

// The problem's variables live in a layer of the class "qe_lclass" for
// the command; the layer leaves the encoders and the table at its end.
class ProblemLayer {
 public:
  explicit ProblemLayer(PellumEnv* env) : env_(env) {
    SymbTable* st = symbols_of(env);
    layer_ = SymbTable_create_layer(st, kLayer, SYMB_LAYER_POS_BOTTOM);
    // The class is created once and not removed by the destructor, so a later qe_go finds it
    // already there.
    if (!SymbTable_layer_class_exists(st, QE_LAYER_CLASS)) SymbTable_create_layer_class(st, QE_LAYER_CLASS);
    SymbTable_add_layer_to_class(st, kLayer, QE_LAYER_CLASS);
  }
  ~ProblemLayer() {
    SymbTable* st = symbols_of(env_);
    // The layer must leave the encoders before the symbol table drops it, or they would refer to
    // variables that are gone. It is looked up first because declare commits it only at its end
    // and may stop earlier on a conflict.
    for (const char* key : {ENV_BDD_ENCODER, ENV_BOOL_ENCODER}) {
      auto* enc = static_cast<BaseEnc*>(PellumEnv_get_value(env_, key));
      if (enc != nullptr && BaseEnc_layer_occurs(enc, kLayer)) BaseEnc_remove_layer(enc, kLayer);
    }
    SymbTable_remove_layer_from_class(st, kLayer, QE_LAYER_CLASS);
    SymbTable_remove_layer(st, layer_);
  }
  // A copy would remove the same layer a second time when destroyed.
  ProblemLayer(const ProblemLayer&) = delete;
  ProblemLayer& operator=(const ProblemLayer&) = delete;

  // Declares the variables of every VAR section; a name the model already
  // declares with the same type is that variable.
  void declare(Node* sections) {
    SymbTable* st = symbols_of(env_);
    MasterPrinter* printer = PellumEnv_get<MasterPrinter>(env_, ENV_WFF_PRINTER);
    for (Node* s = sections; s != nullptr; s = node_get_right(s)) {
      // Sections and declarations are both lists linked through the right child. The left child of
      // a declaration holds the name on its left and the type on its right.
      for (Node* d = node_get_left(node_get_left(s)); d != nullptr; d = node_get_right(d)) {
        Node* name = Aprob_resolve_name(env_, node_get_left(node_get_left(d)));
        // Built before the lookup because the comparison below needs the type, even when the name
        // turns out to be declared already.
        SymbType* type = Compile_InstantiateType(st, layer_, name, node_get_right(node_get_left(d)), nullptr, false);
        if (SymbTable_is_symbol_declared(st, name)) {
          // The existing variable is reused and nothing is added to the layer. This also covers a
          // name that the problem itself declares twice with the same type.
          if (SymbTable_is_symbol_var(st, name) && SymbType_equals(SymbTable_get_var_type(st, name), type)) continue;
          const CString text(MasterPrinter_node_to_string(printer, name));
          const std::string message = std::string("qe_go: \"")
                                          .append(text != nullptr ? text.get() : "")
                                          .append("\" is already declared with another type or kind.\n");
          // The declaration below relies on this call not returning, since the name is already
          // taken.
          Qe_error(env_, "%s", message.c_str());
        }
        Compile_DeclareVariable(st, layer_, name, type, nullptr, 0);
      }
    }
    // Committed only after every section has been declared, so the encoders receive the complete
    // layer. The destructor takes it out in the opposite order.
    for (const char* key : {ENV_BOOL_ENCODER, ENV_BDD_ENCODER}) {
      BaseEnc_commit_layer(static_cast<BaseEnc*>(PellumEnv_get_value(env_, key)), kLayer);
    }
  }

 private:
  PellumEnv* env_;
  SymbLayer* layer_;
};

// Writes the problem into the directory of "qe.output_dir" as qeNNN.aprob.
void write_problem(PellumEnv* env, Node* formula) {
  const char* dir = Qe_get_output_dir(env);
  // Without an output directory nothing is written and the counter does not advance.
  if (dir == nullptr) return;
  // The count is stored directly in the pointer value and is never dereferenced; a missing entry
  // reads as 0.
  const long n = reinterpret_cast<long>(PellumEnv_has_value(env, kProblemCounter) ? PellumEnv_get_value(env, kProblemCounter)
                                                                                  : nullptr);
  // Advanced before the file is opened, so a failed write still uses up its number.
  PellumEnv_set_value(env, kProblemCounter, reinterpret_cast<void*>(n + 1));
  char name[4096];
  // Three digits is the minimum width: the first file is qe000.aprob, the next qe001.aprob, and
  // number 1000 gives qe1000.aprob.
  std::snprintf(name, sizeof(name), "%s/qe%03ld.aprob", dir, n);
  std::FILE* out = std::fopen(name, "w");
  if (out == nullptr) Qe_error(env, "qe_go: cannot open \"%s\" for writing: %s\n", name, std::strerror(errno));
  Aprob_write_problem(env, out, formula);
  // Checked because buffered text may fail to reach the file only at the close.
  if (std::fclose(out) != 0) Qe_error(env, "qe_go: cannot write \"%s\"\n", name);
}

int run_go(PellumEnv* env, const char* file_name) {
  if (!PellumEnv_has_value(env, ENV_BDD_ENCODER)) {
    StreamMgr_print_error(streams_of(env), "The variables must be encoded before. Use the \"encode_variables\" command.\n");
    return 1;
  }
  // Stays null when no file was named, which the parser receives in place of a stream; the usage
  // text gives the standard input for this case.
  std::FILE* in = nullptr;
  if (file_name != nullptr) {
    in = Utils_open_input_file(file_name, "r");
    if (in == nullptr) {
      StreamMgr_print_error(streams_of(env), "qe_go: cannot open \"%s\": %s\n", file_name, std::strerror(errno));
      return 1;
    }
  }
  AprobProblem problem = nullptr;
  int status = 1;
  const bool read = ErrorMgr_catch(errors_of(env), [&] { status = Aprob_parse_stream(env, &problem, in); });
  // Closes only a stream opened here, and does so before the status is tested, so a failed parse
  // does not leave the file open.
  if (in != nullptr) std::fclose(in);
  if (!read || status != 0) return 1;
  if (AprobProblem_get_preds(problem) != nullptr || AprobProblem_get_mirrors(problem) != nullptr) {
    StreamMgr_print_error(streams_of(env), "qe_go: problems with predicates or mirrors are not supported.\n");
    return 1;
  }
  // Set to 0 as the last action of the block. An error at any step leaves it at 1, which is why
  // the return value of the catch is not needed.
  int result = 1;
  ErrorMgr_catch(errors_of(env), [&] {
    ProblemLayer layer(env);
    // Comes before flattening, so the names in the formula can be resolved to declared variables.
    layer.declare(AprobProblem_get_vars(problem));
    Node* formula = Aprob_flatten_formula(env, AprobProblem_get_formula(problem));
    write_problem(env, formula);
    Node* eliminated = Qe_quantifier_elimination(env, formula);
    // Printed inside the block, while the layer that declares the variables still exists.
    StreamMgr_nprint_output(streams_of(env), PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), "%N\n", eliminated);
    result = 0;
  });
  return result;
}

int CommandQeGo(PellumEnv* env, int argc, const char** argv) {
  const char* file_name = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hi:")) != -1;) {
    // Sends -h, an unknown option and a second -i alike to the usage text; from here on the option
    // is the first -i.
    if (c != 'i' || file_name != nullptr) return usage_go(env);
    file_name = opt.optarg;
  }
  if (opt.optind != argc) return usage_go(env);
  return run_go(env, file_name);
}

int CommandQeQsolBenchmark(PellumEnv* env, int argc, const char** argv) {
  // Options and arguments are passed on unread, so their parsing is left to the benchmark runner.
  return Qe_run_benchmark(Qe_Qsol_print_cube_timer, env, argc, argv);
}

}  // namespace

void Qe_Cmd_init(PellumEnv* env) {
  Cmd_add_command(env, "qe_go", CommandQeGo, 0, false);
  Cmd_add_command(env, "qe_qsol_benchmark", CommandQeQsolBenchmark, 0, false);
}

void Qe_Cmd_quit(PellumEnv* env) {
  Cmd_remove_command(env, "qe_go");
  Cmd_remove_command(env, "qe_qsol_benchmark");
}

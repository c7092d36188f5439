// The test commands. _test_sexp_inliner runs the equality inliner on one
// expression over the flattened model and prints what it found: the
// inlined expression, the equivalences and invariants it learned, and their
// conjunction (equivalent to the input).
#include "engines/shell/test/TestCmd.h"

#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/parser.h"
#include "checker/core/set/set.h"
#include "checker/core/sexp/SexpInliner.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

int usage_inliner(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: _test_sexp_inliner [-h] \"expression\"\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  expression\tAn expression over the model (next allowed) to inline.\n");
  return 1;
}

// Prints one line per member, each with the label in front: two learned equivalences give two
// lines starting with "equivalence: ". An empty set prints nothing, not even the label.
void print_set(PellumEnv* env, const char* label, Set_t set) {
  StreamMgr* s = streams_of(env);
  auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  for (Set_Iterator_t it = Set_first_iter(set); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    StreamMgr_nprint_output(s, printer, "%s: %N\n", label, Set_get_member(set, it));
  }
}

// Takes the expression through parsing, flattening and inlining, then prints each part of the
// result. The status tells only whether these steps completed; whether the output is the expected
// one is left to whoever reads it.
int CommandTestSexpInliner(PellumEnv* env, int argc, const char** argv) {
  UtilGetopt opt;
  if (opt.next(argc, argv, "h") != -1) return usage_inliner(env);  // -h or any other option
  // Exactly one argument must remain, so an expression with blanks has to be quoted. Typed without
  // quotes, a = b arrives as three arguments and brings up the usage text.
  if (opt.optind + 1 != argc) return usage_inliner(env);
  StreamMgr* s = streams_of(env);
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(s)) != 0) return 1;
  const char* text = argv[opt.optind];
  Node* tree = nullptr;
  // Success needs both a zero status and a tree; the null test keeps the node_get_type call below
  // from receiving a null pointer.
  if (Parser_read_next_expr_from_string(env, text, &tree) != 0 || tree == nullptr) {
    StreamMgr_print_error(s, "Parsing error: expected an expression: \"%s\"\n", text);
    return 1;
  }
  // When the root of the parsed tree is a NEXTWFF node, the expression proper is its left child,
  // and only that is flattened.
  if (node_get_type(tree) == NEXTWFF) tree = node_get_left(tree);
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  // Flattening can raise an error on an expression that parsed well, and so can the later steps.
  // The catch turns that into status 1, and lines printed before the error stay in the output.
  const bool done = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    Node* flat = Compile_flatten_expr(st, tree, nullptr);
    SexpInliner* inliner = SexpInliner_create(st, 0);
    // Required by the inliner's interface; its value is not printed.
    bool changed = false;
    SexpInlinerResult* result = SexpInliner_inline(inliner, flat, &changed);
    // The expressions and sets printed from here on are obtained from the result object, so it is
    // destroyed only after the last of them is printed, and the inliner after it.
    StreamMgr_nprint_output(s, printer, "inlined: %N\n", SexpInlinerResult_get_inlined_expr(result));
    print_set(env, "equivalence", SexpInlinerResult_get_equivalences(result));
    print_set(env, "invariant", SexpInlinerResult_get_invariants(result));
    StreamMgr_nprint_output(s, printer, "result: %N\n", SexpInlinerResult_get_result(result));
    SexpInlinerResult_destroy(result);
    SexpInliner_destroy(inliner);
  });
  return done ? 0 : 1;
}

}  // namespace

// Kept apart from TestCmd_init and declared in the header, so this one command can also be
// registered on its own.
void TestSexpInliner_Cmd_init(PellumEnv* env) {
  Cmd_add_command(env, "_test_sexp_inliner", CommandTestSexpInliner, 0, true);
}

void TestCmd_init(PellumEnv* env) { TestSexpInliner_Cmd_init(env); }

void TestCmd_quit(PellumEnv* /*env*/) {}

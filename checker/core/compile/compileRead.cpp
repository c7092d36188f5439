// Formula text readers: parse with a kind prefix (or the PSL reader), then
// ask the symbol table's type checker whether the tree is well formed. No
// reader raises an error of its own; the caller decides whether its command
// fails when NULL comes back.
#include "checker/core/compile/compileRead.h"

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// These numbers are what callers pass as the kind argument, so they must agree with the list in
// compileRead.h.
constexpr int kPropNoType = 101;
constexpr int kPropCtl = 102;
constexpr int kPropLtl = 103;
constexpr int kPropPsl = 104;
constexpr int kPropInvar = 105;
constexpr int kPropCompute = 106;

// The empty prefix also serves as a signal: Compile_read_property takes it to mean that the parsed
// tree has no wrapper node to strip.
const char* kind_prefix(int kind) {
  switch (kind) {
    case kPropCtl: return "CTLWFF ";
    case kPropLtl: return "LTLWFF ";
    case kPropInvar: return "NEXTWFF ";
    case kPropCompute: return "COMPWFF ";
    default: return "";
  }
}

const char* kind_name(PellumEnv* env, int kind) {
  switch (kind) {
    case kPropNoType: return "NoType";
    case kPropCtl: return "CTL";
    case kPropLtl: return "LTL";
    case kPropPsl: return "PSL";
    case kPropInvar: return "Invar";
    case kPropCompute: return "Quantitative";
    default:
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                              "Compile_read_property: unknown property kind %d", kind);
  }
}

Node* true_of(PellumEnv* env) { return ExprMgr_true(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER)); }

// Hands back the very node it was given, so a caller sees either its own tree or NULL. The null
// argument is the empty context in which names are checked.
Node* checked(PellumEnv* env, SymbTable* st, Node* expr) {
  if (TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), expr, nullptr)) return expr;
  StreamMgr_print_error(streams_of(env), "Type System Violation\n");
  return nullptr;
}

// Reads one wrapped expression; NULL unless the reader succeeded with a node
// of the wrapper's type.
Node* read_wrapped(PellumEnv* env, const char* prefix, int wrapper, const char* text) {
  Node* tree = nullptr;
  const char* argv[2] = {"", text};
  const int res = Parser_read_prefixed_args(env, 2, argv, prefix, ";\n", &tree);
  // The null test has to come before the type is read. On success the wrapper is dropped and its
  // left child, the bare formula, is returned.
  if (res != 0 || tree == nullptr || node_get_type(tree) != wrapper) return nullptr;
  return node_get_left(tree);
}

Node* read_kind(PellumEnv* env, SymbTable* st, const char* text, const char* prefix, int wrapper,
                const char* what) {
  // A missing environment or symbol table gives NULL with no message, and is tested first because
  // building TRUE needs the environment.
  if (env == nullptr || st == nullptr) return nullptr;
  if (text == nullptr) return true_of(env);
  Node* expr = read_wrapped(env, prefix, wrapper, text);
  if (expr == nullptr) {
    StreamMgr_print_error(streams_of(env), "Parsing error: formula must be \"%s\".\n", what);
    return nullptr;
  }
  return checked(env, st, expr);
}

}  // namespace

// With kind 102 and text "AG p", the parser receives the prefix "CTLWFF " and the ending ";\n",
// and the left child of the resulting tree is type-checked. With kind 101 there is no prefix and
// the whole tree is the expression.
Node* Compile_read_property(PellumEnv* env, SymbTable* st, const char* text, int kind) {
  if (env == nullptr || st == nullptr) return nullptr;
  if (text == nullptr) return true_of(env);
  Node* expr = nullptr;
  int res = 1;
  if (kind == kPropPsl) {
    // The PSL reader takes the text as its only argument, while the prefixed reader below takes it
    // after an empty first one.
    const char* argv[1] = {text};
    res = Parser_read_psl_from_strings(env, 1, argv, &expr);
  } else {
    Node* tree = nullptr;
    const char* argv[2] = {"", text};
    res = Parser_read_prefixed_args(env, 2, argv, kind_prefix(kind), ";\n", &tree);
    if (tree != nullptr) expr = *kind_prefix(kind) != '\0' ? node_get_left(tree) : tree;
  }
  // Both tests are needed, since a tree left behind by a failed parse must not be used.
  if (res != 0 || expr == nullptr) {
    StreamMgr_print_error(streams_of(env), "Parsing error: expected a \"%s\" expression.\n",
                          kind_name(env, kind));
    return nullptr;
  }
  return checked(env, st, expr);
}

Node* Compile_read_next_expr(PellumEnv* env, SymbTable* st, const char* text) {
  // The prefix and the node type must be changed together, because read_wrapped refuses a tree
  // whose top node is of another type.
  return read_kind(env, st, text, "NEXTWFF ", NEXTWFF, "next expression");
}

Node* Compile_read_simple_expr(PellumEnv* env, SymbTable* st, const char* text) {
  return read_kind(env, st, text, "SIMPWFF ", SIMPWFF, "simple expression");
}

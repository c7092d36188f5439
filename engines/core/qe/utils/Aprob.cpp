// The entry points of the aprob reader, the node builders its scanner and
// grammar use, and the writer of aprob problems.
#include "engines/core/qe/utils/Aprob.h"

#include <cstdlib>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "engines/core/qe/Qe.h"
#include "engines/core/qe/structural/StructuralInt.h"
#include "engines/core/qe/utils/aprobInt.h"

PellumEnv* aprob_env = nullptr;
int aprob_lineno = 1;

namespace {

AprobProblem* result_slot = nullptr;

// Runs the grammar on the scanner's current input; the buffer and the
// result slot are released also when an error unwinds.
int parse(PellumEnv* env, AprobProblem* out) {
  aprob_env = env;
  result_slot = out;
  aprob_lineno = 1;
  int status = 1;
  const bool completed = ErrorMgr_catch(errors_of(env), [&] { status = parser_aprob_parse(); });
  aprob_scan_done();
  result_slot = nullptr;
  if (!completed) ErrorMgr_report_error(errors_of(env), "Parser error");
  return status == 0 ? 0 : 1;
}

}  // namespace

// A declared name of the problem as a name of the symbol table.
Node* Aprob_resolve_name(PellumEnv* env, Node* n) {
  NodeMgr* nm = nodes_of(env);
  switch (node_get_type(n)) {
    case ATOM: return NodeMgr_find_node(nm, DOT, nullptr, NodeMgr_share_node(nm, n));
    case DOT: return NodeMgr_find_node(nm, DOT, Aprob_resolve_name(env, node_get_left(n)), NodeMgr_share_node(nm, node_get_right(n)));
    case ARRAY:
      return NodeMgr_find_node(nm, ARRAY, Aprob_resolve_name(env, node_get_left(n)), NodeMgr_share_node(nm, node_get_right(n)));
    default:
      StreamMgr_print_error(streams_of(env), "A declared name of the problem is not an identifier.\n");
      ErrorMgr_exit(errors_of(env), 1);
  }
}

// The problem's formula with its names resolved; the quantifiers' variable
// lists are names, their bodies expressions.
Node* Aprob_flatten_formula(PellumEnv* env, Node* e) {
  if (e == nullptr) return nullptr;
  NodeMgr* nm = nodes_of(env);
  if (node_get_type(e) == QE_EXISTS) {
    Node* vars = nullptr;
    for (Node* l = node_get_left(e); l != nullptr; l = node_get_right(l)) {
      Node* v = node_get_left(l);
      Node* base = Aprob_resolve_name(env, node_get_type(v) == NEXT ? node_get_left(v) : v);
      // The engines take every bound name for a variable: refuse any other.
      if (!SymbTable_is_symbol_var(symbols_of(env), base)) {
        const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), base));
        const std::string message = std::string("qe_go: \"")
                                        .append(text != nullptr ? text.get() : "")
                                        .append("\" is quantified but is not a declared variable.\n");
        Qe_error(env, "%s", message.c_str());
      }
      Node* name = node_get_type(v) == NEXT ? NodeMgr_find_node(nm, NEXT, base, nullptr) : base;
      vars = NodeMgr_find_node(nm, CONS, name, vars);
    }
    Node* ordered = nullptr;
    for (Node* l = vars; l != nullptr; l = node_get_right(l)) ordered = NodeMgr_find_node(nm, CONS, node_get_left(l), ordered);
    return NodeMgr_find_node(nm, QE_EXISTS, ordered, Aprob_flatten_formula(env, node_get_right(e)));
  }
  if (structural_is_quantifier_free(e)) {
    return Flattener_flatten_expr(PellumEnv_get<Flattener>(env, ENV_FLATTENER), symbols_of(env), e, nullptr);
  }
  return NodeMgr_find_node(nm, node_get_type(e), Aprob_flatten_formula(env, node_get_left(e)), Aprob_flatten_formula(env, node_get_right(e)));
}

NodeMgr* aprob_nodes() { return PellumEnv_get<NodeMgr>(aprob_env, ENV_NODE_MGR); }
Node* aprob_new(int type, Node* left, Node* right) { return NodeMgr_new_node(aprob_nodes(), type, left, right); }
Node* aprob_lined(int type, Node* left, Node* right, int line) {
  return NodeMgr_new_lined_node(aprob_nodes(), type, left, right, line);
}
Node* aprob_cons(Node* head, Node* tail) { return NodeMgr_cons(aprob_nodes(), head, tail); }
Node* aprob_share(Node* node) { return NodeMgr_share_node(aprob_nodes(), node); }

Node* aprob_make_predicate(Node* expr, Node* name, int line) {
  NodeMgr* nm = aprob_nodes();
  if (name == nullptr) {
    const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(aprob_env, ENV_WFF_PRINTER), expr));
    const std::string quoted = std::string("\"").append(text != nullptr ? text.get() : "").append("\"");
    UString* s = UStringMgr_find_string(PellumEnv_get<UStringMgr>(aprob_env, ENV_USTRING_MANAGER), quoted.c_str());
    name = NodeMgr_find_node(nm, DOT, nullptr, NodeMgr_find_node(nm, ATOM, node_from_ptr(s), nullptr));
  }
  Node* index = NodeMgr_new_lined_node(nm, NUMBER, node_from_int(0), nullptr, line);
  return NodeMgr_new_lined_node(nm, PRED, NodeMgr_new_lined_node(nm, EQDEF, name, expr, line), index, line);
}

Node* aprob_make_case_failure() {
  return ErrorMgr_make_failure(errors_of(aprob_env), "case conditions are not exhaustive", 1, aprob_lineno);
}

void aprob_store_result(Node* problem) {
  if (result_slot != nullptr) *result_slot = problem;
}

bool aprob_is_name(Node* n) {
  const int type = node_get_type(n);
  return type == ATOM || type == DOT || type == ARRAY || type == SELF;
}

bool parser_aprob_report_error_at(const char* message, int line) {
  ErrorMgr* errors = errors_of(aprob_env);
  pellum_yylineno = line;
  ErrorMgr_print_location(errors);
  StreamMgr_print_error(streams_of(aprob_env), ": %s\n", message);
  if (get_batch(aprob_env)) ErrorMgr_finish_error(errors);
  return true;
}

void parser_aprob_error(const char* message) {
  StreamMgr* streams = streams_of(aprob_env);
  StreamMgr_print_error(streams, "\nfile stdin: ");
  if (aprob_lineno != 0) StreamMgr_print_error(streams, "line %d: ", aprob_lineno);
  StreamMgr_print_error(streams, "at token \"%s\": %s\n", aprob_token_text(), message);
  if (get_batch(aprob_env)) {
    ErrorMgr* errors = errors_of(aprob_env);
    StreamMgr_print_error(streams, "\n");
    ErrorMgr_print_definition_contexts(errors);
    ErrorMgr_exit(errors, 1);
  }
}

AprobProblem AprobProblem_create(NodeMgr* nodes, Node* vars, Node* preds, Node* mirrors, Node* formula) {
  return NodeMgr_cons(nodes, vars, NodeMgr_cons(nodes, preds, NodeMgr_cons(nodes, mirrors, formula)));
}

Node* AprobProblem_get_vars(AprobProblem p) { return node_get_left(p); }
Node* AprobProblem_get_preds(AprobProblem p) { return node_get_left(node_get_right(p)); }
Node* AprobProblem_get_mirrors(AprobProblem p) { return node_get_left(node_get_right(node_get_right(p))); }
Node* AprobProblem_get_formula(AprobProblem p) { return node_get_right(node_get_right(node_get_right(p))); }

int Aprob_parse_stream(PellumEnv* env, AprobProblem* out, std::FILE* stream) {
  aprob_env = env;
  aprob_scan_stream(stream != nullptr ? stream : StreamMgr_get_input_stream(streams_of(env)));
  return parse(env, out);
}

int Aprob_parse_string(PellumEnv* env, AprobProblem* out, const char* text) {
  aprob_env = env;
  aprob_scan_text(text);
  return parse(env, out);
}

void Aprob_write_problem(PellumEnv* env, std::FILE* out, Node* formula) {
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  Set_t vars = Qe_get_free_vars(env, formula);
  // Each variable once, declared by its base name.
  Set_t declared = Set_make_empty();
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* v = Set_get_member(vars, it);
    if (node_get_type(v) == ATTIME) {
      Set_release(vars);
      Set_release(declared);
      StreamMgr_nprint_error(streams_of(env), printer, "An aprob problem cannot hold the timed variable %N.\n", v);
      ErrorMgr_exit(errors_of(env), 1);
    }
    declared = Set_add_member(declared, node_get_type(v) == NEXT ? node_get_left(v) : v);
  }
  Set_release(vars);
  for (Set_Iterator_t it = Set_first_iter(declared); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* v = Set_get_member(declared, it);
    std::fprintf(out, "VAR ");
    MasterPrinter_node_to_file(printer, out, v);
    std::fprintf(out, " : ");
    SymbType_print(SymbTable_get_var_type(st, v), printer, out);
    std::fprintf(out, ";\n");
  }
  Set_release(declared);
  std::fprintf(out, "\nABSTRACT\n");
  MasterPrinter_node_to_file(printer, out, formula);
  std::fprintf(out, ";\n");
}

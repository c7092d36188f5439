// The node constructors behind the model grammar's actions.
#include "checker/core/parser/smvGrammarActions.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"

#include <cstdlib>
#include <string>

namespace smv_actions {

namespace {

// Name of the option registered by the abstraction package.
constexpr char kPredicateNameOption[] = "abstraction_use_expression_as_predicate_name";

// Set with the first notice and not cleared here, so the general notice appears at most once per
// process, however many models are parsed.
bool deprecation_announced = false;

}  // namespace

Node* node(int type, Node* left, Node* right) {
  return NodeMgr_new_node(parser_nodes(), type, left, right);
}

Node* lined(int type, Node* left, Node* right, int line) {
  return NodeMgr_new_lined_node(parser_nodes(), type, left, right, line);
}

Node* cons(Node* head, Node* tail) { return NodeMgr_cons(parser_nodes(), head, tail); }

Node* find(int type, Node* left, Node* right) {
  return NodeMgr_find_node(parser_nodes(), type, left, right);
}

// Swaps a newly built node for its hash-consed twin and frees the duplicate. When the manager
// returns the very node passed in, freeing it would leave the caller with a dead pointer, hence
// the comparison.
Node* share_atom(Node* atom) {
  Node* shared = find(node_get_type(atom), node_get_left(atom), node_get_right(atom));
  if (shared != atom) NodeMgr_free_node(parser_nodes(), atom);
  return shared;
}

// Works bottom-up, because a DOT can only be looked up by children that are already shared. For
// a.b, the atoms a and b are shared first, then the old DOT is freed and DOT(a, b) is found. The
// caller must continue with the returned node.
Node* share_tree(Node* tree) {
  if (tree == nullptr) return nullptr;
  if (node_get_type(tree) == DOT) {
    Node* left = share_tree(node_get_left(tree));
    Node* right = share_tree(node_get_right(tree));
    NodeMgr_free_node(parser_nodes(), tree);
    return find(DOT, left, right);
  }
  return share_atom(tree);
}

// Overwrites the value in place, 5 becoming -5, so the node must not come from find, where other
// holders would see the change.
Node* negate_number(Node* number) {
  node_set_left(number, node_from_int(-node_get_int(number)));
  return number;
}

Node* list_reverse(Node* list) { return node_list_reverse(list); }

Node* with_context(Node* context, Node* expr) {
  if (context == nullptr) return expr;
  return node(CONTEXT, context, expr);
}

// Unlike with_context, builds a CONTEXT even for a null context, with an empty left side.
Node* wrap_command(Node* context, Node* expr) {
  Node* flat = context == nullptr ? nullptr : parser_join_context(parser_env, context);
  return find(CONTEXT, flat, expr);
}

Node* make_pred(Node* name, Node* expr, Node* index, int line) {
  // The option is registered by another package, so its presence is tested before its value is
  // read. When it is on, an unnamed predicate is named by its own printed text in double quotes;
  // otherwise the name stays null.
  if (name == nullptr && OptsHandler_is_option_registered(parser_opts(), kPredicateNameOption) &&
      OptsHandler_get_bool_option_value(parser_opts(), kPredicateNameOption)) {
    auto* printer = PellumEnv_get<MasterPrinter>(parser_env, ENV_WFF_PRINTER);
    const CString text(MasterPrinter_node_to_string(printer, expr));
    const std::string quoted = std::string("\"") + (text != nullptr ? text.get() : "") + "\"";
    auto* strings = PellumEnv_get<UStringMgr>(parser_env, ENV_USTRING_MANAGER);
    Node* atom = find(ATOM, node_from_ptr(UStringMgr_find_string(strings, quoted.c_str())), nullptr);
    name = find(DOT, nullptr, atom);
  }
  if (index == nullptr) index = lined(NUMBER, node_from_int(0), nullptr, line);
  return lined(PRED, lined(EQDEF, name, expr, line), index, line);
}

// Builds !(!a op !b), which expresses an operator through its dual: with AND as op the result
// means a or b. Each inner NOT keeps its operand's line for later messages.
Node* negated_dual(int op, Node* a, Node* b, int line) {
  Node* not_a = lined(NOT, a, nullptr, node_get_lineno(a));
  Node* not_b = lined(NOT, b, nullptr, node_get_lineno(b));
  return lined(NOT, lined(op, not_a, not_b, line), nullptr, line);
}

Node* case_branch(Node* cond, Node* value, int line) {
  // Only the literal number 1 qualifies. In backward-compatible mode 1 : x becomes COLON(TRUEEXP,
  // x) with a warning for each such branch; otherwise the number is kept as written.
  const bool deprecated_one = node_get_type(cond) == NUMBER && node_get_int(cond) == 1;
  if (deprecated_one && get_backward_compatibility(parser_opts())) {
    auto* streams = PellumEnv_get<StreamMgr>(parser_env, ENV_STREAM_MANAGER);
    if (!deprecation_announced) {
      deprecation_announced = true;
      StreamMgr_print_error(streams, "\nWARNING *** Option backward_compatibility (-old) is deprecate ***\n");
      StreamMgr_print_error(streams, "WARNING *** and will no longer be supported in future Pellum versions. ***\n\n");
    }
    StreamMgr_print_error(streams, "WARNING (");
    const char* input = get_input_file(parser_opts());
    if (input != nullptr) {
      StreamMgr_print_error(streams, "file %s", input);
    } else {
      StreamMgr_print_error(streams, "file stdin");
    }
    StreamMgr_print_error(streams, ", line %d) : Deprecated use of \"1\" for case condition\n", line);
    cond = node(TRUEEXP, nullptr, nullptr);
  }
  return lined(COLON, cond, value, line);
}

Node* case_failure() {
  return ErrorMgr_make_failure(parser_errmgr(), "case conditions are not exhaustive", 1,
                               pellum_yylineno);
}

// ARRAY is refused here although is_dot_prefix takes it: a[1] may start a longer path but cannot
// name a function.
bool is_function_name(const Node* n) {
  const int t = node_get_type(n);
  return t == ATOM || t == DOT || t == SELF;
}

bool is_dot_prefix(const Node* n) {
  const int t = node_get_type(n);
  return t == ATOM || t == SELF || t == DOT || t == ARRAY;
}

bool is_name(const Node* n) {
  const int t = node_get_type(n);
  return t == ATOM || t == SELF || t == DOT || t == ARRAY;
}

}  // namespace smv_actions

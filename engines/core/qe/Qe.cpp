// The quantifier-elimination package's shared services and front door.
#include "engines/core/qe/Qe.h"

#include <cstdarg>
#include <memory>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qe/qsol/QeQsol.h"
#include "engines/core/qe/structural/QeStructural.h"

namespace {

// Answers quantifier-elimination problems by checking that the expression is well typed and
// handing it to the engine chosen in the options. An elimination first folds directly nested
// exists nodes into one; the structural engine then gets the whole expression, while the SMT
// engine gets one quantifier at a time, innermost first, through a bottom-up walk. A projection
// goes to its engine unchanged and yields a BDD. The SMT engine calls back into the helpers here
// for variable sets, layers and error exits. The options must be registered before the two
// front-door functions run, since these read them on each call.
constexpr char kEngine[] = "qe.engine";
constexpr char kOutputDir[] = "qe.output_dir";

// Appends copies of the names, so the result does not depend on the symbol table's own list. A
// null or unknown class adds nothing, and a listed name with no layer behind it is skipped.
void add_class_layers(SymbTable* st, const char* class_name, std::vector<std::string>* out) {
  if (class_name == nullptr || !SymbTable_layer_class_exists(st, class_name)) return;
  for (const char* name : *SymbTable_get_class_layer_names(st, class_name)) {
    if (SymbTable_get_layer(st, name) != nullptr) out->emplace_back(name);
  }
}

// The tree walks below stop at these types without reading their children. A new literal type
// belongs in this list too, or the walks would descend into it.
bool is_constant_leaf(int type) {
  switch (type) {
    case TRUEEXP:
    case FALSEEXP:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case FAILURE: return true;
    default: return false;
  }
}

// Collects the variable leaves; `bound` (when given) removes the variables
// bound by the `exists` nodes above a leaf.
void collect_vars(PellumEnv* env, Node* e, Set_t* out, bool free_only) {
  if (e == nullptr) return;
  SymbTable* st = symbols_of(env);
  const int type = node_get_type(e);
  if (is_constant_leaf(type)) return;
  switch (type) {
    case ATTIME:
    case NEXT:
      // The whole node is the member, not the variable under it, so x and next(x) count as two
      // different variables of a problem.
      if (SymbTable_is_symbol_var(st, node_get_left(e))) {
        *out = Set_add_member(*out, e);
        return;
      }
      if (type == NEXT) {
        // next() of a compound expression: next() of each of its variables.
        Set_t inner = Set_make_empty();
        collect_vars(env, node_get_left(e), &inner, free_only);
        // For next(x + y) the inner set is {x, y} and the members added are next(x) and next(y).
        // The separate set keeps variables already in the caller's set from being wrapped as well.
        for (Set_Iterator_t it = Set_first_iter(inner); !Set_is_end_iter(it); it = Set_next_iter(it)) {
          *out = Set_add_member(*out, ExprMgr_next(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER),
                                                   Set_get_member(inner, it), st));
        }
        Set_release(inner);
        return;
      }
      collect_vars(env, node_get_left(e), out, free_only);
      return;
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
      if (SymbTable_is_symbol_var(st, e)) {
        *out = Set_add_member(*out, e);
        return;
      }
      // A plain name that is no variable ends the walk. An ARRAY or BIT that is not itself a
      // variable is still opened, so variables in its operands are found.
      if (type == ATOM || type == DOT) return;
      break;
    case QE_EXISTS:
      // The subtraction works on the body's own set, which limits it to this quantifier's scope:
      // in (exists a : a & b) & a the node yields {b}, the outer a is still collected, and the
      // result is {a, b}. Without free_only the general walk below also visits the list of bound
      // variables.
      if (free_only) {
        Set_t body = Set_make_empty();
        collect_vars(env, node_get_right(e), &body, free_only);
        Set_t bound = Set_make_from_list(node_get_left(e));
        body = Set_difference(body, bound);
        Set_release(bound);
        *out = Set_union(*out, body);
        Set_release(body);
        return;
      }
      break;
    default: break;
  }
  collect_vars(env, node_get_left(e), out, free_only);
  collect_vars(env, node_get_right(e), out, free_only);
}

// Whether `e` holds a bit of the encoding of one of the variables `vars`.
bool mentions_bits_of(Node* e, Node* vars) {
  if (e == nullptr) return false;
  if (node_get_type(e) == BIT) {
    for (Node* l = vars; l != nullptr; l = node_get_right(l)) {
      // Comparing pointers is enough because nodes are hash-consed: the same variable is the same
      // node.
      if (node_get_left(l) == node_get_left(e)) return true;
    }
    return false;
  }
  if (is_constant_leaf(node_get_type(e)) || node_get_type(e) == ATOM) return false;
  return mentions_bits_of(node_get_left(e), vars) || mentions_bits_of(node_get_right(e), vars);
}

// Replaces every `exists` node, innermost first, by its elimination.
Node* eliminate_each(PellumEnv* env, const QeQsolParams& params, Node* e) {
  if (e == nullptr) return nullptr;
  const int type = node_get_type(e);
  if (is_constant_leaf(type) || type == ATOM || type == DOT) return e;
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  if (type == QE_EXISTS) {
    Node* body = eliminate_each(env, params, node_get_right(e));
    // An inner elimination answers over the bits of the variables it kept:
    // an outer quantifier over one of those no longer binds what it names.
    if (body != node_get_right(e) && mentions_bits_of(body, node_get_left(e))) {
      Qe_error(env,
               "qe_go: a variable bound by a quantifier occurs free under an inner quantifier of its body: "
               "such nesting cannot be eliminated.\n");
    }
    // The quantifier is rebuilt over the eliminated body, so the engine does not meet another
    // exists node inside it.
    return Qe_Qsol_quantifier_elimination(params, env, NodeMgr_find_node(nm, QE_EXISTS, node_get_left(e), body));
  }
  Node* left = eliminate_each(env, params, node_get_left(e));
  Node* right = eliminate_each(env, params, node_get_right(e));
  // Handing back the same node for an unchanged subtree saves a rebuild, and it lets the exists
  // case above tell by pointer whether its body held an eliminated quantifier.
  if (left == node_get_left(e) && right == node_get_right(e)) return e;
  return NodeMgr_find_node(nm, type, left, right);
}

// `exists a : exists b : body` as the one quantifier `exists a, b : body`,
// at any depth: both engines eliminate a quantifier over a body free of
// quantifiers, and an inner one eliminated first would leave the outer one
// a body over the encoding's bits instead of the variables it binds.
Node* merge_nested_exists(NodeMgr* nm, Node* e) {
  if (e == nullptr) return nullptr;
  const int type = node_get_type(e);
  if (is_constant_leaf(type) || type == ATOM || type == DOT) return e;
  if (type == QE_EXISTS) {
    Node* vars = node_get_left(e);
    // The body is merged before this node is looked at, so a chain of three or more quantifiers
    // has already shrunk to one below this level.
    Node* body = merge_nested_exists(nm, node_get_right(e));
    if (body == nullptr || node_get_type(body) != QE_EXISTS) {
      return body == node_get_right(e) ? e : NodeMgr_find_node(nm, QE_EXISTS, vars, body);
    }
    std::vector<Node*> names;
    for (Node* l = vars; l != nullptr; l = node_get_right(l)) names.push_back(node_get_left(l));
    Node* merged = node_get_left(body);
    // Prepending in reverse keeps the order of binding: names a, b before an inner list c first
    // give b, c and then a, b, c. The inner list is reused as the tail and not altered.
    for (auto it = names.rbegin(); it != names.rend(); ++it) merged = NodeMgr_find_node(nm, CONS, *it, merged);
    return NodeMgr_find_node(nm, QE_EXISTS, merged, node_get_right(body));
  }
  Node* left = merge_nested_exists(nm, node_get_left(e));
  Node* right = merge_nested_exists(nm, node_get_right(e));
  if (left == node_get_left(e) && right == node_get_right(e)) return e;
  return NodeMgr_find_node(nm, type, left, right);
}

// A problem reaches an engine well typed (the checker reports what is not).
void check_types(PellumEnv* env, Node* expr) {
  if (TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(symbols_of(env)), expr, nullptr)) return;
  Qe_error(env, "The problem is not well typed.\n");
}

}  // namespace

void Qe_error(PellumEnv* env, const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::vfprintf(StreamMgr_get_error_stream(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER)), fmt, args);
  // The argument list is closed before the exit, because control does not come back from it.
  va_end(args);
  ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
}

std::vector<std::string> Qe_get_layer_names(PellumEnv* env) {
  SymbTable* st = symbols_of(env);
  std::vector<std::string> names;
  // The model's layers come first. A layer belonging to both classes is listed twice, which the
  // commit below tolerates.
  add_class_layers(st, SymbTable_get_default_layers_class_name(st), &names);
  add_class_layers(st, QE_LAYER_CLASS, &names);
  return names;
}

void Qe_commit_layers(PellumEnv* /*env*/, BaseEnc* enc, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // Skipping a layer the encoder already has makes repeated calls and duplicate names harmless.
    if (!BaseEnc_layer_occurs(enc, name.c_str())) BaseEnc_commit_layer(enc, name.c_str());
  }
}

void Qe_commit_layers(PellumEnv* env, BaseEnc* enc) { Qe_commit_layers(env, enc, Qe_get_layer_names(env)); }

Set_t Qe_get_free_vars(PellumEnv* env, Node* expr) {
  Set_t vars = Set_make_empty();
  collect_vars(env, expr, &vars, false);
  return vars;
}

Set_t extract_free_variables(PellumEnv* env, Node* expr) {
  Set_t vars = Set_make_empty();
  collect_vars(env, expr, &vars, true);
  return vars;
}

void Qe_register_options(PellumEnv* env) {
  OptsHandler* opts = opts_of(env);
  static const Opts_EnumRec engines[] = {{"qsol", QE_ENGINE_QSOL}, {"structural", QE_ENGINE_STRUCTURAL}};
  OptsHandler_register_enum_option(opts, kEngine, "qsol", engines, 2, true);
  OptsHandler_register_generic_option(opts, kOutputDir, "", true);
  Qe_Qsol_register_options(opts);
  Qe_Structural_register_options(opts);
}

void Qe_remove_options(PellumEnv* env) {
  OptsHandler* opts = opts_of(env);
  Qe_Structural_remove_options(opts);
  Qe_Qsol_remove_options(opts);
  OptsHandler_remove_option(opts, kOutputDir);
  OptsHandler_remove_option(opts, kEngine);
}

const char* Qe_get_output_dir(PellumEnv* env) {
  const char* dir = OptsHandler_get_string_option_value(opts_of(env), kOutputDir);
  return dir != nullptr && *dir != '\0' ? dir : nullptr;
}

bdd_ptr Qe_allsmt(PellumEnv* env, Set_t keep, Node* expr) {
  check_types(env, expr);
  OptsHandler* opts = opts_of(env);
  if (OptsHandler_get_enum_option_value(opts, kEngine) == QE_ENGINE_STRUCTURAL) {
    return Qe_Structural_allsmt(Qe_Structural_params_from_options(opts), env, keep, expr);
  }
  return Qe_Qsol_allsmt(Qe_Qsol_params_from_options(opts), env, keep, expr);
}

Node* Qe_quantifier_elimination(PellumEnv* env, Node* expr) {
  check_types(env, expr);
  // Merging has to come before the choice of engine: with exists a : exists b : body, eliminating
  // b first could leave a body over bits of a, which eliminate_each rejects with an error.
  expr = merge_nested_exists(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), expr);
  OptsHandler* opts = opts_of(env);
  if (OptsHandler_get_enum_option_value(opts, kEngine) == QE_ENGINE_STRUCTURAL) {
    return Qe_Structural_quantifier_elimination(Qe_Structural_params_from_options(opts), env, expr);
  }
  return eliminate_each(env, Qe_Qsol_params_from_options(opts), expr);
}

// The quantifier-elimination package's shared services and front door.
#include "engines/core/qe/Qe.h"

#include <cstdarg>
#include <memory>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qe/qsol/QeQsol.h"
#include "engines/core/qe/structural/QeStructural.h"

namespace {

constexpr char kEngine[] = "qe.engine";
constexpr char kOutputDir[] = "qe.output_dir";

SymbTable* symbols_of(PellumEnv* env) { return PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE); }
OptsHandler* opts_of(PellumEnv* env) { return PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER); }

void add_class_layers(SymbTable* st, const char* class_name, std::vector<std::string>* out) {
  if (class_name == nullptr || !SymbTable_layer_class_exists(st, class_name)) return;
  for (const char* name : *SymbTable_get_class_layer_names(st, class_name)) {
    if (SymbTable_get_layer(st, name) != nullptr) out->emplace_back(name);
  }
}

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
      if (SymbTable_is_symbol_var(st, node_get_left(e))) {
        *out = Set_add_member(*out, e);
        return;
      }
      if (type == NEXT) {
        // next() of a compound expression: next() of each of its variables.
        Set_t inner = Set_make_empty();
        collect_vars(env, node_get_left(e), &inner, free_only);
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
      if (type == ATOM || type == DOT) return;
      break;
    case QE_EXISTS:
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

// Replaces every `exists` node, innermost first, by its elimination.
Node* eliminate_each(PellumEnv* env, const QeQsolParams& params, Node* e) {
  if (e == nullptr) return nullptr;
  const int type = node_get_type(e);
  if (is_constant_leaf(type) || type == ATOM || type == DOT) return e;
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  if (type == QE_EXISTS) {
    Node* body = eliminate_each(env, params, node_get_right(e));
    return Qe_Qsol_quantifier_elimination(params, env, NodeMgr_find_node(nm, QE_EXISTS, node_get_left(e), body));
  }
  Node* left = eliminate_each(env, params, node_get_left(e));
  Node* right = eliminate_each(env, params, node_get_right(e));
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
  va_end(args);
  ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
}

std::vector<std::string> Qe_get_layer_names(PellumEnv* env) {
  SymbTable* st = symbols_of(env);
  std::vector<std::string> names;
  add_class_layers(st, SymbTable_get_default_layers_class_name(st), &names);
  add_class_layers(st, QE_LAYER_CLASS, &names);
  return names;
}

void Qe_commit_layers(PellumEnv* /*env*/, BaseEnc* enc, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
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
  OptsHandler* opts = opts_of(env);
  if (OptsHandler_get_enum_option_value(opts, kEngine) == QE_ENGINE_STRUCTURAL) {
    return Qe_Structural_quantifier_elimination(Qe_Structural_params_from_options(opts), env, expr);
  }
  return eliminate_each(env, Qe_Qsol_params_from_options(opts), expr);
}

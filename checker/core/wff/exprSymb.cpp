// The expression manager's questions to the symbol table and its type
// checker (see exprSymb.h). Types are asked of the type checker with no
// context; identifiers are resolved in the given context (none by default).
//
// Constant evaluation is the compiler's (defines and parameters are
// expanded); the dependency question walks the expression itself, expanding
// defines through the symbol table, and answers false for names it does not
// know instead of raising an error.
#include "checker/core/wff/exprSymb.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/wff/exprInt.h"

namespace expr_st {

namespace {

SymbType *type_of(SymbTable *st, Node *e, Node *ctx = nullptr) {
  if (st == nullptr || e == nullptr)
    return nullptr;
  TypeChecker *checker = SymbTable_get_type_checker(st);
  if (checker == nullptr)
    return nullptr;
  return TypeChecker_get_expression_type(checker, e, ctx);
}

bool is_identifier(const Node *e) {
  if (e == nullptr)
    return false;
  const int type = node_get_type(e);
  return type == ATOM || type == DOT || type == ARRAY;
}

// The fully qualified name of an identifier, null when it does not resolve.
Node *resolve(SymbTable *st, Node *id, Node *ctx) {
  SymbLookup *lookup = SymbTable_resolve_symbol(st, id, ctx);
  if (lookup == nullptr || !SymbLookup_is_defined(lookup))
    return nullptr;
  return SymbLookup_get_resolved_name(lookup);
}

} // namespace

PellumEnv *environment(SymbTable *st) {
  return st != nullptr ? SymbTable_get_environment(st) : nullptr;
}

bool is_boolean_typed(SymbTable *st, Node *e) {
  SymbType *t = type_of(st, e);
  return t != nullptr && SymbType_is_boolean(t);
}
bool is_set_typed(SymbTable *st, Node *e) {
  SymbType *t = type_of(st, e);
  return t != nullptr && SymbType_is_set(t);
}
bool is_word_typed(SymbTable *st, Node *e) {
  SymbType *t = type_of(st, e);
  return t != nullptr && SymbType_is_word(t);
}
bool is_integer_typed(SymbTable *st, Node *e) {
  SymbType *t = type_of(st, e);
  return t != nullptr && SymbType_is_integer(t);
}
int unsigned_word_width(SymbTable *st, Node *e) {
  SymbType *t = type_of(st, e);
  if (t == nullptr || !SymbType_is_unsigned_word(t))
    return -1;
  return SymbType_get_word_width(t);
}

bool is_declared_constant(SymbTable *st, Node *e) {
  return st != nullptr && e != nullptr && SymbTable_is_symbol_constant(st, e);
}

Node *eval_to_constant(SymbTable *st, Node *e) {
  if (expr::is_num(e) || expr::is_word(e))
    return e;
  if (st == nullptr || e == nullptr)
    return nullptr;
  PellumEnv *env = SymbTable_get_environment(st);
  if (PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER) == nullptr || !PellumEnv_has_value(env, ENV_FLATTENER))
    return nullptr;
  return Compile_eval_to_constant(st, e, nullptr);
}

int symbol_category(SymbTable *st, Node *id) {
  if (st == nullptr)
    return 0;
  Node *name = resolve(st, id, nullptr);
  return name != nullptr ? SymbTable_get_symbol_category(st, name) : 0;
}

bool is_frozen_var(SymbTable *st, Node *id) {
  if (st == nullptr)
    return false;
  Node *name = resolve(st, id, nullptr);
  return name != nullptr && SymbTable_is_symbol_frozen_var(st, name);
}

// The type checker exports no query of its memo: every type counts as not
// yet computed.
bool has_memoized_type(SymbTable *, Node *, Node *) { return false; }

bool is_boolean_typed_in(SymbTable *st, Node *e, Node *ctx) {
  SymbType *t = type_of(st, e, ctx);
  return t != nullptr && SymbType_is_boolean(t);
}

namespace {

// Inputs anywhere, or state variables under NEXT, defines expanded.
class DependencyWalk {
public:
  explicit DependencyWalk(SymbTable *st)
      : st_(st), nodes_(PellumEnv_get<NodeMgr>(SymbTable_get_environment(st), ENV_NODE_MGR)),
        memo_(new_assoc()) {}
  ~DependencyWalk() { assoc_free(memo_); }
  DependencyWalk(const DependencyWalk &) = delete;
  DependencyWalk &operator=(const DependencyWalk &) = delete;

  bool run(Node *e, Node *ctx, bool in_next) {
    if (e == nullptr)
      return false;
    const int type = node_get_type(e);
    if (type == CONTEXT)
      return run(node_get_right(e), node_get_left(e), in_next);
    if (type == NEXT)
      return run(node_get_left(e), ctx, true);
    if (is_leaf(type))
      return false;
    Node *key = NodeMgr_find_node(nodes_, in_next ? NEXT : CONTEXT, ctx, e);
    if (void *hit = assoc_find(memo_, key))
      return hit == yes();
    assoc_insert(memo_, key, no()); // a define met again on its own path adds nothing
    const bool depends = is_identifier(e) ? identifier(e, ctx, in_next)
                                          : run(node_get_left(e), ctx, in_next) ||
                                                run(node_get_right(e), ctx, in_next);
    assoc_insert(memo_, key, depends ? yes() : no());
    return depends;
  }

private:
  static bool is_leaf(int type) {
    return type == NUMBER || type == TRUEEXP || type == FALSEEXP || type == FAILURE ||
           (type >= NUMBER_UNSIGNED_WORD && type <= NUMBER_EXP) || type == BIT;
  }
  static void *yes() { return reinterpret_cast<void *>(2); }
  static void *no() { return reinterpret_cast<void *>(1); }

  bool identifier(Node *e, Node *ctx, bool in_next) {
    Node *name = resolve(st_, e, ctx);
    if (name == nullptr) {
      // An array subscript that is no symbol: look at its parts.
      if (node_get_type(e) != ARRAY)
        return false;
      return run(node_get_left(e), ctx, in_next) || run(node_get_right(e), ctx, in_next);
    }
    if (SymbTable_is_symbol_input_var(st_, name))
      return true;
    if (SymbTable_is_symbol_state_var(st_, name))
      return in_next;
    if (SymbTable_is_symbol_define(st_, name))
      return run(SymbTable_get_define_body(st_, name), SymbTable_get_define_context(st_, name),
                 in_next);
    // A module's parameter reads what its actual parameter reads, in the
    // instance's own context; an array define what its elements read.
    if (SymbTable_is_symbol_parameter(st_, name))
      return run(SymbTable_get_actual_parameter(st_, name), SymbTable_get_actual_parameter_context(st_, name), in_next);
    if (SymbTable_is_symbol_array_define(st_, name))
      return run(SymbTable_get_array_define_body(st_, name), SymbTable_get_array_define_context(st_, name), in_next);
    // An array of variables read as a whole (at an index that is no
    // constant): its elements are inputs, or state variables.
    if (SymbTable_is_symbol_variable_array(st_, name)) return SymbTable_is_input_variable_array(st_, name) || in_next;
    return false;
  }

  SymbTable *st_;
  NodeMgr *nodes_;
  hash_ptr memo_;
};

} // namespace

bool depends_on_inputs_or_next(SymbTable *st, Node *e, Node *ctx) {
  if (st == nullptr)
    return false;
  DependencyWalk walk(st);
  return walk.run(e, ctx, false);
}

} // namespace expr_st

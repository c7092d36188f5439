// The flattener master, its walker base, the definition table and the
// compile-level flattening entry points. Definitions are memoised per symbol
// table in a handled hash that is emptied whenever a symbol is removed; while
// a define's body is being flattened its entry holds an in-progress marker so
// that a define reaching itself is reported instead of looping.
#include "checker/core/compile/flattening/Flattener.h"

#include <cstdint>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"

namespace {

const char* const kDefinitionTable = "compile_flatten_def_hash";

// A value that can never be an expression: marks a define being flattened.
Node* in_progress_marker() { return reinterpret_cast<Node*>(static_cast<intptr_t>(-11)); }

ErrorMgr* errmgr_of(SymbTable* st) {
  return PellumEnv_get<ErrorMgr>(SymbTable_get_environment(st), ENV_ERROR_MANAGER);
}

Flattener* flattener_of(SymbTable* st) {
  PellumEnv* env = SymbTable_get_environment(st);
  if (!PellumEnv_has_value(env, ENV_FLATTENER)) Flattener_Pkg_init(env);
  return PellumEnv_get<Flattener>(env, ENV_FLATTENER);
}

}  // namespace

bool FlattenerBase::can_handle(const Node* expr) const {
  if (expr == nullptr) return handles_null_;
  const int t = node_get_type(expr);
  return t >= low_ && t < low_ + count_;
}

Node* FlattenerBase::flatten(SymbTable* st, hash_ptr, Node*, Node*, int) {
  ErrorMgr_internal_error(errmgr_of(st), "FlattenerBase: Pure virtual method flatten not implemented\n");
}

void Flattener::register_walker(std::unique_ptr<FlattenerBase> walker) {
  walker->set_master(this);
  walkers_.push_back(std::move(walker));
}

Node* Flattener::flatten(SymbTable* st, hash_ptr defs, Node* expr, Node* ctx, int mode) {
  for (auto& w : walkers_) {
    if (w->can_handle(expr)) return w->flatten(st, defs, expr, ctx, mode);
  }
  return nullptr;
}

void Flattener_Pkg_init(PellumEnv* env) {
  Flattener* master = Flattener_create(env);
  master->register_walker(std::unique_ptr<FlattenerBase>(FlattenerCore_create(env, "Flattener core")));
  PellumEnv_set_value(env, ENV_FLATTENER, master);
}

void Flattener_Pkg_quit(PellumEnv* env) {
  auto* master = static_cast<Flattener*>(PellumEnv_remove_value(env, ENV_FLATTENER));
  Flattener_destroy(master);
}

Flattener* Flattener_create(PellumEnv* env) { return new Flattener(env); }
void Flattener_destroy(Flattener* self) { delete self; }

Node* Flattener_flatten(Flattener* self, SymbTable* st, hash_ptr defs, Node* expr, Node* ctx, int mode) {
  return self->flatten(st, defs, expr, ctx, mode);
}

Node* FlattenerBase_flatten(FlattenerBase* self, SymbTable* st, hash_ptr defs, Node* expr, Node* ctx,
                            int mode) {
  if (self->can_handle(expr)) return self->flatten(st, defs, expr, ctx, mode);
  return Flattener_flatten(self->master(), st, defs, expr, ctx, mode);
}

hash_ptr Flattener_get_definition_table(SymbTable* st) {
  return SymbTable_get_handled_hash(st, kDefinitionTable, nullptr, nullptr, nullptr, nullptr,
                                    SymbTable_clear_handled_hash, nullptr);
}

Node* Flattener_flatten_expr(Flattener* self, SymbTable* st, Node* expr, Node* ctx) {
  return Flattener_flatten(self, st, Flattener_get_definition_table(st), expr, ctx,
                           FLATTENER_MODE_KEEP_DEFINES);
}

Node* Flattener_flatten_expr_expanding_defines(Flattener* self, SymbTable* st, Node* expr, Node* ctx) {
  return Flattener_flatten(self, st, Flattener_get_definition_table(st), expr, ctx,
                           FLATTENER_MODE_EXPAND_DEFINES);
}

Node* Flattener_get_definition(Flattener* self, SymbTable* st, Node* name, int mode) {
  if (SymbTable_is_symbol_var(st, name) || SymbTable_is_symbol_constant(st, name)) return name;
  if (SymbTable_is_symbol_array_define(st, name) || SymbTable_is_symbol_variable_array(st, name) ||
      SymbTable_is_symbol_function(st, name)) {
    return name;
  }
  ErrorMgr* errors = errmgr_of(st);
  if (!SymbTable_is_symbol_define(st, name)) ErrorMgr_error_undefined(errors, name);

  hash_ptr defs = Flattener_get_definition_table(st);
  auto* body = static_cast<Node*>(assoc_find(defs, name));
  if (body == in_progress_marker()) ErrorMgr_error_recursively_defined(errors, name);
  if (body == nullptr) {
    // An error inside the body must not leave the marker behind, or the next
    // use of the define would be taken for a recursion.
    ScopeExit drop_marker([&] {
      if (assoc_find(defs, name) == in_progress_marker()) assoc_remove(defs, name);
    });
    assoc_insert(defs, name, in_progress_marker());
    ErrorMgr_io_atom_push(errors, name);
    body = Flattener_flatten(self, st, defs, SymbTable_get_define_body(st, name),
                             SymbTable_get_define_context(st, name), FLATTENER_MODE_EXPAND_DEFINES);
    ErrorMgr_io_atom_pop(errors);
    assoc_insert(defs, name, body);
  }
  return mode == FLATTENER_MODE_EXPAND_DEFINES ? body : name;
}

void Flattener_forget_definition(Flattener*, SymbTable* st, Node* name) {
  hash_ptr defs = Flattener_get_definition_table(st);
  if (assoc_find(defs, name) != nullptr) assoc_insert(defs, name, nullptr);
}

namespace {

// Runs a flattening under a catch point; an error is reported (location and
// pending definition contexts) and passed on to the next catch point.
template <class F> Node* flatten_guarded(SymbTable* st, F&& body) {
  ErrorMgr* errors = errmgr_of(st);
  Node* result = nullptr;
  const bool done = ErrorMgr_catch(errors, [&] { result = body(); });
  if (!done) ErrorMgr_finish_error(errors);
  return result;
}

}  // namespace

Node* Compile_flatten_expr(SymbTable* st, Node* expr, Node* ctx) {
  Flattener* master = flattener_of(st);
  return flatten_guarded(st, [&] { return Flattener_flatten_expr(master, st, expr, ctx); });
}

Node* Compile_flatten_expr_expanding_defines(SymbTable* st, Node* expr, Node* ctx) {
  Flattener* master = flattener_of(st);
  return flatten_guarded(st, [&] { return Flattener_flatten_expr_expanding_defines(master, st, expr, ctx); });
}

Node* Compile_get_flattened_definition(SymbTable* st, Node* name, int mode) {
  return Flattener_get_definition(flattener_of(st), st, name, mode);
}

// The flattener: turns an expression written inside a module instance into
// a flat expression over fully qualified symbols of the symbol table. The
// master (stored in the environment under ENV_FLATTENER) owns walkers derived
// from FlattenerBase and hands each expression to the first walker that
// handles it; FlattenerCore covers every core node type. Mode 0 keeps defines
// as their flat names, mode 1 replaces them by their flattened bodies; in both
// modes every define met is flattened once and memoised in the symbol table's
// definition table, which detects recursive definitions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/utils/assoc.h"

class SymbTable;
class Flattener;

enum FlattenerMode { FLATTENER_MODE_KEEP_DEFINES = 0, FLATTENER_MODE_EXPAND_DEFINES = 1 };

// A flattening walker over the node types [low, low + count).
class FlattenerBase {
 public:
  FlattenerBase(PellumEnv* env, std::string name, int low, int count, bool handles_null)
      : env_(env), name_(std::move(name)), low_(low), count_(count), handles_null_(handles_null) {}
  virtual ~FlattenerBase() = default;
  FlattenerBase(const FlattenerBase&) = delete;
  FlattenerBase& operator=(const FlattenerBase&) = delete;

  bool can_handle(const Node* expr) const;
  const std::string& name() const { return name_; }
  void set_master(Flattener* master) { master_ = master; }
  Flattener* master() const { return master_; }
  PellumEnv* env() const { return env_; }

  // Flattens one expression (its own rules); sub-expressions go through
  // FlattenerBase_flatten.
  virtual Node* flatten(SymbTable* st, hash_ptr defs, Node* expr, Node* ctx, int mode);

 private:
  PellumEnv* env_;
  std::string name_;
  int low_;
  int count_;
  bool handles_null_;
  Flattener* master_ = nullptr;
};

class Flattener {
 public:
  explicit Flattener(PellumEnv* env) : env_(env) {}
  void register_walker(std::unique_ptr<FlattenerBase> walker);
  Node* flatten(SymbTable* st, hash_ptr defs, Node* expr, Node* ctx, int mode);
  PellumEnv* env() const { return env_; }

 private:
  PellumEnv* env_;
  std::vector<std::unique_ptr<FlattenerBase>> walkers_;
};

// Package.
void Flattener_Pkg_init(PellumEnv* env);
void Flattener_Pkg_quit(PellumEnv* env);
Flattener* Flattener_create(PellumEnv* env);
void Flattener_destroy(Flattener* self);
FlattenerBase* FlattenerCore_create(PellumEnv* env, const char* name);

// Flattening.
Node* Flattener_flatten(Flattener* self, SymbTable* st, hash_ptr defs, Node* expr, Node* ctx, int mode);
Node* FlattenerBase_flatten(FlattenerBase* self, SymbTable* st, hash_ptr defs, Node* expr, Node* ctx,
                            int mode);
Node* Flattener_flatten_expr(Flattener* self, SymbTable* st, Node* expr, Node* ctx);
Node* Flattener_flatten_expr_expanding_defines(Flattener* self, SymbTable* st, Node* expr, Node* ctx);
Node* Flattener_get_definition(Flattener* self, SymbTable* st, Node* name, int mode);
void Flattener_forget_definition(Flattener* self, SymbTable* st, Node* name);
// The symbol table's definition table (created on first use).
hash_ptr Flattener_get_definition_table(SymbTable* st);

// Compile-level entry points.
Node* Compile_flatten_expr(SymbTable* st, Node* expr, Node* ctx);
Node* Compile_flatten_expr_expanding_defines(SymbTable* st, Node* expr, Node* ctx);
Node* Compile_get_flattened_definition(SymbTable* st, Node* name, int mode);
// Forgets a module of the module table and the stored flattening of name.
void Compile_forget_symbol(PellumEnv* env, Node* name);
// The value of expr read in context when it folds to a NUMBER or a word
// constant; null otherwise.
Node* Compile_eval_to_constant(SymbTable* st, Node* expr, Node* context);
// The integer of a NUMBER, the unsigned value of a word constant.
int compile_flatten_get_int(Node* constant);
// The NUMBERs low..high (empty when low > high).
Node* Compile_make_int_range_list(PellumEnv* env, int low, int high);
// The flat name of name written in context, normalised.
Node* Compile_join_context(PellumEnv* env, Node* context, Node* name);
// What an identifier stands for: parameters and defines followed to their
// values, NEXT kept.
Node* Compile_follow_identifier(SymbTable* st, Node* expr, Node* context);

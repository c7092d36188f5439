// The expression-level model simplifier: learns the facts a flattened model
// forces (a variable equal to an expression in every state, at the initial
// state or across one transition), substitutes them through the model with
// three equality inliners (current-state, initial and next-state
// occurrences), and builds a new model in which every variable fixed by an
// invariant fact is a DEFINE of its value.
//
// Calling order: create, optional flag setters, ModelSimplifierExpr_learn,
// any number of assumptions and properties, model_simplifier_build_new_language,
// then build the FSM, write the model or read the new table and hierarchy,
// then release the define caches and destroy. The simplifier owns the new
// symbol table; ModelSimplifier_simplify_sexp_fsm hands it to the new FSM.
#pragma once

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/Node.h"

class SexpFsm;
class FlatHierarchy;
class FsmBuilder;
class SexpInliner;
class Prop;

struct ModelSimplifierExpr {
  PellumEnv* env = nullptr;
  bool learned = false;
  SexpFsm* source_fsm = nullptr;               // not owned
  FlatHierarchy* source_hierarchy = nullptr;   // not owned
  SymbTable* source_symb_table = nullptr;      // not owned
  FlatHierarchy* new_hierarchy = nullptr;      // owned once built
  std::unique_ptr<SymbTable, void (*)(SymbTable*)> new_symb_table{nullptr, SymbTable_destroy};  // owned once built
  FsmBuilder* fsm_builder = nullptr;
  SexpInliner* cur_inliner = nullptr;
  SexpInliner* init_inliner = nullptr;
  SexpInliner* next_inliner = nullptr;
  std::unordered_map<Prop*, Node*> spec_map;
  // Removed variable -> the learned fact that defines it, in learning order.
  std::unordered_map<Node*, Node*> removed_vars;
  std::vector<Node*> removed_order;
  std::unordered_set<Node*> forced_lhs;
  std::vector<Node*> init_equalities;
  std::vector<Node*> trans_equalities;
  std::unordered_map<Node*, Node*> assign_memo;
  std::vector<Node*> declared_defines;
  std::vector<Prop*> properties;
  bool defines_enabled = true;
  bool define_inlining = true;
  bool property_rewriting = false;
};

ModelSimplifierExpr* ModelSimplifierExpr_create(SexpFsm* fsm);
void ModelSimplifierExpr_destroy(ModelSimplifierExpr* self);

void ModelSimplifierExpr_disable_defines(ModelSimplifierExpr* self);
void ModelSimplifierExpr_enable_defines(ModelSimplifierExpr* self);
void ModelSimplifierExpr_disable_define_inlining(ModelSimplifierExpr* self);
void ModelSimplifierExpr_enable_define_inlining(ModelSimplifierExpr* self);
void ModelSimplifierExpr_disable_property_rewriting(ModelSimplifierExpr* self);
void ModelSimplifierExpr_enable_property_rewriting(ModelSimplifierExpr* self);

void ModelSimplifierExpr_learn(ModelSimplifierExpr* self);
void ModelSimplifierExpr_learn_from_true_invariants(ModelSimplifierExpr* self);
void ModelSimplifierExpr_add_assumption(ModelSimplifierExpr* self, Node* expr);
void ModelSimplifierExpr_add_property(ModelSimplifierExpr* self, Prop* prop);

void model_simplifier_build_new_language(ModelSimplifierExpr* self);
SexpFsm* ModelSimplifierExpr_build_sexp_fsm(ModelSimplifierExpr* self);
void ModelSimplifierExpr_release_define_caches(ModelSimplifierExpr* self);
int ModelSimplifierExpr_write(ModelSimplifierExpr* self, std::FILE* out);
// changed may be null.
Node* ModelSimplifierExpr_simplify_expr(ModelSimplifierExpr* self, Node* expr, bool* changed);

SymbTable* ModelSimplifierExpr_get_symb_table(const ModelSimplifierExpr* self);
FlatHierarchy* ModelSimplifierExpr_get_hierarchy(const ModelSimplifierExpr* self);
// Removed variable -> learned fact (left child the variable side, right
// child its value), in learning order.
const std::vector<Node*>& ModelSimplifierExpr_get_removed_vars(const ModelSimplifierExpr* self);

// One simplification step: a new FSM over a new symbol table, both owned by
// the caller.
SexpFsm* ModelSimplifier_simplify_sexp_fsm(SexpFsm* fsm);

// The simplified machine over the source symbol table: the new hierarchy
// with every removed variable kept as a variable constrained by its learned
// fact (INVAR, or TRANS for an input), so that the source encodings and the
// properties over the source table keep their meaning.
SexpFsm* ModelSimplifierExpr_build_sexp_fsm_over_source(ModelSimplifierExpr* self);
// The step above in one call; the caller owns the FSM.
SexpFsm* ModelSimplifier_simplify_sexp_fsm_over_source(SexpFsm* fsm);

// Internals shared by the two halves of the simplifier.
void model_simplifier_log(ModelSimplifierExpr* self, int level, const char* fmt, ...);
Node* model_simplifier_normalise(ModelSimplifierExpr* self, Node* expr);
Node* model_simplifier_through(SexpInliner* inliner, Node* expr, bool* changed);
// The assignments of a hierarchy as (process name, conjunction) entries.
Node* model_simplifier_assign_list(PellumEnv* env, FlatHierarchy* fh, SexpFsm* fsm);

// Inside the structural engine: the elimination context of one call, the
// stack of assertions that feeds the core engine, the operations on
// results that may hold BDD leaves, and the rewriting, clustering and
// miniscoping steps.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/set/set.h"
#include "engines/core/qe/structural/QeStructural.h"
#include "smt/api/quorin.h"

class BddEnc;
class ExprMgr;
class NodeMgr;
class QsolEnc;
class SymbTable;
struct Node;

// A reference to a frozen set, given up when the owner goes.
struct StructuralSetRelease {
  void operator()(Set* s) const { Set_release(s); }
};
using StructuralSetRef = std::unique_ptr<Set, StructuralSetRelease>;

// One elimination call.
struct StructuralAbstraction {
  bool untimed = true;
  QeStructuralParams params;
  PellumEnv* env = nullptr;
  BddEnc* bdd_enc = nullptr;
  std::vector<std::string> layer_names;
  QsolEnc* encoder = nullptr;
  // node -> frozen set (null: empty); each entry holds its own reference,
  // also when it shares the record of a child's entry.
  std::unordered_map<Node*, StructuralSetRef> var_memo;
  std::unordered_map<Node*, Node*> result_cache;
  int hits = 0;
  std::unordered_map<Node*, int> miniscoped;
};

StructuralAbstraction* StructuralAbstraction_create(PellumEnv* env, BddEnc* bdd_enc, std::vector<std::string> layers,
                                                    const QeStructuralParams& params, bool untimed);
void StructuralAbstraction_destroy(StructuralAbstraction* ctx);

// The variables of an expression (frozen, owned by the context).
Set_t structural_get_vars(StructuralAbstraction* ctx, Node* e);
bool structural_is_layer_var(StructuralAbstraction* ctx, Node* e);
bool structural_is_leaf(Node* e);
// The bounded temporal operators, whose right child (the range) is never
// rewritten.
bool structural_is_bounded_temporal(int type);

// The formulas a core engine sees. With use_solver they are also asserted
// in the context's encoder, and push and pop follow.
struct StructuralAssertStack {
  std::vector<Node*> formulas;
  std::vector<size_t> marks;
  QsolEnc* encoder = nullptr;
  bool use_solver = false;
  bool pushed_encoder = false;
};

StructuralAssertStack* StructuralAssertStack_create(QsolEnc* encoder, bool use_solver);
void StructuralAssertStack_destroy(StructuralAssertStack* stack);
void StructuralAssertStack_assert(StructuralAssertStack* stack, Node* f);
void StructuralAssertStack_push(StructuralAssertStack* stack);
void StructuralAssertStack_pop(StructuralAssertStack* stack);
void StructuralAssertStack_reset(StructuralAssertStack* stack);
Node* StructuralAssertStack_conjunction(StructuralAssertStack* stack, ExprMgr* em);
// A stack for one elimination step of the context (solver use by engine).
StructuralAssertStack* structural_new_stack(StructuralAbstraction* ctx);
void structural_assert(StructuralAbstraction* ctx, StructuralAssertStack* stack, Node* f);

Node* structural_core_eliminate(StructuralAbstraction* ctx, StructuralAssertStack* stack, Set_t keep, Set_t bound);

// Results with BDD leaves.
Node* structural_copy_expr(StructuralAbstraction* ctx, Node* e);
void structural_release_bdd_leaves(StructuralAbstraction* ctx, Node* e);
Node* structural_bdd_leaves_to_expr(StructuralAbstraction* ctx, Node* e);
bool structural_has_bdd_leaves(Node* e);
Node* structural_and(StructuralAbstraction* ctx, Node* p, Node* q);
Node* structural_or(StructuralAbstraction* ctx, Node* p, Node* q);
bool structural_is_true(StructuralAbstraction* ctx, Node* e);
bool structural_is_false(StructuralAbstraction* ctx, Node* e);
bdd_ptr structural_expr_to_bdd(StructuralAbstraction* ctx, Node* e);

// Rewriting.
Node* structural_push_next(StructuralAbstraction* ctx, Node* p, bool inside_next);
Node* structural_normalise_predicates(SymbTable* st, Node* p);
Node* structural_nnf(PellumEnv* env, Node* e);
Node* structural_simplify(StructuralAbstraction* ctx, Node* p);
Node* structural_inline(StructuralAbstraction* ctx, Node* e);
Node* structural_substitute(StructuralAbstraction* ctx, Node* p, std::unordered_map<Node*, Node*>* table);

// Elimination by conjunct clusters (the path without low_level).
Node* Structural_EliminateQuantifiers(StructuralAbstraction* ctx, Node* p);
Node* structural_eliminate_nnf(StructuralAbstraction* ctx, Node* p);
Node* eliminate_problem(StructuralAbstraction* ctx, Set_t bound, Node* body);
// Free part first, then the clusters of conjuncts linked by bound variables.
std::vector<Node*> structural_cluster_conjuncts(StructuralAbstraction* ctx, Set_t bound, Node* p);
size_t structural_pick_smallest_cluster(StructuralAbstraction* ctx, const std::vector<Node*>& clusters);
// The state, input and frozen variables of the context's layers.
std::vector<Node*> structural_get_layer_vars(StructuralAbstraction* ctx);
// One row per cluster in the order of elimination: "x"/"." per bound
// variable, a blank, per other variable the number of clusters holding it
// ("." when this one does not), then the cluster.
void structural_print_clusters(StructuralAbstraction* ctx, Set_t bound, const std::vector<Node*>& clusters);
// "cluster %d\t:\tsize %d" per conjunct of the formula that is not TRUE.
void structural_print_cluster_list(StructuralAbstraction* ctx, Node* e);

// Conversions between constants and solver terms.
Node* boolean_constant_term_to_node(PellumEnv* env, qsol_env lib, qsol_term term);
qsol_term structural_real_constant_to_term(PellumEnv* env, qsol_env lib, Node* constant);
Node* structural_number_term_to_node(PellumEnv* env, qsol_term term);
bool structural_is_boolean(SymbTable* st, Node* e);
bool structural_is_real(SymbTable* st, Node* e);
bool structural_is_real_constant(Node* e);

// Miniscoping and recursive elimination (the default path).
Node* structural_eliminate_low_level(StructuralAbstraction* ctx, Node* p);
Node* structural_miniscope(StructuralAbstraction* ctx, Node* p);
Node* structural_eliminate_recur(StructuralAbstraction* ctx, Node* q);
bool structural_is_quantifier_free(Node* e);

// Trace lines "file/function/line: label" on the output stream.
void structural_trace(StructuralAbstraction* ctx, const char* function, int line, const char* label, Node* e);
bool structural_verbose(StructuralAbstraction* ctx, int level);

// Model rewritings over flat hierarchies: the predicate-normalised copy and
// the cleanup of unused variables and DEFINEs that the rewritings share, and
// predicate abstraction: the predicates over input-only clusters replaced by
// fresh boolean variables constrained by exactly what those inputs allow.
#pragma once

#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"
#include "checker/core/set/set.h"

class FlatHierarchy;
class FsmBuilder;
class BddEnc;
class SymbTable;
class PredicateNormaliser;

// A copy over the same symbol table with every expression in predicate
// normal form (specifications lose their names, in reverse order).
FlatHierarchy* simp_normalise_hierarchy(FlatHierarchy* fh);
Node* simp_normalise_spec_list(PellumEnv* env, PredicateNormaliser* norm, Node* list);
// The variables of a specification list (a new set).
Set_t simp_spec_list_vars(SymbTable* st, Node* list);
// Removes the variables and DEFINEs the hierarchy no longer uses.
void simp_cleanup_hierarchy(PellumEnv* env, FlatHierarchy* fh);

// A cluster: its variables and its predicates.
struct SimpCluster {
  Set_t vars = nullptr;
  Set_t preds = nullptr;
};
std::vector<SimpCluster> simp_compute_pred_clusters(PellumEnv* env, FlatHierarchy* fh);
void simp_free_pred_clusters(std::vector<SimpCluster>& clusters);

// Predicate -> fresh variable, in creation order.
struct SimpPredMap {
  std::vector<Node*> order;
  std::unordered_map<Node*, Node*> var_of;
};
// The abstracted hierarchy (over a copy of the symbol table). The fairness
// lists and COMPUTE specifications are carried over with the same
// substitution.
FlatHierarchy* simp_predicate_abstraction(PellumEnv* env, FsmBuilder* builder, FlatHierarchy* fh,
                                          const std::vector<SimpCluster>& clusters, BddEnc* enc,
                                          SimpPredMap* map_out);

// Free input propagation: every outermost subexpression that its single-use
// free inputs let take any value of its type becomes a fresh input
// ("__UP_<n>"); the new hierarchy (over a copy of the symbol table without
// its DEFINEs) and, on request, the pairs (fresh input, replaced expression).
FlatHierarchy* simp_free_input_propagation(PellumEnv* env, FlatHierarchy* fh,
                                           std::vector<std::pair<Node*, Node*>>* map_out);

// Boolean abstraction of a cluster's hierarchy (weak, or aggressive): a new
// hierarchy over a copy of the symbol table whose layer
// "boolean_abstraction" declares the fresh variables; the map of each fresh
// variable to its expression goes to map_file when given.
FlatHierarchy* simp_boolean_abstraction(PellumEnv* env, FlatHierarchy* fh, Set_t cluster_vars, bool aggressive,
                                        std::FILE* map_file);

// The normalised predicates of the constraints, fairness lists and every
// assignment of the model's variables (a new set).
Set_t simp_collect_predicates(SymbTable* st, FlatHierarchy* fh);
// Variables connected through the predicates, in the order the sets formed
// (each set owned by the caller).
std::vector<Set_t> simp_compute_var_clusters(FlatHierarchy* fh);
// The part of the model over the cluster's variables: its constraints and
// fairness, and the assignments of the cluster's variables (a new hierarchy
// over the model's symbol table).
FlatHierarchy* simp_cluster_hierarchy(PellumEnv* env, FsmBuilder* builder, FlatHierarchy* fh, Set_t cluster_vars);

// What simp_write_pred_clusters_model reports and writes.
struct SimpClusterReport {
  std::FILE* out = nullptr;               // nullptr: the output stream
  bool print_predicates = false;
  const std::vector<int>* numbers = nullptr;  // clusters to report (nullptr: all)
  Set_t filter = nullptr;                 // report clusters sharing a variable (nullptr: all)
  const char* model_prefix = nullptr;     // "<prefix>_<n>.smv": the cluster's model
  bool weak = false;                      // boolean-abstract the cluster's model
  bool aggressive = false;
  const char* map_prefix = nullptr;       // "<prefix>_<n>.map": the abstraction map
  const char* cegar_prefix = nullptr;     // "<prefix>_<n>.smv": the cluster's test model
};
// The predicate clusters of the model, one report section per cluster, and
// the requested files per reported cluster.
void simp_write_pred_clusters_model(PellumEnv* env, SymbTable* st, FsmBuilder* builder, FlatHierarchy* fh,
                                    const SimpClusterReport& report);

// Whether the expression holds a next (respectively init) operator.
bool simp_expr_has_next(Node* e);
bool simp_expr_has_init(Node* e);

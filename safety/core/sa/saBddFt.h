// The BDD fault-tree engine: minimal cut sets and prime implicants of a
// top-level event, with the reachability variants (layering, dynamic cone
// of influence) that compute the failure-state set.
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"

class BddFsm;
class FaultTree;
class NodeSeq;
class Prop;
class SexpFsm;
struct Node;

int compute_fault_tree_bdd(PellumEnv* env, Prop* prop, bool use_dcoi, bool use_layering, bool build_tree,
                           bool order_tree, bool traces, bool ordering, int ignored, std::FILE* out, const char* prefix,
                           FaultTree** out_tree, bdd_ptr* out_bdd, bdd_ptr* out_cut_union = nullptr,
                           double* out_probability = nullptr);
// With out_cut_union (and a tree built without orderings), *out_cut_union
// receives, when the tree's cut sets are gates of events "variable = TRUE"
// that are exactly the minimal cut sets, the BDD of their disjunction (new;
// null otherwise). The structure road of monotone events (saModularFt.h)
// makes no such BDD and no failure-state set (*out_bdd null): it gives
// the disjunction's probability in *out_probability instead (-1 when
// not known).
// With out_probability, the prime implicants of a monotone event that the
// structure road gives (its minimal cut sets) come with the probability of
// their disjunction, the event's (-1 when not known).
int compute_prime_implicants_bdd(PellumEnv* env, Prop* prop, bool use_dcoi, bool use_layering, bool build_tree,
                                 bool traces, int ignored, std::FILE* out, const char* prefix, FaultTree** out_tree,
                                 double* out_probability = nullptr);

// False (after a message) when the top-level event is not a boolean
// expression.
bool sa_check_boolean_event(PellumEnv* env, Node* tle);

// Pruning variants of the layered searches.
enum SaPruning { SA_PRUNE_MONOTONE = 0, SA_PRUNE_PRIMES = 1 };

// Adds to *result the failure configurations of the reachable target states,
// pruning frontier states whose configuration is already explained.
void layered_reachability(PellumEnv* env, BddFsm* fsm, Node* target, NodeSeq* failure_vars,
                          bdd_ptr non_failure_cube, bdd_ptr* result, bool state_mask, int pruning);
// Backward search from the target on the model's cone of influence, with
// "future" copies of the failure variables carrying their values at the
// target back to the initial states; *out: the failure configurations.
void dcoi_reachability(PellumEnv* env, SexpFsm* fsm, Node* target, bdd_ptr* out, bool final_restriction);
// The same, the result collected after every backward step and the frontier
// pruned.
void dcoi_layered_reachability(PellumEnv* env, SexpFsm* fsm, Node* target, bdd_ptr* result,
                               bool state_mask, int pruning);

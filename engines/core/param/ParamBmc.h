// Parameter synthesis by bounded enumeration (algorithms 2-5 of
// Param_compute_region): SMT bounded model checking enumerates the
// parameter assignments of violations layer by layer of cardinality (at
// most one parameter true, at most two, ...), each assignment found is
// added to the region and blocked, and an IC3 run on the model restricted
// to the parameter values outside the region decides whether the region is
// complete; if not, the bound grows by 3 and the enumeration resumes.
// Without a limit on the cardinality, an invariant takes all layers at
// once: each violation found is made minimal by dropping parameters under
// assumptions.
// The parameters are negated in the property only: the regions are right
// for parameters that the property reads and whose value TRUE only takes
// violations away (the fault-tree use, "this fault is disabled").
#pragma once

#include <cstdint>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/Olist.h"

class Prop;
class QsolEnc;
class SexpFsm;
struct Node;

// A fixed-capacity ring of expressions: writing past the end wraps to the
// start (the oldest entries are overwritten); a negative index reads from
// the end.
struct ExprRing {
  std::vector<Node*> items;
  int capacity = 0;
  int next = 0;
};
ExprRing* ExprRing_create(int capacity);
int ExprRing_size(const ExprRing* ring);
void ExprRing_push(ExprRing* ring, Node* e);
Node* ExprRing_get(const ExprRing* ring, int index);
void ExprRing_set(std::vector<Node*>* raw, Node* value, int index);
void ExprRing_free(ExprRing* ring);

// The sorted outputs of the parameters' values (a sorting network of
// comparators (a | b, a & b)): output n (from 1) is true exactly when at
// least n parameters are true.
std::vector<Node*> param_sort_network(PellumEnv* env, const std::vector<Node*>& inputs);

Node* param_compute_region_bmc_int(PellumEnv* env, Prop* prop, Olist* params, int algorithm, std::uint32_t flags,
                                   int max_level, char ignored, int bound, bool unbounded_phase, char ignored2,
                                   bool smt_closure);
// The disjunction of the assignments (conjunctions of the parameters true
// at the last step) of the violations of the invariant at the bounds from
// start to bound, each blocked once found; blocking collects their
// negations. restriction (or null) constrains the last step.
Node* find_mcs_qsol_bmc_invar_int(PellumEnv* env, Prop* prop, std::vector<Node*>* blocking, Node* restriction,
                                  int start, int bound, Olist* params, bool first_only);
// The minimal configurations (conjunctions of the parameters true) of the
// violations of the invariant at any bound from start to bound, none of
// them containing a blocked one, each blocked once found. The search
// decides the parameters first, FALSE first, so that a violation it finds
// holds no smaller one; a set found that turns out to hold a later one is
// dropped, and from a bound where that happens on, every violation is made
// minimal by drop queries under assumptions (the parameters outside the
// configuration FALSE, at least one of its own FALSE). No cardinality
// restriction is needed. *closed tells that the property was shown to hold
// outside the region one step after any state where it holds (with
// blocking empty on entry), so that no deeper bound has a violation outside
// it; the sweep then ends there. Null, with nothing done, where the
// parameters are not held at step 0 of the encoding.
Node* find_minimal_violations_invar(PellumEnv* env, Prop* prop, std::vector<Node*>* blocking, int start, int bound,
                                    Olist* params, bool* closed);
// As find_mcs_qsol_bmc_invar_int for an LTL property: the disjunction of
// the assignments of its counterexamples (finite paths or lassos of any
// loop start, one
// incremental SMT encoding with loop variables grown a bound at a time) at
// the bounds 0 to *bound, each blocked once found; the restriction (or
// null) constrains the last state. With first_only the search ends at the
// first assignment. With early_stop, ten bounds in a row without a new
// assignment after a first one end the search and *bound becomes the bound
// reached. With completeness, each bound first asks for any simple path
// of that length that could still become a counterexample: when none
// exists, the property is true (status and message) and the search ends.
// FALSE when the property's status is not unchecked.
Node* param_find_sol_ltl_zigzag(PellumEnv* env, Prop* prop, int* bound, std::vector<Node*>* blocking,
                                Node* restriction, Olist* params, bool first_only, bool early_stop,
                                bool completeness = false);
// The one-bound variant for an LTL property: the assignments of its
// counterexamples of exactly `bound` steps whose shape is `loopback` (the
// no-loop or all-loops marker of the bounded model checker, or a loop start,
// negative values counting back from the bound), each blocked once found;
// a loop start that the bound does not admit is skipped with a warning.
// When something was found the property is false.
Node* param_find_sol_qsol_bmc(PellumEnv* env, Prop* prop, std::vector<Node*>* blocking, int bound, int loopback,
                              bool first_only, Olist* params);
// Removes the symbol layer of the loop variables of the incremental
// LTL encoding ("LTL translation vars"), when a run left one, from the
// encoder, its Boolean encoder, the artifacts class and the symbol table
// of the machine.
void param_remove_ltl_layer(SexpFsm* fsm, QsolEnc* enc);
// Whether the property (an invariant, or an LTL property checked by
// K-liveness) holds on every run whose parameter values lie outside the
// region (sets the property's status). On a machine with unbounded
// variables, where K-liveness may neither prove the property nor find a
// lasso refuting it (a counter that grows for ever), the SMT K-liveness
// check gives up past K = klive_limit (when positive): the status stays
// unknown.
void param_region_ic3_closure(PellumEnv* env, Node* region, Prop* prop, Olist* params, char ignored, bool smt,
                              int klive_limit = 0);
// Whether the invariant "region | property" holds one step after every
// state where it holds (parameters frozen, held at step 0 of the encoding;
// false otherwise, and for other properties). With no violation outside
// the region at bound 0 that proves it. With decide_first (parameters of
// params, or null) the search decides those parameters first, FALSE first,
// in that order: the answer is the same, the work of a region made of
// sets smaller with the parameters most often in a set first.
bool param_region_inductive(PellumEnv* env, Node* region, Prop* prop, Olist* params,
                            const std::vector<Node*>* decide_first = nullptr);
// Every occurrence of a parameter negated (a negated one becomes the
// parameter again).
Node* param_negate_params(PellumEnv* env, Node* e, Olist* params);
void param_collect_idents(Node* e, std::vector<Node*>* list);
Node* param_keep_param_literals(PellumEnv* env, Node* conjunction, Olist* params);

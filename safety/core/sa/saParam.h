// Fault trees by parameter synthesis. Every failure variable fv gets a
// frozen boolean parameter d ("the fault is disabled"); the property
// "under these parameter values the top-level event never happens",
// K -> !tle with K the conjunction of fv -> !d, goes to the parameter
// synthesis, whose region is where it holds. The complement of the region,
// with each parameter replaced by its failure variable, is the disjunction
// of the cut sets. From it the engine lists the minimal cut sets, builds
// the fault tree and computes the exact probability of the event by a
// disjoint cover of the cut sets (cubes generalised by the final conflict
// of a SAT solver), or turns it into prime implicants.
#pragma once

#include <cstdio>
#include <optional>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/utils/Olist.h"
#include "engines/core/param/Param.h"
#include "safety/core/sa/saPrimes.h"

class FaultTree;
class NodeSeq;
class Prop;
class SymbLayer;
struct Node;

constexpr char kSaParamLayer[] = "_sa_param_layer_";

using SaParamMap = std::unordered_map<Node*, Node*>;
using SaParamCutSet = std::vector<Node*>;  // literals
using SaParamCutSets = std::vector<SaParamCutSet>;

// The cut-set expression of the event (failure variables and constants
// only), or null when no region could be computed (the reason printed).
// The parameter layer is gone when this returns.
Node* translate_param_to_hvar_region(PellumEnv* env, Prop* prop, NodeSeq* vars, bool happened, int bound, bool smt,
                                     bool ltl_algorithm, bool final_flag);
// The cut sets of translate_param_to_hvar_region's expression
// (cutsets_from_expr), or none when no region could be computed (the
// reason printed). The circuit engine's region goes to them without the
// expression.
std::optional<SaParamCutSets> translate_param_to_hvar_cut_sets(PellumEnv* env, Prop* prop, NodeSeq* vars, bool happened,
                                                               int bound, bool smt, bool ltl_algorithm,
                                                               bool final_flag);
// The complement of the region of the disabled-and-happened parameters of
// an invariant event, each happened parameter replaced by its failure
// variable, computed on a diagram instead of by parameter synthesis: the
// failure configurations of the reachable states where the event holds
// (the other variables quantified away). Under d XOR h the parameters fix
// every failure variable, so the violations are exactly these
// configurations; the synthesis would enumerate them one by one. Prints
// the two lines of translate_param_to_hvar_region. Null (nothing printed)
// when the model holds unbounded variables or the event is no invariant or
// reads inputs or next states: then the synthesis computes it.
bdd_ptr param_happened_region_bdd(PellumEnv* env, Prop* prop, NodeSeq* vars);
// The cover of the region's primes off the structure road (saModularFt.h)
// for a monotone event of plainly reachable failures (vars the failure
// variables, all boolean) whose primes are surely listed by their bits:
// the primes of the region are the event's minimal cut sets, without the
// event's diagram. None otherwise. Prints the lines of the region's
// computation as param_happened_region_bdd does.
std::optional<SaCubeSet> param_region_cover_by_structure(PellumEnv* env, Prop* prop, NodeSeq* vars);
// The layer "_sa_param_layer_" with a disabled (and a happened) parameter
// per failure variable, in list order; *params and *map are filled.
SymbLayer* create_param_layer(PellumEnv* env, NodeSeq* vars, bool happened, Olist* params, SaParamMap* map);
// K -> !tle over the machines of prop (a new property, owned by the caller).
Prop* build_param_property(PellumEnv* env, Prop* prop, bool temporal, bool happened, NodeSeq* vars, Olist* params);
// The cut sets of a disjunction of conjunctions, shortest first, each
// sorted by the event numbers of the loaded task.
SaParamCutSets cutsets_from_expr(PellumEnv* env, Node* g);
// The negation of a region over the parameters in negation normal form,
// each parameter replaced by its mapped expression: the cut-set expression
// of translate_param_to_hvar_region.
Node* sa_param_negated_region(PellumEnv* env, Node* region, const SaParamMap& map);
// The cut sets of a region of clauses, those that cutsets_from_expr finds
// in sa_param_negated_region of Param_region_of_clauses (the same sets in
// the same order), without building the expression where it can.
SaParamCutSets cutsets_of_region_clauses(PellumEnv* env, const ParamClauses& clauses, const SaParamMap& map);
Node* substitute_params(PellumEnv* env, Node* e, const SaParamMap& map);

// The engine of compute_fault_tree_param(_klive): 0, or 1 when no region
// was obtained. vars null: the model's failure variables.
int cutsets_to_fault_tree(PellumEnv* env, Prop* prop, NodeSeq* vars, bool build_tree, bool ordered, bool traces,
                          bool top_probability, int bound, std::FILE* out, const char* prefix, bool smt,
                          bool final_flag, bool ltl_algorithm, FaultTree** out_tree);
// The engine of compute_prime_implicants_param.
int param_prime_implicants(PellumEnv* env, Prop* prop, bool build_tree, bool traces, int ignored, std::FILE* out,
                           const char* prefix, bool smt, FaultTree** out_tree);
// The listing of the cut sets (of cutsets_from_expr), their counts by size
// in *counts.
int print_param_cut_sets(PellumEnv* env, Prop* work, Node* tle, const SaParamCutSets& cut_sets, bool traces, bool smt,
                         const char* prefix, std::FILE* out, std::vector<int>* counts);
// The probability of the union of the cut sets (literals fv or !fv).
double cutsets_probability(PellumEnv* env, NodeSeq* vars, const SaParamCutSets& cut_sets);

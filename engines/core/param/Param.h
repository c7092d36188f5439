// Parameter synthesis: for an invariant and a list of boolean parameters
// (frozen variables of the model), the region of parameter values under
// which the property holds, as an expression over the parameters.
//
//     Node* region = Param_compute_region(env, prop, params, 0, PARAM_AS_GIVEN, 0, 0);
//     // null: no region could be computed (the reason was printed)
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/Olist.h"

class Prop;
struct Node;

// Flag bytes of Param_compute_region, low byte first.
constexpr std::uint32_t PARAM_AS_GIVEN = 0x1;       // the property unchanged (else its negation, region negated)
constexpr std::uint32_t PARAM_MONOTONIC = 0x100;     // a false parameter can only add behaviour
constexpr std::uint32_t PARAM_BOUNDED_FLAG = 0x10000;  // read by the bounded algorithms only

// Algorithms: 0 the circuit engine's parametric IC3, 1 the SMT engine's
// parametric IC3, 2-5 bounded enumeration closed by IC3. `bound` is, for
// the IC3 algorithms, the largest number of parameters that may be false in
// a violation (0: none). Null when no region was obtained; any other
// algorithm number is an internal error.
Node* Param_compute_region(PellumEnv* env, Prop* prop, Olist* params, int algorithm, std::uint32_t flags,
                           int bound, char ignored);

Node* param_region_ic3_circuit(PellumEnv* env, Prop* prop, Olist* params, int algorithm, std::uint32_t flags,
                               int bound, char ignored);

// A region as the circuit engine gives it: a conjunction of clauses, each a
// disjunction of parameters, a parameter negated where its flag is set.
using ParamClause = std::vector<std::pair<Node*, bool>>;
using ParamClauses = std::vector<ParamClause>;
// The expression of the region of the clauses, as param_region_ic3_circuit
// returns it (TRUE for no clause, FALSE for an empty one).
Node* Param_region_of_clauses(PellumEnv* env, const ParamClauses& clauses);
// param_region_ic3_circuit's region of the property as given (flags hold
// PARAM_AS_GIVEN) as its clauses in *out, with no expression built; false
// when no region was obtained (the reason printed).
bool param_region_ic3_circuit_clauses(PellumEnv* env, Prop* prop, Olist* params, std::uint32_t flags, int bound,
                                      ParamClauses* out);
Node* param_region_ic3_smt(PellumEnv* env, Prop* prop, Olist* params, int algorithm, std::uint32_t flags,
                           int bound, char ignored);

// The circuit engine's region of the property over the runs whose
// parameter values lie outside `region` (the parameters are frozen, so
// those runs are the ones where the region never holds; the values inside
// it have no such run and belong to the result), quietly while
// verbose_level is 0. The property's status becomes that of the run.
Node* param_region_ic3_circuit_silent(PellumEnv* env, Node* region, Prop* prop, Olist* params, int algorithm,
                                      std::uint32_t flags, int bound, char ignored);

// The property itself when `as_given`, else a new property of the same type
// with the negated expression.
Prop* param_property_for_region(PellumEnv* env, Prop* prop, bool as_given);

void Param_Pkg_init(PellumEnv* env);
void Param_Pkg_quit(PellumEnv* env);
void Param_Pkg_reset(PellumEnv* env);

// Range computation: a domain for every variable of a scalar FSM that holds
// every value the variable takes in a reachable state. Domains start from
// the types and from the relational constraints tying a variable to a
// constant on the top level of INVAR (state and frozen variables) or TRANS
// (inputs); the initial, invariant and next-state assignments then add the
// values their right sides can take, evaluated over domains and iterated to
// a fix-point. A pass bound stops the iteration: the variables still growing
// are widened to their invariant ranges, and so is everything that depends
// on them.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "engines/core/simp/simp.h"

class SexpFsm;
class SymbTable;
class SymbType;
class VarDomain;

// bound: 0 no limit, negative only initial states. Owned by the caller
// (range_free_ranges).
SimpDomainMap* range_compute_var_ranges(PellumEnv* env, SexpFsm* fsm, int bound);
void range_free_ranges(SimpDomainMap* ranges);
VarDomain* range_get_var_domain(const SimpDomainMap* ranges, Node* var);
// A new domain of the values of the expression over the ranges.
VarDomain* range_compute_range(PellumEnv* env, SymbTable* st, const SimpDomainMap* ranges, Node* expr);
void range_print_ranges(PellumEnv* env, std::FILE* out, const SimpDomainMap* ranges);

// Type ranges and extremes.
VarDomain* range_create_type_range(PellumEnv* env, SymbType* type);
Node* _get_min_value_of_type(PellumEnv* env, SymbType* type);
Node* _get_max_value_of_type(PellumEnv* env, SymbType* type);
// The domains the top-level relational constraints of the expression give
// to input variables (inputs_only) or to state and frozen ones.
void _exptract_ranged_from_relations(PellumEnv* env, SymbTable* st, Node* expr, SimpDomainMap* ranges,
                                     bool inputs_only);
void range_intersect_with_type_ranges(SymbTable* st, SimpDomainMap* ranges, bool inputs_only);

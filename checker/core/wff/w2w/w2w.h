// Rewriting of properties into forms the checkers accept. An invariant or
// LTL property that mentions input variables or next() gets every such
// subformula that sits where a state formula is needed replaced by a fresh
// boolean state variable, a monitor named "__WFF_MONITOR_<n>", whose value
// the transition relation ties to the subformula. The monitors are declared
// in a layer and their constraints added to a flat hierarchy, both given by
// the caller. The second kind of rewriting also turns the LTL shapes G p,
// p -> G q and G p -> G q into invariants, moving the assumptions into the
// hierarchy.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class SymbLayer;
class FlatHierarchy;
struct Node;
struct Pair;

// Rewriting methods: under STANDARD a monitor equals its subformula on the
// current transition; under DEADLOCK_FREE it takes the subformula's value one
// step later and the LTL formula reads X m instead.
inline constexpr int WFF_REWRITE_METHOD_STANDARD = 0;
inline constexpr int WFF_REWRITE_METHOD_DEADLOCK_FREE = 1;

// Rewriting kinds: only inputs and next, or also LTL into invariants.
inline constexpr int WFF_REWRITER_REWRITE_INPUT_NEXT = 0;
inline constexpr int WFF_REWRITER_LTL_2_INVAR = 1;

// The rewritten formula and its specification kind (INVARSPEC when the
// result is an invariant), as a new Pair (formula, kind as a pointer-sized
// integer) owned by the caller; null for a null formula. spec_kind is one of
// SPEC .. COMPUTE. initialize_monitor_to_true gives the monitors' initial
// value under DEADLOCK_FREE; ltl2invar_negate_property negates the invariant
// body produced from an LTL shape.
Pair* Wff_Rewrite_rewrite_formula_generic(PellumEnv* env, int method, int kind, SymbLayer* layer,
                                          FlatHierarchy* outfh, Node* spec, int spec_kind,
                                          bool initialize_monitor_to_true,
                                          bool ltl2invar_negate_property);
// The same with monitors initialised to TRUE and no negation.
Pair* Wff_Rewrite_rewrite_formula(PellumEnv* env, int method, int kind, SymbLayer* layer,
                                  FlatHierarchy* outfh, Node* spec, int spec_kind);

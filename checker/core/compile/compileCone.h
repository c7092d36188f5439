// Cone of influence: the variables that can affect a set of variables,
// through their assignments and the constraints that mention them, to a
// fixed point or to a bounded number of steps; and the constants that occur
// in a formula.
#pragma once

#include "checker/core/set/set.h"
#include "checker/core/utils/assoc.h"

class SymbTable;
class FlatHierarchy;
struct Node;

// A new set: the given variables followed by every variable of their cones.
Set_t Compile_get_vars_cone(SymbTable* st, FlatHierarchy* fh, Set_t vars);
// A new set: the dependencies of expr expanded by depth steps (-1: to the
// fixed point). *reached_fixpoint (when given, depth not -1) tells whether
// the last step added nothing.
Set_t Compile_get_expr_cone(SymbTable* st, FlatHierarchy* fh, Node* expr, int depth, bool* reached_fixpoint);
// A new set of the constant leaves of expr read in context.
Set_t Compile_get_expr_constants(SymbTable* st, Node* expr, Node* context);
// The memo tables "ccch", "cc0h" and "cccoh"; any other name is an
// invalid-code stop.
hash_ptr compile_cone_get_handled_hash(SymbTable* st, const char* name);

// The functional simplified-model writer: works on the assignments of a
// model (init(x) :=, x :=, next(x) :=), finds state variables that are
// constants, aliases of another variable of the same type, or fully
// determined by a constant initial and a constant next value, turns them
// into DEFINEs and substitutes their values through the whole model. One
// fresh boolean variable, TRUE exactly in the first state, can be added so
// that a variable with a constant initial value and a different constant
// next value becomes a DEFINE choosing between the two.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

class SexpFsm;
class SymbTable;
struct Node;

// Writes the simplified model as a flat SMV model. 0.
int simp_write_simplified_model_func(PellumEnv* env, SexpFsm* fsm, std::FILE* out, bool use_init_state_var,
                                     bool simplify_values);
// The first-state variable's name: "__IS_INIT_STATE", or, while that is
// declared, "__IS_INIT_STATE_<n>" with a counter kept for the whole run.
Node* model_simplifier_assign_fresh_init_state_var(SymbTable* st);

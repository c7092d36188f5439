// Model expressions as text of the expression syntax of the outside
// abstract-interpretation engine: analysis names of variables, linear
// expressions and conditions, negation normal forms, and the split of a
// transition label into simultaneous assignments (next-state variables on
// right-hand sides replaced by the values the label assigns to them). Texts
// are interned: callers never free them.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <vector>

struct Node;

// "_" + name part + index part: x -> _x, m.x -> _m_DoT_x, a[2] -> _aO2C.
const char* invgen_var_name(PellumEnv* env, Node* var);
// The text of an expression.
const char* invgen_apron_str(PellumEnv* env, Node* expr);
// A label's assignments: the assigned names and their values, in the order
// of the label's conjuncts (the first assignment first).
struct InvgenSplit {
  std::vector<const char*> names;
  std::vector<const char*> values;
};
InvgenSplit invgen_split_label(PellumEnv* env, Node* label);
// The negation normal form of a condition.
Node* invgen_mk_nnf(PellumEnv* env, Node* expr);
Node* invgen_mk_nnf_aux(PellumEnv* env, Node* expr, int polarity);
bool invgen_expr_has_var(PellumEnv* env, Node* expr);
// 1 = {0, 1}: TRUE or FALSE nondeterministically.
Node* invgen_nondet_bool(PellumEnv* env);
// The nondeterministic boolean, also once filtered (1 = NWvar_...).
bool invgen_is_nondet_bool(PellumEnv* env, Node* expr);
// The boolean form of a case or if-then-else.
Node* invgen_case_to_bool(PellumEnv* env, Node* expr);
// Interns a text.
const char* invgen_intern(PellumEnv* env, const char* text);

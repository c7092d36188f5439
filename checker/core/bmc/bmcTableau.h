// The bounded tableau of LTL formulas: a BE over timed variables that holds
// exactly on the bounded paths (of bound k and loop l) that witness the
// formula. Formulas are booleanized and in negation normal form. Formulas
// with past operators (or every formula with `bmc_force_pltl_tableau`)
// take the translation that unrolls the loop once per nested past operator.
#pragma once

#include "checker/core/be/be.h"
#include "checker/core/utils/assoc.h"

class BeFsm;
class BeEnc;
class SymbTable;
struct Node;

// The tableau for bound k and loop l (a time 0..k-1, the no-loop or the
// all-loops marker), with the loop condition and the fairness constraint.
be_ptr Bmc_Tableau_GetLtl(const BeFsm* fsm, Node* formula, int k, int l);
// The future-only translation of the formula at time t.
be_ptr BmcInt_Tableau_GetAtTime(BeEnc* enc, Node* formula, int t, int k, int l);
// The translation with past operators at time 0.
be_ptr Bmc_Tableau_GetPltlAtTime0(BeEnc* enc, Node* formula, int k, int l);
// The tableau the self-test prints (no loop condition, no fairness).
be_ptr Bmc_Tableau_for_test(BeEnc* enc, Node* formula, int k, int l);
bool Bmc_Tableau_IsPureFuture(Node* formula);
// Conjunction of v[k] <-> v[l] over the state variables.
be_ptr Bmc_Tableau_GetLoopCondition(BeEnc* enc, int k, int l);
// The memo of the tableaux ("btlh" only).
hash_ptr Bmc_Tableau_get_handled_hash(SymbTable* st, const char* name);

// The symbolic breakpoint encoding of an alternating automaton as SMV text
// (the writer of abw_print_smv_new).
//
// States fall into four classes by their strongly connected components:
// weak non-accepting (lone, self-looping: a counter replaces their R
// variable), weak accepting, strong non-accepting (an L and an R variable)
// and strong accepting. Names carry the number n: qL_n_id, qR_n_id,
// __Rempty__n, counter_n or counter_n_id.
#pragma once

#include <cstdio>
#include <string>

#include "engines/core/sugar/SugarAutomaton.h"

// "qL_<n>_<id>" (kind 1) or "qR_<n>_<id>" (kind 2), in next( ) with next.
std::string abw_state_var_name(const SugarState* state, int n, int kind, bool next);
// Ascending id order; a null operand compares equal.
int abw_state_compare_id(const SugarState* a, const SugarState* b);

// mode 1-5: classification and counters (1: one counter variable; 2: every
// state strong; 3: split counters; 4: everything strong; 5: 4 up to 13 weak
// non-accepting states, else 3; other values: 3). init_kind 1: the full
// initial assignment with the preimage constraints, 2: the initial sets
// only, other: no INIT. ltlspec: acceptance as an LTL specification instead
// of fairness constraints. header: the module line and the symbol variables
// first. The automaton's initial condition is normalised in place (sorted,
// repeated states and sets containing another set dropped).
void ABW_PrintSmvNew(SugarAutomaton* aut, int n, int mode, int init_kind, bool ltlspec, bool header, std::FILE* out);

// The text forms of alternating automata: three writers (the "aba" block,
// the keyed sABW record, and the listing) and the reader of the ABW listing
// format.
//
// The ABW listing holds initial clauses ("-> s0 & s1"), transitions
// ("s0 -> s1, s2 Label \"a & b\"") and one accepting list
// ("AcceptStates s1"), in this order. The listing writer produces it, so a
// written automaton with at least one initial clause, one transition and one
// accepting state reads back.
//
// Example:
//   std::FILE* f = std::fopen("aut.abw", "r");
//   SugarAutomaton* a = ABW_ReadFromFile(env, f);  // ends through ErrorMgr on an error
//   Sugar_AutomatonPrintListing(stdout, a);
//   SugarAutomaton_destroy(a);
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "engines/core/sugar/SugarAutomaton.h"

// The "aba {" block: one entry per state with its transitions (FALSE ones
// left out), a state without transitions as a TRUE loop, then the initial
// condition. Null: nothing is written.
void Sugar_AutomatonPrintABW(PellumEnv* env, std::FILE* file, const SugarAutomaton* aut);
// The keyed sABW record; its location numbers are the state ids plus a
// process-wide offset that grows past every automaton written.
void Sugar_AutomatonPrintSABW(PellumEnv* env, std::FILE* file, const SugarAutomaton* aut);
// The listing in the ABW format; 0 for null, else the result of writing the
// final newline.
int Sugar_AutomatonPrintListing(std::FILE* file, const SugarAutomaton* aut);

// Reads the ABW listing from the open file to its end. Each label is stored
// verbatim as one positive literal. States are numbered in the order the
// reader first meets them: transitions in file order (a transition's targets
// last written first), then the initial clauses and the accepting list, each
// last written first. An illegal character or a syntax error is reported on
// the error stream and ends the read through the error manager (nothing is
// returned). The caller owns the result.
SugarAutomaton* ABW_ReadFromFile(PellumEnv* env, std::FILE* file);

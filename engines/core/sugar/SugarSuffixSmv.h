// Observer automata of SONF terms always (b -> {r} op c) as SMV records.
//
// A suffix implication {r} |-> c gets one boolean per state of r's
// automaton (q_SI_<n>_<id>): b enters the initial states, every enabled
// transition is followed, and entering an accepting state needs c at that
// cycle. A suffix conjunction {r} <>-> c gets two booleans per state (L and
// R, the breakpoint construction: q_SC_L_<n>_<id>, q_SC_R_<n>_<id>) and the
// flag __Rempty__<n>, which must hold infinitely often: every obligation b
// starts is discharged by some run of r that completes where c holds.
//
// n is the suffix-automaton number (process-wide, from 1001). Records are
// memoised per environment by (term, g) in "sos_automata_memoizing_hash",
// so printing a term again repeats its names; the automata of the premises
// are memoised too ("sugar_automata_memoizing_hash", and
// "automata_addon_memoizing_hash" for the automata library's). All belong
// to the tables and are freed by the sugar package's quit.
#pragma once

#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "engines/core/sugar/SugarPellum.h"

class Automaton;
struct Node;

// One record per term, in order. g 1: the general (L,R) translation of the
// whole term's automaton; addon 1: the premise automata come from the
// automata library. A record is null where no automaton could be built.
std::vector<SugarAutomatonSMV*> SMV_AutSuffixConjunction_automata_addon(PellumEnv* env,
                                                                        const std::vector<Node*>& terms, int g,
                                                                        int addon);
std::vector<SugarAutomatonSMV*> SMV_AutSuffixList(PellumEnv* env, const std::vector<Node*>& terms, int g);
std::vector<SugarAutomatonSMV*> SMV_AutSuffixList_addon(PellumEnv* env, const std::vector<Node*>& terms, int g);
SugarAutomatonSMV* SMV_AutSuffixConjunction(PellumEnv* env, Node* term);
SugarAutomatonSMV* SMV_AutSuffixImplication(PellumEnv* env, Node* term);

SugarAutomaton* sugar_automata_memo_get(PellumEnv* env, Node* formula);
Automaton* automata_addon_memo_get(PellumEnv* env, Node* sere);
// Free the cached records and automata with their tables.
void sos_automata_memo_quit(PellumEnv* env);
void sugar_automata_memo_quit(PellumEnv* env);
void automata_addon_memo_quit(PellumEnv* env);

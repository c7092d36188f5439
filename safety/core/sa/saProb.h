// Probabilities of fault trees, computed exactly on their BDDs.
//
// Basic events are independent; a gate's probability is that of its BDD
// (Shannon expansion with memo: P(f) = (1-p)·P(f|x=0) + p·P(f|x=1)), so
// shared events and repeated subtrees are counted once and the cost is
// linear in the number of BDD nodes, whatever the number of cut sets.
#pragma once

#include <string>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"

class FaultTree;
class SaTask;
class SymbTable;

// The root's probability; with top_only only the root gets one. *out
// receives the tree's BDD (the caller frees it) when out is not null; null
// when a noted probability (sa_note_cut_set_probability) gave the root's,
// which happens only without `parametric` (the BDD is then wanted).
double compute_ft_probability(PellumEnv* env, SaTask* task, FaultTree* tree, bool top_only,
                              bool parametric, bdd_ptr* out);
// The BDD of the disjunction of an OR gate's cut sets (referenced; the
// note owns it), as the engine that built the gate from them knows it:
// the next probability computation of that gate takes it instead of
// building it again from the gates, when the gate still has that many
// children. A new note replaces the previous one; a note not taken is
// released by sa_drop_cut_set_union.
void sa_note_cut_set_union(FaultTree* gate, DDMgr* dd, bdd_ptr cut_union);
void sa_drop_cut_set_union();
// The same note with the gate's probability instead of the BDD (an engine
// that computed it without the union's diagram); taken only when the
// computation wants no BDD of the gate.
void sa_note_cut_set_probability(FaultTree* gate, double p);
// The fault-mode probabilities of failure bits, by DD index (0 for a bit
// of no fault mode): of each failing, away from its nominal value.
std::vector<double> sa_failure_bit_probabilities(PellumEnv* env, SaTask* task, const std::vector<unsigned>& indices);
// Probability of a BDD over failure variables.
double bdd_probability_fresh(PellumEnv* env, bdd_ptr f, SaTask* task);
double get_event_probability(SymbTable* st, SaTask* task, const char* variable, const char* value);
int print_probability(PellumEnv* env, double p);
// Writes the top-level event's probability as functions of the fault-mode
// probabilities: path + ".m" (octave) and path + ".py" (python).
int dump_ft_probability_function(PellumEnv* env, bdd_ptr f, SaTask* task, const char* path);

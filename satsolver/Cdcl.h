// The flat function interface of the SAT solver, the only way the model
// checker reaches it. A handle stands for a proof-recording Lumisat::Solver
// (lowest bit set) or a Lumisat::SimpSolver (lowest bit clear). Literals are
// signed 1-based integers as in DIMACS; results are integers.
//
//   CdclHandle h = Cdcl_create(1);           // with resolution proofs
//   int x = Cdcl_new_var(h), y = Cdcl_new_var(h);
//   int c[] = {x, -y};
//   Cdcl_add_clause(h, c, 2);
//   int a[] = {-x, y};
//   if (!Cdcl_solve_assume(h, 2, a)) { ... Cdcl_get_conflict, Cdcl_proof_root ... }
//   Cdcl_delete(h);
//
// Variables made here are frozen in a simplifying solver, so elimination
// never removes them. The proof operations need a handle made with the proof
// flag. Memory exhaustion raises Lumisat::OutOfMemoryException.
#pragma once

#include <cstdint>

using CdclHandle = void*;
using CdclProofNode = void*;

CdclHandle Cdcl_create(unsigned char withProof);
void Cdcl_delete(CdclHandle h);
int Cdcl_num_vars(CdclHandle h);
int Cdcl_num_clauses(CdclHandle h);
int Cdcl_new_var(CdclHandle h);
int Cdcl_add_clause(CdclHandle h, const int* lits, int count);
int Cdcl_solve_assume(CdclHandle h, int count, const int* lits);
int Cdcl_solve(CdclHandle h);
// The next solve pauses at its first restart past that many conflicts of
// its own (-1: never, the default): it answers 0 and Cdcl_paused is 1.
// Cdcl_resume, called next, goes on with that search (the assumptions
// kept) and answers 1 (satisfiable), 0 (unsatisfiable) or -1 (paused again,
// when a pause was asked before it); the pause and the resume make the same
// moves, answer and model as the solve without a pause. Any other call in
// between that changes the solver is not allowed (clauses added in between
// make the resume answer for them, 0 at once where they are contradictory);
// another solve drops the paused search.
void Cdcl_pause_after_conflicts(CdclHandle h, long long conflicts);
int Cdcl_paused(CdclHandle h);
int Cdcl_resume(CdclHandle h);
int Cdcl_simplify(CdclHandle h);
// Off by default; on for a handle without proof: a satisfiable solve keeps
// its trail, and the clauses added next and the next solve keep the part of
// it they do not change (the decisions the solve would take again), instead
// of deciding everything again from level 0. The answers and models are
// those of a solver without it in all but the course of the search.
void Cdcl_keep_trail(CdclHandle h, int on);
// Off (-1) by default, and always for a handle with proof. Else a backjump
// that would undo more than `levels` levels keeps them, and a clause added
// on a kept trail undoes only the levels from its highest literal on (see
// Lumisat::Solver::setChronologicalAbove); the answers and models are
// those of the plain search in all but its course.
void Cdcl_set_chronological_above(CdclHandle h, int levels);
// Turns the preprocessing of a simplifying handle off for good (subsumption
// and elimination before each solve); no effect on a proof handle.
void Cdcl_stop_preprocessing(CdclHandle h);
// Makes room for `vars` variables in all and `literals` literals of problem
// clauses more, so that a caller that knows how much it will add saves the
// copies of growing; nothing else changes.
void Cdcl_reserve(CdclHandle h, int vars, long long literals);
int Cdcl_get_value(CdclHandle h, int var);
// Cdcl_get_value of the variables 1 to count, into out[0] to out[count - 1]
// (one call for a whole model).
void Cdcl_get_values(CdclHandle h, int count, int* out);
// Whether each of the `count` keys listed names a variable true in the model,
// through `map` (its `mapSize` entries give each key's variable, 0 for none):
// out[i] is 1 when keys[i] lies in 1 to mapSize - 1 and its variable is true,
// 0 otherwise (no variable, one the model has no value for, or false).
void Cdcl_get_truths_through(CdclHandle h, const int* map, int mapSize, const int* keys, int count, signed char* out);
// The unit propagations, the conflicts and the decisions of every solve of
// every handle so far in the process: measures of work that do not depend
// on the machine's load.
long long Cdcl_propagations_of_process();
long long Cdcl_conflicts_of_process();
long long Cdcl_decisions_of_process();
// The clauses given to every handle through Cdcl_add_clause so far in the
// process: the size of what was encoded, whatever the solves made of it.
long long Cdcl_clauses_of_process();
int Cdcl_conflict_size(CdclHandle h);
void Cdcl_get_conflict(CdclHandle h, int* out);
void Cdcl_set_polarity_mode(CdclHandle h, int mode);
// Phase saving: 0 none (the default), 1 limited, 2 full (a variable is
// decided again with the value it last had); above 0 it drops the fixed
// polarity of Cdcl_set_polarity_mode.
void Cdcl_set_phase_saving(CdclHandle h, int mode);
// The factor (0 < decay < 1, 0.95 by default) by which the activity of a
// variable falls behind at each conflict it takes no part in: a smaller one
// follows the latest conflicts more closely.
void Cdcl_set_variable_decay(CdclHandle h, double decay);
// Off at 0 (the default). Else each solve also reduces the learnt clauses
// when their literals reach this factor times the problem clauses' literals
// (the bound grows with the clause-count limit).
void Cdcl_set_learnt_literal_factor(CdclHandle h, double factor);
int Cdcl_get_polarity_mode(CdclHandle h);
void Cdcl_set_random_seed(CdclHandle h, double seed);
void Cdcl_add_preferred_var(CdclHandle h, int var0);
// The same, the variable decided true first (from then on).
void Cdcl_add_preferred_var_true_first(CdclHandle h, int var0);
void Cdcl_clear_preferred_vars(CdclHandle h);
// With the preferred variables decided by activity: the listed ones
// (0-based) decided after every other preferred variable, in the order of
// the list, after those deferred before (see
// Lumisat::Solver::deferPreferredVariables); the models stay minimal in the
// preferred variables, and a kept trail stays. No effect otherwise, nor on
// variables that are not preferred.
void Cdcl_defer_preferred_vars(CdclHandle h, const int* vars0, int count);
// 1: the preferred variables are decided by activity among them, each false
// first (a model then sets to true no more of them than the clauses force,
// see Lumisat::Solver::setPreferredByActivity); 0: in their order with the
// usual polarity (the default). Clears the preferred variables.
void Cdcl_set_preferred_by_activity(CdclHandle h, int by_activity);
CdclProofNode Cdcl_proof_root(CdclHandle h);
int Cdcl_proof_is_chain(CdclHandle h, CdclProofNode node);
int Cdcl_proof_size(CdclHandle h, CdclProofNode node);
int Cdcl_proof_literal(CdclHandle h, CdclProofNode leaf, int i);
void Cdcl_proof_step(CdclHandle h, CdclProofNode chain, int i, int* pivot, CdclProofNode* antecedent);

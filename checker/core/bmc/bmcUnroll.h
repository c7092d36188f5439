// Unrolling by copying clauses: an untimed BE (the step of the transition
// relation, or the property) is inlined and converted to CNF once; each time
// frame then receives a renamed copy of those clauses, its model variables
// moved to the frame and its auxiliary variables fresh. This gives the
// clauses the shift-inline-convert road gives frame by frame (the shifted
// circuit is the same circuit over other variables), without rebuilding the
// circuit of every frame.
#pragma once

#include <initializer_list>
#include <vector>

#include "checker/core/be/be.h"
#include "checker/core/sat/SatSolver.h"

class BeEnc;

class BmcFrameCnf {
 public:
  // `untimed` is over untimed variables only; `polarity` is that of the
  // CNF conversion (1: the formula will only be asserted, 0: both ways).
  BmcFrameCnf(BeEnc* enc, be_ptr untimed, int polarity);

  // Adds the clauses of the formula at time t to `group` and returns the
  // CNF literal that stands for it (constants get a variable of their own).
  int add_at(SatSolver* solver, SatSolverGroup group, int t);
  // add_at, and the formula's literal forced true in `group`.
  void assert_at(SatSolver* solver, SatSolverGroup group, int t);

  // At most the variables and the literals one frame adds.
  int vars_per_frame() const { return static_cast<int>(var_index_.size()) - 1; }
  long long literals_per_frame() const { return static_cast<long long>(clauses_.size()); }

 private:
  BeEnc* enc_;
  BeMgr* mgr_;
  std::vector<int> clauses_;    // over template variables 1..n, each clause closed by 0
  std::vector<int> var_index_;  // [template variable] untimed BE index, -1 for an auxiliary one
  int aux_count_ = 0;
  int root_ = 0;                // the formula's literal over template variables
  std::vector<int> image_;      // scratch: template variable -> CNF variable of the frame
  std::vector<int> copy_;       // scratch: the renamed clauses
};

// Tells the solver what `frames` frames of each of the given copies will add.
void Bmc_reserve_frames(SatSolver* solver, int frames, std::initializer_list<const BmcFrameCnf*> copies);

// Adds one clause of CNF literals to `group`.
void Bmc_add_cnf_clause(SatSolver* solver, SatSolverGroup group, std::vector<int> literals);

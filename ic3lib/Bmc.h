// Bounded model checking and k-induction over the unrolled transition
// system (induction with simple path constraints, added lazily when a step
// check finds a repeated state).
#pragma once

#include <memory>

#include "ic3lib/CnfEncoder.h"
#include "ic3lib/Prover.h"
#include "ic3lib/SatSolver.h"
#include "ic3lib/Unroller.h"

namespace zorlic3 {

// One incremental solver over frames 0..k of the model. With `fixed_init`
// (for engines whose frame 0 is always an initial state) a latch with a
// constant initial value is that constant in frame 0, so that the constants
// simplify the unrolled graph before it is encoded.
class BmcUnroller {
 public:
  BmcUnroller(Model& model, SatSolver& solver, bool simple_cnf, bool fixed_init = false);
  int encode_init();  // activation literal of the initial-state constraints of frame 0
  int lit_at(AigEdge var, int frame, bool encode);
  int encode_property(int prop, int frame);
  void add_constraint(int frame);
  void read_step(int frame, LitVec& step);

 private:
  Model* model_;
  SatSolver* solver_;
  Unroller unroller_;
  CnfEncoder encoder_;
  bool fixed_init_;
};

// Bounded model checking; for a liveness property it looks for lassos, runs
// whose last state repeats an earlier one with a violation of the property
// strictly inside the loop.
class BMC : public PathProver {
 public:
  BMC(const Options& opts, Model* model, int prop) : PathProver(opts, model, prop) {}
  // On a safety property prove() pauses between bounds, or between slices
  // of a bound's query, once the effort clock passes `at` (Prover::pause_at);
  // the next prove() goes on with the same solver.
  int prove() override;
  void pause_at(double at, double /*abandon_at*/ = 0) override { pause_at_ = at; }
  Stats get_stats() override;
  int get_counterexample(CubeList& out) override {
    if (cex_.empty()) return -2;
    out = cex_;
    return loop_;
  }
  // Checks the next bound for a lasso of the liveness property: 0 when one
  // exists (the counterexample is then stored), 2 otherwise.
  int lasso_step();
  int depth() const { return depth_; }

 protected:
  void add_loop_step(int k);
  void reserve_frames(SatSolver& s, int& frame_vars, uint64_t& frame_lits);
  // The query of the current bound: 0 satisfiable, 1 unsatisfiable, 2
  // paused (in slices of kPauseDecisions decisions while a pause is set).
  int solve_bound(int p);
  static constexpr int64_t kPauseDecisions = 5000;

  double clausify_time_ = 0, prove_time_ = 0;
  int loop_ = -1;
  std::unique_ptr<SatSolver> lasso_solver_;
  std::unique_ptr<BmcUnroller> lasso_unroller_;
  std::vector<AigEdge> lasso_latches_;  // the latches when the search began
  std::vector<int> loop_state_, loop_starts_;
  int started_ = 0, bad_seen_ = 0;
  // The safety search, kept between the calls of a paused run: the solver
  // over the frames encoded so far, the current bound's property literal
  // (0: not encoded yet).
  std::unique_ptr<SatSolver> solver_;
  std::unique_ptr<BmcUnroller> unroller_;
  int bound_lit_ = 0;
  bool repeats_ = false;
  int frame_vars_ = 0;
  uint64_t frame_lits_ = 0;
  double pause_at_ = 0;
};

class KInduction : public PathProver {
 public:
  KInduction(const Options& opts, Model* model, int prop) : PathProver(opts, model, prop) {}
  int prove() override;
  Stats get_stats() override;

 private:
  unsigned num_simple_path_constraints_ = 0;
  double clausify_time_ = 0, base_time_ = 0, step_time_ = 0, prove_time_ = 0;
};

}  // namespace zorlic3

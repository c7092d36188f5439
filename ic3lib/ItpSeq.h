// Model checking with interpolation sequences: the
// transition relation is unrolled bound by bound in one proof-logging
// solver, one partition per time frame; each refuted bound gives one
// interpolant per frame boundary from its single proof, and their
// conjunctions R_1, R_2, ... over-approximate the states reachable in exactly
// 1, 2, ... steps. The property holds once some R_i lies in the union of the
// earlier ones; a satisfiable bound is a counterexample.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ic3lib/CnfEncoder.h"
#include "ic3lib/ItpManager.h"
#include "ic3lib/Prover.h"
#include "ic3lib/SatSolver.h"

namespace zorlic3 {

// The literal of (a implies b).
inline AigEdge aig_implies(AigManager& aig, AigEdge a, AigEdge b) { return aig_not(aig.make_and(a, aig_not(b))); }

// The common state of the interpolation-sequence engines: a proof-logging
// solver with its partition manager over a time-frame unroller, a plain
// solver for the base check and the fixpoint tests, and their statistics.
class ItpSequenceEngine : public PathProver {
 protected:
  // The plain side encodes model edges, or unroller edges with `plain_over_unroller`.
  // Without `make_proof_solver` the proof-logging solver and its manager are
  // left for the engine to make.
  ItpSequenceEngine(const Options& opts, Model* model, int prop, bool plain_over_unroller,
                    bool make_proof_solver = true);
  void init_formulas();
  // Drops the proof-logging solver and its manager and makes fresh ones.
  void renew_proof_solver();
  int encode_plain(AigEdge e);
  // Whether an initial state is bad (plain side); the model is then step 0
  // of the counterexample.
  bool base_check(AigEdge init, AigEdge bad);
  bool fixpoint_of(const std::vector<AigEdge>& seq);
  void read_plain_cex(const std::function<AigEdge(AigEdge)>& image);
  // The counterexample of steps 0..n from the model of a proof-logging
  // solver (by default the engine's) over the unroller's frames.
  void read_itp_cex(int n) { read_itp_cex(n, *itp_solver_, *itp_manager_); }
  void read_itp_cex(int n, const SatSolver& s, const ItpManager& m);
  void add_common_stats(StatsBuilder& b);

  AigEdge init_edge_ = 0, trans_edge_ = 0, bad_edge_ = 0;
  SatSolverFactory* solver_factory_;
  std::unique_ptr<SatSolver> itp_solver_, plain_solver_;
  ItpUnroller unroller_;
  std::unique_ptr<CnfEncoder> plain_encoder_;
  std::unique_ptr<ItpManager> itp_manager_;
  int status_ = 2;
  std::vector<int> assumptions_;
  int verbosity_;
  int num_sat_checks_ = 0, num_fixpoint_checks_ = 0, num_interpolants_ = 0;
  double prove_time_ = 0, clausify_time_ = 0, solve_time_ = 0, itp_time_ = 0, fixpoint_time_ = 0;
};

class ItpSeq : public ItpSequenceEngine {
 public:
  ItpSeq(const Options& opts, Model* model, int prop) : ItpSequenceEngine(opts, model, prop, false) {}
  int prove() override;
  Stats get_stats() override;

 private:
  int encode(AigEdge e, int partition);
  bool check_bound(int n);
  AigEdge init(int k) { return unroller_.at_frame(init_edge_, k); }
  AigEdge trans(int k) { return unroller_.at_frame(trans_edge_, k); }
  AigEdge bad(int k) { return unroller_.at_frame(bad_edge_, k); }

  std::vector<AigEdge> approx_;
  std::vector<int> partitions_;
  int reached_depth_ = 0;
};

}  // namespace zorlic3

// Model checking with interpolation sequences (Vizel and Grumberg 2009): the
// transition relation is unrolled bound by bound in one proof-logging
// solver, one partition per time frame; each refuted bound gives one
// interpolant per frame boundary from its single proof, and their
// conjunctions R_1, R_2, ... over-approximate the states reachable in exactly
// 1, 2, ... steps. The property holds once some R_i lies in the union of the
// earlier ones; a satisfiable bound is a counterexample.
#pragma once

#include <memory>
#include <vector>

#include "ic3lib/CnfEncoder.h"
#include "ic3lib/ItpManager.h"
#include "ic3lib/Prover.h"
#include "ic3lib/SatSolver.h"

namespace zorlic3 {

// The literal of (a implies b).
inline AigEdge aig_implies(AigManager& aig, AigEdge a, AigEdge b) { return aig_not(aig.make_and(a, aig_not(b))); }

class ItpSeq : public PathProver {
 public:
  ItpSeq(const Options& opts, Model* model, int prop);
  int prove() override;
  Stats get_stats() override;

 private:
  void init_formulas();
  int encode(AigEdge e, int partition);
  bool check_bound(int n);
  bool fixpoint();
  void extract_cex(int n);
  AigEdge init(int k) { return unroller_.at_frame(init_edge_, k); }
  AigEdge trans(int k) { return unroller_.at_frame(trans_edge_, k); }
  AigEdge bad(int k) { return unroller_.at_frame(bad_edge_, k); }

  AigEdge init_edge_ = 0, trans_edge_ = 0, bad_edge_ = 0;
  SatSolverFactory* solver_factory_;
  std::unique_ptr<SatSolver> itp_solver_, plain_solver_;
  std::unique_ptr<CnfEncoder> plain_encoder_;
  ItpUnroller unroller_;
  std::unique_ptr<ItpManager> itp_manager_;
  int status_ = 2;
  std::vector<int> assumptions_;
  std::vector<AigEdge> approx_;
  std::vector<int> partitions_;
  int verbosity_;
  int reached_depth_ = 0, num_sat_checks_ = 0, num_fixpoint_checks_ = 0, num_interpolants_ = 0;
  double prove_time_ = 0, clausify_time_ = 0, solve_time_ = 0, itp_time_ = 0, fixpoint_time_ = 0;
};

}  // namespace zorlic3

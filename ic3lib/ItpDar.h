// Dual approximated reachability (Vizel, Grumberg and Shoham 2012): a
// forward sequence F_0, F_1, ... over-approximating the states reachable
// from the initial states and a backward sequence B_0, B_1, ...
// over-approximating the states that reach a bad state, lengthened by one
// element per iteration. Local strengthening needs one transition per query;
// when it fails, global strengthening unrolls from the initial states
// against the backward sequence and either finds a counterexample or gives
// interpolation sequences. Either sequence reaching a fixpoint proves the
// property.
#pragma once

#include <memory>
#include <vector>

#include "ic3lib/CnfEncoder.h"
#include "ic3lib/ItpManager.h"
#include "ic3lib/Prover.h"
#include "ic3lib/SatSolver.h"

namespace zorlic3 {

class ItpDar : public PathProver {
 public:
  ItpDar(const Options& opts, Model* model, int prop);
  int prove() override;
  Stats get_stats() override;

 private:
  void init_formulas();
  int encode(AigEdge e, int partition, bool global);
  void reset_local();
  void reset_global();
  int find_local_cut();
  void strengthen(int a, bool forward_only);
  bool local_strengthen();
  bool global_strengthen();
  bool fixpoint(bool forward);
  void extract_cex(int n);
  bool solve_timed(ItpManager& m);
  AigEdge interpolant(ItpManager& m, const std::vector<int>& b_side);
  void conjoin(std::vector<AigEdge>& seq, size_t index, AigEdge e);
  AigEdge at(AigEdge e, int k) { return unroller_.at_frame(e, k); }

  AigEdge init_edge_ = 0, trans_edge_ = 0, bad_edge_ = 0, trans0_ = 0;
  SatSolverFactory* solver_factory_;
  std::unique_ptr<SatSolver> itp_solver_, plain_solver_;
  ItpUnroller unroller_;
  std::unique_ptr<CnfEncoder> plain_encoder_;
  std::unique_ptr<ItpManager> itp_manager_;
  std::unique_ptr<SatSolver> glb_itp_solver_;
  std::unique_ptr<ItpManager> glb_itp_manager_;
  int status_ = 2;
  std::vector<int> assumptions_;
  std::vector<AigEdge> fwd_, bwd_;
  int part_trans_ = 0, part_fwd_ = 0, part_bwd_ = 0;
  std::vector<int> glb_partitions_;
  int verbosity_;
  int num_sat_checks_ = 0, num_fixpoint_checks_ = 0, num_loc_strengthen_ = 0, num_glb_strengthen_ = 0,
      num_interpolants_ = 0;
  double prove_time_ = 0, clausify_time_ = 0, solve_time_ = 0, itp_time_ = 0, fixpoint_time_ = 0;
};

}  // namespace zorlic3

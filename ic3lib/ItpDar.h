// Dual approximated reachability: a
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
#include "ic3lib/ItpSeq.h"
#include "ic3lib/Prover.h"
#include "ic3lib/SatSolver.h"

namespace zorlic3 {

class ItpDar : public ItpSequenceEngine {
 public:
  ItpDar(const Options& opts, Model* model, int prop);
  int prove() override;
  Stats get_stats() override;

 private:
  int encode(AigEdge e, int partition, bool global);
  void reset_local();
  void reset_global();
  int find_local_cut();
  void strengthen(int a, bool forward_only);
  bool local_strengthen();
  bool global_strengthen();
  void extract_cex(int n);
  bool solve_timed(ItpManager& m);
  AigEdge interpolant(ItpManager& m, const std::vector<int>& b_side);
  void conjoin(std::vector<AigEdge>& seq, size_t index, AigEdge e);
  AigEdge at(AigEdge e, int k) { return unroller_.at_frame(e, k); }

  AigEdge trans0_ = 0;
  std::unique_ptr<SatSolver> glb_itp_solver_;
  std::unique_ptr<ItpManager> glb_itp_manager_;
  std::vector<AigEdge> fwd_, bwd_;
  int part_trans_ = 0, part_fwd_ = 0, part_bwd_ = 0;
  std::vector<int> glb_partitions_;
  int num_loc_strengthen_ = 0, num_glb_strengthen_ = 0;
};

}  // namespace zorlic3

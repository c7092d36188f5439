// Interpolation-based model checking over proofs of bounded unrollings. For
// growing bounds k, one proof-logging solver asks whether a state of the
// reached over-approximation R can, by the first transition and k - 1 more,
// reach a bad state in the last frames
// of the window. When it cannot, the interpolant between the first
// transition with R (A) and the rest (B) is over the latches of frame 1: an
// over-approximation of the image of R that R grows by. The property holds
// once an interpolant adds no state (checked by a plain solver over the
// model); a satisfiable first query of a bound is a real counterexample; a
// satisfiable later one sends the search to the next bound.
#pragma once

#include <vector>

#include "ic3lib/ItpSeq.h"

namespace zorlic3 {

class ItpMc : public ItpSequenceEngine {
 public:
  ItpMc(const Options& opts, Model* model, int prop);
  int prove() override;
  Stats get_stats() override;

 private:
  void compute_edges();
  // A negative partition encodes a model edge on the plain side.
  int clausify(AigEdge e, int partition);
  void reset_itp();
  int check_bound(int k);
  AigEdge interpolant(const std::vector<int>& b_parts);
  AigEdge init(int k) { return unroller_.at_frame(init_edge_, k); }
  AigEdge trans(int k) { return unroller_.at_frame(trans_edge_, k); }
  AigEdge bad(int k) { return unroller_.at_frame(bad_edge_, k); }

  AigEdge latch_init_edge_ = 0;  // the initial latch values without the constraint
  int part_trans_ = 0, part_reach_ = 1, part_suffix_ = 2;
  int reached_depth_ = 0, num_resets_ = 0;
};

}  // namespace zorlic3

// Stabilising constraints for liveness properties: signals that never
// change in one direction (monotonic) and signals that take one value
// whenever the property's bad event happens (constant) must settle on every
// run that violates the property. Their conjunction is added to the model
// through a small monitor, so that the bad event only counts once the
// constraint has held from a nondeterministically chosen step on; provers
// then find liveness proofs more easily. One SAT solver over two frames.
#pragma once

#include <memory>
#include <vector>

#include "ic3lib/CnfEncoder.h"
#include "ic3lib/Options.h"
#include "ic3lib/SatSolver.h"
#include "ic3lib/Unroller.h"

namespace zorlic3 {

class LiveExtractor {
 public:
  LiveExtractor(const Options& opts, Model& model);
  void run(int prop_index) { add_constraint(prop_index, find_constraints(prop_index)); }
  // The stabilising constraint (true when nothing was found).
  AigEdge find_constraints(int prop_index);
  bool find_monotonic(std::vector<AigEdge>& work, std::vector<AigEdge>& mono, bool rising);
  // `p` is the solver literal of the property at frame 0.
  bool find_constants(int p, std::vector<AigEdge>& mono, std::vector<AigEdge>& constants);
  // Extends the model with the monitor and rewrites the property.
  void add_constraint(int prop_index, AigEdge r);
  const std::vector<AigEdge>& candidates() const { return candidates_; }

 private:
  std::pair<int, int> frame_lits(AigEdge x, bool rising) const;

  Options options_;
  Model* model_;
  Unroller unroller_;
  std::unique_ptr<SatSolver> solver_;
  std::unique_ptr<CnfEncoder> encoder_;
  std::vector<AigEdge> candidates_;
  std::vector<int> assumptions_;
  std::vector<std::pair<int, int>> frame_lits_;  // by node id: the literals at frames 0 and 1
};

}  // namespace zorlic3

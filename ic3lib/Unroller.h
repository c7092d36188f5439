// Unrolling of model literals over time frames: the image of a literal at
// frame k is a literal over the latches at frame 0 and one fresh input leaf
// per input and frame above 0. Memoised per (node, frame), so all frames
// share structure.
#pragma once

#include <unordered_map>

#include "ic3lib/Model.h"

namespace zorlic3 {

class Unroller {
 public:
  Unroller(Model& model, bool use_own_aig = false);
  AigEdge unroll(AigEdge lit, int frame);
  AigEdge at_time(AigEdge lit, int frame) { return unroll(lit, frame); }
  void set_image(AigEdge node, int frame, AigEdge lit);
  AigManager& target() { return use_own_aig_ ? own_aig_ : model_->aig(); }

 private:
  static uint64_t key(uint32_t id, int frame) { return (static_cast<uint64_t>(id) << 32) | static_cast<uint32_t>(frame); }
  Model* model_;
  AigManager own_aig_;
  bool use_own_aig_;
  std::unordered_map<uint64_t, AigEdge> cache_;
  unsigned next_label_;
};

}  // namespace zorlic3

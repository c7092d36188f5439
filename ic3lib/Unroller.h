// Unrolling of model literals over time frames: the image of a literal at
// frame k is a literal over the latches at frame 0 and one fresh input leaf
// per input and frame above 0. Memoised per (node, frame), so all frames
// share structure.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "ic3lib/Model.h"
#include "ic3lib/WorkClock.h"

namespace zorlic3 {

// What a node that is not an AND becomes at a frame: `image` (a literal of
// the target graph), or, when `via` is set, whatever the literal `via`
// becomes at frame `via_frame` (a latch standing for its next-state function
// one frame earlier, or a primed latch for its latch one frame later).
struct FrameLeaf {
  AigEdge image = 0, via = 0;
  int via_frame = 0;
};

// The images of (node, frame) pairs: one array per frame indexed by node id
// (0: no image yet).
class FrameMemo {
 public:
  AigEdge get(uint32_t id, int frame) const {
    if (static_cast<size_t>(frame) >= frames_.size()) return 0;
    const std::vector<AigEdge>& v = frames_[static_cast<size_t>(frame)];
    return id < v.size() ? v[id] : 0;
  }
  void set(uint32_t id, int frame, AigEdge image) {
    if (static_cast<size_t>(frame) >= frames_.size()) frames_.resize(static_cast<size_t>(frame) + 1);
    std::vector<AigEdge>& v = frames_[static_cast<size_t>(frame)];
    if (id >= v.size()) v.resize(std::max<size_t>(id + 1, v.size() + v.size() / 2), 0);
    v[id] = image;
  }

 private:
  std::vector<std::vector<AigEdge>> frames_;
};

// Copies a literal of `src` into frame k of `dst` with an explicit stack,
// memoised per (node, frame) in `memo`: the constant stays, an AND node is
// the AND of its children's copies, every other node is what `leaf` (node,
// frame) -> FrameLeaf says.
template <class Leaf>
AigEdge copy_into_frame(const AigManager& src, AigManager& dst, FrameMemo& memo, AigEdge x, int k, Leaf&& leaf) {
  std::vector<std::pair<uint32_t, int>> stack{{aig_id(x), k}};
  auto cached = [&](AigEdge e, int f, AigEdge& out) {
    AigEdge image = memo.get(aig_id(e), f);
    if (!image) return false;
    out = image ^ (e & 1u);
    return true;
  };
  while (!stack.empty()) {
    auto [n, f] = stack.back();
    if (memo.get(n, f)) {
      stack.pop_back();
      continue;
    }
    AigEdge e = n << 1;
    AigEdge img = 0;
    if (e == AigManager::true_lit) {
      img = AigManager::true_lit;
    } else if (src.is_and(e)) {
      AigEdge l = src.left(e), r = src.right(e), li, ri;
      bool have_r = cached(r, f, ri), have_l = cached(l, f, li);
      if (!have_r) stack.push_back({aig_id(r), f});
      if (!have_l) stack.push_back({aig_id(l), f});
      if (!have_l || !have_r) continue;
      img = dst.make_and(li, ri);
    } else {
      FrameLeaf d = leaf(e, f);
      img = d.image;
      if (d.via && !cached(d.via, d.via_frame, img)) {
        stack.push_back({aig_id(d.via), d.via_frame});
        continue;
      }
    }
    memo.set(n, f, img);
    zorlic3_work.copied++;
    stack.pop_back();
  }
  return memo.get(aig_id(x), k) ^ (x & 1u);
}

class Unroller {
 public:
  Unroller(Model& model, bool use_own_aig = false);
  AigEdge unroll(AigEdge lit, int frame);
  AigEdge at_time(AigEdge lit, int frame) { return unroll(lit, frame); }
  void set_image(AigEdge node, int frame, AigEdge lit);
  AigManager& target() { return use_own_aig_ ? own_aig_ : model_->aig(); }

 private:
  Model* model_;
  AigManager own_aig_;
  bool use_own_aig_;
  FrameMemo cache_;
  unsigned next_label_;
};

}  // namespace zorlic3

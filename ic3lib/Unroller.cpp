// Memoised unrolling with an explicit stack of (node, frame) pairs.
#include "ic3lib/Unroller.h"

namespace zorlic3 {

Unroller::Unroller(Model& model, bool use_own_aig)
    : model_(&model), use_own_aig_(use_own_aig), next_label_(model.next_label) {}

void Unroller::set_image(AigEdge node, int frame, AigEdge lit) { cache_.set(aig_id(node), frame, lit); }

AigEdge Unroller::unroll(AigEdge x, int k) {
  const AigManager& src = model_->aig();
  AigManager& dst = target();
  // A latch is a leaf at frame 0 and its next-state function of the frame
  // before above it; an input gets a fresh leaf per frame above 0.
  return copy_into_frame(src, dst, cache_, x, k, [&](AigEdge e, int f) {
    FrameLeaf d;
    if (model_->is_latch(e) && f > 0) {
      d.via = model_->next_of(e);
      d.via_frame = f - 1;
    } else if (model_->is_input(e) && f > 0) {
      d.image = dst.make_input(use_own_aig_ ? next_label_++ : model_->next_label++);
    } else {
      d.image = dst.make_input(src.label(e));  // frame 0, and other leaves, stand for themselves
    }
    return d;
  });
}

}  // namespace zorlic3

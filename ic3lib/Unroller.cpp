// Memoised unrolling with an explicit stack of (node, frame) pairs.
#include "ic3lib/Unroller.h"

#include <vector>

namespace zorlic3 {

Unroller::Unroller(Model& model, bool use_own_aig)
    : model_(&model), use_own_aig_(use_own_aig), next_label_(model.next_label) {}

void Unroller::set_image(AigEdge node, int frame, AigEdge lit) { cache_[key(aig_id(node), frame)] = lit; }

AigEdge Unroller::unroll(AigEdge x, int k) {
  const AigManager& src = model_->aig();
  AigManager& dst = target();
  std::vector<std::pair<uint32_t, int>> stack{{aig_id(x), k}};
  auto cached = [&](AigEdge e, int f, AigEdge& out) {
    auto it = cache_.find(key(aig_id(e), f));
    if (it == cache_.end()) return false;
    out = it->second ^ (e & 1u);
    return true;
  };
  while (!stack.empty()) {
    auto [n, f] = stack.back();
    if (cache_.count(key(n, f))) {
      stack.pop_back();
      continue;
    }
    AigEdge e = n << 1;
    AigEdge img = 0;
    if (model_->is_latch(e)) {
      if (f == 0) {
        img = dst.make_input(src.label(e));
      } else {
        AigEdge g = model_->next_of(e);
        if (!cached(g, f - 1, img)) {
          stack.push_back({aig_id(g), f - 1});
          continue;
        }
      }
    } else if (model_->is_input(e)) {
      if (f == 0)
        img = dst.make_input(src.label(e));
      else
        img = dst.make_input(use_own_aig_ ? next_label_++ : model_->next_label++);
    } else if (e == AigManager::true_lit) {
      img = AigManager::true_lit;
    } else if (src.is_and(e)) {
      AigEdge l = src.left(e), r = src.right(e), li, ri;
      bool have_r = cached(r, f, ri), have_l = cached(l, f, li);
      if (!have_r) stack.push_back({aig_id(r), f});
      if (!have_l) stack.push_back({aig_id(l), f});
      if (!have_l || !have_r) continue;
      img = dst.make_and(li, ri);
    } else {
      img = dst.make_input(src.label(e));  // other leaves stand for themselves
    }
    cache_[key(n, f)] = img;
    stack.pop_back();
  }
  return cache_[key(aig_id(x), k)] ^ (x & 1u);
}

}  // namespace zorlic3

// Three-valued evaluation over the graph in id order (ids are topological).
#include "ic3lib/TernarySim.h"

namespace zorlic3 {

void TernarySim::evaluate(const std::vector<int>& lv, const std::vector<int>& iv) {
  const AigManager& aig = model_->aig();
  vals_.assign(aig.num_nodes(), 2);
  vals_[aig_id(AigManager::true_lit)] = 1;
  const auto& L = model_->latches();
  const auto& I = model_->inputs();
  for (size_t i = 0; i < L.size(); i++) vals_[aig_id(L[i])] = i < lv.size() ? lv[i] : 2;
  for (size_t i = 0; i < I.size(); i++) vals_[aig_id(I[i])] = i < iv.size() ? iv[i] : 2;
  for (uint32_t id = 2; id < aig.num_nodes(); id++) {
    AigEdge e = id << 1;
    if (!aig.is_and(e)) continue;
    int a = value(aig.left(e)), b = value(aig.right(e));
    vals_[id] = (a == 0 || b == 0) ? 0 : (a == 1 && b == 1) ? 1 : 2;
  }
}

void TernarySim::simulate(const std::vector<int>& lv, const std::vector<int>& iv) {
  evaluate(lv, iv);
  const auto& L = model_->latches();
  state_.assign(L.size(), 2);
  for (size_t i = 0; i < L.size(); i++) state_[i] = value(model_->init_of(L[i]));
}

void TernarySim::step(const std::vector<int>& iv) {
  evaluate(state_, iv);
  const auto& L = model_->latches();
  std::vector<int> next(L.size());
  for (size_t i = 0; i < L.size(); i++) next[i] = value(model_->next_of(L[i]));
  state_ = next;
}

int TernarySim::eval(AigEdge lit, const std::vector<int>& iv) {
  evaluate(state_, iv);
  return value(lit);
}

}  // namespace zorlic3

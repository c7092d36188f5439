// Preprocessing (cone reduction by rebuilding the model) and counterexample
// completion by ternary replay on the loaded model.
#include "ic3lib/ModelSimplifier.h"

#include <iostream>

#include "ic3lib/TernarySim.h"

namespace zorlic3 {

ModelSimplifier::ModelSimplifier(const Options& opts, Model* model) : options_(opts), orig_(model) {}

Model* ModelSimplifier::seqsimpl() {
  simplified_ = std::make_unique<Model>();
  orig_->copy_to(*simplified_);
  return simplified_.get();
}

Model* ModelSimplifier::tdecomp() { return simplified_ ? simplified_.get() : orig_; }

void ModelSimplifier::complete_cex(int prop_index, const CubeList& cex, int loop, CubeList& out, int& out_loop) {
  out.clear();
  bool live = orig_->properties()[prop_index].kind == 1;
  AigManager& aig = orig_->aig();
  const AigManager& src = simplified_ ? simplified_->aig() : orig_->aig();
  for (const LitVec& step : cex) {
    LitVec s;
    for (AigEdge l : step) {
      AigEdge leaf = aig.make_input(src.label(l));
      if (orig_->is_latch(leaf) || orig_->is_input(leaf)) s.push_back(leaf ^ (l & 1u));
    }
    out.push_back(s);
  }
  out_loop = loop;
  if (!(substituted_ || options_.full_cex || tdecomp_depth_ > 0)) return;
  if (options_.verb) std::cout << "seqsimpl: completing cex trace with simulation" << std::endl;
  int dflt = (live || options_.full_cex) ? 0 : 2;
  const auto& L = orig_->latches();
  const auto& I = orig_->inputs();
  std::unordered_map<AigEdge, size_t> lpos, ipos;
  for (size_t i = 0; i < L.size(); i++) lpos[L[i]] = i;
  for (size_t i = 0; i < I.size(); i++) ipos[I[i]] = i;
  std::vector<int> lv(L.size(), dflt), iv;
  for (size_t i = 0; i < L.size(); i++) {
    AigEdge init = orig_->init_of(L[i]);
    if (init == AigManager::true_lit) lv[i] = 1;
    if (init == AigManager::false_lit) lv[i] = 0;
  }
  if (!out.empty())
    for (AigEdge l : out[0])
      if (auto it = lpos.find(aig_regular(l)); it != lpos.end()) lv[it->second] = aig_is_neg(l) ? 0 : 1;
  TernarySim sim(*orig_);
  sim.simulate(lv, {});
  for (LitVec& step : out) {
    iv.assign(I.size(), dflt);
    LitVec s;
    for (AigEdge l : step)
      if (auto it = ipos.find(aig_regular(l)); it != ipos.end()) {
        iv[it->second] = aig_is_neg(l) ? 0 : 1;
        s.push_back(l);
      }
    if (live) {
      s.clear();
      for (size_t i = 0; i < I.size(); i++) s.push_back(iv[i] == 1 ? I[i] : aig_not(I[i]));
    }
    for (size_t i = 0; i < L.size(); i++)
      if (sim.state()[i] != 2) s.push_back(sim.state()[i] == 1 ? L[i] : aig_not(L[i]));
    step = s;
    sim.step(iv);
  }
}

}  // namespace zorlic3

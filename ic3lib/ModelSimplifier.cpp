// Preprocessing (cone reduction by rebuilding the model) and counterexample
// completion by ternary replay on the loaded model.
#include "ic3lib/ModelSimplifier.h"

#include <iostream>

#include "ic3lib/Preprocess.h"
#include "ic3lib/TernarySim.h"

namespace zorlic3 {

ModelSimplifier::ModelSimplifier(const Options& opts, Model* model) : options_(opts), orig_(model) {}

Model* ModelSimplifier::seqsimpl() {
  simplified_ = std::make_unique<Model>();
  Model t;
  int k = -1;
  bool simplified = simplify_model(*orig_, t, &k);
  tdecomp_depth_ = 0;  // temporal decomposition is not applied
  if (simplified) {
    t.move_into(*simplified_);
    simplified_->max_label = orig_->max_label;
    if (options_.verb)
      std::cout << "seqsimpl: (" << orig_->latches().size() << ", " << orig_->inputs().size() << ") -> ("
                << simplified_->latches().size() << ", " << simplified_->inputs().size() << ")" << std::endl;
  } else {
    rebuild_model(*orig_, *simplified_, {});
  }
  return simplified_.get();
}

bool ModelSimplifier::simplify_model(const Model& src, Model& dst, int* cycle_start) {
  Model& s = const_cast<Model&>(src);  // the analysis only reads the model
  TsimAnalysis tsim(s, options_.verb);
  tsim.run(options_.tsim_step_bound);
  std::vector<std::vector<bool>> sig;
  tsim.get_signatures(sig);
  std::unordered_map<AigEdge, AigEdge> subst;
  int constants = 0, equivalences = 0;
  const auto& L = src.latches();
  for (size_t i = 0; i < L.size(); i++) {
    if (AigEdge c = tsim.get_constant(L[i])) {
      subst[L[i]] = c;
      constants++;
      continue;
    }
    if (sig[i].empty()) continue;
    for (size_t j = 0; j < i; j++)
      if (!sig[j].empty() && sig[j] == sig[i]) {
        subst[L[i]] = L[j];
        equivalences++;
        break;
      }
  }
  if (subst.empty()) {
    rebuild_model(src, dst, {});
    return false;
  }
  substituted_ = true;
  if (options_.verb)
    std::cout << "tsim: found " << constants << " constants and " << equivalences << " latch equivalences"
              << std::endl;
  Model q, p;
  rebuild_model(src, q, subst);
  while (true) {
    Model r;
    reduce_cone(q, r);
    if (!merge_latches(r, p, options_.verb)) {
      r.move_into(dst);
      break;
    }
    rebuild_model(p, q, {});
  }
  dst.next_label = src.next_label;
  dst.max_label = src.max_label;
  if (cycle_start) *cycle_start = tsim.get_cycle_start();
  return true;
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

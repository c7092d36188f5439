// Preprocessing (cone reduction by rebuilding the model) and counterexample
// completion by ternary replay on the loaded model.
#include "ic3lib/ModelSimplifier.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "ic3lib/Preprocess.h"
#include "ic3lib/TernarySim.h"
#include "ic3lib/Unroller.h"

namespace zorlic3 {

// Shrinks a loaded model for the provers and turns a counterexample of the small model back into
// one of the loaded model. seqsimpl comes first and builds the owned copy; tdecomp may then fold
// its first steps into the initial states if that drops enough latches. Labels link the graphs:
// complete_cex finds the loaded model's leaves by label, uses the recorded origins for folded
// steps, and replays the trace by simulation to refill removed latches. close_lasso then extends a
// liveness trace until its loop closes.
ModelSimplifier::ModelSimplifier(const Options& opts, Model* model) : options_(opts), orig_(model) {}

Model* ModelSimplifier::seqsimpl() {
  simplified_ = std::make_unique<Model>();
  Model t;
  int k = -1;
  bool simplified = simplify_model(*orig_, t, &k);
  tdecomp_depth_ = compute_tdecomp_depth(k);
  if (simplified) {
    t.move_into(*simplified_);
    // move_into carries next_label over but not max_label, and leaves t without a graph.
    simplified_->max_label = orig_->max_label;
    if (options_.verb)
      *options_.out << "seqsimpl: (" << orig_->latches().size() << ", " << orig_->inputs().size() << ") -> ("
                    << simplified_->latches().size() << ", " << simplified_->inputs().size() << ")" << std::endl;
  } else {
    rebuild_model(*orig_, *simplified_, {});
  }
  return simplified_.get();
}

bool ModelSimplifier::simplify_model(const Model& src, Model& dst, int* cycle_start) {
  Model& s = const_cast<Model&>(src);  // the analysis only reads the model
  TsimAnalysis tsim(s, options_.verb, *options_.out);
  tsim.run(options_.tsim_step_bound);
  std::vector<std::vector<bool>> sig;
  tsim.get_signatures(sig);
  std::unordered_map<AigEdge, AigEdge> subst;
  int constants = 0, equivalences = 0;
  const auto& L = src.latches();
  // A latch equal to earlier ones is replaced by the first of them.
  std::unordered_map<std::vector<bool>, size_t> first;
  for (size_t i = 0; i < L.size(); i++) {
    if (AigEdge c = tsim.get_constant(i)) {
      subst[L[i]] = c;
      constants++;
      continue;
    }
    // Latches without a signature must be skipped, or they would compare equal and be merged. A
    // representative is itself not substituted: if latches 2, 5 and 7 share a signature, both 5
    // and 7 map to 2, with no chains to follow.
    if (sig[i].empty()) continue;
    auto [it, fresh] = first.emplace(sig[i], i);
    if (!fresh) {
      subst[L[i]] = L[it->second];
      equivalences++;
    }
  }
  if (subst.empty()) return false;
  substituted_ = true;
  if (options_.verb)
    *options_.out << "tsim: found " << constants << " constants and " << equivalences << " latch equivalences"
                  << std::endl;
  Model q, p;
  rebuild_model(src, q, subst);
  // Merging latches can leave logic that nothing reads, so the cone is reduced again after each
  // merge until merge_latches finds none.
  while (true) {
    Model r;
    reduce_cone(q, r);
    if (!merge_latches(r, p, options_.verb, *options_.out)) {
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

int ModelSimplifier::compute_tdecomp_depth(int k) const {
  int B = options_.simpl_td, M = options_.simpl_td_min;
  if (B <= 0 && M <= 0) return -1;
  int d;
  // With a bound of 10 and no minimum, a cycle start of 4 gives 4 and one of 25 gives 10; a bound
  // of 3 with minimum 5 gives 5. Without a cycle start (k = -1) the minimum alone decides, and if
  // that is 0 the result is -1, no decomposition.
  if (k >= 0 && B != 0) {
    d = std::min(B, k);
    if (M != 0 && M > d) d = M;
  } else {
    d = M != 0 ? M : k;
  }
  return d > 0 ? d : -1;
}

bool ModelSimplifier::is_reduced_enough(const Model& before, const Model& after) const {
  double lb = static_cast<double>(before.latches().size()), la = static_cast<double>(after.latches().size());
  if (lb == 0) return false;
  // The factor is a percentage, compared strictly: at 80, going from 50 latches to 39 (78) is
  // enough, to 40 (80) is not.
  return options_.simpl_td_factor > 100.0 * la / lb;
}

bool ModelSimplifier::plan_tdecomp() {
  // The decision is made once, so seqsimpl must run before the first call. After tdecomp has taken
  // the pending model this returns false, so a second tdecomp changes nothing.
  if (planned_) return pending_ != nullptr;
  planned_ = true;
  if (!simplified_ || tdecomp_depth_ <= 0) return false;
  // Working on a copy leaves the simplified model as it was when the attempt is given up; origins
  // recorded on the way are ignored unless tdecomp sets decomposed_.
  Model work;
  rebuild_model(*simplified_, work, {});
  if (!unroll_initial_cycles(work, tdecomp_depth_)) return false;
  auto revert = [&] {
    if (options_.verb) *options_.out << "tdecomp: no improvement found, reverting original model" << std::endl;
    tdecomp_depth_ = 0;
    return false;
  };
  auto q = std::make_unique<Model>();
  if (!simplify_model(work, *q, nullptr)) {
    // The analysis found nothing: the decomposed model would be the unrolled
    // one as it is, with every latch (copied only where that is enough).
    if (!is_reduced_enough(*simplified_, work)) return revert();
    rebuild_model(work, *q, {});
  }
  q->max_label = orig_->max_label;
  if (!is_reduced_enough(*simplified_, *q)) return revert();
  pending_ = std::move(q);
  return true;
}

Model* ModelSimplifier::tdecomp() {
  if (!simplified_) return orig_;
  if (!plan_tdecomp()) return simplified_.get();
  decomposed_ = true;
  if (options_.verb)
    *options_.out << "tdecomp: (" << simplified_->latches().size() << ", " << simplified_->inputs().size() << ") -> ("
                  << pending_->latches().size() << ", " << pending_->inputs().size() << ")" << std::endl;
  // The Model object stays in place, so a pointer got from seqsimpl now shows the decomposed
  // model.
  pending_->move_into(*simplified_);
  pending_.reset();
  return simplified_.get();
}

bool ModelSimplifier::unroll_initial_cycles(Model& model, int depth) {
  int N = depth;
  if (N <= 0) return false;
  if (options_.verb) *options_.out << "tdecomp: unrolling " << N << " cycles" << std::endl;
  AigManager& aig = model.aig();
  unsigned first = model.next_label;
  Unroller un(model);
  const std::vector<AigEdge> L = model.latches(), I = model.inputs();
  std::vector<AigEdge> step0(L.size());
  for (size_t i = 0; i < L.size(); i++) {
    AigEdge init = model.init_of(L[i]);
    step0[i] = (init == AigManager::true_lit || init == AigManager::false_lit) ? init : aig.make_input(model.next_label++);
    un.set_image(L[i], 0, step0[i]);
  }
  for (AigEdge x : I) un.set_image(x, 0, aig.make_input(model.next_label++));
  // A latch's new initial value is its function after N steps: one that starts false and toggles
  // gets true for N = 3.
  std::vector<AigEdge> inits;
  for (AigEdge l : L) inits.push_back(un.unroll(l, N));
  // Taken before the loop, since add_constraint changes the model's constraint while the original
  // one is being unrolled.
  AigEdge g = model.get_constraint();
  for (int k = 0; k <= N; k++) model.add_constraint(un.unroll(g, k));
  // A latch whose initial value is a function (of other latches' initial
  // values or of the first inputs) starts free at step 0 only up to that
  // function: without the tie the folded initial states would hold states
  // that no path starts from.
  for (size_t i = 0; i < L.size(); i++) {
    AigEdge init = model.init_of(L[i]);
    // A latch whose initial value is itself is uninitialised and stays free.
    if (aig_regular(init) != AigManager::true_lit && init != L[i])
      model.add_constraint(aig.make_equiv(step0[i], un.unroll(init, 0)));
  }
  origins_.clear();
  for (AigEdge x : I)
    for (int j = 0; j <= N; j++) origins_[aig.label(un.unroll(x, j))] = {aig.label(x), j};
  for (size_t i = 0; i < L.size(); i++)
    if (step0[i] != AigManager::true_lit && step0[i] != AigManager::false_lit)
      origins_[aig.label(step0[i])] = {aig.label(L[i]), 0};
  for (unsigned label = first; label < model.next_label; label++) model.add_input(aig.make_input(label));
  Model rebuilt;
  rebuild_model(model, rebuilt, {}, nullptr, &inits);
  rebuilt.move_into(model);
  tdecomp_depth_ = N;
  return true;
}

int ModelSimplifier::completed_counterexample(Prover& on_preprocessed, int prop_index, CubeList& out) {
  CubeList steps;
  const int loop = on_preprocessed.get_counterexample(steps);
  if (loop == -2) return -2;
  int out_loop = loop;
  complete_cex(prop_index, steps, loop, out, out_loop);
  return out_loop;
}

void ModelSimplifier::complete_cex(int prop_index, const CubeList& cex, int loop, CubeList& out, int& out_loop) {
  out.clear();
  bool live = orig_->properties()[prop_index].kind == 1;
  AigManager& aig = orig_->aig();
  const AigManager& src = simplified_ ? simplified_->aig() : orig_->aig();
  int prefix = 0;
  if (decomposed_) {
    if (options_.verb)
      *options_.out << "tdecomp: completing cex trace with " << tdecomp_depth_ << " initial steps" << std::endl;
    prefix = tdecomp_depth_;
    out.resize(prefix);
    // The first step holds the fresh inputs that the folded initial states read. An origin of {7,
    // 2} puts the leaf labelled 7 into out[2]; origins at step `prefix` are skipped because the
    // trace itself supplies that step.
    for (AigEdge l : cex.front()) {
      auto it = origins_.find(src.label(l));
      if (it == origins_.end() || it->second.second >= prefix) continue;
      out[it->second.second].push_back(aig.make_input(it->second.first) ^ (l & 1u));
    }
  }
  for (const LitVec& step : cex) {
    LitVec s;
    for (AigEdge l : step) {
      AigEdge leaf = aig.make_input(src.label(l));
      if (orig_->is_latch(leaf) || orig_->is_input(leaf)) s.push_back(leaf ^ (l & 1u));
    }
    out.push_back(s);
  }
  out_loop = loop >= 0 ? loop + prefix : loop;
  if (!(substituted_ || options_.full_cex || decomposed_)) return;
  if (options_.verb) *options_.out << "seqsimpl: completing cex trace with simulation" << std::endl;
  // A lasso needs two-valued states to be compared, so gaps become 0, as they do for a full trace;
  // otherwise they stay unknown (2) and such latches are left out.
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
  // Latch literals of the incoming step are dropped and written anew from the simulated state,
  // before sim.step moves on. After the loop the simulator holds the state following the last
  // step, where close_lasso starts.
  for (LitVec& step : out) {
    iv.assign(I.size(), dflt);
    LitVec s;
    for (AigEdge l : step)
      if (auto it = ipos.find(aig_regular(l)); it != ipos.end()) {
        iv[it->second] = aig_is_neg(l) ? 0 : 1;
        s.push_back(l);
      }
    if (live) {
      // close_lasso indexes this layout: the inputs in model order, then the latches.
      s.clear();
      for (size_t i = 0; i < I.size(); i++) s.push_back(iv[i] == 1 ? I[i] : aig_not(I[i]));
    }
    for (size_t i = 0; i < L.size(); i++)
      if (sim.state()[i] != 2) s.push_back(sim.state()[i] == 1 ? L[i] : aig_not(L[i]));
    step = s;
    sim.step(iv);
  }
  if (live && out_loop >= 0) close_lasso(out, out_loop, sim, dflt);
}

// A lasso replayed on the loaded model (which may have latches the engine's
// model lacked) is extended, repeating the loop's inputs, until the state
// after the last step equals the state of a step inside the loop.
void ModelSimplifier::close_lasso(CubeList& out, int& loop, TernarySim& sim, int dflt) {
  const auto& L = orig_->latches();
  const auto& I = orig_->inputs();
  size_t Z = static_cast<size_t>(loop), P = out.size(), V = P, n0 = out.size();
  int extensions = 0;
  std::vector<int> iv;
  while (true) {
    const std::vector<int>& e = sim.state();
    for (size_t k = Z; k < out.size(); k++) {
      bool same = out[k].size() == I.size() + L.size();
      for (size_t i = 0; i < L.size() && same; i++) same = out[k][I.size() + i] == (e[i] == 1 ? L[i] : aig_not(L[i]));
      if (same) {
        loop = static_cast<int>(k);
        if (extensions > 0 && options_.verb)
          *options_.out << "extended looping trace from size " << n0 << " to size " << out.size() << std::endl;
        return;
      }
    }
    if (extensions > 0 && extensions % 10 == 0 && options_.verb)
      *options_.out << "extending trace to size " << out.size() << std::endl;
    // With the loop at step 2 and five steps, inputs are taken from steps 2, 3, 4, 2, 3 and so on.
    // Cycling inputs over finitely many states must revisit a state, so the extension ends.
    V = V + 1 < P ? V + 1 : Z;
    iv.assign(I.size(), dflt);
    for (size_t i = 0; i < I.size(); i++) iv[i] = out[V][i] == I[i] ? 1 : 0;
    LitVec step;
    for (size_t i = 0; i < I.size(); i++) step.push_back(iv[i] ? I[i] : aig_not(I[i]));
    for (size_t i = 0; i < L.size(); i++) step.push_back(e[i] == 1 ? L[i] : aig_not(L[i]));
    out.push_back(step);
    sim.step(iv);
    extensions++;
  }
}

// Covers the steps that folding hides: a model starting at step N cannot show a violation before
// it, so m must be the model from before the folding. The prover that returned 0 passes to the
// caller, who can ask it for the counterexample; null says nothing about greater depths.
std::unique_ptr<Prover> check_folded_steps(const Options& opts, Model* m, int prop, int depth) {
  Options b = opts;
  b.maxdepth = depth;
  b.bmc_mindepth = 0;
  std::unique_ptr<Prover> bmc(zorlic3_make_prover("bmc", b, m, prop));
  if (bmc->prove() == 0) return bmc;
  return nullptr;
}

}  // namespace zorlic3

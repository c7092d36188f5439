// The liveness-to-safety encodings and the lasso read-back.
#include "ic3lib/L2S.h"

#include <algorithm>

namespace zorlic3 {

L2S::L2S(const std::string& inner_name, const Options& opts, Model* model, int prop)
    : inner_name_(inner_name), options_(opts), model_(model), prop_index_(prop) {
  // The inner engine decides a safety property made from a liveness one: it
  // unrolls as the liveness checks do.
  if (options_.ic3_unroll < 0) options_.ic3_unroll = unroll_for(1);
}

// Save input O: the shadows copy the state when O is true; F records the
// justice event since the last save; bad: the next state equals the saved
// one and the event happened in between.
AigEdge L2S::encode_save_input() {
  Model& m = l2s_model_;
  AigManager& aig = m.aig();
  AigEdge j = aig_not(m.properties()[prop_index_].lit);
  std::vector<AigEdge> xs = m.latches();
  save_ = aig.make_input(m.next_label++);
  m.add_input(save_);
  for (AigEdge x : xs) {
    AigEdge s = aig.make_input(m.next_label++);
    shadows_.push_back(s);
    m.add_latch(s, x, aig.make_or(aig.make_and(save_, x), aig.make_and(aig_not(save_), s)));
  }
  AigEdge f = aig.make_input(m.next_label++);
  AigEdge f_next = aig.make_or(j, aig.make_and(aig_not(save_), f));
  m.add_latch(f, AigManager::false_lit, f_next);
  AigEdge looped = AigManager::true_lit;
  for (size_t i = 0; i < xs.size(); i++)
    looped = aig.make_and(looped, aig.make_equiv(m.next_of(xs[i]), m.next_of(shadows_[i])));
  return aig.make_and(looped, f_next);
}

// Guessed loop state: shadows with free initial values; bad when the state
// (or, with `next`, the next state) equals the guess a second time with the
// justice event in between.
AigEdge L2S::encode_guess(bool next) {
  Model& m = l2s_model_;
  AigManager& aig = m.aig();
  AigEdge j = aig_not(m.properties()[prop_index_].lit);
  std::vector<AigEdge> xs = m.latches();
  for (size_t i = 0; i < xs.size(); i++) {
    AigEdge s = aig.make_input(m.next_label++);
    shadows_.push_back(s);
    m.add_latch(s, s, s);
  }
  AigEdge f = aig.make_input(m.next_label++);
  AigEdge t = aig.make_input(m.next_label++);
  AigEdge eq = AigManager::true_lit;
  for (size_t i = 0; i < xs.size(); i++) eq = aig.make_and(eq, aig.make_equiv(xs[i], shadows_[i]));
  AigEdge seen = aig.make_or(eq, f);
  AigEdge t_next = aig.make_or(aig.make_and(j, seen), t);
  m.add_latch(f, AigManager::false_lit, seen);
  m.add_latch(t, AigManager::false_lit, t_next);
  if (!next) return aig.make_and(eq, t);
  AigEdge eq_next = AigManager::true_lit;
  for (size_t i = 0; i < xs.size(); i++) eq_next = aig.make_and(eq_next, aig.make_equiv(m.next_of(xs[i]), shadows_[i]));
  return aig.make_and(eq_next, t_next);
}

bool L2S::build() {
  if (model_->properties()[prop_index_].kind != 1) return false;
  int k = options_.l2s_kind;
  if (k < 0 || k > 2) return false;
  model_->copy_to(l2s_model_);
  shadows_.clear();
  AigEdge bad = k == 0 ? encode_save_input() : encode_guess(k == 1);
  l2s_model_.add_property(aig_not(bad), 0);
  // The inner IC3 runs alone: the switching one's counterexamples of the
  // translated model did not map back in the tests.
  Options inner = options_;
  inner.ic3_unroll_switch = 0;
  inner.ic3_bmc_share = 0;
  inner.ic3_whole_cube_share = 0;
  inner_.reset(
      zorlic3_make_prover(inner_name_, inner, &l2s_model_, static_cast<int>(l2s_model_.properties().size()) - 1));
  return inner_ != nullptr;
}

int L2S::prove() {
  if (!build()) return 2;
  return inner_->prove();
}

int L2S::get_counterexample(CubeList& out) {
  if (!inner_) return -2;
  CubeList steps;
  if (inner_->get_counterexample(steps) != -1 || steps.empty()) return -2;
  const AigManager& src = l2s_model_.aig();
  const auto& xs = model_->latches();
  int k = options_.l2s_kind;
  // The state that closes the loop: the state after the last step, which the
  // encoding made equal to the saved (or guessed) state.
  // Value of the variable with a label in a step of the inner engine.
  auto value_in = [&](const LitVec& step, unsigned label) -> int {
    for (AigEdge l : step)
      if (src.label(l) == label) return aig_is_neg(l) ? 0 : 1;
    return -1;
  };
  const AigManager& orig = model_->aig();
  int loop = -1;
  if (k == 0) {
    // The loop starts at the last step whose save input was true (step 0,
    // the initial state, when it never was).
    loop = 0;
    for (size_t s = 0; s < steps.size(); s++)
      if (value_in(steps[s], src.label(save_)) == 1) loop = static_cast<int>(s);
  } else {
    // The first step whose latches equal the guessed state.
    for (size_t s = 0; s < steps.size() && loop < 0; s++) {
      bool match = true;
      for (size_t i = 0; i < xs.size() && match; i++) {
        int g = value_in(steps.back(), src.label(shadows_[i])), v = value_in(steps[s], orig.label(xs[i]));
        if (g >= 0 && v >= 0 && g != v) match = false;
      }
      if (match) loop = static_cast<int>(s);
    }
    if (loop < 0) return -2;
  }
  out.clear();
  AigManager& dst = model_->aig();
  for (const LitVec& step : steps) {
    LitVec o;
    for (AigEdge l : step) {
      unsigned label = src.label(l);
      if (label >= model_->next_label) continue;
      AigEdge v = dst.make_input(label);
      if (model_->is_latch(v) || model_->is_input(v)) o.push_back(v ^ (l & 1u));
    }
    out.push_back(o);
  }
  if (k == 2) out.pop_back();
  return loop;
}

}  // namespace zorlic3

// IC3 on a sequentially simplified and temporally decomposed copy.
#include "ic3lib/IC3Simplified.h"

#include "ic3lib/IC3.h"

namespace zorlic3 {

IC3Simplified::IC3Simplified(const Options& opts, Model* model, int prop_index)
    : opts_(opts), model_(model), prop_(prop_index) {
  opts_.simpl = true;
  opts_.simpl_td = 0;
  opts_.simpl_td_min = kDecompositionDepth;
}

IC3Simplified::~IC3Simplified() = default;

int IC3Simplified::set_initial_clauses(const CubeList& clauses) {
  if (!clauses.empty()) useless_ = true;
  return 0;
}

void IC3Simplified::set_search_bound_callback(SearchBoundCallback* cb) {
  cb_ = cb;
  if (ic3_) ic3_->set_search_bound_callback(cb);
}

void IC3Simplified::pause_at(double at, double abandon_at) {
  pause_at_ = at;
  abandon_at_ = abandon_at;
}

void IC3Simplified::prepare() {
  if (prepared_) return;
  prepared_ = true;
  Options quiet = opts_;
  quiet.verb = 0;
  simplifier_ = std::make_unique<ModelSimplifier>(quiet, model_);
  Model* m = simplifier_->seqsimpl();
  size_t before = model_->latches().size();
  removed_share_ = zorlic3::removed_share(before, m->latches().size());
  bool decomposed = simplifier_->get_tdecomp_depth() > 0 && simplifier_->plan_tdecomp();
  if (removed_share_ <= 0 && !decomposed) {
    useless_ = true;
    return;
  }
  if (decomposed) {
    // The folded steps are checked on the simplified model first; a
    // violation there is this search's answer.
    prefix_ = check_folded_steps(quiet, m, prop_, simplifier_->get_tdecomp_depth());
    if (prefix_) {
      answered_ = prefix_.get();
      return;
    }
    size_t simplified = m->latches().size(), simplified_inputs = m->inputs().size();
    m = simplifier_->tdecomp();
    decomposed_share_ = zorlic3::removed_share(simplified, m->latches().size());
    widened_ = decomposition_only_widens(simplified, simplified_inputs, m->latches().size(), m->inputs().size());
  }
  Options o = opts_;
  o.simpl = false;
  o.simpl_td_min = 0;
  auto ic3 = std::make_unique<IC3>(o, m, prop_);
  // Beside the IC3 on the loaded model, the copy's search takes another
  // course: its solvers decide only latches and inputs (6s288r 37-40 s ->
  // 9-10 s on three seeds, 6s317b18 1.2 -> 0.2 s; on the loaded model the
  // same lost 6s421rb050 and pdtpmsam2901, 0.4-0.7 s -> time-outs).
  ic3->set_leaves_decided(true);
  ic3_ = std::move(ic3);
  if (cb_) ic3_->set_search_bound_callback(cb_);
}

int IC3Simplified::prove() {
  if (!prepared_) {
    prepare();
    if (answered_) return 0;
  }
  if (answered_ && answered_ == prefix_.get()) return 0;
  if (useless_ || !ic3_) return kPaused;
  ic3_->pause_at(pause_at_, abandon_at_);
  int r = ic3_->prove();
  if (r != kPaused) answered_ = ic3_.get();
  return r;
}

Prover::Stats IC3Simplified::get_stats() {
  if (ic3_) return ic3_->get_stats();
  if (prefix_) return prefix_->get_stats();
  return StatsBuilder().add("memory_used_mb", static_cast<uint32_t>(zorlic3_memory_used() >> 20)).take();
}

int IC3Simplified::get_counterexample(CubeList& out) {
  if (!answered_) return -2;
  return simplifier_->completed_counterexample(*answered_, prop_, out);
}

}  // namespace zorlic3

// IC3 taking turns between an unrolled and a plain search.
#include "ic3lib/IC3Switch.h"

namespace zorlic3 {

IC3Switch::IC3Switch(const Options& opts, Model* model, int prop_index)
    : first_slice_(opts.ic3_unroll_switch < 0 ? 0.0 : opts.ic3_unroll_switch / 1000.0) {
  Options plain = opts;
  plain.ic3_unroll = 0;
  // The plain search first: its initial check is one step, where the
  // unrolled one's (which pauses only between slices of its queries) may
  // take long.
  searches_[0] = std::make_unique<IC3>(plain, model, prop_index);
  Options unrolled = opts;
  if (unrolled.ic3_unroll < 0) unrolled.ic3_unroll = 4;
  searches_[1] = std::make_unique<IC3>(unrolled, model, prop_index);
}

IC3Switch::~IC3Switch() = default;

void IC3Switch::Rising::call(int bound) {
  if (bound <= told) return;
  told = bound;
  if (to) to->call(bound);
}

void IC3Switch::set_search_bound_callback(SearchBoundCallback* cb) {
  rising_.to = cb;
  for (auto& s : searches_) s->set_search_bound_callback(cb ? &rising_ : nullptr);
}

int IC3Switch::set_initial_clauses(const CubeList& clauses) {
  int r = 1;
  for (auto& s : searches_) r = s->set_initial_clauses(clauses);
  return r;
}

int IC3Switch::prove() {
  double slice = first_slice_;
  for (int turn = 0;; turn++) {
    IC3& s = *searches_[turn % 2];
    // A search deep in one bad cube gives up the cube at twice its slice;
    // the slices grow, so the cube that needs the longest is blocked in time.
    double now = zorlic3_cpu_time();
    s.pause_at(now + slice, slice > 0 ? now + 2 * slice : 0);
    int r = s.prove();
    if (r != IC3::kPaused) {
      winner_ = &s;
      return r;
    }
    if (turn % 2 == 1) slice *= 2;
  }
}

Prover::Stats IC3Switch::get_stats() {
  IC3& s = winner_ ? *winner_ : *searches_[0];
  Stats st = s.get_stats();
  // (before the memory figure, which ends every prover's statistics)
  st.insert(st.empty() ? st.end() : st.end() - 1,
            {"ic3_unrolled_search_won", winner_ == searches_[1].get() ? "1" : "0"});
  return st;
}

int IC3Switch::get_counterexample(CubeList& out) {
  return winner_ ? winner_->get_counterexample(out) : -2;
}

bool IC3Switch::get_witness(CubeList& out) { return winner_ && winner_->get_witness(out); }

}  // namespace zorlic3

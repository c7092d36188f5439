// IC3 taking turns with an unrolled IC3 and a bounded search.
#include "ic3lib/IC3Switch.h"

#include "ic3lib/Bmc.h"
#include "ic3lib/IC3Simplified.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace zorlic3 {

namespace {

// Whether a search that starts after `after` seconds of the leading one's
// (none before a stall where negative) still waits, the leader having had
// `used`.
bool waits_for_time(double after, double used) { return after != 0 && (after < 0 || used < after); }

}  // namespace

IC3Switch::IC3Switch(const Options& opts, Model* model, int prop_index, bool unrolled, int whole_share, int bmc_share,
                     int simpl_share)
    : simpl_budget_(opts.ic3_simpl_budget / 1000.0),
      first_slice_(opts.ic3_unroll_switch < 0   ? 0.0
                   : opts.ic3_unroll_switch > 0 ? opts.ic3_unroll_switch / 1000.0
                                                : kFirstSlice) {
  // The plain search first: its initial check is one step, where the
  // unrolled one's (which pauses only between slices of its queries) may
  // take long. Beside the bounded search alone the IC3 keeps the unrolling
  // it was given.
  Options plain = opts;
  if (unrolled) plain.ic3_unroll = 0;
  auto first = std::make_unique<IC3>(plain, model, prop_index);
  first->set_leaves_by_hardness();
  course_.ic3 = first.get();
  searches_.push_back({std::move(first), 1.0, 0.0, nullptr});
  abandon_ = unrolled;
  if (unrolled) {
    Options u = opts;
    if (u.ic3_unroll < 0) u.ic3_unroll = 4;
    searches_.push_back({std::make_unique<IC3>(u, model, prop_index), 1.0, 0.0, "ic3_unrolled_search_won"});
  }
  if (simpl_share > 0) {
    auto copy = std::make_unique<IC3Simplified>(plain, model, prop_index);
    simplified_ = copy.get();
    preparation_ = kPreparationPace * model->aig().num_nodes();
    searches_.push_back({std::move(copy), simpl_share / 100.0, 0.0, "ic3_simplified_search_won"});
  }
  if (whole_share > 0) {
    Options w = plain;
    w.ic3_indgen_core_shrink = false;
    // A trial: it proves the circuits whose frames the cores leave too weak
    // in few queries where it proves them at all.
    searches_.push_back({std::make_unique<IC3>(w, model, prop_index), whole_share / 100.0, 0.0,
                         "ic3_whole_cube_search_won", opts.ic3_whole_cube_after / 1000.0,
                         opts.ic3_whole_cube_budget / 1000.0});
    if (opts.ic3_whole_cube_early) {
      whole_ = searches_.size() - 1;
      searches_[0].prover->set_search_bound_callback(&course_);
    }
  }
  if (bmc_share > 0) {
    Options b = opts;
    b.maxdepth = 0;
    b.bmc_mindepth = 0;
    b.verb = 0;
    searches_.push_back({std::make_unique<BMC>(b, model, prop_index), bmc_share / 100.0, kBoundedSliceCap,
                         "bmc_search_won", 0.0, kBoundedBudget});
    bounded_ = searches_.size() - 1;
    pace_.search = searches_[bounded_].prover.get();
    pace_.budget = kBoundedBudget;
    pace_.search->set_search_bound_callback(&pace_);
  }
}

IC3Switch::~IC3Switch() = default;

void IC3Switch::add_trial(std::unique_ptr<Prover> search, double weight, double after, double budget, const char* won,
                          bool at_once) {
  assert(!at_once || (budget > 0 && after == 0));
  searches_.push_back({std::move(search), weight, 0.0, won, after, budget});
  searches_.back().early = at_once;
}

void IC3Switch::set_leaves_decided(bool on) {
  // (the first search is always the plain IC3)
  static_cast<IC3&>(*searches_[0].prover).set_leaves_decided(on);
}

void IC3Switch::Rising::call(int bound) {
  if (bound <= told) return;
  told = bound;
  if (to) to->call(bound);
}

void IC3Switch::Course::call(int bound) {
  if (first < 0) first = bound;
  if (bound - first > depth) {
    depth = bound - first;
    lemmas = ic3->lemmas_added();
    reached = zorlic3_work_clock() + offset;
  }
  if (to) to->call(bound);
}

void IC3Switch::Pace::call(int bound) {
  double now = zorlic3_work_clock() + offset;
  double c = now - last;
  if (cost >= 0 && bounded_hopeless(now, c, cost, budget)) {
    hopeless = true;
    search->pause_at(std::numeric_limits<double>::min());  // (it stops before its next bound)
  }
  cost = c;
  last = now;
  if (to) to->call(bound);
}

bool IC3Switch::bounded_hopeless(double used, double cost, double before, double budget) {
  if (cost < kBoundedPaceMin) return false;
  double growth = std::max(1.0, cost / std::max(before, kBoundedPaceMin));
  return used + cost * growth * (1 + growth) > budget;
}

double IC3Switch::stall_time(int depth, uint32_t lemmas, double reached, double least, double times) {
  if (depth < kStallDepth || lemmas > kStallLemmas * static_cast<uint32_t>(depth))
    return std::numeric_limits<double>::infinity();
  return std::max(least, times * reached);
}

double IC3Switch::Course::stall_time() const {
  if (reordered_at == 0) return IC3Switch::stall_time(depth, lemmas, reached, kReorderMin, 1);
  // (whatever it learns a frame since: the sign held once)
  return std::max({kStallMin, kWholeAfterReorder * reordered_at, 2 * reached});
}

void IC3Switch::set_search_bound_callback(SearchBoundCallback* cb) {
  rising_.to = cb;
  course_.to = cb ? &rising_ : nullptr;
  // Only the leading IC3's bounds are told: the others count theirs in
  // their own way (the bounded search runs ahead of every IC3, the unrolled
  // one starts past its unrolling, a preprocessed copy counts the steps of
  // its own model), and one text for several counters would tell bounds
  // that no one search has reached. The bounded search still paces itself.
  pace_.to = nullptr;
  // (the plain IC3 tells its course, which passes the bounds on)
  for (size_t i = 0; i < searches_.size(); i++)
    searches_[i].prover->set_search_bound_callback(i == 0                      ? (whole_ ? &course_ : course_.to)
                                                   : bounded_ && i == bounded_ ? &pace_
                                                                               : nullptr);
}

int IC3Switch::set_initial_clauses(const CubeList& clauses) {
  // (the bounded search has no use for them)
  int r = searches_[0].prover->set_initial_clauses(clauses);
  for (size_t i = 1; i < searches_.size(); i++) searches_[i].prover->set_initial_clauses(clauses);
  return r;
}

int IC3Switch::prepare_after_short_turn() {
  Search& plain = searches_[0];
  double now = zorlic3_work_clock();
  course_.offset = plain.used - now;
  plain.prover->pause_at(now + preparation_, 0);
  int r = plain.prover->prove();
  plain.used += zorlic3_work_clock() - now;
  if (r != kPaused) {
    winner_ = &plain;
    return r;
  }
  for (Search& s : searches_)
    if (s.prover.get() == simplified_) prepare_simplified(s);
  return kPaused;
}

void IC3Switch::prepare_simplified(Search& s) {
  double now = zorlic3_work_clock();
  simplified_->prepare();
  s.used += zorlic3_work_clock() - now;
  judge_simplified(s);
}

int IC3Switch::prove() {
  double slice = first_slice_;
  // (in steps, the copy is prepared at its turn)
  if (simplified_ && !simplified_->prepared() && slice > preparation_) {
    int r = prepare_after_short_turn();
    if (r != kPaused) return r;
  }
  for (size_t turn = 0;; turn++) {
    Search& s = searches_[turn % searches_.size()];
    // Beside the unrolled IC3, an IC3 deep in one bad cube gives up the cube
    // at twice its slice (its lemmas stay); the slices grow, so the cube
    // that needs the longest is blocked in time. Otherwise an IC3 keeps its
    // cubes, and so its course: it pauses after an obligation and goes on
    // with the cube's open blocking run at its next turn (so every search
    // gets its share on time). A trial search gets turns from its start to
    // the end of its budget.
    // (judged before its IC3 runs: a copy that drops out costs only its
    // preparation, where the IC3's first run to a pause may take long)
    if (simplified_ && s.prover.get() == simplified_ && !simplified_->prepared()) prepare_simplified(s);
    bool waits = !s.early && waits_for_time(s.after, leading_used());
    bool spent = s.retired || (s.budget > 0 && s.used >= s.budget);
    if (!waits && !spent) {
      double now = zorlic3_work_clock(), mine = slice * s.weight;
      if (s.cap > 0 && mine > s.cap) mine = s.cap;
      if (s.budget > 0) mine = s.early ? s.budget - s.used : std::min(mine, s.budget - s.used);
      s.early = false;
      double abandon = slice > 0 && abandon_ ? now + 2 * mine : 0;
      bool bounded = bounded_ && &s == &searches_[bounded_];
      int r;
      if (&s == &searches_[0] && whole_) {
        course_.offset = s.used - now;
        r = plain_turn(s, now + mine, abandon);
      } else {
        if (bounded) pace_.offset = s.used - now;
        s.prover->pause_at(now + mine, abandon);
        r = s.prover->prove();
      }
      s.used += zorlic3_work_clock() - now;
      if (bounded && pace_.hopeless) s.retired = true;
      judge_simplified(s);
      if (r != kPaused) {
        winner_ = &s;
        return r;
      }
    }
    if (turn % searches_.size() == searches_.size() - 1) slice *= 2;
  }
}

int IC3Switch::plain_turn(Search& s, double end, double abandon) {
  Search& w = searches_[whole_];
  // (read only while the trial waits: once due, it has its turns anyway)
  bool reads = !w.retired && w.used == 0 && waits_for_time(w.after, leading_used());
  for (;;) {
    double sign = reads ? course_.stall_time() - course_.offset : end;
    s.prover->pause_at(std::min(end, sign), abandon);
    int r = s.prover->prove();
    if (r != kPaused || !reads) return r;
    double now = zorlic3_work_clock();
    if (now >= course_.stall_time() - course_.offset) {
      if (course_.reordered_at > 0) {
        w.early = true;
        return r;
      }
      // (the first sign: the plain IC3 goes on in the activity order)
      course_.reordered_at = now + course_.offset;
      course_.ic3->order_by_activity();
    }
    if (now >= end) return r;
  }
}

void IC3Switch::judge_simplified(Search& s) {
  if (!simplified_ || s.prover.get() != simplified_ || !simplified_->prepared() || s.retired) return;
  if (simplified_->answered()) return;  // (its next turn gives the violation)
  if (simplified_->useless()) {
    s.retired = true;
    return;
  }
  if (simplified_->removed_share() >= kStrongSimplification) {
    // The copy takes the plain IC3's place (the plain one is kept for an
    // invariant asked for later).
    if (searches_[0].retired) return;
    searches_[0].retired = true;
    s.weight = 1.0;
    leader_ = &s;
    return;
  }
  // (a copy that differs from the model by a few latches runs the same
  // search; the decomposition's gains come with its larger reductions, not
  // with one that folds away a single latch for a multitude of inputs)
  if (simplified_->decomposed_share() < kTrialDecomposition || simplified_->widened()) {
    s.retired = true;
    return;
  }
  if (s.budget == 0) s.budget = simpl_budget_;
}

double IC3Switch::leading_used() const {
  return searches_[0].used + (leader_ && leader_ != &searches_[0] ? leader_->used : 0.0);
}

Prover::Stats IC3Switch::get_stats() {
  Search& w = winner_ ? *winner_ : searches_[0];
  Stats st = w.prover->get_stats();
  // (before the memory figure, which ends every prover's statistics)
  for (Search& s : searches_)
    if (s.won) st.insert(st.empty() ? st.end() : st.end() - 1, {s.won, &s == winner_ ? "1" : "0"});
  return st;
}

int IC3Switch::get_counterexample(CubeList& out) { return winner_ ? winner_->prover->get_counterexample(out) : -2; }

bool IC3Switch::get_witness(CubeList& out) {
  if (!winner_) return false;
  if (winner_->prover.get() == simplified_ || (bounded_ && winner_ == &searches_[bounded_])) {
    // The copy's lemmas are no invariant of this model, and the bounded
    // search proves only properties that read no latch, with no lemmas at
    // all: the plain IC3 goes on to its own proof (only a caller asking for
    // the invariant waits for it).
    Prover& plain = *searches_[0].prover;
    plain.pause_at(0, 0);
    return plain.prove() == 1 && plain.get_witness(out);
  }
  return winner_->prover->get_witness(out);
}

}  // namespace zorlic3

// Abstraction-refinement IC3: the visible latches per level, the abstract
// next-state cube, and the two refinement procedures.
#include "ic3lib/AbsIC3.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace zorlic3 {

namespace {

// A concrete IC3 that a refinement drives step by step.
class RefIC3 : public IC3 {
 public:
  // Frame clean-up is turned off because refine_by_ic3 remembers how many cubes each frame held
  // after seeding and takes those at later indices as new. Removing entries in between would shift
  // these positions.
  RefIC3(const Options& opts, Model* model, int prop) : IC3(opts, model, prop) { gc_frames_ = false; }
  using IC3::add_blocked_cube;
  using IC3::get_bad_cube;
  using IC3::new_frame;
  using IC3::rec_block;
  using IC3::start;
  const std::vector<Frame>& frames() const { return frames_; }
  int depth() const { return depth_; }
  // Proves the same K-liveness bound as the prover it refines, over that
  // prover's counter latches.
  void share_counter(int k, AigEdge good) {
    klive_k_ = k;
    klive_good_ = good;
  }
};

// Compares the variable only, so both signs of one latch rank as equal.
bool lit_less(AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); }

}  // namespace

// A new level starts with a copy of the set below it. Together with make_visible, which inserts
// from one level up to the top, this keeps the sets growing with the level: what is visible at
// level i is visible at i + 1 too.
void AbsIC3::new_frame() {
  IC3::new_frame();
  if (visible_.empty())
    visible_.emplace_back();
  else
    visible_.push_back(visible_.back());
}

void AbsIC3::prime_cube(const LitVec& cube, LitVec& out, int level) {
  int lv = std::clamp(level, 0, static_cast<int>(visible_.size()) - 1);
  for (AigEdge l : cube) {
    AigEdge v = aig_regular(l);
    // A visible latch is replaced by its next-state function, with the literal's sign carried over
    // in the low bit. An invisible one becomes true and so demands nothing of the predecessor: for
    // the cube a, !b with only a visible, the result is next(a), true. The output keeps one entry
    // per literal, in cube order.
    if (!visible_.empty() && visible_[lv].count(v))
      out.push_back(model_->next_of(v) ^ (l & 1u));
    else
      out.push_back(AigManager::true_lit);
  }
}

bool AbsIC3::is_cex(const Obligation& o, bool& drop) {
  drop = false;
  if (o.level != 0) return false;
  // A chain longer than depth_ + 1 is dropped without any refinement. For the others refine
  // decides: true means the chain was spurious and the abstraction was tightened, false means that
  // cex_ now holds a real counterexample.
  if (o.chain_length() > depth_ + 1 || refine(o)) {
    drop = true;
    return false;
  }
  return true;
}

bool AbsIC3::refine(const Obligation& o) {
  // The count is summed over the levels, so a latch that becomes visible at just one more level
  // already counts as progress.
  size_t before = num_visible();
  bool spurious = options_.aic3_ref_bmc ? refine_by_bmc(o) : refine_by_ic3(o);
  // A spurious chain whose refutation needed no transition of an invisible
  // latch would come back unchanged: the whole model becomes visible.
  // (A concrete IC3 refinement makes progress through the clauses it adds.)
  if (spurious && options_.aic3_ref_bmc && num_visible() == before)
    for (AigEdge l : model_->latches()) make_visible(l, 0);
  return spurious;
}

void AbsIC3::make_visible(AigEdge latch, int from_level) {
  for (size_t i = static_cast<size_t>(std::max(from_level, 0)); i < visible_.size(); i++) visible_[i].insert(latch);
}

size_t AbsIC3::num_visible() const {
  size_t n = 0;
  for (const auto& s : visible_) n += s.size();
  return n;
}

// One literal that is true exactly when the latch takes its concrete next value. Having it as a
// single literal lets the callers either assert it or assume it and look for it in the core.
AigEdge AbsIC3::transition_of(AigEdge latch) {
  return model_->aig().make_equiv(model_->primed(latch), model_->next_of(latch));
}

// Builds level a as one formula. A cube is stored only at the highest level where it is blocked,
// so level a needs the cubes of frames a and up. Level 0 is the initial states, for which primed
// is ignored.
AigEdge AbsIC3::level_formula(const std::vector<Frame>& frames, int a, bool primed) {
  AigManager& aig = model_->aig();
  AigEdge r = AigManager::true_lit;
  if (a == 0) {
    for (AigEdge l : model_->latches()) r = aig.make_and(r, model_->latch_init_formula(l));
    return r;
  }
  for (size_t i = static_cast<size_t>(a); i < frames.size(); i++)
    for (const Cube& c : frames[i]) {
      if (!c.active) continue;
      AigEdge cl = AigManager::false_lit;
      for (AigEdge l : c.lits) {
        AigEdge x = primed ? model_->primed(aig_regular(l)) ^ (l & 1u) : l;
        cl = aig.make_or(cl, aig_not(x));
      }
      r = aig.make_and(r, cl);
    }
  return r;
}

// The same constraint as level_formula, but added as hard clauses over this prover's own frames. A
// level past the last frame adds nothing, which leaves that state unconstrained.
void AbsIC3::encode_frame(CnfSink& sink, CnfEncoder& enc, int a) {
  if (a == 0) {
    for (AigEdge l : model_->latches()) sink.add_clause({enc.encode(model_->latch_init_formula(l))});
    return;
  }
  for (size_t i = static_cast<size_t>(a); i < frames_.size(); i++)
    for (const Cube& c : frames_[i]) {
      if (!c.active) continue;
      std::vector<int> cl;
      for (AigEdge l : c.lits) cl.push_back(-enc.encode(l));
      sink.add_clause(cl);
    }
}

// Backward unrolling from a violating state to an initial state, each state
// inside the abstract frame of its distance from the initial states; the
// next-state constraints of latches invisible at a step's source level are
// assumptions, whose core names the latches to make visible.
bool AbsIC3::refine_by_bmc(const Obligation& o) {
  ScopedTimer timer(&refinement_time_);
  num_refinements_++;
  std::unique_ptr<SatSolver> S(solver_factory_->new_solver(false));
  S->set_seed(options_.seed);
  AigManager& aig = model_->aig();
  const auto& L = model_->latches();
  const auto& I = model_->inputs();
  AigEdge constraint = model_->get_constraint();
  struct Step {
    std::vector<int> lat, inp;
  };
  std::vector<Step> steps;
  auto new_step = [&]() {
    Step s;
    for (size_t i = 0; i < L.size(); i++) s.lat.push_back(S->new_var());
    for (size_t i = 0; i < I.size(); i++) s.inp.push_back(S->new_var());
    return s;
  };
  // Each step gets its own encoder bound to its own variables, so the same formulas can be encoded
  // once per state without mixing them up.
  auto bind = [&](CnfEncoder& e, const Step& s) {
    for (size_t i = 0; i < L.size(); i++) e.set_lit(L[i], s.lat[i]);
    for (size_t i = 0; i < I.size(); i++) e.set_lit(I[i], s.inp[i]);
  };
  steps.push_back(new_step());
  {
    CnfEncoder e0(aig, *S, options_.cnf_algo, false);
    bind(e0, steps[0]);
    S->add_clause({-e0.encode(property_lit())});
    if (constraint != AigManager::true_lit) S->add_clause({e0.encode(constraint)});
  }
  assumptions_.clear();
  // The number of transitions: a chain of 3 with ic3_unroll at 2 gives 4, with the source states
  // in frames 3, 2, 1 and 0.
  int len = o.chain_length() + options_.ic3_unroll - 1;
  struct Block {
    int level;
    std::vector<int> lits;
  };
  std::vector<Block> blocks;
  bool sat = true;
  for (int r = len; r >= 1 && sat; r--) {
    Step s = new_step();
    CnfEncoder e(aig, *S, options_.cnf_algo, false);
    bind(e, s);
    // The next state of the new step is the state added before it, since the unrolling goes
    // backwards. This must come before the new step is pushed, while steps.back() is still the
    // successor.
    for (size_t i = 0; i < L.size(); i++) e.set_lit(model_->primed(L[i]), steps.back().lat[i]);
    steps.push_back(s);
    encode_frame(*S, e, r - 1);
    if (constraint != AigManager::true_lit) S->add_clause({e.encode(constraint)});
    // Steps from the top level or beyond assert the transitions of all latches. With 4 visible
    // sets, r = 4 is concrete, while r = 3 looks up visible_[2]; the test also keeps that index in
    // range.
    bool concrete = r >= static_cast<int>(visible_.size());
    // A zero in lits marks a latch whose transition is asserted, so the core lookup at the end
    // skips it.
    if (!concrete) blocks.push_back({r - 1, std::vector<int>(L.size(), 0)});
    for (size_t i = 0; i < L.size(); i++) {
      int t = e.encode(transition_of(L[i]));
      if (concrete || visible_[r - 1].count(L[i])) {
        S->add_clause({t});
      } else {
        blocks.back().lits[i] = t;
        assumptions_.push_back(t);
      }
    }
    // The assumptions pile up from step to step, so a satisfying answer respects each transition,
    // visible or not. An unsatisfiable one ends the unrolling early, before the initial states are
    // reached.
    sat = S->solve(assumptions_);
  }
  if (sat) {
    cex_.clear();
    cex_complete_ = true;
    cex_loop_ = -1;
    // The steps were built from the violation backwards, so reading them from the end puts the
    // initial state first.
    for (size_t k = steps.size(); k-- > 0;) {
      LitVec step;
      auto read = [&](AigEdge v, int lit) {
        int val = S->model_value(lit);
        if (val == 2) step.push_back(v);
        if (val == 1) step.push_back(aig_not(v));
      };
      for (size_t i = 0; i < L.size(); i++) read(L[i], steps[k].lat[i]);
      for (size_t i = 0; i < I.size(); i++) read(I[i], steps[k].inp[i]);
      std::sort(step.begin(), step.end(), lit_less);
      cex_.push_back(step);
    }
    return false;
  }
  std::unordered_set<int> core;
  S->get_conflict(core);
  // Solves again with only the assumptions in the core, to make fewer latches visible. It ends
  // when a round drops nothing, or at the limit: a value of 3 allows two more solves, zero or less
  // sets no limit.
  for (int k = 1; options_.aic3_ref_bmc_maxiter <= 0 || k < options_.aic3_ref_bmc_maxiter; k++) {
    std::vector<int> kept;
    for (int a : assumptions_)
      if (core.count(-a)) kept.push_back(a);
    if (kept.size() == assumptions_.size()) break;
    assumptions_ = kept;
    core.clear();
    S->solve(assumptions_);
    S->get_conflict(core);
  }
  for (const Block& b : blocks)
    for (size_t i = 0; i < L.size(); i++)
      if (b.lits[i] && core.count(-b.lits[i])) make_visible(L[i], b.level);
  return true;
}

// A concrete IC3 seeded with the abstract frames blocks the bad states of
// the top level or finds a real counterexample; the latches whose
// transitions the inductiveness of its new clauses needs become visible.
bool AbsIC3::refine_by_ic3(const Obligation&) {
  ScopedTimer timer(&refinement_time_);
  num_refinements_++;
  Options o = options_;
  o.ic3_max_solvers = 1;
  o.ic3_klive_bmc = false;
  RefIC3 R(o, model_, prop_index_);
  // Without the shared counter the concrete run would check a different property from the one
  // being refined.
  if (klive_good_) R.share_counter(klive_k_, klive_good_);
  R.start();
  for (size_t i = 0; i < frames_.size(); i++) R.new_frame();
  int N = static_cast<int>(frames_.size()) - 1;
  for (int i = 1; i <= N; i++)
    for (const Cube& c : frames_[i])
      if (c.active) R.add_blocked_cube(c.lits, i);
  // Taken after seeding, so cubes at or past size[i] are those the concrete run learned.
  std::vector<size_t> size(frames_.size());
  for (int i = 0; i <= N; i++) size[i] = R.frames()[i].size();
  while (true) {
    LitVec b;
    if (!R.get_bad_cube(b)) break;
    if (!R.rec_block(b, R.depth())) {
      cex_.clear();
      cex_loop_ = R.get_counterexample(cex_);
      cex_complete_ = true;
      return false;
    }
  }
  std::unique_ptr<SatSolver> S(solver_factory_->new_solver(false));
  S->set_seed(options_.seed);
  CnfEncoder enc(model_->aig(), *S, options_.cnf_algo, false);
  if (model_->get_constraint() != AigManager::true_lit) S->add_clause({enc.encode(model_->get_constraint())});
  const auto& L = model_->latches();
  std::vector<int> trans;
  for (AigEdge l : L) trans.push_back(enc.encode(transition_of(l)));
  std::unordered_set<int> core;
  // For each level with new cubes, asks whether a step from level lv - 1 can leave level lv. The
  // transitions are assumptions, so the core names the latches the refutation relied on.
  for (int lv = N; lv >= 1; lv--) {
    if (R.frames()[lv].size() <= size[lv]) continue;
    AigEdge A = level_formula(R.frames(), lv - 1, false), B = level_formula(R.frames(), lv, true);
    assumptions_ = trans;
    assumptions_.push_back(enc.encode(A));
    assumptions_.push_back(-enc.encode(B));
    if (!S->solve(assumptions_)) S->get_conflict(core);
    for (size_t j = 0; j < L.size(); j++)
      if (core.count(-trans[j])) make_visible(L[j], lv - 1);
    // Copies just the learned cubes: if 5 were seeded and there are now 8, indices 5 to 7, less
    // the inactive ones.
    for (size_t k = size[lv]; k < R.frames()[lv].size(); k++)
      if (R.frames()[lv][k].active) add_blocked_cube(R.frames()[lv][k].lits, lv);
  }
  return true;
}

Prover::Stats AbsIC3::get_stats() {
  Stats s = IC3::get_stats();
  // The last two entries are taken off and put back at the end, so the refinement figures land
  // before them. A shorter list is returned as it is.
  if (s.size() < 2) return s;
  auto mem = s.back();
  s.pop_back();
  auto prove = s.back();
  s.pop_back();
  // As the sets grow with the level, the first is the smallest and the last the largest.
  uint32_t lo = visible_.empty() ? 0 : static_cast<uint32_t>(visible_.front().size());
  uint32_t hi = visible_.empty() ? 0 : static_cast<uint32_t>(visible_.back().size());
  double sum = 0;
  for (const auto& v : visible_) sum += static_cast<double>(v.size());
  // Rounded up: sizes 2, 3 and 5 average 3.33 and are reported as 4.
  uint32_t avg = visible_.empty() ? 0 : static_cast<uint32_t>(std::ceil(sum / static_cast<double>(visible_.size())));
  StatsBuilder b;
  b.add("num_refinements", num_refinements_);
  b.add("refinement_time", refinement_time_);
  b.add("min_refinement_vars", lo);
  b.add("max_refinement_vars", hi);
  b.add("avg_refinement_vars", avg);
  for (auto& p : b.take()) s.push_back(p);
  s.push_back(prove);
  s.push_back(mem);
  return s;
}

}  // namespace zorlic3

// BMC and k-induction.
#include "ic3lib/Bmc.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace zorlic3 {

BmcUnroller::BmcUnroller(Model& model, SatSolver& solver, bool simple_cnf, bool fixed_init)
    : model_(&model),
      solver_(&solver),
      unroller_(model),
      encoder_(model.aig(), solver, simple_cnf, false),
      fixed_init_(fixed_init) {
  if (!fixed_init) return;
  for (AigEdge l : model.latches()) {
    AigEdge init = model.init_of(l);
    if (init == AigManager::true_lit || init == AigManager::false_lit) unroller_.set_image(l, 0, init);
  }
}

int BmcUnroller::encode_init() {
  int act = solver_->new_var();
  // A latch that starts free asks nothing, and with fixed initial values a
  // constant one is that constant in frame 0 already: only the latches with
  // a function for their initial value are tied to it, over the latches'
  // images in frame 0 (on a circuit of 80,000 latches that start at
  // constants the ties were most of the work).
  for (AigEdge l : model_->latches()) {
    AigEdge init = model_->init_of(l);
    if (init == l || (fixed_init_ && aig_regular(init) == AigManager::true_lit)) continue;
    solver_->add_clause({-act, encoder_.encode(unroller_.at_time(model_->latch_init_formula(l), 0))});
  }
  return act;
}

int BmcUnroller::lit_at(AigEdge var, int frame, bool encode) {
  AigEdge u = unroller_.at_time(var, frame);
  return encode ? encoder_.encode(u) : encoder_.lit_of(u);
}

int BmcUnroller::encode_property(int prop, int frame) {
  add_constraint(frame);
  return encoder_.encode(unroller_.at_time(model_->properties()[prop].lit, frame));
}

void BmcUnroller::add_constraint(int frame) {
  AigEdge c = model_->get_constraint();
  if (c != AigManager::true_lit) solver_->add_clause({encoder_.encode(unroller_.at_time(c, frame))});
}

void BmcUnroller::read_step(int frame, LitVec& step) {
  auto read = [&](AigEdge e) {
    int l = lit_at(e, frame, false);
    if (!l) return;
    int v = solver_->model_value(l);
    if (v == 2) step.push_back(e);
    if (v == 1) step.push_back(aig_not(e));
  };
  for (AigEdge e : model_->latches()) read(e);
  for (AigEdge e : model_->inputs()) read(e);
  std::sort(step.begin(), step.end(), [](AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); });
}

// ---------------------------------------------------------------- BMC

// The lasso encoding: a remembered loop state, per frame j a loop-start
// variable forcing frame j to equal it, `started_` (a loop start lies at or
// before the current frame) and `bad_seen_` (the property failed at a frame
// after a loop start). Bound k assumes the loop closes at frame k.
int BMC::lasso_step() {
  int k = depth_++;
  SatSolver* s = lasso_solver_.get();
  if (!s) {
    lasso_solver_.reset(zorlic3_sat_solver_factory(options_.solver)->new_solver(false));
    s = lasso_solver_.get();
    lasso_unroller_ = std::make_unique<BmcUnroller>(*model_, *s, options_.cnf_algo, true);
    ScopedTimer t(&clausify_time_);
    s->add_clause({lasso_unroller_->encode_init()});
    int c0 = s->new_var();
    loop_starts_.push_back(c0);
    started_ = bad_seen_ = lasso_unroller_->lit_at(AigManager::false_lit, 0, true);
    lasso_latches_ = model_->latches();
    for (AigEdge l : lasso_latches_) {
      int v = s->new_var();
      loop_state_.push_back(v);
      int a = lasso_unroller_->lit_at(l, 0, true);
      s->add_clause({-c0, -a, v});
      s->add_clause({-c0, a, -v});
    }
  }
  if (s->solve({loop_starts_.back(), bad_seen_})) {
    loop_ = -2;
    cex_.clear();
    // Latches added to the model after the search began (counters of a
    // caller) are left out.
    for (int i = 0; i < k; i++) {
      LitVec step;
      auto read = [&](AigEdge v) {
        int l = lasso_unroller_->lit_at(v, i, false);
        int val = l ? s->model_value(l) : 0;
        if (val) step.push_back(val == 2 ? v : aig_not(v));
      };
      for (AigEdge v : lasso_latches_) read(v);
      for (AigEdge v : model_->inputs()) read(v);
      std::sort(step.begin(), step.end(), [](AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); });
      cex_.push_back(step);
      if (loop_ == -2 && s->model_value(loop_starts_[i]) == 2) loop_ = i;
    }
    return 0;
  }
  if (cb_) cb_->call(k);
  add_loop_step(k);
  return 2;
}

void BMC::add_loop_step(int k) {
  ScopedTimer t(&clausify_time_);
  SatSolver& s = *lasso_solver_;
  BmcUnroller& un = *lasso_unroller_;
  un.add_constraint(k);
  int b = -un.lit_at(model_->properties()[prop_].lit, k, true);
  int c = s.new_var(), d = s.new_var(), e = s.new_var();
  const auto& L = lasso_latches_;
  for (size_t i = 0; i < L.size(); i++) {
    int a = un.lit_at(L[i], k + 1, true);
    s.add_clause({-c, -a, loop_state_[i]});
    s.add_clause({-c, a, -loop_state_[i]});
  }
  int p = loop_starts_.back(), S = started_, F = bad_seen_;
  s.add_clause({-S, d});
  s.add_clause({-p, d});
  s.add_clause({-d, S, p});
  s.add_clause({-e, F, S});
  s.add_clause({-e, F, b});
  s.add_clause({e, -F});
  s.add_clause({e, -S, -b});
  loop_starts_.push_back(c);
  started_ = d;
  bad_seen_ = e;
}

namespace {

// True when no latch lies in the cones of `a` and `b`: the model's every
// frame then asks the same question over inputs of its own.
bool stateless(const Model& model, AigEdge a, AigEdge b) {
  return !any_cone_leaf(model.aig(), {a, b}, [&](AigEdge e) { return model.is_latch(e); });
}

}  // namespace

// After the third frame, room for the frames still to come at the size of
// the last one (a tenth more), so that the solver's arrays and clause arena
// do not grow and copy themselves frame after frame.
void BMC::reserve_frames(SatSolver& s, int& frame_vars, uint64_t& frame_lits) {
  if (depth_ > 2 || options_.maxdepth <= 0) return;
  int vars = s.num_vars();
  uint64_t lits = s.num_literals();
  if (depth_ == 2) {
    long long rest = options_.maxdepth - 2;
    long long dv = vars - frame_vars, dl = lits > frame_lits ? static_cast<long long>(lits - frame_lits) : 0;
    long long want = vars + rest * dv * 11 / 10, more = rest * dl * 11 / 10;
    if (rest > 0 && want < (1LL << 26) && more < (1LL << 28)) s.reserve(static_cast<int>(want), more);
  }
  frame_vars = vars;
  frame_lits = lits;
}

int BMC::prove() {
  ScopedTimer timer(&prove_time_);
  if (model_->properties()[prop_].kind != 0) {
    depth_ = 0;
    while (options_.maxdepth <= 0 || depth_ <= options_.maxdepth) {
      if (options_.verb > 0) *options_.out << "checking bound " << depth_ << std::endl;
      if (lasso_step() == 0) return 0;
    }
    return 2;
  }
  if (!solver_) {
    solver_.reset(zorlic3_sat_solver_factory(options_.solver)->new_solver(false));
    // Each bound's query is the previous one a frame deeper: keeping the
    // values of the last search (phase saving) finds its way back to them
    // instead of deciding the old frames afresh; on the larger circuits whose
    // property holds this halves the conflicts.
    solver_->set_phase_saving(2);
    unroller_ = std::make_unique<BmcUnroller>(*model_, *solver_, options_.cnf_algo, true);
    {
      ScopedTimer t(&clausify_time_);
      solver_->add_clause({unroller_->encode_init()});
    }
    repeats_ = stateless(*model_, model_->properties()[prop_].lit, model_->get_constraint());
    depth_ = 0;
  }
  SatSolver& s = *solver_;
  BmcUnroller& un = *unroller_;
  bool progressed = false;
  for (; options_.maxdepth <= 0 || depth_ <= options_.maxdepth; depth_++) {
    if (!bound_lit_) {
      // (a paused run goes on at the next bound after one bound at least)
      if (progressed && pause_at_ > 0 && zorlic3_work_clock() >= pause_at_) return kPaused;
      if (depth_ >= options_.bmc_mindepth && options_.verb > 0)
        *options_.out << "checking bound " << depth_ << std::endl;
      ScopedTimer t(&clausify_time_);
      bound_lit_ = un.encode_property(prop_, depth_);
      reserve_frames(s, frame_vars_, frame_lits_);
    }
    progressed = true;
    int p = bound_lit_;
    if (depth_ < options_.bmc_mindepth) {
      bound_lit_ = 0;
      continue;
    }
    int answer = solve_bound(p);
    if (answer == 2) return kPaused;
    bound_lit_ = 0;
    if (answer == 0) {
      for (int i = 0; i <= depth_; i++) {
        cex_.emplace_back();
        un.read_step(i, cex_.back());
      }
      depth_++;
      return 0;
    }
    if (cb_) cb_->call(depth_);
    s.add_clause({p});
    if (repeats_) {
      // Every deeper bound repeats this refuted query over fresh inputs: no
      // bound violates the property, which, without a bound, holds.
      if (options_.maxdepth <= 0) return 1;
      while (++depth_ <= options_.maxdepth) {
        if (options_.verb > 0) *options_.out << "checking bound " << depth_ << std::endl;
        if (cb_) cb_->call(depth_);
      }
      return 2;
    }
  }
  return 2;
}

int BMC::solve_bound(int p) {
  SatSolver& s = *solver_;
  if (pause_at_ <= 0) return s.solve({-p}) ? 0 : 1;
  return s.solve_sliced({-p}, kPauseDecisions, pause_at_);
}

Prover::Stats BMC::get_stats() {
  StatsBuilder b;
  b.add("reached_depth", depth_);
  b.add("clausify_time", clausify_time_);
  if (options_.sat_preproc && options_.bmc_incr_unroll) b.add("preprocess_time", 0.0);
  b.add("prove_time", prove_time_);
  b.add("memory_used_mb", static_cast<uint32_t>(zorlic3_memory_used() >> 20));
  return b.take();
}

// ---------------------------------------------------------------- k-induction

int KInduction::prove() {
  if (model_->properties()[prop_].kind != 0) return 2;
  ScopedTimer timer(&prove_time_);
  SatSolverFactory* f = zorlic3_sat_solver_factory(options_.solver);
  std::unique_ptr<SatSolver> s(f->new_solver(false));
  BmcUnroller un(*model_, *s, options_.cnf_algo);
  cex_.clear();
  int act;
  {
    ScopedTimer t(&clausify_time_);
    act = un.encode_init();
  }
  int result = 2;
  const auto& L = model_->latches();
  for (int k = 0; (options_.maxdepth < 1 || k <= options_.maxdepth) && result == 2; k++) {
    depth_ = k;
    if (options_.verb > 0) *options_.out << "checking bound " << k << std::endl;
    int p;
    {
      ScopedTimer t(&clausify_time_);
      p = un.encode_property(prop_, k);
    }
    {
      ScopedTimer t(&base_time_);
      if (s->solve({act, -p})) {
        result = 0;
        break;
      }
    }
    if (cb_) cb_->call(k);
    {
      ScopedTimer t(&step_time_);
      while (true) {
        if (!s->solve({-act, -p})) {
          result = 1;
          break;
        }
        ScopedTimer c(&clausify_time_);
        bool added = false;
        for (int i = 0; i < k; i++)
          for (int j = i + 1; j <= k; j++) {
            bool differ = false;
            for (AigEdge l : L) {
              int a = un.lit_at(l, i, false), b = un.lit_at(l, j, false);
              if (a && b) {
                int va = s->model_value(a), vb = s->model_value(b);
                if (va && vb && va != vb) {
                  differ = true;
                  break;
                }
              }
            }
            if (differ) continue;
            std::vector<int> clause;
            for (AigEdge l : L) {
              int a = un.lit_at(l, i, true), b = un.lit_at(l, j, true);
              if (std::abs(a) == std::abs(b)) continue;
              int d = s->new_var();
              s->add_clause({-d, a, b});
              s->add_clause({-d, -a, -b});
              clause.push_back(d);
            }
            s->add_clause(clause);
            num_simple_path_constraints_++;
            added = true;
          }
        if (!added) break;
      }
    }
    if (result == 2) s->add_clause({p});
  }
  if (result == 0) {
    for (int i = 0; i <= depth_; i++) {
      cex_.emplace_back();
      un.read_step(i, cex_.back());
    }
  }
  return result;
}

Prover::Stats KInduction::get_stats() {
  StatsBuilder b;
  b.add("reached_depth", depth_);
  b.add("num_simple_path_constraints", num_simple_path_constraints_);
  b.add("clausify_time", clausify_time_);
  b.add("base_time", base_time_);
  b.add("step_time", step_time_);
  if (options_.sat_preproc && options_.bmc_incr_unroll) b.add("preprocess_time", 0.0);
  b.add("prove_time", prove_time_);
  b.add("memory_used_mb", static_cast<uint32_t>(zorlic3_memory_used() >> 20));
  return b.take();
}

}  // namespace zorlic3

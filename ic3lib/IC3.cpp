// IC3: lifecycle, frame solvers, the main loop, blocking and propagation.
#include "ic3lib/IC3.h"

#include "ic3lib/Bmc.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <queue>

namespace zorlic3 {

IC3::Cube::Cube(const LitVec& l) : lits(l), sig(signature(l)) {}

uint64_t IC3::Cube::signature(const LitVec& l) {
  uint64_t s = 0;
  for (AigEdge e : l) s |= uint64_t{1} << (e % 64);
  return s;
}

bool IC3::Cube::subsumes(const Cube& a, const Cube& b) {
  if (b.lits.size() < a.lits.size() || (a.sig & ~b.sig)) return false;
  for (AigEdge x : a.lits)
    if (std::find(b.lits.begin(), b.lits.end(), x) == b.lits.end()) return false;
  return true;
}

IC3::IC3(const Options& opts, Model* model, int prop_index)
    : options_(opts),
      model_(model),
      prop_index_(prop_index),
      rng_state_(static_cast<uint64_t>(opts.seed)),
      unroller_(*model),
      verbosity_(opts.verb) {
  if (options_.ic3_unroll < 0) options_.ic3_unroll = unroll_for(property_kind());
}

IC3::~IC3() = default;


int IC3::set_initial_clauses(const CubeList& clauses) {
  for (const LitVec& c : clauses) {
    LitVec neg;
    for (AigEdge l : c) neg.push_back(aig_not(l));
    init_clauses_.push_back(neg);
  }
  return 1;
}

// ---------------------------------------------------------------- solvers

void IC3::build_fresh(FrameSolver& r) {
  r.encoder.reset();
  r.solver.reset(solver_factory_->new_solver(false));
  r.solver->set_seed(options_.seed);
  r.encoder = std::make_unique<CnfEncoder>(model_->aig(), *r.solver, options_.cnf_algo, false, leaves_decided_);
  r.act_lits.clear();
  r.num_temp_clauses = 0;
  r.first_level = 0;
}

void IC3::freeze_latches(FrameSolver& r) {
  for (AigEdge l : model_->latches()) r.solver->set_frozen(std::abs(r.encoder->encode(l)), true);
}

void IC3::freeze_inputs(FrameSolver& r) {
  for (AigEdge l : model_->inputs()) r.solver->set_frozen(std::abs(r.encoder->encode(l)), true);
}

void IC3::add_init(FrameSolver& r, int act) {
  ScopedTimer t(&clausify_time_);
  if (act) r.solver->set_frozen(std::abs(act), true);
  for (AigEdge l : model_->latches()) {
    int e = r.encoder->encode(model_->latch_init_formula(l));
    if (act)
      r.solver->add_clause({-act, e});
    else
      r.solver->add_clause({e});
  }
}

void IC3::add_constraints(FrameSolver& r, int k, Unroller* un) {
  AigEdge c = model_->get_constraint();
  if (c == AigManager::true_lit || k < 0) return;
  Unroller& u = un ? *un : unroller_;
  for (int i = 0; i <= k; i++) r.solver->add_clause({r.encoder->encode(u.at_time(c, i))});
}

int IC3::encode_property(FrameSolver& r, Unroller& un, int k, bool relind) {
  ScopedTimer t(&clausify_time_);
  AigEdge p = property_lit();
  if (k > 0 && relind && options_.ic3_relind) {
    for (int i = 0; i < k; i++) {
      int l = r.encoder->encode(un.at_time(p, i));
      r.solver->set_frozen(std::abs(l), true);
      r.solver->add_clause({l});
    }
  }
  int l = r.encoder->encode(un.at_time(p, k));
  r.solver->set_frozen(std::abs(l), true);
  return l;
}

void IC3::add_frame_clauses(FrameSolver& r, const Frame& f, int act) {
  for (const Cube& c : f)
    if (c.active) add_cube_clause(r, c.lits, act ? -act : 0);
}

void IC3::build_top(FrameSolver& r) {
  build_fresh(r);
  freeze_latches(r);
  freeze_inputs(r);
  add_constraints(r, options_.ic3_unroll);
  prop_lit_ = encode_property(r, unroller_, options_.ic3_unroll, true);
  int a = r.solver->new_var();
  r.solver->set_frozen(a, true);
  r.act_lits.push_back(a);
}

void IC3::build_frame_solver(FrameSolver& r, int first_level, bool preprocess) {
  build_fresh(r);
  r.first_level = first_level;
  for (size_t i = 0; i < frames_.size(); i++) {
    int a = r.solver->new_var();
    r.solver->set_frozen(a, true);
    r.act_lits.push_back(a);
  }
  freeze_latches(r);
  freeze_inputs(r);
  add_constraints(r, 0);
  if (r.first_level == 0 && (!level0_ || &r == level0_.get())) add_init(r, r.act_lits[0]);
  for (int l = r.first_level; l <= depth_; l++) add_frame_clauses(r, frames_[l], r.act_lits[l]);
  if (preprocess && options_.sat_preproc) {
    ScopedTimer t(&preprocess_time_);
    r.solver->preprocess();
  }
}

IC3::FrameSolver& IC3::solver_for_level(int l) {
  if (l == 0 && level0_ && level0_->solver) return *level0_;
  int m = options_.ic3_max_solvers;
  int d = static_cast<int>(frames_.size()) + 1 - static_cast<int>(solvers_.size());
  size_t i = m <= 0 ? static_cast<size_t>(l + 1) : l <= d ? 1 : static_cast<size_t>(l - d + 1);
  return i + 1 == solvers_.size() ? top() : *solvers_[i];
}

void IC3::start() {
  solver_factory_ = zorlic3_sat_solver_factory(options_.solver);
  if (!solver_factory_) throw Prover::error("unknown solver `" + options_.solver + "'");
  if (property_kind() == 1) {
    if (!klive_good_) klive_init(model_->properties()[prop_index_].lit);
    if (options_.ic3_klive_bmc && !lasso_bmc_) {
      Options o = options_;
      o.verb = 0;
      o.maxdepth = 0;
      o.bmc_mindepth = 0;
      o.bmc_incr_unroll = false;
      lasso_bmc_ = std::make_unique<BMC>(o, model_, prop_index_);
    }
  }
  const auto& L = model_->latches();
  const bool cube = std::all_of(L.begin(), L.end(), [&](AigEdge l) {
    AigEdge i = model_->init_of(l);
    return i == AigManager::true_lit || i == AigManager::false_lit || i == l;
  });
  solvers_.push_back(std::make_unique<FrameSolver>());
  FrameSolver& r0 = *solvers_[0];
  build_fresh(r0);
  freeze_latches(r0);
  add_constraints(r0, 0);
  // Initial values that are functions go into the initial states' solver
  // latch by latch, at the first query that reads the latch: without a
  // constraint a latch is tied to nothing else there, so a query over some
  // latches needs only their functions (and gets the same answer), unless
  // some initial value reads a latch.
  bool reads_latches = true;
  const size_t init_gates = cube ? 0 : cone_size(true, &reads_latches);
  if (separate_level0_ && !cube && !reads_latches && model_->get_constraint() == AigManager::true_lit) {
    init_pending_.assign(model_->aig().num_nodes(), 0);
    init_formulas_.assign(model_->aig().num_nodes(), 0);
    for (AigEdge l : L) {
      init_pending_[aig_id(l)] = 1;
      init_formulas_[aig_id(l)] =
          model_->latch_init_formula(l);  // (built now: the graph stays as it is during the search)
    }
  } else {
    add_init(r0, 0);
  }
  if (separate_level0_ && cube && model_->get_constraint() == AigManager::true_lit) {
    init_values_.assign(model_->aig().num_nodes(), 0);
    for (AigEdge l : L) note_init_value(l);
  }
  solvers_.push_back(std::make_unique<FrameSolver>());
  reset_threshold_ = r0.solver->default_reset_interval();
  if (options_.ic3_sat_reset >= 0) reset_threshold_ = options_.ic3_sat_reset;
  for (size_t i = 0; i < L.size(); i++)
    lit_activity_[L[i]] = static_cast<float>(L.size() - 1 - i) / static_cast<float>(L.size());
  cex_complete_ = false;
  use_cubegen_ = options_.ic3_cubegen;
  if (leaves_auto_) leaves_decided_ = true;
  // (with a solver per frame the lowest one serves the initial states alone;
  // a cone of initial values small beside the transition relation's costs
  // the shared solver little)
  if (separate_level0_ && options_.ic3_max_solvers > 0 && !cube && 4 * init_gates >= cone_size(false))
    level0_ = std::make_unique<FrameSolver>();
}

void IC3::require_init(const LitVec& cube) {
  if (init_pending_.empty()) return;
  FrameSolver& r = init_solver();
  for (AigEdge l : cube) {
    uint32_t id = aig_id(l);
    if (id >= init_pending_.size() || !init_pending_[id]) continue;
    init_pending_[id] = 0;
    ScopedTimer t(&clausify_time_);
    r.solver->add_clause({r.encoder->encode(init_formulas_[id])});
  }
}

size_t IC3::cone_size(bool initial_values, bool* reads_latches) const {
  const AigManager& aig = model_->aig();
  std::vector<unsigned char> seen(aig.num_nodes(), 0);
  std::vector<AigEdge> stack;
  for (AigEdge l : model_->latches()) {
    AigEdge f = initial_values ? model_->init_of(l) : model_->next_of(l);
    if (f != l) stack.push_back(f);  // (a free latch's initial value is itself)
  }
  size_t n = 0;
  if (reads_latches) *reads_latches = false;
  while (!stack.empty()) {
    AigEdge e = stack.back();
    stack.pop_back();
    if (reads_latches && !aig.is_and(e) && model_->is_latch(aig_regular(e))) *reads_latches = true;
    if (seen[aig_id(e)] || !aig.is_and(e)) continue;
    seen[aig_id(e)] = 1;
    n++;
    stack.push_back(aig.left(e));
    stack.push_back(aig.right(e));
  }
  return n;
}

void IC3::new_frame() {
  frames_.emplace_back();
  depth_ = static_cast<int>(frames_.size()) - 1;
  num_inactive_.push_back(0);
  for (size_t i = 1; i + 1 < solvers_.size(); i++) {
    int a = solvers_[i]->solver->new_var();
    solvers_[i]->solver->set_frozen(a, true);
    solvers_[i]->act_lits.push_back(a);
  }
  if (level0_ && level0_->solver) {
    int a = level0_->solver->new_var();
    level0_->solver->set_frozen(a, true);
    level0_->act_lits.push_back(a);
  }
  int m = options_.ic3_max_solvers;
  int nframe = static_cast<int>(solvers_.size()) - 2;
  if (m <= 0 || nframe < m) {
    // a new frame solver below the top one
    auto it = solvers_.insert(solvers_.end() - 1, std::make_unique<FrameSolver>());
    build_frame_solver(**it, depth_ == 0 ? 0 : depth_ - 1, true);
    if (depth_ == 0 && level0_) build_frame_solver(*level0_, 0, true);
  } else {
    for (int j = 1; j <= m - 1; j++) build_frame_solver(*solvers_[j + 1], j - m + depth_, false);
  }
  retire_top_frame();
  assert(num_inactive_.size() == frames_.size() && depth_ + 1 == static_cast<int>(frames_.size()));
}

void IC3::retire_top_frame() {
  // The top solver's clauses of the old top frame go with their activation
  // literal; the unrolled property stays encoded (encoding it again at every
  // frame was most of the time on circuits of thousands of gates).
  FrameSolver& t = *solvers_.back();
  if (!t.solver) return;
  t.solver->add_clause({-t.act_lits[0]});
  int a = t.solver->new_var();
  t.solver->set_frozen(a, true);
  t.act_lits[0] = a;
}

void IC3::reset_solver(FrameSolver& r, int level) {
  ScopedTimer t(&reset_time_);
  num_reset_++;
  if (verbosity_ > 1) *options_.out << "resetting trans solver " << level << std::endl;
  build_frame_solver(r, r.first_level, true);
}

void IC3::decide_every_variable() {
  leaves_decided_ = false;
  if (verbosity_ > 1) *options_.out << "solvers decide every variable from now on" << std::endl;
  auto all = [](FrameSolver* r) {
    if (!r || !r->solver) return;
    r->solver->decide_every_variable();
    r->encoder->set_leaves_decided(false);
  };
  for (auto& r : solvers_) all(r.get());
  all(level0_.get());
  all(lift_.get());
}

void IC3::frame_assumptions(int j, FrameSolver& s) {
  assert(j >= 0 && j <= depth_ && "frame_assumptions: level outside the frames");
  assumptions_.clear();
  for (size_t i = 0; i < frames_.size() && i < s.act_lits.size(); i++) {
    bool on = static_cast<unsigned>(i) >= static_cast<unsigned>(j);
    assumptions_.push_back(on ? s.act_lits[i] : -s.act_lits[i]);
  }
}

bool IC3::solve(FrameSolver& r, bool approx, bool learn) {
  double t0 = zorlic3_timer_clock();
  bool sat;
  int a = options_.ic3_sat_approx;
  if (approx && a != 0) {
    num_solve_approx_calls_++;
    int64_t budget = std::abs(a);
    if (a < 0 && num_solve_unsat_calls_ > 0) {
      double s = num_solve_unsat_calls_ == 1 ? 0.0 : std::sqrt(unsat_decisions_m2_ / (num_solve_unsat_calls_ - 1));
      budget = std::max<int64_t>(budget, static_cast<int64_t>(unsat_decisions_mean_ + 2 * s));
    }
    sat = r.solver->solve_limited(assumptions_, budget) != 1;
  } else if (leaves_auto_ && leaves_decided_) {
    // (a query that runs out goes on where it stopped, its learnt clauses kept)
    int answer = r.solver->solve_limited(assumptions_, -1, hard_conflicts_);
    if (answer == 2) {
      decide_every_variable();
      answer = r.solver->solve(assumptions_) ? 0 : 1;
    }
    sat = answer == 0;
  } else {
    sat = r.solver->solve(assumptions_);
  }
  count_solve(r, t0, sat);
  if (!sat) {
    if (approx) {
      if (a != 0) num_solve_approx_unsat_calls_++;
    } else if (learn) {
      num_solve_unsat_calls_++;
      double x = static_cast<double>(r.solver->num_decisions());
      double mean = unsat_decisions_mean_ + (x - unsat_decisions_mean_) / num_solve_unsat_calls_;
      unsat_decisions_m2_ += (x - mean) * (x - unsat_decisions_mean_);
      unsat_decisions_mean_ = mean;
    }
  }
  return sat;
}

void IC3::count_solve(FrameSolver& r, double t0, bool sat) {
  double dt = std::max(0.0, zorlic3_timer_clock() - t0);
  solve_time_ += dt;
  num_solve_calls_++;
  if (sat) {
    num_solve_sat_calls_++;
    solve_sat_time_ += dt;
  } else {
    solve_unsat_time_ += dt;
  }
  num_solve_conflicts_ += r.solver->num_conflicts();
  num_solve_decisions_ += r.solver->num_decisions();
  num_solve_propagations_ += r.solver->num_propagations();
}

// ---------------------------------------------------------------- K-liveness

AigEdge IC3::klive_increase() {
  klive_k_++;
  AigManager& aig = model_->aig();
  AigEdge c = aig.make_input(model_->next_label++);
  AigEdge g = klive_good_;
  model_->add_latch(c, AigManager::true_lit, aig.make_and(g, c));
  klive_good_ = aig.make_or(g, c);
  return c;
}

bool IC3::klive_check_lasso() {
  if (!options_.ic3_klive_bmc || !lasso_bmc_) return false;
  int target = depth_ + options_.ic3_unroll;
  while (lasso_bmc_->depth() < target) {
    if (lasso_bmc_->lasso_step() != 0) continue;
    cex_.clear();
    cex_loop_ = lasso_bmc_->get_counterexample(cex_);
    cex_complete_ = true;
    return true;
  }
  return false;
}

bool IC3::klive_lasso_catch_up() {
  if (!options_.ic3_klive_bmc || !lasso_bmc_) return false;
  constexpr int kCubesPerBound = 8;
  if (++lasso_credit_ < kCubesPerBound + lasso_bmc_->depth()) return false;
  lasso_credit_ = 0;
  if (lasso_bmc_->lasso_step() != 0) return false;
  cex_.clear();
  cex_loop_ = lasso_bmc_->get_counterexample(cex_);
  cex_complete_ = true;
  if (verbosity_ > 1) *options_.out << "found lasso-shape cex for liveness property " << prop_index_ << std::endl;
  return true;
}

int IC3::klive_extend() {
  // The model gains a latch: the kept states know nothing of it, and a
  // failed push may succeed in the new model.
  clear_push_witnesses();
  note_frames_changed(0, depth_);
  if (klive_check_lasso()) {
    if (verbosity_ > 1) *options_.out << "found lasso-shape cex for liveness property " << prop_index_ << std::endl;
    return 0;
  }
  // What the failed check left is no counterexample of the property.
  cex_complete_ = false;
  cex_.clear();
  int m = options_.ic3_klive_max;
  if (m >= 1 && klive_k_ >= m) {
    if (verbosity_ > 1)
      *options_.out << "reached bound on k counter for liveness property " << prop_index_ << ": " << m << std::endl;
    return -1;
  }
  if (verbosity_ > 1)
    *options_.out << "extending k counter for liveness property " << prop_index_ << " to " << (klive_k_ + 1)
                  << std::endl;
  AigEdge c = klive_increase();
  AigEdge ci = model_->latch_init_formula(c);
  if (!init_values_.empty()) note_init_value(c);
  size_t n = solvers_.size();
  for (size_t i = 0; i < n; i++) {
    FrameSolver& r = *solvers_[i];
    if (!r.solver) continue;  // the top solver, not built yet: built below
    r.solver->set_frozen(std::abs(r.encoder->encode(c)), true);
    if (i > 0 && i + 1 < n) r.solver->set_frozen(std::abs(r.encoder->encode(model_->next_of(c))), true);
    if (r.first_level == 0) {
      int e = r.encoder->encode(ci);
      if (i == 0)
        r.solver->add_clause({e});
      else if (!r.act_lits.empty())
        r.solver->add_clause({e, -r.act_lits[0]});
    }
  }
  if (level0_ && level0_->solver) {
    FrameSolver& r = *level0_;
    r.solver->set_frozen(std::abs(r.encoder->encode(c)), true);
    r.solver->set_frozen(std::abs(r.encoder->encode(model_->next_of(c))), true);
    r.solver->add_clause({r.encoder->encode(ci), -r.act_lits[0]});
  }
  FrameSolver& t = *solvers_.back();
  build_top(t);
  add_frame_clauses(t, frames_[depth_], t.act_lits[0]);
  return 1;
}

// ---------------------------------------------------------------- main loop

int IC3::prove() {
  ScopedTimer timer(&prove_time_);
  bool live = property_kind() == 1;
  int K = options_.ic3_unroll;
  if (searching_) return search(live, K);
  if (!init_paused_) {
    start();
    new_frame();
  }
  while (!check_init()) {
    if (!live) {
      if (verbosity_ > 1) *options_.out << "property violated by initial states" << std::endl;
      return 0;
    }
    int r = klive_extend();
    if (r <= 0) return r == 0 ? 0 : 2;
  }
  if (init_paused_) return kPaused;
  if (inductive_at_ >= 0) {
    // No counterexample at any bound: the bounds the search would have
    // told (K, then K + 1 at its first fixpoint).
    if (verbosity_ > 1) *options_.out << "property is " << inductive_at_ << "-inductive" << std::endl;
    if (bound_callback_) {
      bound_callback_->call(K);
      bound_callback_->call(K + 1);
    }
    return 1;
  }
  if (bound_callback_) bound_callback_->call(K);
  new_frame();
  for (const LitVec& c : init_clauses_) {
    Cube cube(c);
    add_cube_to_frame(depth_, cube);
  }
  searching_ = true;
  return search(live, K);
}

int IC3::search(bool live, int K) {
  while (true) {
    if (options_.maxdepth != 0 && static_cast<unsigned>(options_.maxdepth) < static_cast<unsigned>(depth_)) return 2;
    // A blocking run that paused goes on where it stopped.
    bool blocking = run_ != nullptr;
    if (!blocking) {
      LitVec b;
      if (get_bad_cube(b)) {
        if (verbosity_ > 1) *options_.out << "got bad cube of size " << b.size() << " at depth " << depth_ << std::endl;
        if (live && klive_lasso_catch_up()) return 0;
        begin_block(b, depth_);
        blocking = true;
      } else {
        if (verbosity_ > 1) *options_.out << "current frame satisfies the property, propagate forward" << std::endl;
        obligation_count_ = 0;
        if (bound_callback_) bound_callback_->call(K + depth_);
        new_frame();
        bool fix = propagate();
        print_frames(static_cast<int>(frames_.size()) - 1);
        if (fix) return 1;
      }
    }
    if (blocking) {
      int r = block(true);
      if (r == 2) return kPaused;
      if (r == 0) {
        if (!live) return 0;
        int e = klive_extend();
        if (e <= 0) return e == 0 ? 0 : 2;
      }
      if (abandoned_) {
        abandoned_ = false;
        return kPaused;
      }
    }
    if (pause_at_ > 0 && zorlic3_work_clock() >= pause_at_) return kPaused;
  }
}

bool IC3::check_init() {
  // The initial check runs in the top solver: it needs the same unrolling
  // of the property, which is most of the work on large circuits. The
  // initial states sit under an activation literal that is dropped at the
  // end; a step that passes keeps its property literal as a unit (with
  // relative induction), which the later steps may assume anyway.
  FrameSolver& t = *solvers_.back();
  // A check that paused goes on at its step: that step's constraint and
  // property are encoded, the earlier steps passed.
  bool resumed = init_paused_;
  init_paused_ = false;
  if (!resumed) {
    build_fresh(t);
    freeze_latches(t);
    freeze_inputs(t);
    init_act_ = t.solver->new_var();
    add_init(t, init_act_);
    init_step_ = 0;
  }
  int init_act = init_act_;
  int K = options_.ic3_unroll;
  AigEdge c = model_->get_constraint();
  int p = 0;
  // The shortcut below answers what the search would: with relative
  // induction and no initial clauses, an i-inductive property (i < K) makes
  // the search's first query unsatisfiable and its first propagation a
  // fixpoint.
  bool induction = property_kind() == 0 && options_.ic3_relind && init_clauses_.empty();
  for (int i = init_step_; i <= K; i++) {
    init_step_ = i;
    // A violation at step i needs the constraint up to step i only: a path
    // whose constraint fails later still shows the violation.
    if (c != AigManager::true_lit && !resumed) {
      ScopedTimer timer(&clausify_time_);
      t.solver->add_clause({t.encoder->encode(unroller_.at_time(c, i))});
    }
    resumed = false;
    p = encode_property(t, unroller_, i, false);
    assumptions_.assign({init_act, -p});
    int answer = solve_pausable(t);
    if (answer == 2) {
      init_paused_ = true;
      return true;
    }
    if (answer == 0) {
      build_init_cex(t, unroller_, i);
      t = FrameSolver();  // built again when needed, over the model as it is then
      return false;
    }
    // Step i passed for every initial state. If moreover no path of the
    // constraint whose first i states satisfy the property violates it at
    // step i, the property is i-inductive and holds: a property that is
    // inductive by itself needs neither the rest of the unrolling nor a
    // frame (the check at i = K is the search's first query anyway).
    if (induction && i >= 1 && i < K && induction_step(t, p)) {
      inductive_at_ = i;
      return true;
    }
    if (i < K && options_.ic3_relind) t.solver->add_clause({p});
  }
  t.solver->add_clause({-init_act});
  prop_lit_ = p;
  int a = t.solver->new_var();
  t.solver->set_frozen(a, true);
  t.act_lits.push_back(a);
  return true;
}

int IC3::solve_pausable(FrameSolver& t) {
  if (pause_at_ <= 0) return solve(t, false, false) ? 0 : 1;
  // In slices of decisions, so that a hard query of a search that takes
  // turns with another gives the turn back at its time.
  double t0 = zorlic3_timer_clock();
  int r = t.solver->solve_sliced(assumptions_, kPauseDecisions, pause_at_);
  if (r != 2)
    count_solve(t, t0, r == 0);
  else
    solve_time_ += std::max(0.0, zorlic3_timer_clock() - t0);
  return r;
}

bool IC3::induction_step(FrameSolver& t, int p) {
  // The initial states are off (their activation literal is free); the
  // earlier steps' literals are units already. The query is bounded: a
  // satisfiable one only costs, so it stops early.
  assumptions_.assign({-p});
  // Its answer is not learnt from, so it leaves the decision average that
  // sizes approximate queries alone.
  double t0 = zorlic3_timer_clock();
  bool unsat = t.solver->solve_limited(assumptions_, kInductionDecisions) == 1;
  count_solve(t, t0, !unsat);
  return unsat;
}

bool IC3::get_bad_cube(LitVec& out) {
  ScopedTimer t(&get_bad_cube_time_);
  FrameSolver& s = top();
  assumptions_.assign({s.act_lits[0], -prop_lit_});
  if (!solve(s, false, false)) return false;
  LitVec cube, inputs;
  get_model_cube(depth_, cube, inputs);
  generalize_model(depth_, cube, inputs, nullptr, out);
  return true;
}

void IC3::prime_cube(const LitVec& cube, LitVec& out, int) {
  for (AigEdge l : cube) out.push_back(model_->next_of(aig_regular(l)) ^ (l & 1u));
}

bool IC3::ObligationRank::operator()(const Obligation* x, const Obligation* y) const {
  if (x->level != y->level) return x->level > y->level;
  if (x->whole != y->whole) return x->whole;
  return x->whole ? x->seq > y->seq : x->seq < y->seq;
}

bool IC3::rec_block(const LitVec& cube, int level) {
  begin_block(cube, level);
  return block(false) != 0;
}

void IC3::begin_block(const LitVec& cube, int level) {
  assert(!run_ && "begin_block: a blocking run is still open");
  run_ = std::make_unique<BlockRun>();
  BlockRun& r = *run_;
  r.root = cube;
  r.last_level = level;
  r.owned.push_back(std::make_unique<Obligation>(Obligation{&r.root, {}, level, 1, nullptr, whole_state(r.root)}));
  r.queue.push(r.owned.back().get());
}

int IC3::block(bool pausable) {
  ScopedTimer t(&rec_block_cube_time_);
  assert(run_ && "block: no blocking run");
  BlockRun& r = *run_;
  auto& queue = r.queue;
  bool progressed = false;  // an obligation handled in this call (a pause needs one)
  while (!queue.empty()) {
    if (pausable && progressed && pause_at_ > 0 && zorlic3_work_clock() >= pause_at_) return 2;
    progressed = true;
    if (obligation_count_++ == 200) {
      obligation_count_ = 0;
      print_frames(0);
    }
    if (reset_threshold_ != 0 && depth_ != 0) {
      for (int i = 0; i < depth_; i++) {
        FrameSolver& s = solver_for_level(i);
        if (static_cast<unsigned>(s.num_temp_clauses) >= static_cast<unsigned>(reset_threshold_)) reset_solver(s, i);
      }
    }
    if (abandon_at_ > 0 && zorlic3_work_clock() >= abandon_at_) {
      abandoned_ = true;
      run_.reset();
      return 1;
    }
    Obligation* o = queue.top();
    // Every new obligation is one level below or above the one just
    // handled, the others wait at or above it: the most urgent one is at
    // most one level lower than the last.
    assert(o->level >= r.last_level - 1 && o->level <= depth_ && "block: the obligation queue is out of order");
    r.last_level = o->level;
    assert(o->whole == whole_state(*o->cube) && "block: an obligation's rank disagrees with its cube");
    bool drop = false;
    bool real = is_cex(*o, drop);
    if (drop) {
      while (!queue.empty()) queue.pop();
      break;
    }
    if (real) {
      if (verbosity_ > 1) *options_.out << "found counterexample" << std::endl;
      if (!cex_complete_) {
        cex_.clear();
        for (Obligation* x = o; x; x = x->next) {
          LitVec step;
          if (x == o) step = *x->cube;
          step.insert(step.end(), x->inputs.begin(), x->inputs.end());
          cex_.push_back(step);
        }
      }
      run_.reset();
      return 0;
    }
    if (!r.first && is_blocked(*o->cube, o->level)) {
      if (verbosity_ > 1)
        *options_.out << "cube of size " << o->cube->size() << " at depth " << o->level
                      << " is already blocked, dequeuing" << std::endl;
      queue.pop();
      continue;
    }
    r.first = false;
    // A level-0 obligation is a counterexample or is dropped (is_cex): only
    // obligations with a frame below them are blocked.
    assert(o->level >= 1 && o->level <= depth_ && "block: obligation level outside the frames");
    auto p = std::make_unique<LitVec>();
    LitVec inputs;
    int l = 0;
    if (try_block(*o->cube, o->level, p.get(), l, true, &inputs)) {
      queue.pop();
      generalize_and_push(*p, l);
      assert(l >= o->level && l <= depth_ && is_subcube(*p, *o->cube) &&
             "block: the lemma does not block its obligation");
      add_blocked_cube(*p, l);
      if (!options_.ic3_stack && o->level < depth_) {
        r.owned.push_back(
            std::make_unique<Obligation>(Obligation{o->cube, o->inputs, o->level + 1, r.seq++, o->next, o->whole}));
        queue.push(r.owned.back().get());
      }
    } else {
      if (verbosity_ > 1)
        *options_.out << "enqueuing proof obligation for cube of size " << p->size() << " at depth " << (o->level - 1)
                      << std::endl;
      r.cubes.push_back(std::move(p));
      r.owned.push_back(std::make_unique<Obligation>(
          Obligation{r.cubes.back().get(), inputs, o->level - 1, r.seq++, o, whole_state(*r.cubes.back())}));
      queue.push(r.owned.back().get());
    }
  }
  run_.reset();
  return 1;
}

void IC3::mark_edges(const LitVec& cube, unsigned char value) {
  for (AigEdge l : cube) {
    if (l >= edge_marks_.size()) edge_marks_.resize(static_cast<size_t>(l) + 1, 0);
    edge_marks_[l] = value;
  }
}

bool IC3::is_blocked(const LitVec& cube, int level) {
  // The cube's literals are marked: a frame cube subsumes it when all of
  // its own literals are marked (what the signatures let through is checked).
  uint64_t sig = Cube::signature(cube);
  mark_edges(cube, 1);
  auto all_marked = [&](const Cube& d) {
    return std::all_of(d.lits.begin(), d.lits.end(),
                       [&](AigEdge l) { return l < edge_marks_.size() && edge_marks_[l]; });
  };
  bool blocked = false;
  for (int i = level; i <= depth_ && !blocked; i++)
    for (const Cube& d : frames_[i])
      if (d.active && d.lits.size() <= cube.size() && !(d.sig & ~sig) && all_marked(d)) {
        blocked = true;
        break;
      }
  mark_edges(cube, 0);
  return blocked;
}

void IC3::add_blocked_cube(const LitVec& cube, int level, int moved_from) {
  assert(level >= 1 && level <= depth_ && "add_blocked_cube: level outside the frames");
  assert(is_cube(cube) && "add_blocked_cube: a lemma names a latch twice");
  assert(!holds_initial_state(cube) && "add_blocked_cube: a lemma would exclude an initial state");
  Cube c(cube);
  // The new cube's literals are marked: it subsumes a frame cube of at least
  // its size whose marked literals number as many as its own (a cube names
  // each literal once).
  mark_edges(cube, 1);
  auto subsumed = [&](const Cube& d) {
    if (d.lits.size() < c.lits.size() || (c.sig & ~d.sig)) return false;
    size_t n = 0;
    for (AigEdge l : d.lits) n += l < edge_marks_.size() && edge_marks_[l];
    return n == c.lits.size();
  };
  for (int i = 1; i <= level; i++) {
    for (Cube& d : frames_[i]) {
      if (!d.active || !subsumed(d)) continue;
      num_subsumed_cubes_++;
      d.active = false;
      drop_push_witness(d);
      num_inactive_[i]++;
      for (int k = i; k <= depth_; k++) solver_for_level(k).num_temp_clauses++;
      for (AigEdge l : d.lits) lit_activity_[aig_regular(l)] -= 1.0f;
    }
    assert(num_inactive_[i] <= frames_[i].size() && "add_blocked_cube: more inactive cubes than cubes");
    if (gc_frames_ && 2 * num_inactive_[i] >= frames_[i].size()) gc_frame(i);
  }
  mark_edges(cube, 0);
  add_cube_to_frame(level, c, moved_from);
  num_added_cubes_++;
}

void IC3::note_frames_changed(int first, int last) {
  lemma_clock_++;
  if (frame_changed_.size() < frames_.size()) frame_changed_.resize(frames_.size(), 0);
  for (int i = std::max(first, 0); i <= last && i < static_cast<int>(frame_changed_.size()); i++)
    frame_changed_[static_cast<size_t>(i)] = lemma_clock_;
}

size_t IC3::add_cube_to_frame(int level, Cube& cube, int moved_from) {
  assert(level >= 0 && level < static_cast<int>(frames_.size()) && "add_cube_to_frame: no such frame");
  assert(cube.witness == -1 && "add_cube_to_frame: a new lemma has no kept push state");
  assert(moved_from >= 0 && moved_from < std::max(level, 1) && "add_cube_to_frame: a lemma moves only up");
  note_frames_changed(moved_from + 1, level);
  frames_[level].push_back(cube);
  if (push_witnesses_.size() > free_witnesses_.size()) lemma_log_.push_back({level, cube.lits});
  if (!cti_pool_.empty() && cti_lits(cube.lits)) cti_pool_.exclude(cti_scratch_, level);
  for (size_t i = 1; i + 1 < solvers_.size(); i++) {
    FrameSolver& s = *solvers_[i];
    if (s.first_level <= level) add_cube_clause(s, cube.lits, -s.act_lits[level]);
  }
  if (level0_ && level0_->solver) add_cube_clause(*level0_, cube.lits, -level0_->act_lits[level]);
  if (level == depth_) add_cube_clause(top(), cube.lits, -top().act_lits[0]);
  bump_activity(cube.lits);
  return cube.lits.size();
}

void IC3::bump_activity(const LitVec& lemma) {
  for (AigEdge l : lemma) lit_activity_[aig_regular(l)] += activity_bump_;
  if (!by_activity_) return;
  activity_bump_ /= kActivityDecay;
  if (activity_bump_ * kActivityRescale > 1.0f) {
    for (float& x : lit_activity_.score) x *= kActivityRescale;
    activity_bump_ *= kActivityRescale;
  }
}

void IC3::gc_frame(int level) {
  num_gc_frame_++;
  Frame& f = frames_[level];
  assert(num_inactive_[level] ==
             static_cast<size_t>(std::count_if(f.begin(), f.end(), [](const Cube& c) { return !c.active; })) &&
         "gc_frame: the count of inactive cubes is off");
  f.erase(std::remove_if(f.begin(), f.end(), [](const Cube& c) { return !c.active; }), f.end());
  num_inactive_[level] = 0;
}

bool IC3::is_cube(const LitVec& c) {
  LitVec vars;
  for (AigEdge l : c) vars.push_back(aig_regular(l));
  std::sort(vars.begin(), vars.end());
  return std::adjacent_find(vars.begin(), vars.end()) == vars.end();
}

bool IC3::is_subcube(const LitVec& a, const LitVec& b) {
  return std::all_of(a.begin(), a.end(), [&](AigEdge l) { return std::find(b.begin(), b.end(), l) != b.end(); });
}

bool IC3::holds_initial_state(const LitVec& cube) {
  // A query of its own, left out of the statistics: the initial states'
  // solver only ever answers yes or no, so the check changes no later answer.
  require_init(cube);
  FrameSolver& r = init_solver();
  std::vector<int> a;
  for (AigEdge l : cube) a.push_back(r.encoder->encode(l));
  return r.solver->solve(a);
}

bool IC3::propagate() {
  ScopedTimer t(&propagate_forward_time_);
  if (depth_ < 2) return false;
  if (verbosity_ > 1) *options_.out << "forward propagation" << std::endl;
  // A limited query's "satisfiable" may be a budget run out, with no state.
  bool exact = reuse_push_witnesses_ && options_.ic3_sat_approx == 0;
  bool reuse = exact && options_.ic3_reuse_ctis;
  if (frame_changed_.size() < frames_.size()) frame_changed_.resize(frames_.size(), 0);
  for (int i = 1; i <= depth_ - 1; i++) {
    std::vector<std::tuple<LitVec, int, int>> pushed;
    for (size_t k = 0; k < frames_[i].size(); k++) {
      Cube& cube = frames_[i][k];  // the frame does not change before the pushes are added
      if (!cube.active) continue;
      if (exact && cube.failed_push != 0 && frame_changed_[static_cast<size_t>(i)] <= cube.failed_push) {
        num_unchanged_pushes_++;
        continue;
      }
      if (cube.witness >= 0) {
        if (witness_holds(push_witnesses_[static_cast<size_t>(cube.witness)], i)) {
          num_skipped_pushes_++;
          continue;
        }
        drop_push_witness(cube);
      }
      // (a state of another cube's query that still steps into this one)
      if (cti_refutes(cube.lits, i)) {
        num_skipped_pushes_++;
        cube.failed_push = lemma_clock_;
        continue;
      }
      LitVec d = cube.lits;
      LitVec q;
      int l = 0;
      if (try_block(d, i + 1, &q, l, false, nullptr)) {
        // q is a subcube of d: of the same size, the same lemma moved up.
        int from = q.size() == d.size() ? i : 0;
        pushed.emplace_back(std::move(q), l, from);
        continue;
      }
      cube.failed_push = lemma_clock_;
      if (reuse) keep_push_witness(cube, solver_for_level(i));
    }
    if (!pushed.empty()) {
      if (verbosity_ > 1)
        *options_.out << "propagating " << pushed.size() << "/" << frames_[i].size() << " cubes from " << i << " to "
                      << (i + 1) << std::endl;
      for (auto& [q, l, from] : pushed) add_blocked_cube(q, l, from);
    }
    if (num_inactive_[i] >= frames_[i].size()) return true;
  }
  return false;
}

uint32_t IC3::latch_index(AigEdge latch) {
  if (latch_index_.empty()) {
    const auto& L = model_->latches();
    latch_index_.assign(model_->aig().num_nodes(), 0);
    for (size_t i = 0; i < L.size(); i++) latch_index_[aig_id(L[i])] = static_cast<uint32_t>(i + 1);
  }
  uint32_t v = aig_id(latch);
  return v < latch_index_.size() ? latch_index_[v] : 0;
}

void IC3::model_latch_bits(FrameSolver& s, std::vector<uint64_t>& value, std::vector<uint64_t>& known,
                           const std::vector<unsigned char>* skip) const {
  const auto& L = model_->latches();
  value.assign((L.size() + 63) / 64, 0);
  known.assign(value.size(), 0);
  for (size_t i = 0; i < L.size(); i++) {
    uint32_t id = aig_id(L[i]);
    if (skip && id < skip->size() && (*skip)[id]) continue;
    int x = s.encoder->lit_of(L[i]);
    int v = x ? s.solver->model_value(x) : 0;
    if (v == 0) continue;
    known[i / 64] |= uint64_t{1} << (i % 64);
    if (v == 2) value[i / 64] |= uint64_t{1} << (i % 64);
  }
}

void IC3::keep_push_witness(Cube& d, FrameSolver& s) {
  // The model of the query try_block just answered satisfiable in `s`: its
  // relative-induction group was popped, which leaves the model as it was.
  constexpr size_t kMaxWords = size_t{1} << 22;  // 32 MB of kept states at most
  const auto& L = model_->latches();
  size_t words = (L.size() + 63) / 64;
  if (witness_words_ + 2 * words > kMaxWords) return;
  int id;
  if (!free_witnesses_.empty()) {
    id = free_witnesses_.back();
    free_witnesses_.pop_back();
  } else {
    id = static_cast<int>(push_witnesses_.size());
    push_witnesses_.emplace_back();
  }
  PushWitness& w = push_witnesses_[static_cast<size_t>(id)];
  model_latch_bits(s, w.value, w.known);
  w.checked = lemma_log_.size();
  witness_words_ += 2 * words;
  d.witness = id;
}

bool IC3::witness_holds(PushWitness& w, int level) {
  // A lemma excludes the state when the state has every literal of it; a
  // latch the model left without a value might have any, so it counts as
  // agreeing.
  auto agrees = [&](AigEdge l) {
    uint32_t k = latch_index(l);
    if (k-- == 0) return true;
    uint64_t bit = uint64_t{1} << (k % 64);
    if (!(w.known[k / 64] & bit)) return true;
    return ((w.value[k / 64] & bit) != 0) == !aig_is_neg(l);
  };
  for (size_t e = w.checked; e < lemma_log_.size(); e++) {
    const LoggedLemma& m = lemma_log_[e];
    if (m.level >= level && std::all_of(m.lits.begin(), m.lits.end(), agrees)) return false;
  }
  w.checked = lemma_log_.size();
  return true;
}

void IC3::drop_push_witness(Cube& d) {
  if (d.witness < 0) return;
  PushWitness& w = push_witnesses_[static_cast<size_t>(d.witness)];
  witness_words_ -= w.value.size() + w.known.size();
  w = PushWitness();
  free_witnesses_.push_back(d.witness);
  d.witness = -1;
  if (free_witnesses_.size() == push_witnesses_.size()) lemma_log_.clear();
}

void IC3::keep_cti(FrameSolver& s, int level) {
  const auto& L = model_->latches();
  if (cti_pool_.latches() != L.size()) cti_pool_.reset(L.size());
  size_t slot = cti_pool_.open(level);
  auto value = [&](AigEdge e) {
    if (e == AigManager::true_lit) return 2;
    if (e == AigManager::false_lit) return 1;
    int x = s.encoder->lit_of(e);
    return x ? s.solver->model_value(x) : 0;
  };
  for (size_t i = 0; i < L.size(); i++)
    cti_pool_.set(slot, static_cast<uint32_t>(i), value(L[i]), value(model_->next_of(L[i])));
}

bool IC3::cti_lits(const LitVec& cube) {
  cti_scratch_.clear();
  for (AigEdge l : cube) {
    uint32_t k = latch_index(l);
    if (k == 0) return false;
    cti_scratch_.emplace_back(k - 1, !aig_is_neg(l));
  }
  return true;
}

bool IC3::cti_refutes(const LitVec& cube, int level) {
  if (cti_pool_.empty() || !cti_pool_on() || !cti_lits(cube)) return false;
  return cti_pool_.refutes(cti_scratch_, level, options_.ic3_relind);
}

void IC3::clear_push_witnesses() {
  for (Frame& f : frames_)
    for (Cube& c : f) c.witness = -1;
  push_witnesses_.clear();
  free_witnesses_.clear();
  lemma_log_.clear();
  latch_index_.clear();
  cti_pool_.reset(0);
  witness_words_ = 0;
}

void IC3::print_frames(int level) {
  if (verbosity_ < 1) return;
  if (level != 0)
    *options_.out << std::setw(4) << level << " :";
  else
    *options_.out << " ... :";
  for (int i = 1; i <= depth_; i++) *options_.out << " " << (frames_[i].size() - num_inactive_[i]);
  print_frame_info();
  *options_.out << std::endl;
}

}  // namespace zorlic3

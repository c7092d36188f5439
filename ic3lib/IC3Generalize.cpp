// IC3 generalisation: the consecution query with core-based shrinking and
// level reading, the iterative algorithm, MIC with counterexamples to
// generalisation, pushing, and core-based predecessor lifting.
#include "ic3lib/IC3.h"

#include <algorithm>
#include <cassert>
#include <iostream>

namespace zorlic3 {

namespace {
bool in_core(const std::unordered_set<int>& core, int lit) { return lit != 0 && core.count(-lit) != 0; }
void remove_lit(LitVec& c, AigEdge l) { c.erase(std::remove(c.begin(), c.end(), l), c.end()); }
bool contains(const LitVec& c, AigEdge l) { return std::find(c.begin(), c.end(), l) != c.end(); }
}  // namespace

void IC3::add_cube_clause(FrameSolver& s, const LitVec& c, int x) {
  std::vector<int>& cl = s.solver->buf;
  cl.clear();
  if (x) cl.push_back(x);
  for (AigEdge l : c) cl.push_back(-s.encoder->encode(l));
  s.solver->add_clause(cl);
}

bool IC3::try_block(const LitVec& cube, int k, LitVec* out, int& out_level, bool want_pred, LitVec* inputs_out) {
  num_try_blocking_++;
  ScopedTimer timer(&try_blocking_time_);
  assert(k >= 1 && k <= depth_ && "try_block: a cube is blocked relative to a frame below the top");
  int j = k - 1;
  FrameSolver& s = solver_for_level(j);
  frame_assumptions(j, s);
  LitVec c;
  assumption_order(cube, c);
  LitVec p;
  prime_cube(c, p, j);
  std::vector<int> plits;
  {
    ScopedTimer t(&clausify_time_);
    for (AigEdge e : p) plits.push_back(s.encoder->encode(e));
  }
  assumptions_.insert(assumptions_.end(), plits.begin(), plits.end());
  bool relind = options_.ic3_relind;
  if (relind) {
    s.solver->push();
    add_cube_clause(s, c, 0);
    s.num_temp_clauses++;
  }
  bool sat = solve(s, !want_pred, true);
  if (sat && cti_pool_on()) keep_cti(s, j);
  if (sat) {
    if (want_pred) {
      LitVec pred, inputs;
      get_model_cube(j, pred, inputs);
      if (relind) s.solver->pop();
      out->clear();
      generalize_model(j, pred, inputs, &p, *out);
      if (inputs_out) *inputs_out = inputs;
      return false;
    }
    if (relind) s.solver->pop();
    return false;
  }
  if (!out) {
    if (relind) s.solver->pop();
    return true;
  }
  std::unordered_set<int> core;
  if (options_.ic3_indgen_core) s.solver->get_conflict(core);
  if (relind) s.solver->pop();
  std::vector<bool> keep(c.size(), true);
  LitVec v;
  for (size_t i = 0; i < c.size(); i++) {
    keep[i] = !options_.ic3_indgen_core || !options_.ic3_indgen_core_shrink || in_core(core, plits[i]);
    if (keep[i]) v.push_back(c[i]);
  }
  if (!intersects_init(v)) {
    *out = v;
    out_level = k;
    if (options_.ic3_indgen_core) {
      out_level = depth_;
      for (int i = std::max(j, 0); i < depth_; i++)
        if (static_cast<size_t>(i) < s.act_lits.size() && in_core(core, s.act_lits[i])) {
          out_level = i + 1;
          break;
        }
      out_level = std::max(out_level, k);
    }
    return true;
  }
  // Repair: put back dropped literals until the cube excludes the initial states.
  std::vector<bool> gone(c.size(), false);
  require_init(c);
  size_t q = 0;
  LitVec rest;
  while (q < c.size()) {
    if (gone[q] || keep[q]) {
      q++;
      continue;
    }
    rest.clear();
    for (size_t i = 0; i < c.size(); i++)
      if (!gone[i] && i != q) rest.push_back(c[i]);
    if (!meets_init(rest, true)) {
      gone[q] = true;
      q = 0;
    } else {
      q++;
    }
  }
  out->clear();
  for (size_t i = 0; i < c.size(); i++)
    if (!gone[i]) out->push_back(c[i]);
  out_level = k;
  return true;
}

void IC3::assumption_order(const LitVec& cube, LitVec& order) {
  order = cube;
  if (!by_activity_ || options_.ic3_indgen_order != 1) return;
  std::stable_sort(order.begin(), order.end(),
                   [&](AigEdge a, AigEdge b) { return lit_activity_[aig_regular(a)] > lit_activity_[aig_regular(b)]; });
}

void IC3::literal_order(const LitVec& c, LitVec& order) {
  order = c;
  if (options_.ic3_indgen_order == 1) {
    auto score = [&](AigEdge l) { return lit_activity_[aig_regular(l)]; };
    std::stable_sort(order.begin(), order.end(), [&](AigEdge a, AigEdge b) { return score(a) < score(b); });
  } else if (options_.ic3_indgen_order == 2) {
    for (size_t i = order.size(); i > 1; i--) std::swap(order[i - 1], order[next_random() % i]);
  }
}

uint64_t IC3::next_random() {
  uint64_t z = (rng_state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

void IC3::iter_generalize(LitVec& c, int& level) {
  LitVec order;
  literal_order(c, order);
  if (options_.ic3_indgen_mic_up >= 0) {
    LitVec sup;
    init_support(order, sup);
    for (AigEdge l : sup) mark(l) = 1;
  }
  size_t n = order.size();
  // A failed drop of order[g] leaves a state of the frame below, outside the
  // candidate, whose successor lies in it: the literals of the candidate the
  // state falsifies are kept in refuted[g]. The cube only shrinks, so the
  // successor lies in every later candidate too, and the drop fails again
  // while the state falsifies one of them (any, without relative induction).
  // A higher level (a larger frame below, but another abstraction of the
  // successor in some engines) forgets them. The states kept from earlier
  // queries over other cubes answer a drop the same way (`cti_refutes`).
  bool reuse = options_.ic3_reuse_ctis && options_.ic3_sat_approx == 0;
  std::vector<LitVec> refuted(reuse ? n : 0);
  std::vector<char> has_refuted(reuse ? n : 0, 0);
  int refuted_level = level;
  auto still_refuted = [&](size_t g) {
    if (!reuse || !has_refuted[g] || refuted_level != level) return false;
    if (!options_.ic3_relind) return true;
    return std::any_of(refuted[g].begin(), refuted[g].end(), [&](AigEdge x) { return contains(c, x); });
  };
  if (n > 0 && c.size() >= 2) {
    size_t e = 0, start = 0;
    while (e < n && c.size() >= 2) {
      size_t g = (e + start) % n;
      AigEdge l = order[g];
      if (mark(l) || !contains(c, l)) {
        e++;
        continue;
      }
      if (still_refuted(g)) {
        num_skipped_drops_++;
        e++;
        continue;
      }
      LitVec cand = c;
      remove_lit(cand, l);
      int l2 = 0;
      LitVec shrunk;
      if (intersects_init(cand)) {
        mark(l) = 1;
        e++;
      } else if (cti_refutes(cand, level - 1)) {
        num_skipped_drops_++;
        e++;
      } else if (try_block(cand, level, &shrunk, l2, false, nullptr)) {
        c = shrunk;
        level = l2;
        if (options_.ic3_indgen_iter_single) {
          e++;
        } else {
          start = g;
          e = 1;
        }
      } else {
        if (reuse) {
          if (refuted_level != level) {
            std::fill(has_refuted.begin(), has_refuted.end(), 0);
            refuted_level = level;
          }
          // The model of the query just answered (its group popped, the model kept).
          FrameSolver& s = solver_for_level(level - 1);
          refuted[g].clear();
          for (AigEdge x : cand)
            if (s.solver->model_value(s.encoder->lit_of(x)) == 1) refuted[g].push_back(x);
          has_refuted[g] = 1;
        }
        e++;
      }
    }
  }
  for (AigEdge l : order) mark(l) = 0;
}

void IC3::push_forward(LitVec& c, int& level) {
  while (level < depth_ - 1) {
    LitVec q;
    int l = 0;
    if (!try_block(c, level + 1, &q, l, false, nullptr)) return;
    if (verbosity_ > 1)
      *options_.out << "pushed forward from size " << c.size() << " at depth " << level << " to size " << q.size()
                    << " at depth " << l << std::endl;
    c = q;
    level = l;
  }
}

void IC3::generalize_and_push(LitVec& c, int& level) {
  ScopedTimer t(&generalize_and_push_time_);
  if (options_.ic3_indgen_mic) {
    if (options_.ic3_indgen_mic_iter) {
      LitVec c2 = c;
      iter_generalize(c2, level);
      push_forward(c2, level);
      add_blocked_cube(c2, level);
    }
    mic(c, level, 0);
  } else {
    iter_generalize(c, level);
  }
  push_forward(c, level);
}

// One down step: is the candidate blocked, possibly after blocking
// counterexamples to generalisation one level lower? Otherwise join the
// candidate with the predecessor and retry while it excludes the initial states.
bool IC3::ctg_down(LitVec& c, int& level, int d, int max_ctgs, int max_depth) {
  ScopedTimer t(&ctg_time_);
  int ctgs = 0;
  int saved_iter = options_.ic3_cubegen_maxiter;
  bool saved_cubegen = use_cubegen_;
  options_.ic3_cubegen_maxiter = 1;
  use_cubegen_ = options_.ic3_indgen_mic_cubegen;
  struct Restore {
    IC3* self;
    int iter;
    bool cubegen;
    ~Restore() {
      self->options_.ic3_cubegen_maxiter = iter;
      self->use_cubegen_ = cubegen;
    }
  } restore{this, saved_iter, saved_cubegen};
  while (true) {
    if (intersects_init(c)) return false;
    LitVec out;
    int l = 0;
    bool want = d <= max_depth;
    if (try_block(c, level, &out, l, want, nullptr)) {
      c = out;
      level = l;
      return true;
    }
    if (!want) return false;
    LitVec s = out;
    LitVec s2;
    int l2 = 0;
    if (ctgs < max_ctgs && level > 1 && !intersects_init(s) && try_block(s, level - 1, &s2, l2, false, nullptr)) {
      ctgs++;
      num_added_ctgs_++;
      push_forward(s2, l2);
      mic(s2, l2, d + 1);
      add_blocked_cube(s2, l2);
      continue;
    }
    ctgs = 0;
    LitVec joined;
    for (AigEdge x : c)
      if (contains(s, x)) joined.push_back(x);
      else if (mark(x) & (1u << d)) return false;  // a required literal would go
    if (joined.size() == c.size() || joined.empty()) return false;
    c = joined;
  }
}

void IC3::mic(LitVec& c, int& level, int d) {
  mic_up(c, level);
  LitVec order;
  literal_order(c, order);
  unsigned char mask = static_cast<unsigned char>(1u << d);
  if (options_.ic3_indgen_mic_up == 0) {
    LitVec sup;
    init_support(order, sup);
    for (AigEdge l : sup) mark(l) |= mask;
  }
  size_t i = 0;
  int fails = 0;
  while (c.size() >= 2 && i < order.size()) {
    AigEdge l = order[i];
    if (!contains(c, l) || (mark(l) & mask)) {
      i++;
      continue;
    }
    LitVec cand = c;
    remove_lit(cand, l);
    num_mic_down_calls_++;
    bool ok;
    if (options_.ic3_indgen_mic_ctg) {
      ok = ctg_down(cand, level, d, d == 0 ? 3 : 0, 0);
    } else {
      int lv = level;
      ok = ctg_down(cand, lv, 0, 0, -1);
    }
    if (ok) {
      num_mic_down_good_++;
      c = cand;
      mic_up(c, level);
      fails = 0;
    } else {
      mark(l) |= mask;
      fails++;
      i++;
      if (options_.ic3_indgen_mic_down > 0 && fails == options_.ic3_indgen_mic_down) {
        num_mic_abort_++;
        break;
      }
    }
  }
  for (AigEdge x : order) mark(x) &= static_cast<unsigned char>(~mask);
}

// The up algorithm: from the part of the cube that excludes the initial
// states, add the cube literals that consecution needs until the part is
// inductive relative to the frame below.
void IC3::mic_up(LitVec& c, int level) {
  int min_size = options_.ic3_indgen_mic_up;
  if (min_size <= 0 || c.size() < static_cast<size_t>(min_size)) return;
  ScopedTimer t(&mic_up_time_);
  num_mic_up_calls_++;
  LitVec r, q;
  init_support(c, r);
  while (true) {
    up_step(r, c, level, q);
    if (q.size() == r.size()) break;
    r = q;
  }
  if (q.size() < c.size()) num_mic_up_good_++;
  c = q;
}

void IC3::up_step(const LitVec& r, const LitVec& c, int level, LitVec& out) {
  FrameSolver& s = solver_for_level(level - 1);
  frame_assumptions(level - 1, s);
  s.solver->push();
  add_cube_clause(s, r, 0);
  s.num_temp_clauses++;
  LitVec pr;
  prime_cube(r, pr, level - 1);
  out = r;
  std::sort(out.begin(), out.end(), [](AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); });
  LitVec t;
  for (AigEdge x : c)
    if (!std::binary_search(out.begin(), out.end(), x, [](AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); }))
      t.push_back(x);
  if (!t.empty()) {
    size_t len = assumptions_.size();
    for (AigEdge x : pr) assumptions_.push_back(s.encoder->encode(x));
    if (solve(s, false, false)) {
      assumptions_.resize(len);
      LitVec pt;
      prime_cube(t, pt, level - 1);
      find_support(s, pr, t, pt, out);
    }
  }
  s.solver->pop();
}

// A subset of the candidates whose forms, with the base, make the query of
// the solver unsatisfiable (the caller ensures all of them do), found by
// halving. Assumptions already present stay in front.
void IC3::find_support(FrameSolver& s, LitVec& base, const LitVec& cands, const LitVec& forms, LitVec& out) {
  if (cands.size() == 1) {
    out.push_back(cands[0]);
    return;
  }
  if (cands.empty()) return;
  LitVec a, af, b, bf;
  for (size_t i = 0; i < cands.size(); i++) {
    (i % 2 ? a : b).push_back(cands[i]);
    (i % 2 ? af : bf).push_back(forms[i]);
  }
  size_t len0 = assumptions_.size();
  for (AigEdge x : base) assumptions_.push_back(s.encoder->encode(x));
  size_t len1 = assumptions_.size();
  for (AigEdge x : af) assumptions_.push_back(s.encoder->encode(x));
  if (!solve(s, false, false)) {
    assumptions_.resize(len0);
    find_support(s, base, a, af, out);
    return;
  }
  assumptions_.resize(len1);
  for (AigEdge x : bf) assumptions_.push_back(s.encoder->encode(x));
  bool sat = solve(s, false, false);
  assumptions_.resize(len0);
  if (!sat) {
    find_support(s, base, b, bf, out);
    return;
  }
  // Both halves contribute: the support of A with all of B assumed, then
  // that of B with the chosen part of A.
  size_t k0 = base.size();
  base.insert(base.end(), bf.begin(), bf.end());
  size_t m0 = out.size();
  find_support(s, base, a, af, out);
  base.resize(k0);
  for (size_t i = m0; i < out.size(); i++) base.push_back(af[std::find(a.begin(), a.end(), out[i]) - a.begin()]);
  find_support(s, base, b, bf, out);
  base.resize(k0);
}

void IC3::init_support(const LitVec& c, LitVec& out) {
  assumptions_.clear();
  out.clear();
  LitVec base;
  require_init(c);
  find_support(init_solver(), base, c, c, out);
  std::sort(out.begin(), out.end(), [](AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); });
}

// ---------------------------------------------------------------- predecessors

void IC3::get_model_cube(int j, LitVec& cube, LitVec& inputs) {
  FrameSolver& s = j == depth_ ? top() : solver_for_level(j);
  auto read = [&](AigEdge e, LitVec& out) {
    int x = s.encoder->lit_of(e);
    if (!x) return;
    int v = s.solver->model_value(x);
    if (v == 1) out.push_back(aig_not(e));
    if (v == 2) out.push_back(e);
  };
  for (AigEdge v : model_->latches()) read(v, cube);
  if (j == depth_) {
    for (int t = 0; t <= options_.ic3_unroll; t++)
      for (AigEdge u : model_->inputs()) read(unroller_.at_time(u, t), inputs);
  } else {
    for (AigEdge u : model_->inputs()) read(u, inputs);
  }
}

const LitVec& IC3::support_of(AigEdge node) {
  auto it = support_cache_.find(node);
  if (it != support_cache_.end()) return it->second;
  const AigManager& aig = model_->aig();
  std::unordered_set<AigEdge> seen;
  std::vector<AigEdge> stack{node};
  LitVec vars;
  while (!stack.empty()) {
    AigEdge m = stack.back();
    stack.pop_back();
    if (!seen.insert(m).second) continue;
    if (aig.is_and(m)) {
      stack.push_back(aig_regular(aig.right(m)));
      stack.push_back(aig_regular(aig.left(m)));
    } else if (model_->is_latch(m) || model_->is_input(m)) {
      vars.push_back(m);
    }
  }
  std::sort(vars.begin(), vars.end());
  return support_cache_[node] = vars;
}

void IC3::generalize_model(int j, const LitVec& pred, const LitVec& inputs, const LitVec* target, LitVec& out) {
  ScopedTimer timer(&generalize_model_time_);
  // Three-valued simulation first; for a successor cube one query more then
  // drops the literals only the solver's reasoning sees through. The
  // simulation's cube makes the step already, so that query is limited:
  // where propagation does not see the step through the cube, the solver
  // would search for its refutation (thousands of conflicts on some
  // circuits) only to drop a few literals more.
  int maxiter = options_.ic3_cubegen_maxiter;
  int64_t decisions = 0;
  LitVec sim;
  if (use_cubegen_ && ternary_lift(pred, target, inputs, sim)) {
    if (!target) {
      out = sim;
      return;
    }
    maxiter = 1;
    decisions = simulated_lift_decisions_;
  } else {
    sim = pred;
  }
  core_lift(j, sim, inputs, target, maxiter, out, decisions);
}

// Lifting by the unsat core of the step from the cube (with the inputs) to
// the successor, or to the violation, under at most `maxiter` queries.
void IC3::core_lift(int j, const LitVec& pred, const LitVec& inputs, const LitVec* target, int maxiter, LitVec& out,
                    int64_t decisions) {
  if (!use_cubegen_) {
    out = pred;
    if (!target) return;
    // The successor's cone, and the constraint's: a state of the kept
    // literals that broke the constraint would be no step of the chain.
    support_set_.clear();
    for (AigEdge t : *target)
      for (AigEdge v : support_of(aig_regular(t))) support_set_.insert(v);
    AigEdge c = model_->get_constraint();
    if (c != AigManager::true_lit)
      for (AigEdge v : support_of(aig_regular(c))) support_set_.insert(v);
    LitVec kept;
    for (AigEdge l : out)
      if (support_set_.count(aig_regular(l))) kept.push_back(l);
    out = kept;
    return;
  }
  if (model_->get_constraint() != AigManager::true_lit) {
    lift_with_constraint(pred, inputs, target, maxiter, out, decisions);
    return;
  }
  FrameSolver* sp;
  assumptions_.clear();
  if (target) {
    sp = &solver_for_level(j);
    for (size_t i = 0; i < frames_.size() && i < sp->act_lits.size(); i++) assumptions_.push_back(-sp->act_lits[i]);
    // One clause, off after the query: it does not count towards the
    // solver's rebuild (counted, the lifting queries rebuilt the frame
    // solvers about twice as often on 6s216rb0, their learnt clauses lost).
    sp->solver->push();
    add_cube_clause(*sp, *target, 0);
  } else {
    sp = &top();
    assumptions_.assign({-sp->act_lits[0], prop_lit_});
  }
  lift_loop(*sp, pred, inputs, maxiter, out, decisions);
  if (target) sp->solver->pop();
}

// The lifting iterations: the predecessor literals the unsat core of the
// query (inputs and predecessor assumed after the current assumptions) needs,
// until the core stops shrinking or the iteration limit is reached (or a
// query limited to `decisions` runs out: the cube so far stands).
void IC3::lift_loop(FrameSolver& s, const LitVec& pred, const LitVec& inputs, int maxiter, LitVec& out,
                    int64_t decisions) {
  int maxfail = std::max(1, options_.ic3_cubegen_maxfail);
  maxiter = std::max(1, maxiter);
  out = pred;
  size_t base = assumptions_.size();
  int iters = 0, fails = 0;
  while (true) {
    assumptions_.resize(base);
    size_t n = out.size();
    for (AigEdge x : inputs) assumptions_.push_back(s.encoder->encode(x));
    size_t pos = assumptions_.size();
    for (AigEdge l : out) assumptions_.push_back(s.encoder->encode(l));
    if (lift_query_sat(s, decisions)) {
      std::sort(out.begin(), out.end(), [](AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); });
      return;
    }
    std::unordered_set<int> core;
    s.solver->get_conflict(core);
    LitVec kept;
    for (size_t i = 0; i < out.size(); i++)
      if (in_core(core, assumptions_[pos + i])) kept.push_back(out[i]);
    out = kept;
    if (out.size() >= n) fails++;
    iters++;
    if (fails >= maxfail || iters >= maxiter) return;
  }
}

bool IC3::lift_query_sat(FrameSolver& s, int64_t decisions) {
  if (decisions <= 0) return solve(s, false, false);
  double t0 = zorlic3_timer_clock();
  int r = s.solver->solve_limited(assumptions_, decisions);
  count_solve(s, t0, r != 1);
  if (r == 2) num_lifts_cut_short_++;
  return r != 1;
}

// Lifting under a constraint: the lifted cube with the inputs must imply the
// constraint at every step the successor (or the violation) needs, so every
// state of the cube is a real step of the counterexample.
void IC3::lift_with_constraint(const LitVec& pred, const LitVec& inputs, const LitVec* target, int maxiter, LitVec& out,
                               int64_t decisions) {
  if (!lift_) {
    lift_ = std::make_unique<FrameSolver>();
    build_fresh(*lift_);
  }
  FrameSolver& s = *lift_;
  AigEdge c = model_->get_constraint();
  s.solver->push();
  std::vector<int> clause;
  if (target) {
    clause.push_back(-s.encoder->encode(c));
    for (AigEdge t : *target) clause.push_back(-s.encoder->encode(t));
  } else {
    int K = options_.ic3_unroll;
    for (int i = 0; i <= K; i++) clause.push_back(-s.encoder->encode(unroller_.at_time(c, i)));
    if (options_.ic3_relind)
      for (int i = 0; i < K; i++) clause.push_back(-s.encoder->encode(unroller_.at_time(property_lit(), i)));
    clause.push_back(s.encoder->encode(unroller_.at_time(property_lit(), K)));
  }
  s.solver->add_clause(clause);
  assumptions_.clear();
  lift_loop(s, pred, inputs, maxiter, out, decisions);
  s.solver->pop();
}

}  // namespace zorlic3

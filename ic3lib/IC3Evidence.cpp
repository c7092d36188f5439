// IC3 evidence: counterexamples (completed by simulation of the obligation
// chain and a bounded run into the violation), inductive invariants (with a
// second IC3 when the frames alone do not imply the property), statistics.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <iostream>

#include "ic3lib/IC3.h"
#include "ic3lib/TernarySim.h"

namespace zorlic3 {

namespace {
bool lit_less(AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); }
}  // namespace

void IC3::read_step(FrameSolver& r, Unroller& un, int i, LitVec& step) {
  auto read = [&](AigEdge e) {
    int l = r.encoder->lit_of(un.at_time(e, i));
    if (!l) return;
    int v = r.solver->model_value(l);
    if (v == 2) step.push_back(e);
    if (v == 1) step.push_back(aig_not(e));
  };
  for (AigEdge e : model_->latches()) read(e);
  for (AigEdge e : model_->inputs()) read(e);
  std::sort(step.begin(), step.end(), lit_less);
}

void IC3::build_init_cex(FrameSolver& r, Unroller& un, int k) {
  for (int i = 0; i <= k; i++) {
    LitVec step;
    read_step(r, un, i, step);
    cex_.push_back(step);
  }
  cex_complete_ = true;
  cex_loop_ = -1;
}

int IC3::get_counterexample(CubeList& out) {
  if (cex_.empty()) return -2;
  if (cex_complete_) {
    out = cex_;
    return cex_loop_;
  }
  // Concrete simulation along the chain: the lifted cubes hold for every
  // completion, so unknown inputs take 0 and unknown latches their reset
  // value (0 when uninitialised).
  const auto& L = model_->latches();
  const auto& I = model_->inputs();
  auto values_of = [&](const LitVec& step, const std::vector<AigEdge>& vars, std::vector<int>& vals) {
    vals.assign(vars.size(), 0);
    for (size_t i = 0; i < vars.size(); i++)
      for (AigEdge l : step)
        if (aig_regular(l) == vars[i]) vals[i] = aig_is_neg(l) ? 0 : 1;
  };
  std::vector<int> lv(L.size(), 0), iv;
  for (size_t i = 0; i < L.size(); i++) {
    AigEdge init = model_->init_of(L[i]);
    lv[i] = init == AigManager::true_lit ? 1 : 0;
    for (AigEdge l : cex_[0])
      if (aig_regular(l) == L[i] && init != AigManager::true_lit && init != AigManager::false_lit)
        lv[i] = aig_is_neg(l) ? 0 : 1;
  }
  // Initial values that read inputs (a model whose first steps were folded
  // into its initial states): the zeros above need not be an initial state,
  // nor agree with the inputs of the first step. One query picks an initial
  // state inside the first cube, with its inputs; the lifted cube reaches
  // the next one under any completion, so that choice keeps the chain.
  LitVec first_inputs;
  bool chosen_start = false;
  for (size_t i = 0; i < L.size() && !chosen_start; i++) {
    AigEdge init = model_->init_of(L[i]);
    chosen_start = init != AigManager::true_lit && init != AigManager::false_lit && init != L[i];
  }
  if (chosen_start) {
    FrameSolver r;
    r.solver.reset(solver_factory_->new_solver(false));
    r.solver->set_seed(options_.seed);
    r.encoder = std::make_unique<CnfEncoder>(model_->aig(), *r.solver, false, false);
    Unroller un(*model_);
    for (AigEdge l : L) r.solver->add_clause({r.encoder->encode(un.at_time(model_->latch_init_formula(l), 0))});
    for (AigEdge l : cex_[0]) r.solver->add_clause({r.encoder->encode(un.at_time(l, 0))});
    add_constraints(r, 0, &un);
    [[maybe_unused]] bool sat = r.solver->solve({});
    assert(sat && "get_counterexample: the first cube of the chain holds no initial state");
    read_step(r, un, 0, first_inputs);
    for (size_t i = 0; i < L.size(); i++)
      for (AigEdge l : first_inputs)
        if (aig_regular(l) == L[i]) lv[i] = aig_is_neg(l) ? 0 : 1;
  }
  // The initial values are evaluated with the first step's inputs (with
  // unknown inputs, initial values that read them would stay unknown).
  const LitVec& first = chosen_start ? first_inputs : cex_[0];
  values_of(first, I, iv);
  TernarySim sim(*model_);
  sim.simulate(lv, iv);
  out.clear();
  for (size_t s = 0; s < cex_.size(); s++) {
    LitVec step;
    for (size_t i = 0; i < L.size(); i++) step.push_back(sim.state()[i] == 1 ? L[i] : aig_not(L[i]));
    values_of(s == 0 ? first : cex_[s], I, iv);
    for (size_t i = 0; i < I.size(); i++) step.push_back(iv[i] ? I[i] : aig_not(I[i]));
    std::sort(step.begin(), step.end(), lit_less);
    out.push_back(step);
    sim.step(iv);
  }
  // Extension: from the last state the property fails within K steps (at
  // step K with relative induction; a state of a lifted cube may fail
  // earlier, which is then the violation).
  int K = options_.ic3_unroll;
  std::vector<int> order;
  if (options_.ic3_relind) order.push_back(K);
  for (int j = 0; j <= K; j++)
    if (!options_.ic3_relind || j != K) order.push_back(j);
  for (int j : order) {
    FrameSolver r;
    r.solver.reset(solver_factory_->new_solver(false));
    r.solver->set_seed(options_.seed);
    r.encoder = std::make_unique<CnfEncoder>(model_->aig(), *r.solver, false, false);
    Unroller un(*model_);
    for (AigEdge l : out.back())
      if (model_->is_latch(aig_regular(l))) r.solver->add_clause({r.encoder->encode(un.at_time(l, 0))});
    add_constraints(r, j, &un);
    int p = r.encoder->encode(un.at_time(property_lit(), j));
    if (!r.solver->solve({-p})) continue;
    out.pop_back();
    for (int i = 0; i <= j; i++) {
      LitVec step;
      read_step(r, un, i, step);
      out.push_back(step);
    }
    cex_loop_ = -1;
    return -1;
  }
  return -2;
}

bool IC3::get_witness(CubeList& out) {
  // (A liveness proof's invariant speaks of counter latches the loaded
  // circuit does not have.)
  if (property_kind() == 1 || !cex_.empty()) return false;
  CubeList inv;
  bool passed = false;
  for (int i = 1; i <= depth_ && i < static_cast<int>(frames_.size()); i++) {
    if (!passed) {
      if (frames_[i].empty()) passed = true;
      continue;
    }
    for (const Cube& c : frames_[i]) {
      if (!c.active) continue;
      LitVec cl;
      for (AigEdge l : c.lits) cl.push_back(aig_not(l));
      inv.push_back(cl);
    }
  }
  if (options_.ic3_unroll <= 0) {
    out = inv;
    return true;
  }
  SatSolverFactory* f = solver_factory_ ? solver_factory_ : zorlic3_sat_solver_factory(options_.solver);
  std::unique_ptr<SatSolver> s(f->new_solver(false));
  s->set_seed(options_.seed);
  CnfEncoder enc(model_->aig(), *s, false, false);
  for (const LitVec& cl : inv) {
    std::vector<int> c;
    for (AigEdge l : cl) c.push_back(enc.encode(l));
    s->add_clause(c);
  }
  if (model_->get_constraint() != AigManager::true_lit) s->add_clause({enc.encode(model_->get_constraint())});
  s->add_clause({-enc.encode(property_lit())});
  if (!s->solve({})) {
    out = inv;
    return true;
  }
  if (verbosity_ != 0) *options_.out << "completing final invariant with sub-IC3 call..." << std::endl;
  Options o = options_;
  o.verb = 0;
  o.ic3_unroll = 0;
  IC3 sub(o, model_, prop_index_);
  sub.set_initial_clauses(inv);
  sub.prove();
  out.clear();
  return sub.get_witness(out);
}

Prover::Stats IC3::get_stats() {
  StatsBuilder b;
  bool live = property_kind() == 1;
  if (live) b.add("live_reached_k", klive_k_);
  b.add("num_solve_calls", num_solve_calls_);
  b.add("num_solve_sat_calls", num_solve_sat_calls_);
  b.add("num_solve_unsat_calls", num_solve_unsat_calls_);
  bool calls = num_solve_calls_ != 0;
  bool approx = calls && options_.ic3_sat_approx != 0;
  if (approx) {
    b.add("num_solve_approx_calls", num_solve_approx_calls_);
    b.add("num_solve_approx_unsat_calls", num_solve_approx_unsat_calls_);
  }
  if (calls) {
    auto avg = [&](uint64_t x) { return (x + num_solve_calls_ - 1) / num_solve_calls_; };
    b.add("num_solve_conflicts", num_solve_conflicts_);
    b.add("num_solve_decisions", num_solve_decisions_);
    b.add("num_solve_propagations", num_solve_propagations_);
    b.add("avg_solve_conflicts", avg(num_solve_conflicts_));
    b.add("avg_solve_decisions", avg(num_solve_decisions_));
    b.add("avg_solve_propagations", avg(num_solve_propagations_));
  }
  if (approx) {
    b.add("avg_solve_unsat_decisions", unsat_decisions_mean_);
    b.add("stddev_solve_unsat_decisions",
          std::sqrt(unsat_decisions_m2_ / std::max<double>(static_cast<double>(num_solve_unsat_calls_) - 1, 1)));
  }
  b.add("num_added_cubes", num_added_cubes_);
  b.add("num_subsumed_cubes", num_subsumed_cubes_);
  b.add("num_unchanged_pushes", num_unchanged_pushes_);
  bool mic = options_.ic3_indgen_mic;
  bool up = mic && options_.ic3_indgen_mic_up != 0;
  bool ctg = mic && options_.ic3_indgen_mic_ctg;
  if (mic) {
    b.add("num_mic_down_calls", num_mic_down_calls_);
    b.add("num_mic_down_good", num_mic_down_good_);
  }
  if (up) {
    b.add("num_mic_up_calls", num_mic_up_calls_);
    b.add("num_mic_up_good", num_mic_up_good_);
  }
  if (mic && options_.ic3_indgen_mic_down > 0) b.add("num_mic_abort", num_mic_abort_);
  if (ctg) b.add("num_added_ctgs", num_added_ctgs_);
  b.add("num_gc_frame", num_gc_frame_);
  b.add("num_reset", num_reset_);
  b.add("num_try_blocking", num_try_blocking_);
  b.add("get_bad_cube_time", get_bad_cube_time_);
  b.add("rec_block_cube_time", rec_block_cube_time_);
  b.add("propagate_forward_time", propagate_forward_time_);
  b.add("generalize_model_time", generalize_model_time_);
  b.add("generalize_and_push_time", generalize_and_push_time_);
  if (up) b.add("mic_up_time", mic_up_time_);
  if (ctg) b.add("ctg_time", ctg_time_);
  b.add("try_blocking_time", try_blocking_time_);
  b.add("reset_time", reset_time_);
  b.add("clausify_time", clausify_time_);
  if (options_.sat_preproc) b.add("preprocess_time", preprocess_time_);
  b.add("solve_time", solve_time_);
  b.add("solve_sat_time", solve_sat_time_);
  b.add("solve_unsat_time", solve_unsat_time_);
  b.add("prove_time", prove_time_);
  b.add("memory_used_mb", static_cast<uint32_t>(zorlic3_memory_used() >> 20));
  return b.take();
}

}  // namespace zorlic3

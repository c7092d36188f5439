// Interpolation-sequence model checking.
#include "ic3lib/ItpSeq.h"

#include <algorithm>
#include <iostream>

namespace zorlic3 {

ItpSeq::ItpSeq(const Options& opts, Model* model, int prop)
    : PathProver(opts, model, prop),
      solver_factory_(solver_factory_of(opts)),
      itp_solver_(new_proof_solver(solver_factory_, opts.solver)),
      plain_solver_(solver_factory_->new_solver(false)),
      plain_encoder_(std::make_unique<CnfEncoder>(model->aig(), *plain_solver_, opts.cnf_algo, false)),
      unroller_(*model),
      itp_manager_(std::make_unique<ItpManager>(unroller_.aig(), *itp_solver_, opts.cnf_algo)),
      verbosity_(opts.verb) {}

void ItpSeq::init_formulas() {
  if (!init_edge_) init_edge_ = model_->init_formula();
  if (!trans_edge_) trans_edge_ = step_relation(*model_);
  bad_edge_ = constrained_bad(*model_, prop_);
}

int ItpSeq::encode(AigEdge e, int partition) {
  ScopedTimer t(&clausify_time_);
  if (partition < 0) return plain_encoder_->encode(e);
  return itp_manager_->encode(e, partition);
}

int ItpSeq::prove() {
  ScopedTimer timer(&prove_time_);
  init_formulas();
  assumptions_ = {encode(init_edge_, -1), encode(bad_edge_, -1)};
  num_sat_checks_++;
  bool sat;
  {
    ScopedTimer t(&solve_time_);
    sat = plain_solver_->solve(assumptions_);
  }
  if (sat) {
    extract_cex(0);
    status_ = 0;
    return 0;
  }
  approx_.clear();
  int p0 = itp_manager_->new_partition();
  partitions_.push_back(p0);
  itp_manager_->assert_lit(encode(init(0), p0), p0);
  itp_manager_->assert_lit(encode(trans(0), p0), p0);
  if (verbosity_) std::cout << "." << std::flush;
  for (int k = 1;; k++) {
    if (verbosity_) std::cout << "." << std::flush;
    if (!check_bound(k)) {
      status_ = 0;
      break;
    }
    reached_depth_ = depth_ = k;
    if (cb_) cb_->call(k);
    if (fixpoint()) {
      status_ = 1;
      break;
    }
    if (options_.maxdepth > 0 && k + 1 > options_.maxdepth) break;
  }
  if (verbosity_) std::cout << std::endl;
  return status_;
}

bool ItpSeq::check_bound(int n) {
  while (static_cast<int>(partitions_.size()) < n) {
    int p = itp_manager_->new_partition();
    int frame = static_cast<int>(partitions_.size());
    partitions_.push_back(p);
    itp_manager_->assert_lit(encode(trans(frame), p), p);
  }
  int pn = itp_manager_->new_partition();
  partitions_.push_back(pn);
  assumptions_ = {encode(bad(n), pn)};
  num_sat_checks_++;
  bool sat;
  {
    ScopedTimer t(&solve_time_);
    sat = itp_manager_->solve(assumptions_);
  }
  if (sat) {
    extract_cex(n);
    return false;
  }
  std::vector<AigEdge> I(n + 1, 0);
  std::vector<int> b_side;
  for (int k = n; k >= 1; k--) {
    // B: the partitions of frames k..n.
    b_side.push_back(partitions_[k]);
    num_interpolants_++;
    ScopedTimer t(&itp_time_);
    I[k] = itp_manager_->interpolant(b_side, &unroller_);
  }
  AigManager& aig = model_->aig();
  for (int j = 1; j < n; j++) approx_[j - 1] = aig.make_and(approx_[j - 1], I[j]);
  approx_.push_back(I[n]);
  itp_manager_->assert_lit(encode(trans(n), pn), pn);
  return true;
}

bool ItpSeq::fixpoint() {
  ScopedTimer timer(&fixpoint_time_);
  num_fixpoint_checks_++;
  if (approx_.size() < 2) return false;
  assumptions_ = {-encode(approx_[0], -1)};
  for (size_t i = 1; i < approx_.size(); i++) {
    assumptions_.push_back(encode(approx_[i], -1));
    num_sat_checks_++;
    bool sat;
    {
      ScopedTimer t(&solve_time_);
      sat = plain_solver_->solve(assumptions_);
    }
    if (!sat) return true;
    assumptions_.back() = -assumptions_.back();
  }
  return false;
}

void ItpSeq::extract_cex(int n) {
  cex_.clear();
  for (int t = 0; t <= n; t++) {
    LitVec step;
    auto read = [&](AigEdge v) {
      // A value is read wherever the proof-logging solver has the variable,
      // not only in the frame's partition: inputs of the last step that only
      // the constraint of the previous transition mentions need theirs too.
      int lit = n == 0 ? plain_encoder_->lit_of(v) : itp_manager_->leaf_lit(unroller_.at_frame(v, t));
      if (!lit) return;
      int val = (n == 0 ? *plain_solver_ : *itp_solver_).model_value(lit);
      if (val == 2) step.push_back(v);
      if (val == 1) step.push_back(aig_not(v));
    };
    for (AigEdge v : model_->latches()) read(v);
    for (AigEdge v : model_->inputs()) read(v);
    std::sort(step.begin(), step.end(), [](AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); });
    cex_.push_back(step);
  }
}

Prover::Stats ItpSeq::get_stats() {
  StatsBuilder b;
  b.add("reached_depth", reached_depth_);
  b.add("num_sat_checks", num_sat_checks_);
  b.add("num_fixpoint_checks", num_fixpoint_checks_);
  b.add("num_interpolants", num_interpolants_);
  b.add("clausify_time", clausify_time_);
  b.add("solve_time", solve_time_);
  b.add("itp_time", itp_time_);
  b.add("fixpoint_time", fixpoint_time_);
  b.add("prove_time", prove_time_);
  b.add("memory_used_mb", static_cast<uint32_t>(zorlic3_memory_used() >> 20));
  return b.take();
}

}  // namespace zorlic3

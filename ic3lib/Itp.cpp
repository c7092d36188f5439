// Interpolation-based model checking.
#include "ic3lib/Itp.h"

#include <iostream>

namespace zorlic3 {

ItpMc::ItpMc(const Options& opts, Model* model, int prop) : ItpSequenceEngine(opts, model, prop, false, false) {}

void ItpMc::compute_edges() {
  if (!init_edge_) {
    init_formulas();
    AigManager& aig = model_->aig();
    latch_init_edge_ = AigManager::true_lit;
    for (AigEdge l : model_->latches()) latch_init_edge_ = aig.make_and(latch_init_edge_, model_->latch_init_formula(l));
  }
  bad_edge_ = constrained_bad(*model_, prop_);
}

int ItpMc::clausify(AigEdge e, int partition) {
  if (partition < 0) return encode_plain(e);
  ScopedTimer t(&clausify_time_);
  return itp_manager_->encode(e, partition);
}

void ItpMc::reset_itp() {
  renew_proof_solver();
  part_trans_ = itp_manager_->new_partition();
  part_reach_ = itp_manager_->new_partition();
  part_suffix_ = itp_manager_->new_partition();
  // The first transition holds for good: every query of every bound starts with it.
  itp_manager_->assert_lit(clausify(trans(0), part_trans_), part_trans_);
}

AigEdge ItpMc::interpolant(const std::vector<int>& b_parts) {
  num_interpolants_++;
  ScopedTimer t(&itp_time_);
  return itp_manager_->interpolant(b_parts, &unroller_);
}

int ItpMc::prove() {
  ScopedTimer timer(&prove_time_);
  compute_edges();
  if (base_check(init_edge_, bad_edge_)) {
    read_plain_cex([](AigEdge v) { return v; });
    status_ = 0;
    return 0;
  }
  reset_itp();
  int limit = options_.ic3_sat_reset;
  for (int k = 1;; k++) {
    reached_depth_ = depth_ = k;
    status_ = check_bound(k);
    if (status_ != 2) return status_;
    if (cb_) cb_->call(k);
    // Rebuilding the proof-logging solver drops the clauses of earlier bounds
    // and interpolants.
    if (limit > 0 && k + num_interpolants_ > limit) {
      limit = num_interpolants_ + options_.ic3_sat_reset + k;
      num_resets_++;
      reset_itp();
    }
    if (options_.maxdepth > 0 && k + 1 > options_.maxdepth) return status_;
  }
}

int ItpMc::check_bound(int k) {
  AigManager& ua = unroller_.aig();
  const int w = options_.itp_bad_window;
  // B: the next k - 1 transitions and a bad state in the window's frames.
  AigEdge suffix = AigManager::true_lit;
  for (int i = 1; i < k; i++) suffix = ua.make_and(suffix, trans(i));
  AigEdge bd = bad(k);
  for (int i = 1; i < k; i++)
    if (w == 0 || k - i < w) bd = ua.make_or(bd, bad(i));
  int s = clausify(ua.make_and(suffix, bd), part_suffix_);
  // A: the first transition and R at frame 0, R enabled by v.
  int v = itp_solver_->new_var();
  itp_manager_->add_var_to_partition(v, part_reach_);
  std::vector<int> reach = {-v, clausify(init(0), part_reach_)};
  std::vector<int> seen = {clausify(latch_init_edge_, -1)};
  itp_solver_->add_clause(reach);
  status_ = 2;
  if (verbosity_) *options_.out << k << ": " << std::flush;
  for (int iteration = 0;; iteration++) {
    if (verbosity_) *options_.out << "." << std::flush;
    assumptions_ = {s, v};
    bool sat;
    {
      num_sat_checks_++;
      ScopedTimer t(&solve_time_);
      sat = itp_manager_->solve(assumptions_);
    }
    if (sat) {
      // From the initial states the path is real; from a later R it may be
      // an artefact of the over-approximation.
      if (iteration == 0) {
        status_ = 0;
        read_itp_cex(k);
      }
      break;
    }
    AigEdge itp = interpolant({part_suffix_});
    int li = clausify(itp, -1);
    assumptions_.assign(1, li);
    for (int l : seen) assumptions_.push_back(-l);
    {
      num_sat_checks_++;
      ScopedTimer t(&solve_time_);
      sat = plain_solver_->solve(assumptions_);
    }
    if (!sat) {  // the image adds no state to R: R is inductive
      status_ = 1;
      break;
    }
    reach.push_back(clausify(unroller_.at_frame(itp, 0), part_reach_));
    v = itp_solver_->new_var();
    itp_manager_->add_var_to_partition(v, part_reach_);
    reach[0] = -v;
    itp_solver_->add_clause(reach);
    seen.push_back(li);
  }
  if (verbosity_) *options_.out << std::endl;
  return status_;
}

Prover::Stats ItpMc::get_stats() {
  StatsBuilder b;
  b.add("reached_depth", reached_depth_);
  b.add("num_interpolants", num_interpolants_);
  b.add("num_resets", num_resets_);
  b.add("clausify_time", clausify_time_);
  b.add("solve_time", solve_time_);
  b.add("itp_time", itp_time_);
  b.add("prove_time", prove_time_);
  b.add("memory_used_mb", static_cast<uint32_t>(zorlic3_memory_used() >> 20));
  return b.take();
}

}  // namespace zorlic3

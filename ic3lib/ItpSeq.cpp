// Interpolation-sequence model checking.
#include "ic3lib/ItpSeq.h"

#include <algorithm>
#include <iostream>

namespace zorlic3 {

// Checks a property by refuting ever longer unrollings and collecting over-approximations of the
// reachable states from the proofs. The base class keeps two solvers: a plain one for the initial
// check and the fixpoint tests, and a proof-logging one behind the partition manager. `prove` runs
// the initial check, fills partition 0 and calls `check_bound` for 1, 2, ... in order, since each
// call prepares the partition the next one builds on. A refuted bound updates `approx_`, which
// `fixpoint_of` then tests. Status 0 is a counterexample, 1 a proof, and 2 undecided.
ItpSequenceEngine::ItpSequenceEngine(const Options& opts, Model* model, int prop, bool plain_over_unroller,
                                     bool make_proof_solver)
    : PathProver(opts, model, prop),
      solver_factory_(solver_factory_of(opts)),
      itp_solver_(make_proof_solver ? new_proof_solver(solver_factory_, opts.solver) : nullptr),
      plain_solver_(solver_factory_->new_solver(false)),
      unroller_(*model),
      plain_encoder_(std::make_unique<CnfEncoder>(plain_over_unroller ? unroller_.aig() : model->aig(), *plain_solver_,
                                                  opts.cnf_algo, false)),
      itp_manager_(itp_solver_ ? std::make_unique<ItpManager>(unroller_.aig(), *itp_solver_, opts.cnf_algo) : nullptr),
      verbosity_(opts.verb) {}

// Initial and transition edges that are already set are kept, while the bad edge is rebuilt on
// each call.
void ItpSequenceEngine::init_formulas() {
  if (!init_edge_) init_edge_ = model_->init_formula();
  if (!trans_edge_) trans_edge_ = model_->trans_formula();
  bad_edge_ = constrained_bad(*model_, prop_);
}

void ItpSequenceEngine::renew_proof_solver() {
  // The manager goes first because it points to the solver. Partition numbers and literals from
  // the old manager mean nothing to the new one, but the unroller keeps its frames.
  itp_manager_.reset();
  itp_solver_.reset(new_proof_solver(solver_factory_, options_.solver));
  itp_manager_ = std::make_unique<ItpManager>(unroller_.aig(), *itp_solver_, options_.cnf_algo);
}

int ItpSequenceEngine::encode_plain(AigEdge e) {
  ScopedTimer t(&clausify_time_);
  return plain_encoder_->encode(e);
}

bool ItpSequenceEngine::base_check(AigEdge init, AigEdge bad) {
  // Both formulas are only assumed, so neither restricts the later fixpoint solves on the same
  // solver.
  assumptions_ = {encode_plain(init), encode_plain(bad)};
  num_sat_checks_++;
  ScopedTimer t(&solve_time_);
  return plain_solver_->solve(assumptions_);
}

bool ItpSequenceEngine::fixpoint_of(const std::vector<AigEdge>& seq) {
  ScopedTimer timer(&fixpoint_time_);
  num_fixpoint_checks_++;
  // Encoding up front books this work as clausify time; `sequence_fixpoint` calls the encoder
  // without that timer.
  for (AigEdge e : seq) encode_plain(e);
  return sequence_fixpoint(*plain_solver_, *plain_encoder_, seq, assumptions_, num_sat_checks_, solve_time_);
}

void ItpSequenceEngine::read_plain_cex(const std::function<AigEdge(AigEdge)>& image) {
  cex_.clear();
  cex_.push_back(read_state(*model_, *plain_solver_, [&](AigEdge v) { return plain_encoder_->lit_of(image(v)); }));
}

void ItpSequenceEngine::read_itp_cex(int n, const SatSolver& s, const ItpManager& m) {
  cex_.clear();
  for (int t = 0; t <= n; t++) {
    // A value is read wherever the proof-logging solver has the variable,
    // not only in the frame's partition: inputs of step 0, which only the
    // first transition mentions, need theirs too.
    cex_.push_back(read_state(*model_, s, [&](AigEdge v) { return m.leaf_lit(unroller_.at_frame(v, t)); }));
  }
}

void ItpSequenceEngine::add_common_stats(StatsBuilder& b) {
  b.add("num_interpolants", num_interpolants_);
  b.add("clausify_time", clausify_time_);
  b.add("solve_time", solve_time_);
  b.add("itp_time", itp_time_);
  b.add("fixpoint_time", fixpoint_time_);
  b.add("prove_time", prove_time_);
  b.add("memory_used_mb", static_cast<uint32_t>(zorlic3_memory_used() >> 20));
}

int ItpSeq::encode(AigEdge e, int partition) {
  if (partition < 0) return encode_plain(e);
  ScopedTimer t(&clausify_time_);
  return itp_manager_->encode(e, partition);
}

int ItpSeq::prove() {
  ScopedTimer timer(&prove_time_);
  init_formulas();
  if (base_check(init_edge_, bad_edge_)) {
    read_plain_cex([](AigEdge v) { return v; });
    status_ = 0;
    return 0;
  }
  approx_.clear();
  int p0 = itp_manager_->new_partition();
  partitions_.push_back(p0);
  itp_manager_->assert_lit(encode(init(0), p0), p0);
  // The initial states share partition 0 with the first transition, so the A side at boundary 1 is
  // exactly one step from an initial state.
  itp_manager_->assert_lit(encode(trans(0), p0), p0);
  if (verbosity_) *options_.out << "." << std::flush;
  for (int k = 1;; k++) {
    if (verbosity_) *options_.out << "." << std::flush;
    if (!check_bound(k)) {
      status_ = 0;
      break;
    }
    reached_depth_ = depth_ = k;
    if (cb_) cb_->call(k);
    if (fixpoint_of(approx_)) {
      status_ = 1;
      break;
    }
    // Stopping here leaves `status_` at 2. With `maxdepth` 3, bounds 1 to 3 are checked; 0 or less
    // sets no limit.
    if (options_.maxdepth > 0 && k + 1 > options_.maxdepth) break;
  }
  if (verbosity_) *options_.out << std::endl;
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
  // The bad states of frame n are assumed, not asserted: a lasting unit clause would also force
  // frame n to be bad at later bounds, where the path has to go on past it.
  assumptions_ = {encode(bad(n), pn)};
  num_sat_checks_++;
  bool sat;
  {
    ScopedTimer t(&solve_time_);
    sat = itp_manager_->solve(assumptions_);
  }
  if (sat) {
    read_itp_cex(n);
    return false;
  }
  std::vector<AigEdge> I(n + 1, 0);
  std::vector<int> b_side;
  for (int k = n; k >= 1; k--) {
    // B: the partitions of frames k..n.
    b_side.push_back(partitions_[k]);
    num_interpolants_++;
    ScopedTimer t(&itp_time_);
    // For n = 3 the B sides are {3}, {2, 3} and {1, 2, 3}, all read from the same proof. The
    // result speaks of the latches at frame k, which the unroller maps back to the model's own.
    I[k] = itp_manager_->interpolant(b_side, &unroller_);
  }
  AigManager& aig = model_->aig();
  // `approx_[j - 1]` holds R_j. At n = 3, R_1 and R_2 are strengthened with I[1] and I[2], and
  // I[3] is appended as R_3, so there are n elements afterwards.
  for (int j = 1; j < n; j++) approx_[j - 1] = aig.make_and(approx_[j - 1], I[j]);
  approx_.push_back(I[n]);
  // Added only after the interpolants have been read from the proof. Partition n now carries the
  // step from frame n to n + 1 that the next bound needs.
  itp_manager_->assert_lit(encode(trans(n), pn), pn);
  return true;
}

Prover::Stats ItpSeq::get_stats() {
  StatsBuilder b;
  b.add("reached_depth", reached_depth_);
  b.add("num_sat_checks", num_sat_checks_);
  b.add("num_fixpoint_checks", num_fixpoint_checks_);
  add_common_stats(b);
  return b.take();
}

}  // namespace zorlic3

// Dual approximated reachability.
#include "ic3lib/ItpDar.h"

#include <algorithm>
#include <iostream>

namespace zorlic3 {

ItpDar::ItpDar(const Options& opts, Model* model, int prop) : ItpSequenceEngine(opts, model, prop, true) {}

int ItpDar::encode(AigEdge e, int partition, bool global) {
  if (partition < 0) return encode_plain(e);
  ScopedTimer t(&clausify_time_);
  return (global ? *glb_itp_manager_ : *itp_manager_).encode(e, partition);
}

// Partition numbers belong to the manager that issued them, so a renewed solver needs all three
// requested again before anything is encoded.
void ItpDar::reset_local() {
  renew_proof_solver();
  part_trans_ = itp_manager_->new_partition();
  part_fwd_ = itp_manager_->new_partition();
  part_bwd_ = itp_manager_->new_partition();
}

void ItpDar::reset_global() {
  // The manager was built on a reference to the solver, so it goes before the solver is replaced.
  glb_itp_manager_.reset();
  glb_itp_solver_.reset(new_proof_solver(solver_factory_, options_.solver));
  glb_itp_manager_ = std::make_unique<ItpManager>(unroller_.aig(), *glb_itp_solver_, options_.cnf_algo);
  glb_partitions_.clear();
}

bool ItpDar::solve_timed(ItpManager& m) {
  num_sat_checks_++;
  ScopedTimer t(&solve_time_);
  return m.solve(assumptions_);
}

AigEdge ItpDar::interpolant(ItpManager& m, const std::vector<int>& b_side) {
  num_interpolants_++;
  ScopedTimer t(&itp_time_);
  return m.interpolant(b_side, &unroller_);
}

// An index equal to the size appends, which is how a round lengthens a sequence; a larger index
// would land in the wrong place.
void ItpDar::conjoin(std::vector<AigEdge>& seq, size_t index, AigEdge e) {
  if (index < seq.size())
    seq[index] = unroller_.aig().make_and(seq[index], e);
  else
    seq.push_back(e);
}

int ItpDar::prove() {
  ScopedTimer timer(&prove_time_);
  init_formulas();
  AigEdge i0 = at(init_edge_, 0), b0 = at(bad_edge_, 0);
  if (base_check(i0, b0)) {
    read_plain_cex([&](AigEdge v) { return at(v, 0); });
    status_ = 0;
    return 0;
  }
  fwd_.clear();
  bwd_.clear();
  part_trans_ = itp_manager_->new_partition();
  part_fwd_ = itp_manager_->new_partition();
  part_bwd_ = itp_manager_->new_partition();
  fwd_.push_back(i0);
  bwd_.push_back(at(bad_edge_, 1));
  trans0_ = at(trans_edge_, 0);
  if (verbosity_) *options_.out << "0: " << std::flush;
  // Round d starts with d + 1 entries in both sequences and decides paths of d + 1 steps; a
  // successful round leaves each one entry longer. The global step runs only when no local cut
  // exists, and returns false only after reading a counterexample.
  for (int d = 0;; d++) {
    depth_ = d;
    if (!local_strengthen() && !global_strengthen()) {
      status_ = 0;
      break;
    }
    if (cb_) cb_->call(depth_);
    if (fixpoint_of(fwd_) || fixpoint_of(bwd_)) {
      status_ = 1;
      break;
    }
  }
  if (verbosity_) *options_.out << std::endl;
  return status_;
}

int ItpDar::find_local_cut() {
  int n = static_cast<int>(fwd_.size());
  // All three parts are assumed, not asserted, so one solver serves every pair, and entries
  // strengthened later leave no stale constraint.
  assumptions_ = {encode(trans0_, part_trans_, false), 0, 0};
  for (int i = n - 1; i >= 0; i--) {
    int j = n - 1 - i;
    assumptions_[1] = encode(fwd_[i], part_fwd_, false);
    assumptions_[2] = encode(bwd_[j], part_bwd_, false);
    if (!solve_timed(*itp_manager_)) return i;
  }
  return -1;
}

bool ItpDar::local_strengthen() {
  int a = find_local_cut();
  if (a < 0) return false;
  num_loc_strengthen_++;
  strengthen(a, false);
  return true;
}

// Expects F_a, one transition and B_(n-1-a) to be contradictory. With n = 3 and a = 1 the forward
// pass strengthens F_2 and appends F_3, then the backward pass strengthens B_2 and appends B_3.
void ItpDar::strengthen(int a, bool forward_only) {
  int n = static_cast<int>(fwd_.size());
  assumptions_ = {encode(trans0_, part_trans_, false), 0, 0};
  auto query = [&](int i, int j) {
    assumptions_[1] = encode(fwd_[i], part_fwd_, false);
    assumptions_[2] = encode(bwd_[j], part_bwd_, false);
    solve_timed(*itp_manager_);  // unsatisfiable by construction
  };
  for (int i = a; i <= n - 1; i++) {
    int j = n - 1 - i;
    // After find_local_cut the solver still holds the proof for i = a; a forward-only call comes
    // with a fresh solver and has to query first.
    if (forward_only || i != a) query(i, j);
    AigEdge I = interpolant(*itp_manager_, {part_bwd_});
    conjoin(fwd_, i + 1, at(I, 0));
    if (verbosity_) *options_.out << "+" << std::flush;
  }
  if (!forward_only) {
    for (int j = n - 1 - a; j <= n - 1; j++) {
      int i = n - 1 - j;
      // The cut itself is queried again, since the forward pass may have left another pair's proof
      // in the solver.
      query(i, j);
      AigEdge J = interpolant(*itp_manager_, {part_fwd_});
      conjoin(bwd_, j + 1, at(J, 1));
      if (verbosity_) *options_.out << "-" << std::flush;
    }
  }
  if (verbosity_ && static_cast<int>(fwd_.size()) > n) *options_.out << "\n" << fwd_.size() << ": " << std::flush;
}

bool ItpDar::global_strengthen() {
  int n = static_cast<int>(fwd_.size());
  reset_global();
  num_glb_strengthen_++;
  ItpManager& g = *glb_itp_manager_;
  for (int k = 0; k < 3; k++) glb_partitions_.push_back(g.new_partition());
  g.assert_lit(encode(at(init_edge_, 0), glb_partitions_[0], true), glb_partitions_[0]);
  g.assert_lit(encode(trans0_, glb_partitions_[1], true), glb_partitions_[1]);
  if (n <= 1) {
    // One step from an initial state reaches a bad state (the local query
    // on F_0 and B_0 was satisfiable): solve that path here.
    assumptions_ = {encode(at(bad_edge_, 1), glb_partitions_[2], true)};
    solve_timed(g);
    extract_cex(1);
    return false;
  }
  g.assert_lit(encode(at(trans_edge_, 1), glb_partitions_[2], true), glb_partitions_[2]);
  assumptions_ = {0};
  // Starting at 2 skips nothing: F_0 stays the initial states, and the local query on F_0 and
  // B_(n-1) was already satisfiable.
  int i = 2;
  for (;; i++) {
    int p = g.new_partition();
    glb_partitions_.push_back(p);
    // B_(n-i) is stored at frame 1, so it goes back to the model before moving to frame i. It is
    // only assumed: the next round drops it and extends the path by a transition.
    assumptions_[0] = encode(at(unroller_.to_model(bwd_[n - i]), i), p, true);
    if (!solve_timed(g)) break;
    // At i = n the target is B_0, the bad states themselves, so the path is real.
    if (i == n) {
      extract_cex(n);
      return false;
    }
    g.assert_lit(encode(at(trans_edge_, i), p, true), p);
  }
  if (verbosity_) *options_.out << "[" << i << "]" << std::flush;
  std::vector<AigEdge> I(i + 1, 0), J(i, 0);
  std::vector<int> side;
  for (int k = i + 1; k >= 2; k--) side.push_back(glb_partitions_[k]);
  // One proof yields the whole sequence: I[k-1] separates partitions 0 to k-1 from the rest and so
  // speaks of frame k-1.
  for (int k = 2; k <= i + 1; k++) {
    std::vector<int> b(side.begin(), side.begin() + (i + 2 - k));
    I[k - 1] = interpolant(g, b);
  }
  for (int m = 1; m <= std::min(n - 1, i); m++) conjoin(fwd_, m, at(I[m], 0));
  if (i == n) fwd_.push_back(at(I[n], 0));
  for (int k = i - 1; k >= 0; k--) {
    std::vector<int> b(glb_partitions_.begin(), glb_partitions_.begin() + k + 1);
    J[k] = interpolant(g, b);
  }
  // J[k] covers states at frame k with n - k steps left, hence the index. With n = 4 and i = 2,
  // J[1] strengthens B_3 and J[0] becomes B_4.
  for (int k = i - 1; k >= 1; k--) conjoin(bwd_, n - k, at(J[k], 1));
  bwd_.push_back(at(J[0], 1));
  // The proof stopped at frame i, so F_n is still absent. I[i-1] contradicts a transition into
  // B_(n-i), which gives the cut at i - 1 that carries the forward sequence on to F_n.
  if (i < n) {
    reset_local();
    strengthen(i - 1, true);
  }
  return true;
}

// Reads the global solver's assignment, so it must directly follow a satisfiable query there.
void ItpDar::extract_cex(int n) { read_itp_cex(n, *glb_itp_solver_, *glb_itp_manager_); }

Prover::Stats ItpDar::get_stats() {
  StatsBuilder b;
  b.add("reached_depth", depth_);
  b.add("num_sat_checks", num_sat_checks_);
  b.add("num_fixpoint_checks", num_fixpoint_checks_);
  b.add("num_loc_strengthen", num_loc_strengthen_);
  b.add("num_glb_strengthen", num_glb_strengthen_);
  add_common_stats(b);
  return b.take();
}

}  // namespace zorlic3

// IC3 on a preprocessed copy of the model, one of the searches that take
// turns in IC3Switch: the model sequentially simplified (ternary-simulation
// constants and equivalences, cone reduction, latch merging) and, where a
// renewed simplification after them removes a latch, with its first
// kDecompositionDepth steps folded into the initial states (those steps
// checked first by a bounded search). Its preparation runs in its first
// turn; its counterexamples are completed into counterexamples of the given
// model. A safe answer gives no invariant (the copy's lemmas hold over the
// copy's latches and, decomposed, only from the folded steps on).
#pragma once

#include <memory>

#include "ic3lib/ModelSimplifier.h"
#include "ic3lib/Prover.h"

namespace zorlic3 {

class IC3Simplified : public Prover {
 public:
  static constexpr int kDecompositionDepth = 2;

  IC3Simplified(const Options& opts, Model* model, int prop_index);
  ~IC3Simplified() override;

  // Prepares the copy once (prepare), then goes on with its IC3; kPaused
  // while paused, or for good once useless() holds.
  int prove() override;
  // The copy and its IC3 built, the folded steps checked, no IC3 query yet
  // (once; a caller may judge the copy before its IC3 runs).
  void prepare();
  void pause_at(double at, double abandon_at = 0) override;
  Stats get_stats() override;
  void set_search_bound_callback(SearchBoundCallback* cb) override;
  int get_counterexample(CubeList& out) override;
  bool get_witness(CubeList&) override { return false; }
  // Clauses over the given model's latches (lemmas the caller hands in) do
  // not carry over to the copy: a search with them leaves the copy alone.
  int set_initial_clauses(const CubeList& clauses) override;

  // Known after the first turn: the copy is the model itself (nothing
  // simplified, no decomposition kept), or the search cannot use it.
  bool useless() const { return useless_; }
  // Known after the first turn: the share of the model's latches that the
  // sequential simplification removed, and the share of the simplified
  // model's latches that the decomposition then removed (0 where it is not
  // kept).
  double removed_share() const { return removed_share_; }
  double decomposed_share() const { return decomposed_share_; }
  // Known after the first turn: the decomposition kept only widened the
  // simplified model (decomposition_only_widens).
  bool widened() const { return widened_; }
  bool prepared() const { return prepared_; }
  // The check of the folded steps found a violation: prove() gives it.
  bool answered() const { return answered_ != nullptr; }

 private:
  Options opts_;
  Model* model_;
  int prop_;
  std::unique_ptr<ModelSimplifier> simplifier_;
  std::unique_ptr<Prover> prefix_;  // the bounded check of the folded steps, when it found a violation
  std::unique_ptr<Prover> ic3_;
  Prover* answered_ = nullptr;  // the one whose counterexample is the answer's
  SearchBoundCallback* cb_ = nullptr;
  double pause_at_ = 0, abandon_at_ = 0;
  double removed_share_ = 0, decomposed_share_ = 0;
  bool prepared_ = false, useless_ = false, widened_ = false;
};

}  // namespace zorlic3

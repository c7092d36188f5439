// IC3 taking turns between two unrollings of the property: one search
// without unrolling (first), one with the property tested "-ic3-unroll"
// steps after the frame state. Neither wins on every circuit (the unrolled one finds deep
// violations sooner, the plain one keeps its frames small), so each runs in
// slices of CPU time that double after both have had one, and the first
// definite answer is the result; its counterexample or invariant is the
// result's. The first slice is "-ic3-unroll-switch" milliseconds; a negative
// value switches after every step of either search.
#pragma once

#include <memory>

#include "ic3lib/IC3.h"

namespace zorlic3 {

class IC3Switch : public Prover {
 public:
  IC3Switch(const Options& opts, Model* model, int prop_index);
  ~IC3Switch() override;

  int prove() override;
  Stats get_stats() override;
  void set_search_bound_callback(SearchBoundCallback* cb) override;
  int get_counterexample(CubeList& out) override;
  bool get_witness(CubeList& out) override;
  int set_initial_clauses(const CubeList& clauses) override;

 private:
  // Tells the caller's callback only bounds beyond those told already: the
  // search without unrolling reaches a bound later than the unrolled one.
  class Rising : public SearchBoundCallback {
   public:
    void call(int bound) override;
    SearchBoundCallback* to = nullptr;
    int told = -1;
  };

  std::unique_ptr<IC3> searches_[2];
  IC3* winner_ = nullptr;
  double first_slice_;  // CPU seconds, 0 for a step
  Rising rising_;
};

}  // namespace zorlic3

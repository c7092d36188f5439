// IC3 on the model a check preprocessed (sequentially simplified and, where
// the decomposition was kept, temporally decomposed), as a trial beside the
// searches on the loaded model in IC3Switch: the mirror of IC3Simplified,
// which a check that did no preprocessing runs beside its own IC3. The
// check sequence runs it where the preprocessing changed the model only
// slightly. It owns the simplifier that made its model; its counterexamples
// are completed into counterexamples of the loaded model. A safe answer
// gives no invariant (the copy's lemmas hold over the copy's latches and,
// decomposed, only from the folded steps on).
#pragma once

#include <memory>

#include "ic3lib/IC3.h"
#include "ic3lib/ModelSimplifier.h"

namespace zorlic3 {

class IC3Preprocessed : public Prover {
 public:
  // `model` is the simplifier's model.
  IC3Preprocessed(const Options& opts, std::unique_ptr<ModelSimplifier> simplifier, Model* model, int prop_index);
  ~IC3Preprocessed() override;

  int prove() override;
  void pause_at(double at, double abandon_at = 0) override { ic3_->pause_at(at, abandon_at); }
  Stats get_stats() override { return ic3_->get_stats(); }
  void set_search_bound_callback(SearchBoundCallback* cb) override { ic3_->set_search_bound_callback(cb); }
  int get_counterexample(CubeList& out) override;
  bool get_witness(CubeList&) override { return false; }
  // Clauses over the loaded model's latches do not carry over to the copy:
  // a search with them leaves the copy alone.
  int set_initial_clauses(const CubeList& clauses) override;

 private:
  std::unique_ptr<ModelSimplifier> simplifier_;  // (declared first: it outlives the IC3 on its model)
  std::unique_ptr<IC3> ic3_;
  int prop_;
  bool idle_ = false;
};

}  // namespace zorlic3

// Liveness to safety: a lasso-shaped
// violation of a liveness property becomes reachability of a bad state in a
// copy of the model with shadow latches, decided by any safety engine of the
// library; the inner engine's finite counterexample maps back to a lasso.
#pragma once

#include <memory>
#include <string>

#include "ic3lib/Prover.h"

namespace zorlic3 {

class L2S : public Prover {
 public:
  L2S(const std::string& inner_name, const Options& opts, Model* model, int prop);
  int prove() override;
  Stats get_stats() override { return inner_ ? inner_->get_stats() : Stats(); }
  void set_search_bound_callback(SearchBoundCallback* cb) override { bound_callback_ = cb; }
  int get_counterexample(CubeList& out) override;
  bool get_witness(CubeList&) override { return false; }

 protected:
  Prover* inner() { return inner_.get(); }

 private:
  bool build();
  AigEdge encode_save_input();
  AigEdge encode_guess(bool next);

  std::string inner_name_;
  Options options_;
  Model* model_;
  int prop_index_;
  SearchBoundCallback* bound_callback_ = nullptr;
  Model l2s_model_;
  std::unique_ptr<Prover> inner_;
  std::vector<AigEdge> shadows_;
  AigEdge save_ = 0;
};

}  // namespace zorlic3

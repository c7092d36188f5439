// Model preprocessing before a check, and the completion of counterexamples
// found on the preprocessed model into counterexamples of the loaded model.
#pragma once

#include <memory>

#include "ic3lib/Model.h"
#include "ic3lib/Options.h"
#include "ic3lib/Prover.h"

namespace zorlic3 {

class ModelSimplifier {
 public:
  ModelSimplifier(const Options& opts, Model* model);
  // The sequentially simplified model (owned by the simplifier).
  Model* seqsimpl();
  int get_tdecomp_depth() const { return tdecomp_depth_; }
  Model* tdecomp();
  // Steps over the preprocessed model -> steps over the loaded model, every
  // latch valued by replay when complete traces are asked for.
  void complete_cex(int prop_index, const CubeList& cex, int loop, CubeList& out, int& out_loop);
  // Ternary-simulation constants and equivalences substituted, then cone
  // reduction and latch merging to a fixpoint; false (and a plain copy)
  // when the analysis finds nothing.
  bool simplify_model(const Model& src, Model& dst, int* cycle_start);

 private:
  Options options_;
  Model* orig_;
  std::unique_ptr<Model> simplified_;
  int tdecomp_depth_ = 0;
  bool substituted_ = false;
};

}  // namespace zorlic3

// Model preprocessing before a check, and the completion of counterexamples
// found on the preprocessed model into counterexamples of the loaded model.
#pragma once

#include <memory>
#include <unordered_map>
#include <utility>

#include "ic3lib/Model.h"
#include "ic3lib/Options.h"
#include "ic3lib/Prover.h"

namespace zorlic3 {

class TernarySim;

class ModelSimplifier {
 public:
  ModelSimplifier(const Options& opts, Model* model);
  // The sequentially simplified model (owned by the simplifier).
  Model* seqsimpl();
  int get_tdecomp_depth() const { return tdecomp_depth_; }
  // Temporal decomposition: the first steps folded into the initial states,
  // kept when a renewed simplification then removes enough latches.
  // plan_tdecomp builds it aside and tells whether it is kept (so that the
  // check of the steps it folds runs only then); tdecomp puts it in place.
  bool plan_tdecomp();
  Model* tdecomp();
  int compute_tdecomp_depth(int cycle_start) const;
  bool is_reduced_enough(const Model& before, const Model& after) const;
  // Replaces the initial states of `model` by the states reachable in exactly
  // `depth` steps, over fresh inputs whose origins are recorded.
  bool unroll_initial_cycles(Model& model, int depth);
  bool decomposed() const { return decomposed_; }
  const std::unordered_map<unsigned, std::pair<unsigned, int>>& fresh_origins() const { return origins_; }
  // Steps over the preprocessed model -> steps over the loaded model, every
  // latch valued by replay when complete traces are asked for.
  void complete_cex(int prop_index, const CubeList& cex, int loop, CubeList& out, int& out_loop);
  // The counterexample of a prover that ran on the preprocessed model, as
  // steps over the loaded model; its loop index, or -2 when it has none.
  int completed_counterexample(Prover& on_preprocessed, int prop_index, CubeList& out);
  // Ternary-simulation constants and equivalences substituted, then cone
  // reduction and latch merging to a fixpoint; false (and `dst` left as it
  // is) when the analysis finds nothing.
  bool simplify_model(const Model& src, Model& dst, int* cycle_start);

 private:
  void close_lasso(CubeList& out, int& loop, TernarySim& sim, int dflt);

  Options options_;
  Model* orig_;
  std::unique_ptr<Model> simplified_;
  int tdecomp_depth_ = -1;
  bool substituted_ = false;
  bool decomposed_ = false;
  bool planned_ = false;
  std::unique_ptr<Model> pending_;                                  // the decomposed model, once planned and kept
  std::unordered_map<unsigned, std::pair<unsigned, int>> origins_;  // fresh label -> (label, step)
};

// The bounded check of the `depth` first steps that a temporal decomposition
// folds into the initial states, on the simplified model `m`: the bounded
// prover when it finds the property violated there (its counterexample is
// the answer, completed by the simplifier), none otherwise.
std::unique_ptr<Prover> check_folded_steps(const Options& opts, Model* m, int prop, int depth);

// The share of `before` latches that a transformation leaving `after` removed
// (0 when it removed none).
inline double removed_share(size_t before, size_t after) {
  return after >= before ? 0.0 : static_cast<double>(before - after) / static_cast<double>(before);
}

// Whether a decomposition that turned a simplified model of `latches`
// latches and `inputs` inputs into one of `kept` latches and `kept_inputs`
// inputs only widened it: it folded away a single latch and added more
// inputs (those of the steps it folds) than latches are left. IC3 on such a
// copy runs the same search as on the model, over initial values that are
// wide functions of two steps (frogs.2: 142 -> 141 latches, 149 -> 438
// inputs, IC3 on the copy 2.5 s against 1.1 s on the model;
// shift_register_top: 544 -> 543 latches, 37 -> 650 inputs, 12.4 s against
// 11 s).
inline bool decomposition_only_widens(size_t latches, size_t inputs, size_t kept, size_t kept_inputs) {
  return latches == kept + 1 && kept_inputs > inputs + kept;
}

}  // namespace zorlic3

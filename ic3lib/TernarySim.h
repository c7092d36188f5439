// Three-valued simulation of a model (0 false, 1 true, 2 unknown): the state
// of the latches, one step per input vector, values of any literal.
#pragma once

#include <vector>

#include "ic3lib/Model.h"

namespace zorlic3 {

class TernarySim {
 public:
  explicit TernarySim(Model& model) : model_(&model) {}
  // Evaluates the initial-value edges of the latches under the given latch
  // and input values; the result becomes the current state.
  void simulate(const std::vector<int>& latch_vals, const std::vector<int>& input_vals);
  // Evaluates the next-state functions under the current state and inputs.
  void step(const std::vector<int>& input_vals);
  const std::vector<int>& state() const { return state_; }
  void set_state(const std::vector<int>& s) { state_ = s; }
  // Value of a literal under the current state and the given inputs.
  int eval(AigEdge lit, const std::vector<int>& input_vals);

 private:
  void evaluate(const std::vector<int>& latch_vals, const std::vector<int>& input_vals);
  int value(AigEdge e) const {
    int v = vals_[aig_id(e)];
    return (v == 2 || !aig_is_neg(e)) ? v : 1 - v;
  }
  Model* model_;
  std::vector<int> vals_;   // by node id
  std::vector<int> state_;  // by latch position
};

}  // namespace zorlic3

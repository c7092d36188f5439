// Three-valued simulation of a model (0 false, 1 true, 2 unknown): the state
// of the latches, one step per input vector, values of any literal.
#pragma once

#include <cstdint>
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

// Steps of the latches' next-state functions with every input unknown, over
// a flat array of the AND gates in their cone (ascending ids, hence
// topological). After the first step only the gates reached from the
// latches that changed are evaluated again, level by level. Values inside
// are two bits: bit 0 "may be 0", bit 1 "may be 1"; states outside use 0, 1
// and 2 (unknown), by latch position.
class ConeTernarySim {
 public:
  explicit ConeTernarySim(const Model& model);
  // next[i]: the value of latch i's next-state function when the latches
  // hold `state`.
  void step(const std::vector<uint8_t>& state, std::vector<uint8_t>& next);

 private:
  struct Gate {
    uint32_t id;
    AigEdge a, b;
  };
  uint8_t value(AigEdge e) const;
  void touch(uint32_t node);  // queues the gates that read `node`
  std::vector<Gate> gates_;
  std::vector<uint32_t> level_;                  // by gate, from 1
  std::vector<uint32_t> fanout_begin_, fanout_;  // by node id: the gates reading it
  std::vector<std::vector<uint32_t>> queue_;     // by level: gates to evaluate
  std::vector<bool> queued_;                     // by gate
  bool primed_ = false;                          // vals_ hold a step's values
  std::vector<uint32_t> latch_ids_;
  std::vector<AigEdge> next_;
  std::vector<uint8_t> vals_;  // by node id
};

}  // namespace zorlic3

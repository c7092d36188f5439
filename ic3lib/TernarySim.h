// Three-valued simulation of a model (0 false, 1 true, 2 unknown): the state
// of the latches, one step per input vector, values of any literal.
#pragma once

#include <cstdint>
#include <cstring>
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
// topological). After the first step only what the latches that changed
// reach is evaluated again: a gate whose input changed is marked in a bit
// set by its position, and the marks are taken in ascending position, so
// that every gate is evaluated once, after all its inputs; then only the
// latches whose next-state node changed get a new next value. Values inside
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
  void set_latch(size_t pos, uint8_t v);  // a latch of the state changed to v
  void touch(uint32_t node);              // marks the gates that read `node`
  std::vector<Gate> gates_;
  std::vector<uint32_t> fanout_begin_, fanout_;  // by node id: the gates reading it
  std::vector<uint32_t> reader_begin_, reader_;  // by node id: the latches whose next-state node it is
  std::vector<uint64_t> marked_;                 // by gate position: to evaluate
  std::vector<uint32_t> changed_;                // nodes whose value the step changed
  bool primed_ = false;                          // vals_ hold state_'s values
  std::vector<uint32_t> latch_ids_;
  std::vector<AigEdge> next_;
  std::vector<uint8_t> vals_;   // by node id
  std::vector<uint8_t> state_;  // the state vals_ hold, by latch position
  std::vector<uint8_t> out_;    // its next values, by latch position
};

// Calls f(k) for every position k where the byte strings a and b of equal
// length differ, in ascending order (eight bytes compared at a time).
template <class F>
void for_each_difference(const uint8_t* a, const uint8_t* b, size_t n, F&& f) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x == y) continue;
    for (size_t k = i; k < i + 8; k++)
      if (a[k] != b[k]) f(k);
  }
  for (; i < n; i++)
    if (a[i] != b[i]) f(i);
}

}  // namespace zorlic3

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
// topological). After the first evaluation only what the latches that
// changed reach is evaluated again: a gate whose input changed is marked in
// a bit set by its position, and the marks are taken in ascending position,
// so that every gate is evaluated once, after all its inputs; a latch whose
// next-state node changed gets its new next value at once. Values inside are
// two bits (bit 0 "may be 0", bit 1 "may be 1"), with the complement's two
// bits beside them, in one slot per constant, latch and gate (every input
// shares one unknown slot); states outside use 0, 1 and 2 (unknown), by
// latch position.
class ConeTernarySim {
 public:
  explicit ConeTernarySim(const Model& model);
  // next[i]: the value of latch i's next-state function when the latches
  // hold `state`.
  void step(const std::vector<uint8_t>& state, std::vector<uint8_t>& next);
  // The same by changes: latch `pos` of the state now holds v; then the
  // next values of the state are evaluated (every latch is set before the
  // first evaluation).
  void set_latch(size_t pos, uint8_t v);
  void evaluate();
  const std::vector<uint8_t>& next() const { return out_; }
  // The positions whose next value may have changed in the last evaluation
  // (every position after the first; one may repeat).
  const std::vector<uint32_t>& moved() const { return moved_; }

 private:
  struct Gate {
    uint32_t a, b;     // input slots, times two, plus the complement bit
    uint32_t fanout;   // its readers start here in fanout_ (the next gate's start ends them)
    uint32_t latches;  // where the latches among them start
  };
  uint8_t next_value(size_t pos) const;
  void give_next(uint32_t pos);  // the latch at pos gets its next value again
  // A slot's value changed: marks the gates among its readers [r, latches)
  // and gives the latches [latches, end) their next value.
  template <class Give>
  static void touch(const uint32_t* r, const uint32_t* latches, const uint32_t* end, uint64_t* marks, Give&& give);
  void open_changes();                   // the first change after an evaluation empties moved_
  std::vector<Gate> gates_;              // and a last entry that ends the fanouts
  std::vector<uint32_t> fanout_;         // per slot: gate positions, then latch positions
  std::vector<uint32_t> latch_fanout_;   // by latch position: where its readers start in fanout_
  std::vector<uint32_t> latch_readers_;  // by latch position: where the latches among them start
  std::vector<uint32_t> next_;           // by latch position: the slot edge of its next-state node
  std::vector<uint64_t> marked_;         // by gate position: to evaluate
  std::vector<uint8_t> vals_;            // by slot
  std::vector<uint8_t> state_;           // the state vals_ hold, by latch position
  std::vector<uint8_t> out_;             // its next values, by latch position
  std::vector<uint32_t> moved_;
  size_t gate_base_ = 0;    // the slot of the first gate
  bool primed_ = false;     // vals_ hold state_'s values
  bool evaluated_ = false;  // moved_ lists the last evaluation's changes
};

}  // namespace zorlic3

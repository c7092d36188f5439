// Simulation of AIGER circuits and replay of AIGER witnesses.
//
// `AigerSim` evaluates a circuit step by step with two-valued signals: the
// state is set from a latch line (characters 0, 1 or x: x takes the latch's
// reset value, or 0 for an uninitialised latch), each step reads one input
// vector, evaluates the gates in topological order and then moves the latches
// to their next-state values. `aiger_replay_witness` checks a witness in the
// format hardware model checkers print ("1", the property line, the latch
// line, one input line per step, "."): it holds when the named bad-state
// property (or, without bad-state literals, the single output) is true at
// some step while every invariant constraint held up to and including it.
// A justice witness ("j0") holds when the state after its last step equals
// the state before some step s on every latch (latches outside the cone of
// the properties included: the lasso is a path of the whole circuit) and
// every justice and fairness literal is true at some step from s on.
// `aiger_close_lasso` makes such a witness out of a lasso found on the cone.
#pragma once

#include <string>
#include <vector>

#include "aiger/Aiger.h"

class AigerSim {
 public:
  // The circuit must have been read or checked successfully.
  explicit AigerSim(aiger* a);

  // Sets the state from a latch line; false (with a message) on a bad line
  // or an initial value that contradicts a latch's reset value.
  bool set_state(const std::string& latch_line, std::string& why);
  // Evaluates one step with the given input line; false on a bad line.
  bool evaluate(const std::string& input_line, std::string& why);
  // Value of a literal after `evaluate`.
  bool value(unsigned lit) const { return (values_[lit >> 1] ^ (lit & 1u)) != 0; }
  // Moves every latch to its next-state value.
  void advance();

 private:
  aiger* a_;
  std::vector<unsigned char> values_;  // by variable index
  std::vector<const aiger_and*> order_;  // gates in topological order
};

// Replays a witness on the circuit; true when it shows the violation.
bool aiger_replay_witness(aiger* a, const std::string& witness, std::string& why);

// Closes a lasso on every latch. `steps` (AIGER literals per step, as
// `aiger_witness_text` reads them) loops back to step `loop` on the latches
// that its property depends on; latches outside that cone need not repeat
// there. The loop's steps are repeated, with the same inputs, until the
// state after the last step equals, on every latch, the state at the start
// of one of the loop's copies, which `loop` then names: each copy holds
// every step of the loop, so the justice and fairness events the loop met.
// Step 0 receives the initial value of every latch (0 for an uninitialised
// latch that it leaves open), so that the witness text gives them all.
// False, with a message, when `loop` is not a step of the lasso, an initial
// value contradicts a reset value, or no copy closes the loop within
// `max_steps` steps.
bool aiger_close_lasso(aiger* a, std::vector<std::vector<unsigned>>& steps, int& loop, std::string& why,
                       size_t max_steps = size_t(1) << 20);

// The witness text of a violation of property `prop` ("b0"...): step 0 gives
// the latch line (a latch without value takes its reset value, or x when
// uninitialised), every step an input line (inputs without value are 0).
// Each step lists AIGER literals (2 * variable, plus 1 for false).
std::string aiger_witness_text(aiger* a, const std::vector<std::vector<unsigned>>& steps, const std::string& prop);

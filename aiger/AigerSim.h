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
// the state before some step s (on the latches in the cone of the
// properties) and every justice and fairness literal is true at some step
// from s on.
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

// The witness text of a violation of property `prop` ("b0"...): step 0 gives
// the latch line (a latch without value takes its reset value, or x when
// uninitialised), every step an input line (inputs without value are 0).
// Each step lists AIGER literals (2 * variable, plus 1 for false).
std::string aiger_witness_text(aiger* a, const std::vector<std::vector<unsigned>>& steps, const std::string& prop);

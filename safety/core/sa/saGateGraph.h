// The gate structure of a monotone fault-tree event: AND, OR and
// at-least-k gates over basic events, each event a failure bit (by DD
// index). The structure is simplified (constants folded, single-input
// gates removed, an input gate of the same kind read by nobody else merged
// into its reader, equal gates made once) and split into modules: gates
// whose subtree shares no node with the rest of the tree, found by two
// visits of a depth-first walk.
#pragma once

#include <cstddef>
#include <vector>

enum class SaGateKind { kFalse, kTrue, kEvent, kAnd, kOr, kAtLeast };

struct SaGate {
  SaGateKind kind = SaGateKind::kFalse;
  int k = 0;                // at-least-k: the number of inputs that must hold
  unsigned bit = 0;         // event: the failure bit's DD index
  std::vector<int> inputs;  // gate ids
};

// An at-least-k gate's inputs with the constants (gate ids true_id and
// false_id) taken out, each true one lowering *k: what the gate then is.
// kTrue or kFalse: that constant; kOr or kAnd: that gate of the kept
// inputs; kAtLeast: the at-least-*k gate of the kept inputs, sorted.
SaGateKind sa_fold_at_least(std::vector<int>* inputs, int* k, int true_id, int false_id);

class SaGateGraph {
 public:
  // The id of a new gate (inputs are ids made before).
  int add_event(unsigned bit);
  int add_constant(bool value);
  int add_gate(SaGateKind kind, std::vector<int> inputs, int k = 0);

  const SaGate& operator[](int id) const { return gates_[static_cast<std::size_t>(id)]; }
  std::size_t size() const { return gates_.size(); }

  // The same function as the gate `top`, simplified, in a new graph whose
  // top is *new_top. Inputs of every gate there are sorted and distinct
  // (but an at-least-k gate keeps repeated inputs: each counts).
  SaGateGraph simplified(int top, int* new_top) const;

  // Module flags of the gates under `top` (top included): a gate is a
  // module when no node below it is reached from outside it.
  std::vector<char> modules(int top) const;

 private:
  std::vector<SaGate> gates_;
};

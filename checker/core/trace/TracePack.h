// Packing traces that stay registered but are seldom read again (the many
// counterexamples of a fault-tree analysis, printed once as they are
// found): a packed trace keeps, per step, only the values that changed
// since the step before, its first step told against a reference row the
// packer shares among the traces of one language. Its description, type,
// id, length and language stay as they were; the first reader of its steps
// or values (Trace_first_step, Trace_ith_step, a copy, an equality, ...)
// gets the records made again, value for value and array for array as they
// were when packed.
//
//   TracePacker packer;
//   ... register and print the trace, read what is needed ...
//   packer.pack(trace);  // steps handed out before are gone
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "checker/core/trace/Trace.h"

class TracePacker {
 public:
  // Packs the trace (nothing when it is packed already). No step of it
  // handed out before may be used after.
  void pack(Trace* trace);
  // Packs a trace fresh from its creation (its first step alone, no value
  // put in it) as `pack` packs it once it has `steps` more steps and its
  // variables' sections hold the given values: `frozen` the frozen record,
  // `vars` per step the state values then the input values; its define
  // records stay empty. The trace is made only of the packed values.
  void pack_fresh(Trace* trace, const std::vector<Node*>& frozen, const std::vector<Node*>& vars, int steps);

 private:
  TraceLanguageRef lang_;  // the language of the reference row
  std::shared_ptr<const std::vector<Node*>> base_;
  // Scratch of a packing: the changes of the trace's steps, kept from one
  // trace to the next.
  std::vector<std::uint32_t> positions_;
  std::vector<Node*> values_;
};

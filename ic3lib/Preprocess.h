// Sequential simplification of models: ternary-simulation analysis (latches
// constant or equal in every reachable state), model rebuild under a
// substitution, cone-of-influence reduction and latch merging.
#pragma once

#include <cstdint>
#include <ostream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ic3lib/Model.h"

namespace zorlic3 {

// Ternary simulation from the initial state with all inputs unknown until a
// state repeats; after `bound` steps every tenth step widens the latches
// that changed to unknown, so long transients end early.
class TsimAnalysis {
 public:
  TsimAnalysis(Model& model, int verbosity, std::ostream& out) : model_(&model), verbosity_(verbosity), out_(out) {}
  void run(int bound);
  // FALSE/TRUE of the model when latch `pos` (a position in the model's
  // latches) has one binary value in every state, else 0.
  AigEdge get_constant(size_t pos) const;
  // Per latch: one bit per state when the latch is always binary but varies;
  // empty otherwise.
  void get_signatures(std::vector<std::vector<bool>>& out) const;
  int get_cycle_start() const { return cycle_start_; }

 private:
  Model* model_;
  int verbosity_;
  std::ostream& out_;  // verbose output
  // The states from the initial one, packed two bits a latch: `words_` words
  // each, `count_` of them.
  const uint64_t* state(size_t j) const { return states_.data() + j * words_; }
  std::vector<uint64_t> states_;
  size_t words_ = 0, count_ = 0;
  std::vector<unsigned char> status_;  // by latch position
  int cycle_start_ = -1;
};

// Rebuilds `src` into `dst` over a fresh graph: latches in `subst` are
// replaced by the given literals of `src` (and dropped); the others, the
// inputs, the constraint and the properties are kept.
// With `keep`, only the inputs and latches whose labels it holds stay; with
// `inits`, latch i of `src` gets the initial value inits[i] (a literal of
// `src`).
void rebuild_model(const Model& src, Model& dst, const std::unordered_map<AigEdge, AigEdge>& subst,
                   const std::unordered_set<unsigned>* keep = nullptr, const std::vector<AigEdge>* inits = nullptr);

// The model cut down to the latches and inputs in the cone of influence of
// its properties and constraint.
void reduce_cone(const Model& src, Model& dst);

// Replaces the latches stuck at a constant (initial value and next-state
// function both TRUE or both FALSE) and merges latches with the same initial
// value and next-state literal into the first of them, and latches whose
// initial value and next-state literal are both the complements of an
// earlier latch's into that latch complemented; false when nothing was
// replaced.
bool merge_latches(const Model& src, Model& dst, int verbosity, std::ostream& out);

}  // namespace zorlic3

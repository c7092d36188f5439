// Reading the witness arrays of the handle interface: the groups (steps of a
// counterexample or clauses of an invariant) as lists of AIGER literals.
#pragma once

#include <vector>

namespace zorlic3 {

// `loop` receives the loop-back word when the array starts with one
// (has_loop set: a liveness counterexample), else it is left alone.
inline std::vector<std::vector<unsigned>> zorlic3_witness_groups(const int* w, bool has_loop = false,
                                                                int* loop = nullptr) {
  std::vector<std::vector<unsigned>> groups;
  size_t i = 0;
  if (has_loop) {
    if (loop) *loop = w[0];
    i = 1;
  }
  if (w[i] == 0) return groups;
  groups.emplace_back();
  for (;; i++) {
    if (w[i] != 0) {
      groups.back().push_back(static_cast<unsigned>(w[i]));
      continue;
    }
    if (w[i + 1] == 0) break;
    groups.emplace_back();
  }
  return groups;
}

}  // namespace zorlic3

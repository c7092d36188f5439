// Reading the witness arrays of the handle interface: the groups (steps of a
// counterexample or clauses of an invariant) as lists of AIGER literals, and
// the AIGER witness text of a violation.
#pragma once

#include <string>
#include <vector>

#include "aiger/AigerSim.h"
#include "ic3lib/zorlic3.h"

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

// The AIGER witness text of the violation the handle found on circuit `a`
// (the circuit it loaded): a justice witness (property "j0") is first closed
// on every latch of the circuit, since the engines see only the property's
// cone. False, with a message, when the handle gives no counterexample or
// its lasso does not close.
inline bool zorlic3_aiger_witness_text(zorlic3_handle* h, aiger* a, bool justice, std::string& text,
                                       std::string& why) {
  int* w = zorlic3_get_witness(h);
  if (!w) {
    why = zorlic3_last_error(h);
    return false;
  }
  int loop = -1;
  std::vector<std::vector<unsigned>> steps = zorlic3_witness_groups(w, justice, &loop);
  zorlic3_free_memory(w);
  if (justice && !aiger_close_lasso(a, steps, loop, why)) {
    why = "the lasso does not close (" + why + ")";
    return false;
  }
  text = aiger_witness_text(a, steps, justice ? "j0" : "b0");
  return true;
}

}  // namespace zorlic3

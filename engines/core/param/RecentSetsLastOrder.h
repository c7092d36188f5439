// The order in which an enumeration decides the SMT solver's preferred
// Boolean constants (failure variables or parameters, each at its own
// value first) when it finds one set of them after another, blocks each
// set's supersets and goes on from the search's kept assignment.
//
// What is found does not depend on the order: with the preferred constants
// decided before any other variable, each at its value first, each set
// found is minimal among the models left. The work does: after a set is
// blocked the search decides again every preferred constant after the
// level it goes back to, which is that of the set's latest member. The
// sets found one after another share most of their members, so the
// constants go by the last set found holding each: those in no set, or in
// the oldest, first, those of the latest sets last (the earlier order
// breaking ties). The order is sorted again from 32 sets found on, each
// time their number grows by a two-hundredth, and the search goes on from
// its assignment through each new order (it decided every preferred
// constant before any other variable, which is all a minimal set asks).
#pragma once

#include <cstddef>
#include <vector>

#include "smt/api/qsol.h"

class RecentSetsLastOrder {
 public:
  // The solver's preferred constants: terms[j] for each j that `preferred`
  // marks (each a different constant, added in increasing j), decided
  // first to value[j] (0 FALSE, 1 TRUE). Members of the sets found are
  // indices j into terms.
  RecentSetsLastOrder(qsol_env solver, std::vector<qsol_term> terms, std::vector<int> value,
                      const std::vector<bool>& preferred);

  // Takes the found-th set of the enumeration (found counting every set,
  // from 1, one more each call), its members in any order; sorts the
  // order again when found reaches the next mark. False when the solver
  // took neither the new order nor the constants added again in it.
  bool take(const std::vector<std::size_t>& members, std::size_t found);

 private:
  bool sort_again();

  qsol_env solver_;
  std::vector<qsol_term> terms_;
  std::vector<int> value_;
  std::vector<std::size_t> order_;     // the preferred indices, in their order
  std::vector<std::size_t> last_set_;  // per index, the latest set holding it (0: none)
  std::vector<qsol_term> ordered_;     // scratch: the terms in order_
  std::size_t next_sort_ = 32;
  std::size_t sorted_up_to_ = 0;  // the sets found at the last sort
};

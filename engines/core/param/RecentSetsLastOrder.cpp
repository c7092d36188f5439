// The decision order of the preferred constants by the latest set found
// holding each (see RecentSetsLastOrder.h).
#include "engines/core/param/RecentSetsLastOrder.h"

#include <algorithm>
#include <cassert>
#include <utility>

RecentSetsLastOrder::RecentSetsLastOrder(qsol_env solver, std::vector<qsol_term> terms, std::vector<int> value,
                                         const std::vector<bool>& preferred)
    : solver_(solver), terms_(std::move(terms)), value_(std::move(value)), last_set_(terms_.size(), 0) {
  assert(value_.size() == terms_.size() && preferred.size() == terms_.size() &&
         "RecentSetsLastOrder: a value and a mark per term");
  for (std::size_t j = 0; j < terms_.size(); ++j) {
    if (preferred[j]) order_.push_back(j);
  }
}

bool RecentSetsLastOrder::take(const std::vector<std::size_t>& members, std::size_t found) {
  for (const std::size_t j : members) last_set_[j] = found;
  if (found != next_sort_) return true;
  next_sort_ += next_sort_ / 200 + 1;
  const bool ok = sort_again();
  sorted_up_to_ = found;
  return ok;
}

bool RecentSetsLastOrder::sort_again() {
  // The order is sorted by the sets found up to the last sort, and the
  // indices of the sets found since hold greater ones: those stay in their
  // order, and these follow, sorted among themselves (a stable sort of the
  // whole order gives the same).
  const auto since =
      std::stable_partition(order_.begin(), order_.end(), [&](std::size_t j) { return last_set_[j] <= sorted_up_to_; });
  std::stable_sort(since, order_.end(), [&](std::size_t a, std::size_t b) { return last_set_[a] < last_set_[b]; });
  ordered_.clear();
  for (const std::size_t j : order_) ordered_.push_back(terms_[j]);
  if (qsol_reorder_preferred_for_branching(solver_, ordered_.data(), ordered_.size()) == 0) return true;
  bool ok = qsol_clear_preferred_for_branching(solver_) == 0;
  for (const std::size_t j : order_) {
    ok = ok && qsol_add_preferred_for_branching(solver_, terms_[j]) == 0 &&
         qsol_set_branching_polarity(solver_, terms_[j], value_[j]) == 0;
  }
  return ok;
}

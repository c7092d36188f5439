// The points of a bounded engine's run and their union (see saPointUnion.h).
#include "safety/core/sa/saPointUnion.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <numeric>

#include "dd/dd.h"

namespace {

std::size_t run_length(const std::vector<const SaPointUnion::Literals*>& runs) {
  std::size_t n = 0;
  for (const SaPointUnion::Literals* r : runs) n += r->size();
  return n;
}

}  // namespace

// Fixes the variable order that later points are compared with, and the words each point takes: 66
// literals need (66 + 63) / 64 = 2 words.
void SaPointUnion::set_layout(const std::vector<const Literals*>& runs) {
  layout_.clear();
  for (const Literals* r : runs)
    for (const auto& [index, phase] : *r) layout_.push_back(index);
  words_ = (layout_.size() + 63) / 64;
}

// Starts in the compact form, one bit row per point over a shared variable list. The first point
// whose variables or their order differ moves the whole set to literal lists, where later points
// stay until fold empties it.
void SaPointUnion::add(const std::vector<const Literals*>& runs) {
  if (!lists_.empty()) {
    Literals& p = lists_.emplace_back();
    p.reserve(run_length(runs));
    for (const Literals* r : runs) p.insert(p.end(), r->begin(), r->end());
    return;
  }
  if (count_ == 0) set_layout(runs);
  // The point's phases, while its variables are the shared list's.
  const std::size_t base = phases_.size();
  phases_.resize(base + words_, 0);
  std::size_t j = 0;
  // Equal lengths are required before the walk, as this keeps j inside layout_ in the loop below.
  bool same = run_length(runs) == layout_.size();
  for (std::size_t k = 0; same && k < runs.size(); ++k) {
    for (const auto& [index, phase] : *runs[k]) {
      if (index != layout_[j]) {
        same = false;
        break;
      }
      // Place 0 is the highest bit of the first word, so comparing words as numbers compares
      // phases in place order. The row starts zeroed, so only TRUE phases are written.
      if (phase) phases_[base + j / 64] |= std::uint64_t{1} << (63 - j % 64);
      ++j;
    }
  }
  if (same) {
    ++count_;
    return;
  }
  // Drops the partly written row before converting. count_ is above zero here, so to_lists leaves
  // lists_ filled and the repeated call takes the list branch.
  phases_.resize(base);
  to_lists();
  add(runs);
}

// Takes a point as its variables and the places that are TRUE. The direct path needs a layout
// already set by an earlier point; otherwise the literals are spelled out and passed to add.
void SaPointUnion::add_ones(const std::vector<unsigned>& vars, const std::vector<std::size_t>& ones) {
  if (lists_.empty() && count_ > 0 && vars == layout_) {
    const std::size_t base = phases_.size();
    phases_.resize(base + words_, 0);
    for (const std::size_t j : ones) {
      assert(j < layout_.size() && "SaPointUnion::add_ones: a place of the list");
      phases_[base + j / 64] |= std::uint64_t{1} << (63 - j % 64);
    }
    ++count_;
    return;
  }
  Literals point;
  point.reserve(vars.size());
  // This walk needs ones in increasing order without repeats: places 0 and 2 of three variables
  // give TRUE, FALSE, TRUE.
  std::size_t next = 0;
  for (std::size_t j = 0; j < vars.size(); ++j) {
    const bool one = next < ones.size() && ones[next] == j;
    if (one) ++next;
    point.emplace_back(vars[j], one);
  }
  add({&point});
}

SaPointUnion::Literals SaPointUnion::literals_of(std::size_t point) const {
  Literals p;
  p.reserve(layout_.size());
  for (std::size_t j = 0; j < layout_.size(); ++j) p.emplace_back(layout_[j], bit(point, j));
  return p;
}

void SaPointUnion::to_lists() {
  for (std::size_t i = 0; i < count_; ++i) lists_.push_back(literals_of(i));
  count_ = 0;
  phases_.clear();
}

// Returns into joined with the stored points and leaves the set empty, so the next add chooses a
// fresh layout.
BddHandle SaPointUnion::fold(DDMgr* dd, const BddHandle& into) {
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  BddHandle result = into;
  if (!lists_.empty()) {
    for (const Literals& p : lists_) result = result | BddHandle(dd, m.bdd_cube_from_literals(p));
    lists_.clear();
    return result;
  }
  if (count_ == 0) return result;
  // The places of the literals in the order of their levels, when each
  // variable has a level of its own.
  const std::size_t n = layout_.size();
  // The direct build needs every variable known to the manager and no two places on one level.
  // Otherwise each point is built as a cube and joined in turn.
  bool tree = true;
  std::vector<int> levels(n);
  for (std::size_t j = 0; tree && j < n; ++j) {
    tree = layout_[j] < m.size();
    if (tree) levels[j] = m.perm(layout_[j]);
  }
  std::vector<std::size_t> by_level(n);
  std::iota(by_level.begin(), by_level.end(), std::size_t{0});
  if (tree) {
    std::sort(by_level.begin(), by_level.end(), [&](std::size_t a, std::size_t b) { return levels[a] < levels[b]; });
    for (std::size_t j = 1; tree && j < n; ++j) tree = levels[by_level[j - 1]] != levels[by_level[j]];
  }
  if (!tree) {
    for (std::size_t i = 0; i < count_; ++i) result = result | BddHandle(dd, m.bdd_cube_from_literals(literals_of(i)));
  } else {
    // Each point's phases in level order; the points sorted by them, a
    // FALSE before a TRUE at the first place they differ (as words with the
    // first place highest, in increasing order).
    std::vector<std::uint64_t> level_phases(count_ * words_, 0);
    for (std::size_t i = 0; i < count_; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        if (bit(i, by_level[j])) level_phases[i * words_ + j / 64] |= std::uint64_t{1} << (63 - j % 64);
      }
    }
    std::vector<std::size_t> order(count_);
    std::iota(order.begin(), order.end(), std::size_t{0});
    const std::size_t w = words_;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return std::lexicographical_compare(level_phases.begin() + a * w, level_phases.begin() + (a + 1) * w,
                                          level_phases.begin() + b * w, level_phases.begin() + (b + 1) * w);
    });
    // The rows are rewritten in sorted order and layout_ is permuted to match, so from here a
    // place is also a depth in the diagram.
    phases_.assign(count_ * words_, 0);
    tail_from_.assign(count_, 0);
    for (std::size_t i = 0; i < count_; ++i) {
      std::copy_n(level_phases.begin() + order[i] * w, w, phases_.begin() + i * w);
      for (std::size_t k = w; k > 0; --k) {
        const std::uint64_t word = phases_[i * w + k - 1];
        if (word == 0) continue;
        // One past the last TRUE place, or 0 when there is none. Phases FALSE, TRUE, FALSE have
        // their lowest set bit at 62, giving 64 - 62 = 2.
        tail_from_[i] = (k - 1) * 64 + 64 - static_cast<std::size_t>(std::countr_zero(word));
        break;
      }
    }
    std::vector<unsigned> sorted(n);
    for (std::size_t j = 0; j < n; ++j) sorted[j] = layout_[by_level[j]];
    layout_ = std::move(sorted);
    all_false_from_.assign(n + 1, BddHandle::one(dd));
    // Built from the last place up, so entry j is the cube with every variable from place j on
    // FALSE, and each step puts one variable above a finished diagram.
    for (std::size_t j = n; j > 0; --j) {
      const BddHandle var(dd, m.ithvar(layout_[j - 1]));
      all_false_from_[j - 1] = BddHandle(dd, m.bdd_ite(var.get(), BddHandle::zero(dd).get(), all_false_from_[j].get()));
    }
    result = result | below(dd, 0, count_, 0);
    tail_from_.clear();
    all_false_from_.clear();
  }
  count_ = 0;
  phases_.clear();
  layout_.clear();
  words_ = 0;
  return result;
}

// The union of the sorted points lo..hi-1, below their first depth literals
// (which they share).
BddHandle SaPointUnion::below(DDMgr* dd, std::size_t lo, std::size_t hi, std::size_t depth) const {
  // All literals are used up, so the rest is true; duplicate points end here together.
  if (depth == layout_.size()) return BddHandle::one(dd);
  // A lone point with no TRUE left shares the prepared cube instead of descending place by place.
  if (hi == lo + 1 && tail_from_[lo] <= depth) return all_false_from_[depth];
  // Sorting put the FALSE rows first within this shared prefix, so one boundary splits the range.
  std::size_t mid = lo;
  while (mid < hi && !bit(mid, depth)) ++mid;
  const BddHandle off = mid > lo ? below(dd, lo, mid, depth + 1) : BddHandle::zero(dd);
  const BddHandle on = hi > mid ? below(dd, mid, hi, depth + 1) : BddHandle::zero(dd);
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  const BddHandle var(dd, m.ithvar(layout_[depth]));
  return BddHandle(dd, m.bdd_ite(var.get(), on.get(), off.get()));
}

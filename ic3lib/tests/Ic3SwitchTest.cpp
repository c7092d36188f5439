// The searches' schedule: the early sign that the plain IC3 stalls with weak
// frames once it has blocked enough frames with few lemmas each and spent as
// long at its depth as it took to reach it (never before a minimum time),
// and the end of the bounded search's turns where its bounds grow too dear.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ic3lib/IC3Switch.h"

using namespace zorlic3;

namespace {

TEST(Ic3Switch, TheStallSignHoldsOnlyAfterFewLemmasAFrame) {
  const double never = std::numeric_limits<double>::infinity();
  using S = IC3Switch;
  struct Case {
    int depth;
    uint32_t lemmas;
    double reached, want;
  };
  const Case cases[] = {
      // few lemmas a frame: twice the time the depth took, at least the minimum
      {S::kStallDepth, S::kStallLemmas * S::kStallDepth, 0.3, 0.6},
      {6, 32, 0.08, S::kStallMin},
      {9, 29, 0.0, S::kStallMin},
      {S::kStallDepth + 3, 1, 2.0, 4.0},
      // one lemma a frame too many, or a frame too few
      {S::kStallDepth, S::kStallLemmas * S::kStallDepth + 1, 0.3, never},
      {S::kStallDepth - 1, 0, 0.3, never},
      {0, 0, 0.0, never},
      // many lemmas a frame at any depth
      {40, 40 * 50, 0.1, never},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " frames, " + std::to_string(c.lemmas) + " lemmas");
    double t = S::stall_time(c.depth, c.lemmas, c.reached);
    if (std::isinf(c.want))
      EXPECT_TRUE(std::isinf(t)) << t;
    else
      EXPECT_DOUBLE_EQ(t, c.want);
  }
}

TEST(Ic3Switch, TheBoundedSearchEndsWhereItsNextTwoBoundsWouldOverrunItsBudget) {
  using S = IC3Switch;
  struct Case {
    const char* what;
    double used, cost, before;
    bool want;
  };
  const double b = S::kBoundedBudget;
  const Case cases[] = {
      {"doubling costs late in the budget", b / 2, b / 4, b / 8, true},
      {"doubling costs early in the budget", b / 8, b / 16, b / 32, false},
      {"the next two exactly fill the budget", b / 2, b / 4, b / 4, false},
      {"the next two fit, the one after would not", 0.7 * b, b / 5, b / 5, true},
      {"a cheaper bound guesses no cheaper ones", 0.6 * b, b / 4, b, true},
      {"bounds below the minimum cost never end it", b - S::kBoundedPaceMin, 0.9 * S::kBoundedPaceMin, 0.0, false},
      {"a bound of the minimum cost counts", b - 1.5 * S::kBoundedPaceMin, S::kBoundedPaceMin, S::kBoundedPaceMin,
       true},
      {"a bound before of almost nothing counts as the minimum", 0.1 * b, 2 * S::kBoundedPaceMin, 1e-6, false},
      // measured: a costly circuit's bounds 7 and 8, then bounds of a few
      // milliseconds up to a deep violation
      {"bound 7 of a costly circuit", 0.07, 0.041, 0.02, false},
      {"bound 8 of a costly circuit", 0.156, 0.087, 0.041, true},
      {"a deep violation's cheap bounds", 0.23, 0.005, 0.004, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(S::bounded_hopeless(c.used, c.cost, c.before, b), c.want);
  }
}

}  // namespace

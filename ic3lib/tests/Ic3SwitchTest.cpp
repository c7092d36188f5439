// The early sign of the searches' schedule: the plain IC3 stalls with weak
// frames once it has blocked enough frames with few lemmas each and spent as
// long at its depth as it took to reach it (never before a minimum time).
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

}  // namespace

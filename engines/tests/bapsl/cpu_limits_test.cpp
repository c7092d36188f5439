// The CPU-time limits of the Buchi-automaton check: raised by one percent,
// rounded up, never 0 for a request other than 0, saturated instead of
// wrapping.
#include <gtest/gtest.h>

#include <cstdint>

#include "engines/core/bapsl/BaPslCpuLimits.h"

namespace {

TEST(BaPslCpuLimits, StretchedValues) {
  struct Case {
    std::uint32_t request, stored;
  };
  const Case cases[] = {{0, 0},          {1, 2},          {10, 11},       {99, 100},
                        {100, 101},      {150, 152},      {42524427, 42949672},
                        {42524428, 42949673}, {4294967295u, 4294967295u}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.stored, BaPsl_stretch_cpu_limit(c.request)) << c.request;
    if (c.request != 0) { EXPECT_NE(0u, BaPsl_stretch_cpu_limit(c.request)) << c.request; }
  }
  for (std::uint32_t n = 42524400; n < 42524500; ++n) {
    EXPECT_GE(BaPsl_stretch_cpu_limit(n), n) << "no wrap at " << n;
  }
}

TEST(BaPslCpuLimits, SettersStoreBothLimits) {
  BaPsl_Ba ba;
  EXPECT_EQ(&ba, BaPsl_Ba_set_first_cpu_limit(&ba, 1));
  EXPECT_EQ(2u, ba.first_cpu_limit);
  BaPsl_Ba_set_second_cpu_limit(&ba, 100);
  EXPECT_EQ(101u, ba.second_cpu_limit);
  BaPsl_Ba_set_cpu_limits(&ba, 150, 4294967295u);
  EXPECT_EQ(152u, ba.first_cpu_limit);
  EXPECT_EQ(4294967295u, ba.second_cpu_limit);
}

}  // namespace

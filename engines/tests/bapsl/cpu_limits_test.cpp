// The CPU-time limits of the Buchi-automaton check: raised by one percent,
// rounded up, never 0 for a request other than 0, saturated instead of
// wrapping.
#include <gtest/gtest.h>

#include <cstdint>

#include "engines/core/bapsl/BaPsl.h"
#include "engines/tests/EnginesShell.h"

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

// The first and second limits are the construction and search limits.
TEST(BaPslCpuLimits, SettersStoreBothLimits) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model("MODULE main\nVAR a : boolean;\n"));
  ASSERT_EQ(0, m.run("go")) << m.err();
  BaPsl_Ba* ba = BaPsl_Ba_create(m.env());
  EXPECT_EQ(ba, BaPsl_Ba_set_first_cpu_limit(ba, 1));
  EXPECT_EQ(2u, ba->first_cpu_limit);
  BaPsl_Ba_set_second_cpu_limit(ba, 100);
  EXPECT_EQ(101u, ba->second_cpu_limit);
  BaPsl_Ba_set_cpu_limits(ba, 150, 4294967295u);
  EXPECT_EQ(152u, ba->first_cpu_limit);
  EXPECT_EQ(4294967295u, ba->second_cpu_limit);
  BaPsl_Ba_set_construction_time_limit(ba, 1);
  BaPsl_Ba_set_search_time_limit(ba, 0);
  EXPECT_EQ(2u, ba->first_cpu_limit);
  EXPECT_EQ(0u, ba->second_cpu_limit);
  BaPsl_Ba_set_time_limits(ba, 100, 150);
  EXPECT_EQ(101u, ba->first_cpu_limit);
  EXPECT_EQ(152u, ba->second_cpu_limit);
  BaPsl_Ba_destroy(ba);
}

}  // namespace

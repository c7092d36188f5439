// The process services used by the statistics report.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "satsolver/SystemUtils.h"

using namespace Lumisat;

namespace {

TEST(SystemUtilsTest, MemoryAndTimeReaders) {
  // The readers hold 32-bit counts; only a process of ordinary size (not one
  // with a sanitizer's shadow memory) is sure to fit, so test them as known.
  EXPECT_NE(readPeakMemoryKb(), 0);
  EXPECT_NE(readProgramPages(), 0);
  EXPECT_NE(memoryUsedMb(), 0.0);
  EXPECT_NE(peakMemoryMb(true), 0.0);
  EXPECT_GE(cpuSeconds(), 0.0);
}

TEST(SystemUtilsTest, ZeroLimitsChangeNothing) {
  rlimit cpuBefore, asBefore, cpuAfter, asAfter;
  getrlimit(RLIMIT_CPU, &cpuBefore);
  getrlimit(RLIMIT_AS, &asBefore);
  limitCpuTime(0);
  limitVirtualMemory(0);
  getrlimit(RLIMIT_CPU, &cpuAfter);
  getrlimit(RLIMIT_AS, &asAfter);
  EXPECT_EQ(cpuBefore.rlim_cur, cpuAfter.rlim_cur);
  EXPECT_EQ(asBefore.rlim_cur, asAfter.rlim_cur);
}

TEST(SystemUtilsDeathTest, CpuLimitIsLoweredInAChildOnly) {
  EXPECT_EXIT(
      {
        limitCpuTime(3600);
        rlimit rl;
        getrlimit(RLIMIT_CPU, &rl);
        std::exit(rl.rlim_cur == 3600 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

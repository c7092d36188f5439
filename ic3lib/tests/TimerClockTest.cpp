// The clock of the timed statistics against the process's CPU clock: equal
// to it within a millisecond under readings taken close together, blind to
// time the process spends asleep, never going backwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include "ic3lib/Prover.h"

namespace {

using zorlic3::zorlic3_cpu_time;
using zorlic3::zorlic3_timer_clock;

constexpr double kTolerance = 1e-3;

// Burns about `seconds` of CPU time, reading the timer clock as it goes
// (each reading close to the last one) and checking it against the
// process's clock read beside it.
void burn_and_compare(double seconds) {
  double start = zorlic3_cpu_time();  // clock: under test
  double last = zorlic3_timer_clock();
  volatile unsigned sink = 0;
  for (;;) {
    for (unsigned i = 0; i < 200; i++) sink = sink * 31u + i;
    double before = zorlic3_cpu_time();  // clock: under test
    double t = zorlic3_timer_clock();
    double after = zorlic3_cpu_time();  // clock: under test
    ASSERT_GE(t, last) << "the timer clock went backwards";
    ASSERT_GE(t, before - kTolerance);
    ASSERT_LE(t, after + kTolerance);
    last = t;
    if (after - start >= seconds) break;
  }
}

TEST(TimerClock, FollowsTheProcessClockUnderCloseReadings) { burn_and_compare(0.05); }

TEST(TimerClock, DoesNotCountTimeAsleep) {
  for (int i = 0; i < 3; i++) {
    double t0 = zorlic3_timer_clock();
    usleep(20000);
    double t1 = zorlic3_timer_clock();
    EXPECT_LT(t1 - t0, 0.01) << "20 ms asleep counted as CPU time";
    EXPECT_GE(t1, t0);
  }
}

TEST(TimerClock, TimesARegionAsTheProcessClockDoes) {
  double acc = 0;
  double real0 = zorlic3_cpu_time();  // clock: under test
  {
    zorlic3::ScopedTimer timer(&acc);
    burn_and_compare(0.02);
  }
  double real = zorlic3_cpu_time() - real0;  // clock: under test
  EXPECT_NEAR(acc, real, kTolerance);
  EXPECT_GE(acc, 0.02 - kTolerance);
}

}  // namespace

/*
 * Checks lap timers twice: alone, with a hand-set clock that makes every time exact, and through
 * the environment, where timers are looked up by name. The environment tests need the timer
 * package started after the base environment and shut down before it. Printed timer lines are read
 * back from temporary files and compared as text.
 */
#include "checker/core/utils/EnvTimers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "checker/tests/containers/ContainerEnv.h"

namespace {

// Tests move time forward by assigning this, so each one sets it before starting a timer.
long fake_now = 0;
long fake_clock() { return fake_now; }

std::string print_to_string(const EnvTimer &t, const char *message) {
  FILE *f = std::tmpfile();
  t.print(f, message);
  std::string text = ContainerEnv_drain(f);
  std::fclose(f);
  return text;
}

TEST(EnvTimerTest, LapsAndAccumulatedTime) {
  fake_now = 1000;
  EnvTimer t("parse", fake_clock);
  EXPECT_FALSE(t.is_running());
  t.start();
  fake_now = 1250;
  EXPECT_EQ(t.elapsed(), 250);
  EXPECT_EQ(t.stop(), 250);
  fake_now = 1400;
  EXPECT_EQ(t.stop(), 250) << "a second stop keeps the first stop's time";
  EXPECT_EQ(print_to_string(t, nullptr), "TIMER parse # # 250 # 1 laps # Stopped\n");
  t.start();
  fake_now = 1500;
  t.start(); // restarts the lap: 1400..1500 is dropped
  fake_now = 1530;
  // The first lap's 250 plus 1530 - 1500 = 30 from the restarted lap.
  EXPECT_EQ(t.stop(), 280);
  // Laps count starts, not stops: the dropped lap is included.
  EXPECT_EQ(t.laps(), 3);
  EXPECT_EQ(print_to_string(t, "model"), "TIMER parse # model # 280 # 3 laps # Stopped\n");
}

TEST(EnvTimerTest, ResetOfARunningTimerRestartsItsLap) {
  fake_now = 0;
  EnvTimer t("t", fake_clock);
  t.start();
  fake_now = 100;
  t.reset();
  EXPECT_TRUE(t.is_running());
  EXPECT_EQ(t.laps(), 0);
  fake_now = 130;
  // Counted from the reset at 100, not from the start at 0: 130 - 100 = 30.
  EXPECT_EQ(t.elapsed(), 30);
  EXPECT_EQ(print_to_string(t, nullptr), "TIMER t # # 30 # 0 laps # Running\n");
}

class EnvTimersTest : public ContainerEnv {
protected:
  void SetUp() override {
    ContainerEnv::SetUp();
    EnvTimers_Pkg_init(env);
  }
  void TearDown() override {
    EnvTimers_Pkg_quit(env);
    // Quitting must clear the table's entry in env, and this has to be read while env is still up.
    EXPECT_EQ(PellumEnv_get_value(env, "hash_timers"), nullptr);
    ContainerEnv::TearDown();
  }
};

TEST_F(EnvTimersTest, TimersByNamePointer) {
  static const char kName[] = "flatten";
  EnvTimers_start_timer(env, kName);
  // Volatile keeps the compiler from dropping the loop. It may still take less than a millisecond,
  // so zero is accepted below.
  volatile double sink = 0;
  for (int i = 0; i < 2000000; ++i)
    sink = sink + i * 0.5;
  const long ms = EnvTimers_stop_timer(env, kName);
  EXPECT_GE(ms, 0);
  EnvTimers_print_timer(env, kName, nullptr);
  EXPECT_EQ(errors(), "TIMER flatten # # " + std::to_string(ms) + " # 1 laps # Stopped\n");
  char copy[sizeof kName];
  std::memcpy(copy, kName, sizeof kName);
  EnvTimers_start_timer(env, copy); // same text, another buffer: another timer
  // Timers are keyed by the address of the name, not its characters, so callers must pass the same
  // pointer to start and stop.
  EXPECT_NE(EnvTimers_get_timer(env, copy), EnvTimers_get_timer(env, kName));
  EnvTimers_reset_timer(env, kName);
  EXPECT_EQ(EnvTimers_get_timer(env, kName)->laps(), 0);
  EnvTimers_print_timer(env, copy, "again");
  // Only the beginning is compared, since the time that follows varies between runs.
  EXPECT_EQ(errors().rfind("TIMER flatten # again # ", 0), 0u);
}

TEST_F(EnvTimersTest, StoppingAnUnknownTimerIsAnInternalError) {
  auto *errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  // ErrorMgr_catch returns false when the body raises an error, and the message lands on the
  // captured error stream.
  EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] { EnvTimers_stop_timer(env, "never"); }));
  EXPECT_NE(errors().find("never started"), std::string::npos);
}

} // namespace

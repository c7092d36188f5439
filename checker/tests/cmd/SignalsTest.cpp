// SIGINT while a command runs in interactive mode: the command ends with
// result 1 and "Interrupt"; between commands SIGINT is ignored. In batch mode
// the disposition is never touched.
#include <csignal>

#include "ShellTestEnv.h"

namespace {

int g_after_check = 0;

int interrupted_with_check(PellumEnv *env, int, const char **) {
  std::raise(SIGINT);
  Cmd_check_interrupt(env);
  ++g_after_check;
  return 0;
}

// A loop over items that survives a failing item (a catch point of its
// own inside the command) must not survive the interrupt.
int interrupted_inside_inner_catch(PellumEnv *env, int, const char **) {
  ErrorMgr *errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  for (int item = 0; item < 3; ++item) {
    ErrorMgr_catch(errmgr, [&] {
      if (item == 0) std::raise(SIGINT);
      Cmd_check_interrupt(env);
      ++g_after_check;
    });
  }
  Cmd_check_interrupt(env);
  ++g_after_check;
  return 0;
}

int interrupted_without_check(PellumEnv *, int, const char **) {
  std::raise(SIGINT);
  return 0;
}

class SignalsTest : public ShellTestEnv {
protected:
  void SetUp() override {
    ShellTestEnv::SetUp();
    sigaction(SIGINT, nullptr, &saved_);
  }
  void TearDown() override {
    sigaction(SIGINT, &saved_, nullptr);
    ShellTestEnv::TearDown();
  }

  static bool sigint_ignored() {
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    return now.sa_handler == SIG_IGN;
  }

  struct sigaction saved_ {};
};

TEST_F(SignalsTest, InterruptEndsTheCommandAtItsCheckPoint) {
  ASSERT_TRUE(unset_batch(env));
  g_after_check = 0;
  Cmd_add_command(env, "long", interrupted_with_check, 0, true);
  EXPECT_EQ(run("long; echo not-run"), 1);
  EXPECT_EQ(g_after_check, 0);
  EXPECT_EQ(out(), "Interrupt\n");
  EXPECT_EQ(err(), "");
  EXPECT_TRUE(sigint_ignored());
  EXPECT_EQ(run("echo next"), 0);
  EXPECT_EQ(out(), "next \n");
}

TEST_F(SignalsTest, InterruptIsNotSwallowedByACatchPointInsideTheCommand) {
  ASSERT_TRUE(unset_batch(env));
  g_after_check = 0;
  Cmd_add_command(env, "loop", interrupted_inside_inner_catch, 0, true);
  EXPECT_EQ(run("loop"), 1);
  EXPECT_EQ(g_after_check, 0);
  EXPECT_EQ(out(), "Interrupt\n");
  EXPECT_FALSE(Cmd_interrupt_pending());
  EXPECT_EQ(run("echo next"), 0);
  EXPECT_EQ(out(), "next \n");
}

TEST_F(SignalsTest, InterruptOfANonReentrantCommandWarns) {
  ASSERT_TRUE(unset_batch(env));
  Cmd_add_command(env, "fragile", interrupted_with_check, 0, false);
  EXPECT_EQ(run("fragile"), 1);
  EXPECT_EQ(out(), "Interrupt\n");
  EXPECT_EQ(err(),
            "Warning: Pellum status may be not consistent. Use 'reset' command if needed.\n");
  EXPECT_TRUE(PellumEnv_get_flag(env, CMD_FLAG_REENTRANT));
}

TEST_F(SignalsTest, InterruptNoticedWhenTheCommandReturns) {
  ASSERT_TRUE(unset_batch(env));
  Cmd_add_command(env, "quick", interrupted_without_check, 0, true);
  EXPECT_EQ(run("quick"), 1);
  EXPECT_EQ(out(), "Interrupt\n");
  EXPECT_FALSE(Cmd_interrupt_pending());
}

TEST_F(SignalsTest, BatchModeLeavesSigintAlone) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  EXPECT_EQ(run("echo x"), 0);
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(before.sa_handler, after.sa_handler);
}

} // namespace

// Core initialisation: the order of layer packages, quit and reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreEnvFixture.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/dd/DDMgr.h"

namespace {

// Brings the core up with layer packages that record their calls, then checks the order in which
// start-up, reset and quit run them and what the environment holds afterwards. The callbacks
// append tags to one log that lives as long as the process, so tests clear it before the step they
// measure. Tests that quit the environment themselves first take it away from the fixture and
// point its streams at the console. A second fixture runs the program's last quit over a table of
// cases, with a probe package noting during its own quit whether the environment is exiting.
std::vector<std::string>& calls() {
  static std::vector<std::string> log;
  return log;
}

int noop_command(PellumEnv* /*env*/, int /*argc*/, const char** /*argv*/) { return 0; }

// Registers a command besides logging, so that a test can tell from the command table that the
// package is up. a_quit removes it again, so finding it after a reset means a_init ran a second
// time.
void a_init(PellumEnv* env) {
  calls().push_back("a+");
  Cmd_add_command(env, "_layer_test_cmd", noop_command, 0, true);
}
void a_quit(PellumEnv* env) {
  calls().push_back("a-");
  Cmd_remove_command(env, "_layer_test_cmd");
}
void b_init(PellumEnv* /*env*/) { calls().push_back("b+"); }
void b_quit(PellumEnv* /*env*/) { calls().push_back("b-"); }

// The array order is what the tests observe: initialisation logs "a+" then "b+", quit logs "b-"
// then "a-".
const PellumCoreInitPair kPairs[] = {{a_init, a_quit}, {b_init, b_quit}};

class CoreInitTest : public CoreEnvFixture {
 protected:
  void SetUp() override {
    // The log is static and still holds the tags of an earlier test in the same process, so it is
    // emptied before the packages run.
    calls().clear();
    bring_up(kPairs, 2);
  }
};

TEST_F(CoreInitTest, InitRunsLayerPackagesInOrderAndSetsTheFlag) {
  EXPECT_EQ(calls(), (std::vector<std::string>{"a+", "b+"}));
  EXPECT_TRUE(PellumEnv_get_flag(env_, "_pellum_core_init_"));
  EXPECT_TRUE(PellumEnv_has_value(env_, ENV_OPTS_HANDLER));
  EXPECT_TRUE(PellumEnv_has_value(env_, ENV_ERROR_MANAGER));
  EXPECT_TRUE(PellumEnv_has_value(env_, "preprocessors_list"));
}

TEST_F(CoreInitTest, QuitRunsLayerPackagesInReverseAndEmptiesTheEnvironment) {
  PellumEnv* env = env_;
  // The streams are switched while the stream manager still exists; the quit below removes it from
  // the environment.
  StreamMgr_release_error_stream(streams_);
  StreamMgr_set_error_stream(streams_, stderr);
  StreamMgr_release_output_stream(streams_);
  StreamMgr_set_output_stream(streams_, stdout);
  env_ = nullptr;
  // Drops the "a+" and "b+" of the bring-up, leaving only what the quit logs.
  calls().clear();
  PellumCore_quit(env);
  EXPECT_EQ(calls(), (std::vector<std::string>{"b-", "a-"}));
  // PellumCore_quit empties the environment but does not destroy it, so it can still be queried
  // until PellumEnv_destroy.
  EXPECT_FALSE(PellumEnv_get_flag(env, "_pellum_core_init_"));
  EXPECT_FALSE(PellumEnv_has_value(env, ENV_OPTS_HANDLER));
  EXPECT_FALSE(PellumEnv_has_value(env, ENV_STREAM_MANAGER));
  EXPECT_FALSE(PellumEnv_has_value(env, "preprocessors_list"));
  EXPECT_FALSE(PellumEnv_has_value(env, "_pellum_core_init_funs_"));
  EXPECT_EQ(PellumCore_get_tool_name(), nullptr) << "the identity is freed";
  PellumEnv_destroy(env);
}

TEST_F(CoreInitTest, ResetKeepsOptionsAndReinitialisesLayers) {
  ASSERT_TRUE(OptsHandler_set_option_value(opts(), OPT_VERBOSE_LEVEL, "0"));
  ASSERT_TRUE(OptsHandler_set_option_value(opts(), OPT_INPUT_ORDER_FILE, "order.txt"));
  calls().clear();
  PellumCore_reset(env_);
  // A reset is a full quit in reverse order followed by a full initialisation in forward order, on
  // the same environment.
  EXPECT_EQ(calls(), (std::vector<std::string>{"b-", "a-", "a+", "b+"}));
  EXPECT_EQ(option(OPT_INPUT_ORDER_FILE), "order.txt");
  EXPECT_TRUE(Cmd_command_defined(env_, "_layer_test_cmd"));
  EXPECT_TRUE(PellumEnv_get_flag(env_, "_pellum_core_init_"));
}

TEST_F(CoreInitTest, ResetGivesTheNewDdManagerDynamicReordering) {
  ASSERT_TRUE(OptsHandler_set_option_value(opts(), OPT_VERBOSE_LEVEL, "0"));
  ASSERT_TRUE(OptsHandler_set_option_value(opts(), OPT_DYNAMIC_REORDER, "1"));
  ASSERT_TRUE(OptsHandler_set_option_value(opts(), OPT_REORDER_METHOD, "sift"));
  PellumCore_reset(env_);
  // Fetched only after the reset, because the test is about the manager that the reset created.
  DDMgr* dd = PellumEnv_get<DDMgr>(env_, ENV_DD_MGR);
  ASSERT_NE(dd, nullptr);
  int method = -1;
  EXPECT_NE(dd_reordering_status(dd, &method), 0);
  // The expected number comes from the option handler, so the test does not depend on which value
  // stands for "sift".
  EXPECT_EQ(method, OptsHandler_get_enum_option_value(opts(), OPT_REORDER_METHOD));
}

TEST_F(CoreInitTest, VerboseResetAnnouncesItself) {
  ASSERT_TRUE(OptsHandler_set_option_value(opts(), OPT_VERBOSE_LEVEL, "2"));
  ::testing::internal::CaptureStderr();
  PellumCore_reset(env_);
  const std::string log = ::testing::internal::GetCapturedStderr();
  const std::size_t down = log.find("Shutting down the system...\n");
  const std::size_t reboot = log.find("Shutdown completed, rebooting the system...\n");
  const std::size_t up = log.find("The system is now up and ready\n");
  // The positions are checked for npos first: npos is the largest size_t, so a missing later
  // message would still pass the "less than" checks below.
  ASSERT_NE(down, std::string::npos) << log;
  ASSERT_NE(reboot, std::string::npos) << log;
  ASSERT_NE(up, std::string::npos) << log;
  EXPECT_LT(down, reboot);
  EXPECT_LT(reboot, up);
}

using CoreQuitTest = CoreEnvFixture;

TEST_F(CoreQuitTest, VerboseQuitSaysGoodbyeOnce) {
  ASSERT_TRUE(OptsHandler_set_option_value(opts(), OPT_VERBOSE_LEVEL, "1"));
  // With the error stream on stderr, the text printed by the quit lands in the capture started
  // next.
  PellumEnv* env = take_env_on_console();
  ::testing::internal::CaptureStderr();
  PellumCore_quit(env);
  const std::string log = ::testing::internal::GetCapturedStderr();
  PellumEnv_destroy(env);
  const std::string bye = "\nSuccessful termination\n";
  // Guards the subtraction below: with a shorter log the unsigned difference would wrap round and
  // substr would throw.
  ASSERT_GE(log.size(), bye.size());
  EXPECT_EQ(log.substr(log.size() - bye.size()), bye);
  // The first and the last occurrence coincide only if the message was printed once.
  EXPECT_EQ(log.find(bye), log.rfind(bye));
}

// The program's last quit: every package still quits (a layer package sees
// whether the environment is exiting), the environment is emptied alike, and
// the model's structures are left to the system only when nothing asks for
// the memory back.
struct ExitCase {
  const char* name;
  // Kept as text because it is passed on as an option value.
  const char* verbose_level;
  bool quit_frees;  // the run ended with "quit -s"
  bool leaves;      // the packages may leave their structures unfreed
};

// The probe is a plain function without an object, so it hands its finding to the test through
// this static.
bool& exiting_seen() {
  static bool seen = false;
  return seen;
}
void exit_probe_init(PellumEnv* /*env*/) {}
void exit_probe_quit(PellumEnv* env) { exiting_seen() = PellumCore_is_exiting(env); }
const PellumCoreInitPair kExitProbe[] = {{exit_probe_init, exit_probe_quit}};

class CoreExitTest : public CoreEnvFixture, public ::testing::WithParamInterface<ExitCase> {
 protected:
  void SetUp() override { bring_up(kExitProbe, 1); }
};

TEST_P(CoreExitTest, TheLastQuitLeavesTheModelToTheSystemOnlyWhenNothingAsksForTheMemory) {
  const ExitCase& c = GetParam();
  ASSERT_TRUE(OptsHandler_set_option_value(opts(), OPT_VERBOSE_LEVEL, c.verbose_level));
  // Sets the flag directly instead of running the "quit" command.
  if (c.quit_frees) PellumEnv_set_flag(env_, CMD_FLAG_QUIT_FREES, true);
  PellumEnv* env = take_env_on_console();
  // Starts at the opposite of c.leaves, so that a probe that never ran shows up. In the "plain"
  // case it starts false and must become true, unless the build checks for leaks; in the other two
  // it starts true and must become false.
  exiting_seen() = !c.leaves;
  ::testing::internal::CaptureStderr();
  PellumCore_quit_at_exit(env);
  const std::string log = ::testing::internal::GetCapturedStderr();
  // A build that checks for leaks expects the memory back in every case, even in "plain".
  const bool leaves = c.leaves && !PELLUM_BUILD_CHECKS_LEAKS;
  EXPECT_EQ(exiting_seen(), leaves);
  EXPECT_EQ(PellumCore_is_exiting(env), leaves);
  // These entries must be gone whether or not the structures behind them were freed.
  for (const char* key : {ENV_NODE_MGR, ENV_DD_MGR, ENV_SYMB_TABLE, ENV_HRC_HIERARCHY, ENV_PROP_DB, ENV_OPTS_HANDLER,
                          ENV_STREAM_MANAGER}) {
    EXPECT_FALSE(PellumEnv_has_value(env, key)) << key;
  }
  EXPECT_FALSE(PellumEnv_get_flag(env, "_pellum_core_init_"));
  // The farewell depends on the verbosity alone. The std::string makes this a comparison of text
  // rather than of pointers.
  EXPECT_EQ(log.find("Successful termination") != std::string::npos, std::string(c.verbose_level) != "0");
  PellumEnv_destroy(env);
}

// Each of the last two cases changes one thing against "plain": the flag, or a verbosity of 1.
// Either is enough for the memory to be given back.
INSTANTIATE_TEST_SUITE_P(Cases, CoreExitTest,
                         ::testing::Values(ExitCase{"plain", "0", false, true},
                                           ExitCase{"quit_frees", "0", true, false},
                                           ExitCase{"verbose", "1", false, false}),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// This fixture passes no pairs of its own, so the core comes up without an entry for layer
// packages.
TEST_F(CoreQuitTest, WithoutLayerPackagesOnlyBaseRuns) {
  EXPECT_TRUE(PellumEnv_get_flag(env_, "_pellum_core_init_"));
  EXPECT_FALSE(PellumEnv_has_value(env_, "_pellum_core_init_funs_"));
}

}  // namespace

// Execution of command lines: sequencing, unknown commands, shell escapes,
// "$" references, errors unwinding to the command's catch point, autoexec
// and command registration.
#include <string>

#include "ShellTestEnv.h"
#include "checker/core/cmd/cmdInt.h"

namespace {

int g_calls = 0;

int count_calls(PellumEnv *, int, const char **) {
  ++g_calls;
  return 0;
}

int raise_error(PellumEnv *env, int, const char **) {
  ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "boom\n");
}

int return_seven(PellumEnv *, int, const char **) { return 7; }

using ExecuteTest = ShellTestEnv;

TEST_F(ExecuteTest, CommandsOfALineRunInOrder) {
  EXPECT_EQ(run("echo a;echo b ; echo c"), 0);
  EXPECT_EQ(out(), "a \nb \nc \n");
}

TEST_F(ExecuteTest, EmptyAndCommentLinesRunNothing) {
  for (const char *line : {"", "   ", "  # just a comment", ";;"}) {
    EXPECT_EQ(run(line), 0) << line;
  }
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(), "");
}

TEST_F(ExecuteTest, UnknownCommandStopsTheLine) {
  EXPECT_EQ(run("nosuch x; echo after"), 1);
  EXPECT_EQ(err(), "unknown command 'nosuch'\n");
  EXPECT_EQ(out(), "");
}

TEST_F(ExecuteTest, FailingCommandStopsTheLineAndKeepsItsResult) {
  Cmd_add_command(env, "seven", return_seven, 0, true);
  EXPECT_EQ(run("seven; echo after"), 7);
  EXPECT_EQ(out(), "");
}

TEST_F(ExecuteTest, ShellEscapeTakesTheWholeRestOfTheLine) {
  const std::string file = scratch_dir() + "/escaped";
  EXPECT_EQ(run("!echo 'one; two # three' > " + file), 0);
  EXPECT_EQ(read_file(file), "one; two # three\n");
  EXPECT_EQ(run("  !exit 3; echo not-run"), 3);
  EXPECT_EQ(out(), "");
}

TEST_F(ExecuteTest, ShellCharComesFromTheUserVariable) {
  ASSERT_EQ(run("set shell_char @"), 0);
  out();
  const std::string file = scratch_dir() + "/at";
  EXPECT_EQ(run("@echo x > " + file), 0);
  EXPECT_EQ(read_file(file), "x\n");
  // Once found, the character stays after the variable is gone.
  ASSERT_EQ(run("unset shell_char"), 0);
  EXPECT_EQ(run("@exit 2"), 2);
  EXPECT_EQ(run("!echo"), 1); // no longer an escape: unknown command
  EXPECT_EQ(err(), "unknown command '!echo'\nDid you mean echo? (\"help\" lists every command)\n");
  ASSERT_EQ(run("set shell_char !"), 0);
}

struct SubstCase {
  const char *word;
  const char *expected;
  const char *err;
};

class SubstitutionTest : public ShellTestEnv, public ::testing::WithParamInterface<SubstCase> {};

TEST_P(SubstitutionTest, ReplacesOptionReferences) {
  ASSERT_TRUE(OptsHandler_register_user_option(opts, "dir", "D"));
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "unset_opt", nullptr, true));
  const SubstCase &c = GetParam();
  EXPECT_EQ(Cmd_substitute_variables(env, c.word), c.expected);
  EXPECT_EQ(err(), c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubstitutionTest,
    ::testing::Values(SubstCase{"$dir/f", "D/f", ""}, SubstCase{"$dir:$dir", "D:D", ""},
                      SubstCase{"x$nosuch/y", "x$nosuch/y", ""}, SubstCase{"abc$", "abc", ""},
                      SubstCase{"$:x", ":x", ""}, SubstCase{"$unset_opt", "NULL", ""},
                      SubstCase{"$verbose_level", "0", ""},
                      SubstCase{"$dir$dir", "$dir$dir",
                                "Cannot have nested $ signs, not found termination\n"},
                      SubstCase{"$dir/$dir$x", "D/$dir$x",
                                "Cannot have nested $ signs, not found termination\n"}));

TEST_F(ExecuteTest, ReferencesAreExpandedInCommandWords) {
  ASSERT_TRUE(OptsHandler_register_user_option(opts, "who", "world"));
  EXPECT_EQ(run("echo hello \"$who\" '$who'"), 0);
  EXPECT_EQ(out(), "hello world world \n");
}

TEST_F(ExecuteTest, ValuesHoldingReferencesAreExpandedRecursively) {
  ASSERT_TRUE(OptsHandler_register_user_option(opts, "base", "/b"));
  ASSERT_TRUE(OptsHandler_register_user_option(opts, "sub", "$base/s"));
  EXPECT_EQ(Cmd_substitute_variables(env, "$sub/f"), "/b/s/f");
}

TEST_F(ExecuteTest, SelfReferenceStopsWithAMessage) {
  ASSERT_TRUE(OptsHandler_register_user_option(opts, "loop", "x$loop"));
  const std::string result = Cmd_substitute_variables(env, "$loop");
  EXPECT_NE(result.find("$loop"), std::string::npos);
  EXPECT_NE(err().find("loop"), std::string::npos);
}

TEST_F(ExecuteTest, RemovedUserOptionLeavesTheReference) {
  ASSERT_EQ(run("set tmp 5"), 0);
  ASSERT_EQ(run("unset tmp"), 0);
  EXPECT_EQ(Cmd_substitute_variables(env, "$tmp"), "$tmp");
}

TEST_F(ExecuteTest, ErrorInAHandlerFailsOnlyThatCommand) {
  Cmd_add_command(env, "boom", raise_error, 0, true);
  ErrorMgr *errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  EXPECT_EQ(run("boom; echo not-run"), 1);
  EXPECT_NE(err().find("boom"), std::string::npos);
  EXPECT_EQ(ErrorMgr_get_context_depth(errmgr), 0);
  EXPECT_TRUE(PellumEnv_get_flag(env, CMD_FLAG_REENTRANT));
  EXPECT_EQ(run("echo still here"), 0);
  EXPECT_EQ(out(), "still here \n");
}

TEST_F(ExecuteTest, GuardedExecutionCatchesErrorsOutsideCommands) {
  Cmd_add_command(env, "boom", raise_error, 0, true);
  EXPECT_EQ(Cmd_execute_line_guarded(env, "boom"), 1);
  EXPECT_EQ(Cmd_execute_line_guarded(env, "echo ok"), 0);
}

TEST_F(ExecuteTest, AutoexecRunsAfterEverySuccessfulCommandButNotItsOwn) {
  ASSERT_EQ(run("set autoexec \"echo auto\""), 0);
  out();
  EXPECT_EQ(run("echo x"), 0);
  EXPECT_EQ(out(), "x \nauto \n");
  EXPECT_EQ(run("nosuch"), 1);
  EXPECT_EQ(out(), "");
}

TEST_F(ExecuteTest, ReregisteringReplacesTheCommand) {
  g_calls = 0;
  Cmd_add_command(env, "c", return_seven, 0, true);
  Cmd_add_command(env, "c", count_calls, 0, false);
  EXPECT_EQ(run("c"), 0);
  EXPECT_EQ(g_calls, 1);
  EXPECT_FALSE(Cmd_command_lookup(env, "c")->reentrant);
  EXPECT_TRUE(Cmd_remove_command(env, "c"));
  EXPECT_FALSE(Cmd_remove_command(env, "c"));
  EXPECT_FALSE(Cmd_command_defined(env, "c"));
}

TEST_F(ExecuteTest, RedefinitionIsLoggedAboveVerbosityOne) {
  Logger *logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  std::FILE *log_file = std::tmpfile();
  std::FILE *saved = OStream_release_stream(Logger_get_ostream(logger));
  OStream_set_stream(Logger_get_ostream(logger), log_file);
  Cmd_add_command(env, "c", count_calls, 0, true);
  Cmd_add_command(env, "c", count_calls, 0, true);
  set_verbose_level(env, 2);
  Cmd_add_command(env, "c", count_calls, 0, true);
  const std::string logged = take(log_file);
  OStream_release_stream(Logger_get_ostream(logger));
  OStream_set_stream(Logger_get_ostream(logger), saved);
  std::fclose(log_file);
  EXPECT_EQ(logged, "warning: redefining 'c'\n");
}

TEST_F(ExecuteTest, CopiedDescriptorIsIndependent) {
  Cmd_add_command(env, "c", count_calls, 3, false);
  CommandDescr *copy = CommandDescr_copy(Cmd_command_lookup(env, "c"));
  Cmd_remove_command(env, "c");
  EXPECT_STREQ(copy->name, "c");
  EXPECT_EQ(copy->changes_hierarchy, 3);
  EXPECT_FALSE(copy->reentrant);
  CommandDescr_free(copy);
}

TEST_F(ExecuteTest, DisabledCommandAndArgumentCount) {
  Cmd_add_command(env, "off", Cmd_disabled_command, 0, true);
  EXPECT_EQ(run("off"), 1);
  EXPECT_EQ(err(), "Error: command off is currently disabled\n");
  EXPECT_EQ(Cmd_check_arg_count(env, 3, 1, 2, nullptr, nullptr), 0);
  EXPECT_EQ(Cmd_check_arg_count(env, 3, 2, 2, nullptr, nullptr), 1);
  EXPECT_EQ(err(), "Error: wrong number of non option arguments; given 1 but expected 2.\n");
}

} // namespace

// Alias expansion at the head of commands.
#include <string>

#include "ShellTestEnv.h"

namespace {

using AliasTest = ShellTestEnv;

// Runs alias definitions and uses as shell lines and checks the result code and the text printed.
// The expected text of "echo" has a blank after each word, which makes the order of substituted
// words and arguments visible.
TEST_F(AliasTest, AliasWordsReplaceTheCommandName) {
  ASSERT_EQ(run("alias say echo said"), 0);
  EXPECT_EQ(run("say a b"), 0);
  EXPECT_EQ(out(), "said a b \n");
}

TEST_F(AliasTest, AliasNamingItselfIsExpandedOnce) {
  ASSERT_EQ(run("alias echo echo pre"), 0);
  // Becomes "echo pre x"; the inner "echo" is then taken as the command.
  EXPECT_EQ(run("echo x"), 0);
  EXPECT_EQ(out(), "pre x \n");
}

TEST_F(AliasTest, AliasesExpandThroughOtherAliases) {
  // a1 is defined before a2 exists, so names are resolved at use: "a1 three", "a2 one three",
  // "echo two one three".
  ASSERT_EQ(run("alias a1 a2 one; alias a2 echo two"), 0);
  EXPECT_EQ(run("a1 three"), 0);
  EXPECT_EQ(out(), "two one three \n");
}

TEST_F(AliasTest, WordWithTwoCommandsRunsTheFirstAtOnce) {
  ASSERT_EQ(run("alias two \"echo first; echo second\""), 0);
  EXPECT_EQ(run("two x"), 0);
  // The argument goes to the last command only.
  EXPECT_EQ(out(), "first \nsecond x \n");
}

TEST_F(AliasTest, HistoryReferencesConsumeTheArguments) {
  ASSERT_EQ(run("alias e echo %:1"), 0);
  // "%:1" picks word 1 of the latest event, so the line is recorded by hand first. "extra" is not
  // appended.
  Cmd_history_append(env, "e hello extra");
  EXPECT_EQ(run("e hello extra"), 0);
  EXPECT_EQ(out(), "hello \n");
}

TEST_F(AliasTest, MutualAliasesAreALoop) {
  ASSERT_EQ(run("alias a b; alias b a"), 0);
  EXPECT_EQ(run("a; echo not-run"), 1);
  EXPECT_EQ(err(), "error -- alias loop\n");
  EXPECT_EQ(out(), "");
}

TEST_F(AliasTest, ListingShowsAliasesInNameOrder) {
  ASSERT_EQ(run("alias zz echo z; alias aa echo a b"), 0);
  EXPECT_EQ(run("alias"), 0);
  EXPECT_EQ(out(), "aa\t echo a b\nzz\t echo z\n");
  EXPECT_EQ(run("alias zz"), 0);
  EXPECT_EQ(out(), "zz\t echo z\n");
  EXPECT_EQ(run("alias nosuch"), 0);
  EXPECT_EQ(out(), "");
}

TEST_F(AliasTest, RedefiningAndRemoving) {
  ASSERT_EQ(run("alias x echo 1; alias x echo 2"), 0);
  EXPECT_EQ(run("x"), 0);
  EXPECT_EQ(out(), "2 \n");
  // An unknown name is no error.
  EXPECT_EQ(run("unalias x nosuch"), 0);
  EXPECT_EQ(run("x"), 1);
  EXPECT_EQ(err(), "unknown command 'x'\n");
}

TEST_F(AliasTest, UsageErrors) {
  EXPECT_EQ(run("alias -h"), 1);
  EXPECT_EQ(err(), "usage: alias [-h] [command [string]]\n   -h \t\tPrints the command usage.\n");
  EXPECT_EQ(run("unalias"), 1);
  EXPECT_EQ(err(), "usage: unalias [-h] alias_names\n   -h \t\tPrints the command usage.\n");
}

} // namespace

// History substitution: event and word selectors, prefixes, escapes, quick
// substitution and their failures.
#include <cstring>
#include <string>
#include <vector>

#include "ShellTestEnv.h"

namespace {

struct HistoryCase {
  std::vector<const char *> events;
  const char *line;
  const char *result; // null: the substitution fails
  int changed;
  const char *err;
};

class HistorySubstitutionTest : public ShellTestEnv,
                                public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(HistorySubstitutionTest, Substitutes) {
  const HistoryCase &c = GetParam();
  for (const char *e : c.events)
    Cmd_history_append(env, e);
  std::string line = c.line;
  int changed = -1;
  const char *result = Cmd_history_substitute(env, line.data(), &changed);
  if (c.result == nullptr) {
    EXPECT_EQ(result, nullptr);
  } else {
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, c.result);
    EXPECT_EQ(changed, c.changed);
  }
  EXPECT_EQ(err(), c.err);
}

const std::vector<const char *> kOne = {"cmd arg1 arg2"};
const std::vector<const char *> kThree = {"first a", "second b", "third c"};
const std::vector<const char *> kPrefix = {"echo one", "ls", "echo two"};

INSTANTIATE_TEST_SUITE_P(
    Selectors, HistorySubstitutionTest,
    ::testing::Values(
        HistoryCase{kOne, "%%", "cmd arg1 arg2", 1, ""}, HistoryCase{kOne, "%$", "arg2", 1, ""},
        HistoryCase{kOne, "%*", "arg1 arg2", 1, ""}, HistoryCase{kOne, "%:0", "cmd", 1, ""},
        HistoryCase{kOne, "%:1 x", "arg1 x", 1, ""},
        HistoryCase{kOne, "echo %:3", nullptr, 0, "Bad % arg selector\n"},
        HistoryCase{kThree, "%2", "second b", 1, ""}, HistoryCase{kThree, "%-1", "third c", 1, ""},
        HistoryCase{kThree, "%-3", "first a", 1, ""},
        HistoryCase{kThree, "%-4", nullptr, 0, "Event 0 not found\n"},
        HistoryCase{kThree, "%4", nullptr, 0, "Event 4 not found\n"},
        HistoryCase{kThree, "%0", nullptr, 0, "Event 0 not found\n"},
        HistoryCase{kPrefix, "%ec", "echo two", 1, ""},
        HistoryCase{kPrefix, "%l; x", "ls; x", 1, ""},
        HistoryCase{kPrefix, "%zz", nullptr, 0, "Event not found: zz\n"},
        HistoryCase{{}, "echo %%", nullptr, 0, "Event 0 not found\n"},
        HistoryCase{{}, "echo 50\\%", "echo 50%", 0, ""},
        HistoryCase{{}, "   plain line", "plain line", 0, ""},
        HistoryCase{kPrefix, "^two^three", "echo three", 1, ""},
        HistoryCase{{"a b a"}, "^a^c", "c b a", 1, ""},
        HistoryCase{kPrefix, "^zz^y", nullptr, 0, "Modifier failed\n"},
        HistoryCase{{"single"}, "echo %*", "echo ", 1, ""},
        HistoryCase{kPrefix, "x %", "x echo two", 1, ""},
        HistoryCase{kPrefix, "^two", nullptr, 0, "Modifier failed\n"}));

TEST(HistoryWord, SelectsWords) {
  EXPECT_STREQ(Cmd_history_word("a  b;c\n", -1), "c\n");
  EXPECT_STREQ(Cmd_history_word("a  b;c", -2), "b;c");
  EXPECT_STREQ(Cmd_history_word("  a  b", 0), "a");
  EXPECT_EQ(Cmd_history_word("a", 1), nullptr);
  EXPECT_EQ(Cmd_history_word("a", -2), nullptr);
  const std::string long_word(300, 'x');
  EXPECT_EQ(std::strlen(Cmd_history_word(long_word.c_str(), 0)), 127u);
}

using HistoryTest = ShellTestEnv;

TEST_F(HistoryTest, HistoryCharComesFromTheUserVariable) {
  Cmd_history_append(env, "echo hi");
  ASSERT_TRUE(OptsHandler_register_user_option(opts, "history_char", "@"));
  std::string line = "@@ %";
  int changed = 0;
  EXPECT_STREQ(Cmd_history_substitute(env, line.data(), &changed), "echo hi %");
  // The character stays after the variable is removed.
  OptsHandler_remove_option(opts, "history_char");
  line = "@@";
  EXPECT_STREQ(Cmd_history_substitute(env, line.data(), &changed), "echo hi");
}

TEST_F(HistoryTest, TooLongResultIsRefused) {
  Cmd_history_append(env, std::string(40000, 'x').c_str());
  std::string line = "%% %%";
  int changed = 0;
  EXPECT_EQ(Cmd_history_substitute(env, line.data(), &changed), nullptr);
  EXPECT_NE(err(), "");
}

} // namespace

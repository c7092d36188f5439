// Splitting a command line into words: quotes, comments, separators and
// white-space normalisation.
#include <string>
#include <vector>

#include "ShellTestEnv.h"
#include "checker/core/cmd/cmdInt.h"

namespace {

struct SplitCase {
  const char *line;
  std::vector<std::string> words;
  const char *rest;
  const char *err;
};

class SplitLineTest : public ShellTestEnv, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitLineTest, SplitsFirstCommand) {
  const SplitCase &c = GetParam();
  CmdWords words;
  const char *rest = Cmd_split_line(env, c.line, &words);
  EXPECT_EQ(words, c.words);
  EXPECT_STREQ(rest, c.rest);
  EXPECT_EQ(err(), c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLineTest,
    ::testing::Values(
        SplitCase{"echo a;echo b", {"echo", "a"}, "echo b", ""},
        SplitCase{"echo a ; echo b", {"echo", "a"}, " echo b", ""},
        SplitCase{"echo a # comment; echo b", {"echo", "a"}, "", ""},
        SplitCase{"echo a#b", {"echo", "a"}, "", ""},
        SplitCase{"echo \"a;b\" 'c#d'", {"echo", "a;b", "c#d"}, "", ""},
        SplitCase{"echo \"  a   b  \"", {"echo", "a b "}, "", ""},
        SplitCase{"echo \"it's\" 'say \"hi\"'", {"echo", "it's", "say \"hi\""}, "", ""},
        SplitCase{"echo f'x y", {"echo", "fx", "y"}, "", ""}, SplitCase{"  \t", {}, "", ""},
        SplitCase{"   # only a comment", {}, "", ""}, SplitCase{";echo b", {}, "echo b", ""},
        SplitCase{"echo \"abc def", {"echo", "abc def"}, "", "ignoring unbalanced quote ...\n"},
        SplitCase{"a\tb\n", {"a", "b"}, "", ""}));

} // namespace

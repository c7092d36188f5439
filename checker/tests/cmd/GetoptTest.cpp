// Option parsing of command handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/cmd/UtilGetopt.h"

namespace {

struct GetoptCase {
  std::vector<const char *> argv;
  const char *letters;
  std::string parsed; // each result: the letter, "=arg" when it took one, then ","
  int optind;
  std::string stderr_text;
};

class GetoptTest : public ::testing::TestWithParam<GetoptCase> {};

TEST_P(GetoptTest, ParsesLikeClassicGetopt) {
  const GetoptCase &c = GetParam();
  UtilGetopt opt;
  std::string parsed;
  testing::internal::CaptureStderr();
  for (int r; (r = opt.next(static_cast<int>(c.argv.size()), c.argv.data(), c.letters)) != -1;) {
    parsed += static_cast<char>(r);
    if (opt.optarg != nullptr)
      parsed += std::string("=") + opt.optarg;
    parsed += ",";
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(parsed, c.parsed);
  EXPECT_EQ(opt.optind, c.optind);
  EXPECT_EQ(err, c.stderr_text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetoptTest,
    ::testing::Values(GetoptCase{{"cmd"}, "h", "", 1, ""},
                      GetoptCase{{"cmd", "file"}, "h", "", 1, ""},
                      GetoptCase{{"cmd", "-s", "-x"}, "hsx", "s,x,", 3, ""},
                      GetoptCase{{"cmd", "-sx", "rest"}, "hsx", "s,x,", 2, ""},
                      GetoptCase{{"cmd", "-o", "f", "w"}, "o:", "o=f,", 3, ""},
                      GetoptCase{{"cmd", "-ofile"}, "o:", "o=file,", 2, ""},
                      GetoptCase{{"cmd", "-o"}, "o:", "?,", 2, "cmd: o requires an argument\n"},
                      GetoptCase{{"cmd", "-z"}, "h", "?,", 2, "cmd: unknown option z\n"},
                      GetoptCase{{"cmd", "--", "-h"}, "h", "", 2, ""},
                      GetoptCase{{"cmd", "-", "-h"}, "h", "", 1, ""},
                      GetoptCase{{"cmd", "-h", "x", "-s"}, "hs", "h,", 2, ""}));

TEST(Getopt, ParsersAreIndependent) {
  const char *outer[] = {"outer", "-a", "-b"};
  const char *inner[] = {"inner", "-c"};
  UtilGetopt a;
  EXPECT_EQ(a.next(3, outer, "ab"), 'a');
  UtilGetopt b;
  EXPECT_EQ(b.next(2, inner, "c"), 'c');
  EXPECT_EQ(b.next(2, inner, "c"), -1);
  EXPECT_EQ(a.next(3, outer, "ab"), 'b');
  EXPECT_EQ(a.next(3, outer, "ab"), -1);
  EXPECT_EQ(a.optind, 3);
}

} // namespace

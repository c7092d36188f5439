// Layout of the help and message texts.
#include <gtest/gtest.h>

#include <string>

#include "checker/tests/support/CaptureFile.h"
#include "checker/core/cinit/Cmdline.h"

namespace {

// Runs the help text printer over a table of inputs and compares the whole output, blanks and line
// ends included. The printer writes to a stream, so a helper lets it write to a capture file and
// returns the text. Each row carries its own name, which becomes part of the test's name.
struct WrapCase {
  const char* name;
  std::string text;
  int indent;
  // Owns its text, since one row joins the expected output from temporary pieces.
  std::string expected;
};

std::string wrapped(const std::string& text, int indent) {
  CaptureFile out;
  cinit_print_wrapped(out.get(), text.c_str(), indent);
  return out.text();
}

class WrappedTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrappedTest, LaysOutText) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(wrapped(c.text, c.indent), c.expected);
}

// 11 words of 7 letters: the line breaks at the first blank once 70
// non-blank columns (indentation included) are filled.
const std::string kElevenWords = "aaaaaaa bbbbbbb ccccccc ddddddd eeeeeee fffffff ggggggg hhhhhhh iiiiiii jjjjjjj kkkkkkk";

// Without indentation ten words fill 10 * 7 = 70 columns, so the break follows the tenth. With 20
// columns of indentation seven words reach only 69, so the break comes after the eighth, at 76.
// The blank at the break stays at the end of the line. An empty text gives the indentation without
// a line end, while a text that already ends in a newline gets no second one.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrappedTest,
    ::testing::Values(
        WrapCase{"plain", "prints out current message", 6, "      prints out current message\n"},
        WrapCase{"no_indent", "abc def", 0, "abc def\n"},
        WrapCase{"negative_indent_is_zero", "abc", -3, "abc\n"},
        WrapCase{"collapses_blanks", "a   b    c", 0, "a b c\n"},
        WrapCase{"drops_leading_and_trailing_blanks", "   a b   ", 2, "  a b\n"},
        WrapCase{"empty_text_prints_only_indent", "", 3, "   "},
        WrapCase{"inner_newline_indents_next_line", "first\nsecond", 4, "    first\n    second\n"},
        WrapCase{"repeated_newlines_collapse", "a\n\nb", 0, "a\nb\n"},
        WrapCase{"trailing_newline_gives_one_newline", "abc\n", 0, "abc\n"},
        WrapCase{"breaks_after_column_70", kElevenWords, 0,
                 "aaaaaaa bbbbbbb ccccccc ddddddd eeeeeee fffffff ggggggg hhhhhhh iiiiiii jjjjjjj \n"
                 "kkkkkkk\n"},
        WrapCase{"continuation_lines_are_indented", kElevenWords, 20,
                 std::string(20, ' ') +
                     "aaaaaaa bbbbbbb ccccccc ddddddd eeeeeee fffffff ggggggg hhhhhhh \n" +
                     std::string(20, ' ') + "iiiiiii jjjjjjj kkkkkkk\n"}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

}  // namespace

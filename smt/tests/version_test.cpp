// The version line: its pieces in order, no line break, owned by the caller.
#include "smt/api/qsol.h"
#include "smt/env/Version.h"

#include <gtest/gtest.h>

#include <regex>

TEST(Version, LineLayout)
{
    char *text = qsol_get_version();
    ASSERT_NE(text, nullptr);
    std::string line(text);
    qsol_free(text);
    EXPECT_EQ(line, qsol::version_line());
    EXPECT_EQ(line.find('\n'), std::string::npos);
    std::regex layout(R"(Quorin5 version [0-9a-f]{12} \([A-Z][a-z]{2} [ 0-9]\d \d{4} \d\d:\d\d:\d\d, gmp [0-9.]+, gcc \d+\.\d+\.\d+(, (32|64)-bit)?\))");
    EXPECT_TRUE(std::regex_match(line, layout)) << line;
    EXPECT_EQ(qsol::version_product(), "Quorin5");
    EXPECT_EQ(qsol::version_notice().back(), '\n');
}

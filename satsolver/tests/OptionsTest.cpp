// Parsing, range checks, help lines and registry order of the solver options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "satsolver/Options.h"

using namespace Lumisat;

namespace {

TEST(OptionsTest, RegistryHoldsSimpThenCore) {
  Vector<Option*>& reg = optionRegistry();
  ASSERT_GE(reg.size(), 19);
  EXPECT_STREQ(reg[0]->name, "asymm");
  EXPECT_STREQ(reg[6]->name, "simp-gc-frac");
  EXPECT_STREQ(reg[7]->name, "var-decay");
  EXPECT_STREQ(reg[18]->name, "min-learnts");
  EXPECT_STREQ(reg[7]->category, "CORE");
}

TEST(OptionsTest, ParsesWordsOfItsOwnName) {
  IntOption i("TEST", "lim", "", 5, -1, 100);
  DoubleOption d("TEST", "frac", "", 0.5, 0, 1, false, true);
  BoolOption b("TEST", "flag", "", true);
  struct Case {
    Option* opt;
    const char* word;
    bool accepted;
  } cases[] = {
      {&i, "-lim=-1", true},   {&i, "-lim=20abc", true}, {&i, "-lim=", false},  {&i, "-lim=abc", false},
      {&i, "-limit=3", false}, {&i, "lim=3", false},     {&d, "-frac=1", true}, {&d, "-frac=0.01", true},
      {&b, "-no-flag", true},  {&b, "-noflag", false},   {&b, "-flag=1", false}, {&b, "-flag", true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.opt->parseArgument(c.word), c.accepted) << c.word;
  EXPECT_EQ(i.value, 20);
  EXPECT_TRUE(b.value);
  EXPECT_EQ(d.value, 0.01);
}

TEST(OptionsTest, OutOfRangeIntegersAreClampedThenChecked) {
  IntOption wide("TEST", "wide", "", 0, INT32_MIN, INT32_MAX);
  EXPECT_TRUE(wide.parseArgument("-wide=99999999999"));
  EXPECT_EQ(wide.value, INT32_MAX);
}

TEST(OptionsDeathTest, ValuesOutsideTheRangeEndTheProcess) {
  EXPECT_EXIT(options::clLim.parseArgument("-cl-lim=-2"), ::testing::ExitedWithCode(1),
              "ERROR! value <-2> is too small for option \"cl-lim\".");
  EXPECT_EXIT(options::simpGcFrac.parseArgument("-simp-gc-frac=0"), ::testing::ExitedWithCode(1),
              "too small for option \"simp-gc-frac\"");
  EXPECT_EXIT(options::ccminMode.parseArgument("-ccmin-mode=3"), ::testing::ExitedWithCode(1),
              "ERROR! value <3> is too large for option \"ccmin-mode\".");
}

std::string helpOf(const Option& o, bool verbose) {
  testing::internal::CaptureStderr();
  o.printHelp(verbose);
  return testing::internal::GetCapturedStderr();
}

TEST(OptionsTest, HelpLines) {
  EXPECT_EQ(helpOf(options::grow, false), "  -grow         = <int32>  [imin .. imax] (default: 0)\n");
  EXPECT_EQ(helpOf(options::clLim, false), "  -cl-lim       = <int32>  [  -1 .. imax] (default: 20)\n");
  EXPECT_EQ(helpOf(options::simpGcFrac, false), "  -simp-gc-frac = <double> (   0 ..  inf) (default: 0.5)\n");
  EXPECT_EQ(helpOf(options::elim, false), "  -elim, -no-elim                         (default: on)\n");
  EXPECT_EQ(helpOf(options::luby, true),
            "  -luby, -no-luby                         (default: on)\n\n        Use the Luby restart sequence\n\n");
}

}  // namespace

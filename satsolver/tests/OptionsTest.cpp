// Parsing, range checks, help lines and order of the solver options, and
// that each solver reads the option set it is given and nothing else.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "satsolver/Options.h"
#include "satsolver/SimpSolver.h"

using namespace Lumisat;

namespace {

TEST(OptionsTest, SetHoldsSimpThenCore) {
  SolverOptions o;
  const Vector<Option*>& all = o.all();
  // Positions are part of what is checked: seven options at 0 to 6, then twelve at 7 to 18. An
  // added option shifts those behind it, so the size, the boundary 7 in the loop and the named
  // indexes have to change together.
  ASSERT_EQ(all.size(), 19);
  EXPECT_STREQ(all[0]->name, "asymm");
  EXPECT_STREQ(all[6]->name, "simp-gc-frac");
  EXPECT_STREQ(all[7]->name, "var-decay");
  EXPECT_STREQ(all[18]->name, "min-learnts");
  for (int i = 0; i < all.size(); i++) EXPECT_STREQ(all[i]->category, i < 7 ? "SIMP" : "CORE") << all[i]->name;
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
  // The words run in order on the same three options, so the values checked below are those of the
  // last accepted word. "-lim=20abc" stores its leading number 20 and the rejected words after it
  // leave that alone; "-no-flag" clears b and the final "-flag" sets it again.
  for (const Case& c : cases) EXPECT_EQ(c.opt->parseArgument(c.word), c.accepted) << c.word;
  EXPECT_EQ(i.value, 20);
  EXPECT_TRUE(b.value);
  EXPECT_EQ(d.value, 0.01);
}

TEST(OptionsTest, OutOfRangeIntegersAreClampedThenChecked) {
  IntOption wide("TEST", "wide", "", 0, INT32_MIN, INT32_MAX);
  // The number does not fit in 32 bits. It is first cut to 2147483647, which is the upper end of
  // this option's range and therefore passes the check.
  EXPECT_TRUE(wide.parseArgument("-wide=99999999999"));
  EXPECT_EQ(wide.value, INT32_MAX);
}

TEST(OptionsDeathTest, ValuesOutsideTheRangeEndTheProcess) {
  SolverOptions o;
  // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run and o
  // stays unchanged here.
  EXPECT_EXIT(o.clLim.parseArgument("-cl-lim=-2"), ::testing::ExitedWithCode(1),
              "ERROR! value <-2> is too small for option \"cl-lim\".");
  // Zero is refused although the range starts there, because that end is open; the help line shows
  // it as a round bracket.
  EXPECT_EXIT(o.simpGcFrac.parseArgument("-simp-gc-frac=0"), ::testing::ExitedWithCode(1),
              "too small for option \"simp-gc-frac\"");
  EXPECT_EXIT(o.parseArgument("-ccmin-mode=3"), ::testing::ExitedWithCode(1),
              "ERROR! value <3> is too large for option \"ccmin-mode\".");
}

std::string helpOf(const Option& o, bool verbose) {
  // The capture has to start before printHelp, which writes to stderr, and fetching the text also
  // ends it.
  testing::internal::CaptureStderr();
  o.printHelp(verbose);
  return testing::internal::GetCapturedStderr();
}

TEST(OptionsTest, HelpLines) {
  SolverOptions o;
  EXPECT_EQ(helpOf(o.grow, false), "  -grow         = <int32>  [imin .. imax] (default: 0)\n");
  EXPECT_EQ(helpOf(o.clLim, false), "  -cl-lim       = <int32>  [  -1 .. imax] (default: 20)\n");
  EXPECT_EQ(helpOf(o.simpGcFrac, false), "  -simp-gc-frac = <double> (   0 ..  inf) (default: 0.5)\n");
  EXPECT_EQ(helpOf(o.elim, false), "  -elim, -no-elim                         (default: on)\n");
  EXPECT_EQ(helpOf(o.luby, true),
            "  -luby, -no-luby                         (default: on)\n\n        Use the Luby restart sequence\n\n");
  EXPECT_TRUE(o.parseArgument("-no-elim"));
  // The text after "default:" follows the current value, so it reads off once "-no-elim" has been
  // parsed.
  EXPECT_EQ(helpOf(o.elim, false), "  -elim, -no-elim                         (default: off)\n");
}

// A set's words reach the solvers made from it, and only them: a solver
// made before, after or without it keeps the defaults, and changing the set
// later changes no solver.
TEST(OptionsTest, EachSolverReadsTheSetItIsGiven) {
  SimpSolver before;
  SolverOptions tuned;
  struct Case {
    const char* word;
    bool known;
  } words[] = {{"-rnd-freq=0.25", true}, {"-no-luby", true}, {"-rfirst=7", true},
               {"-cl-lim=5", true},      {"-no-elim", true}, {"-no-such-option", false}};
  // An unknown word just returns false, unlike a known option with a value out of range, which
  // ends the process.
  for (const Case& c : words) EXPECT_EQ(tuned.parseArgument(c.word), c.known) << c.word;
  SimpSolver simp(tuned);
  Solver core(false, tuned);
  SimpSolver after;
  // Both solvers already exist, so they must still show the 7 they read when constructed.
  tuned.parseArgument("-rfirst=9");

  for (const Solver* s : {static_cast<const Solver*>(&simp), static_cast<const Solver*>(&core)}) {
    EXPECT_EQ(s->randomFrequency, 0.25);
    EXPECT_FALSE(s->useLuby);
    EXPECT_EQ(s->restartBase, 7);
  }
  EXPECT_EQ(simp.clauseLimit, 5);
  EXPECT_FALSE(simp.useElim);
  for (const SimpSolver* s : {&before, &after}) {
    EXPECT_EQ(s->randomFrequency, 0);
    EXPECT_TRUE(s->useLuby);
    EXPECT_EQ(s->restartBase, 100);
    EXPECT_EQ(s->clauseLimit, 20);
    EXPECT_TRUE(s->useElim);
  }
}

}  // namespace

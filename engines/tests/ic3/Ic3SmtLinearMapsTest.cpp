// Plain IC3 on the SMT road (-a ic3) against IC3 with implicit abstraction
// (-a aic3) on random real maps x := p * x + q, with p written as a division
// by a constant, a product with a decimal or a difference (x / 2, x * 0.5,
// x - x / 2, 3 * x / 4), and bounds on x. Where the reachable values close
// in on the bound (x := x / 2 against x > 0), the interpolant of each frame
// hugged them and plain IC3 blocked a tighter cube at every frame without
// end, where the abstraction proved the 1-inductive invariant at once.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engines/tests/EnginesShell.h"

namespace {

std::string verdict_of(const std::string& out) {
  for (const char* v : {"is true", "is false", "is unknown"})
    if (out.find(v) != std::string::npos) return std::string(v).substr(3);
  return "none";
}

TEST(Ic3SmtLinearMaps, PlainIc3DecidesWhatTheAbstractionDecides) {
  const char* maps[] = {"x / 2",  "x * 0.5",       "x - x / 2", "3 * x / 4", "x / 3", "2 * x / 3",
                        "-x / 2", "x / 4 + 1 / 2", "2 * x",     "x / 2 + 1", "x",     "x * 1.5 - 1"};
  const char* inits[] = {"1", "2", "1 / 2", "-1", "3"};
  const char* bounds[] = {"x > 0", "x >= 0", "x < 4", "x <= 3", "x > -1", "x >= 1 / 4", "x < 2"};
  std::mt19937 rng(1231);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  int proved = 0;
  for (int draw = 0; draw < 24; ++draw) {
    const std::string map = maps[draw < 12 ? draw : pick(12)];
    const std::string model = std::string("MODULE main\nVAR x : real;\nINIT x = ") + inits[pick(5)] +
                              ";\nTRANS next(x) = " + map + ";\nINVARSPEC " + bounds[pick(7)] + "\n";
    std::string reference;
    {
      EnginesShell m;
      ASSERT_TRUE(m.load(model, {"go_qsol"})) << m.err();
      ASSERT_EQ(0, m.run("check_invar_ic3 -a aic3 -k 20")) << m.err();
      reference = verdict_of(m.out());
    }
    if (reference != "true" && reference != "false") continue;
    EnginesShell m;
    ASSERT_TRUE(m.load(model, {"go_qsol"})) << m.err();
    ASSERT_EQ(0, m.run("check_invar_ic3 -a ic3 -k 20")) << m.err();
    EXPECT_EQ(reference, verdict_of(m.out())) << model << m.out();
    proved += reference == "true";
  }
  EXPECT_GT(proved, 0);
}

}  // namespace

// yorl_FR: its usage, the checks of its init and goal texts, and its
// refusals: without a synthesis specification, before the SMT encoding of
// the model exists, and (the planner's abstraction being unavailable) after
// every check, always with status 1; the -o file then tells that the
// abstraction failed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engines/core/OmbrelCore.h"
#include "engines/shell/OmbrelShell.h"
#include "safety/core/synth/synth.h"
#include "safety/tests/synth/SynthFixtures.h"

using namespace synth_test;

namespace {

struct Step {
  const char* line;
  const char* err;  // part of the error stream
};

void run_steps(ModelShell& m, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    EXPECT_EQ(1, m.run(s.line)) << s.line;
    EXPECT_TRUE(contains(m.err(), s.err)) << s.line << ": " << m.err();
  }
}

TEST(YorlFR, RefusesUntilItCanPlan) {
  // With the engines layer, for go_qsol.
  ModelShell m({{OmbrelCore_init, OmbrelCore_quit},
                {OmbrelShell_init, OmbrelShell_quit},
                {VantorCore_init, VantorCore_quit},
                {VantorShell_init, VantorShell_quit}});
  ASSERT_TRUE(m.load(kValve, {"go"}));
  run_steps(m, {
                   {"yorl_FR -h", "  -g <goal_expr> \tSpecifies goal expression.\n"},
                   {"yorl_FR -x", "yorl_FR -i <init_expr> -g <goal_expr> [-o <filename>] [-h]\n"},
                   {"yorl_FR left_over", "  -h \t\t\tPrints the command usage.\n"},
                   {"yorl_FR -i \"stuck &\"", "Invalid INIT expression.\n"},
                   {"yorl_FR -i nothere", "Invalid INIT expression.\n"},
                   {"yorl_FR -i \"stuck & sw\"", "INIT expressions must be defined on state variables.\n"},
                   {"yorl_FR -g \"flow | \"", "Invalid GOAL expression.\n"},
                   {"yorl_FR -g \"f\"", "GOAL expressions must be defined on state variables.\n"},
                   {"yorl_FR -g flow", "FDIR Specification is missing. Aborting...\n"},
               });
  ASSERT_NE(nullptr, synth_get_spec(m.env(), true));
  run_steps(m, {{"yorl_FR -i !stuck -g flow", "SMT model not built. Use the 'go_qsol' command.\n"}});
  ASSERT_EQ(0, m.run("go_qsol")) << m.err();
  const std::string kept = m.write_temp("kept\n");
  run_steps(m, {{("yorl_FR -i !stuck -g flow -o " + kept).c_str(), "cannot compute the abstract machine"},
                {"yorl_FR", "no recovery was planned"}});
  std::ifstream in(kept);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ("\n-- Computing the abstraction\n\n-- Computation of the abstraction failed\n", text.str());
  // The FDIR record exists (created for the specification), without plans.
  ASSERT_TRUE(PellumEnv_has_value(m.env(), SYNTH_FDIR));
  EXPECT_EQ(nullptr, static_cast<SynthFdir*>(PellumEnv_get_value(m.env(), SYNTH_FDIR))->timed_plans);
}

}  // namespace

// check_invar_bmc_itp: every algorithm against the BDD engine's verdicts on
// a table of small models, counterexamples re-executed, the bound, and the
// refusals.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "engines/tests/EnginesShell.h"

namespace {

std::map<std::string, std::string> verdicts(const std::string& out) { return engines_verdicts(out); }

constexpr const char* kModels[] = {
    R"(MODULE main
IVAR i : boolean;
VAR x : 0..5; b : boolean;
ASSIGN init(x) := 0; next(x) := case x < 4 : x + 1; TRUE : 0; esac;
  init(b) := FALSE; next(b) := i;
INVARSPEC x < 5
INVARSPEC x < 4
INVARSPEC !(b & i)
)",
    R"(MODULE main
VAR a : boolean; c : 0..7;
ASSIGN init(a) := FALSE; next(a) := !a;
  init(c) := 0; next(c) := case a & c < 6 : c + 2; TRUE : c; esac;
INVARSPEC c != 5
INVARSPEC c != 4
INVARSPEC a -> c < 7
)",
    // A combinational assignment is an invariant constraint, which two
    // neighbouring steps of the unrolling share: each interpolation group
    // needs its own clause variables for it (a shared one once reached an
    // interpolant and stopped the sequence engine with an internal error).
    R"(MODULE main
VAR x : 0..7; y : 0..7;
ASSIGN init(x) := 7; next(x) := y; y := x;
INVARSPEC x != 6
INVARSPEC y = 7
)",
};

class BmcItpAlgorithms : public ::testing::TestWithParam<const char*> {};

TEST_P(BmcItpAlgorithms, AgreeWithBddAndTracesReexecute) {
  for (const char* model : kModels) {
    EnginesShell m;
    ASSERT_TRUE(m.build_model(model)) << m.err();
    ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
    ASSERT_EQ(0, m.run("bmc_setup")) << m.err();
    ASSERT_EQ(0, m.run("check_invar")) << m.err();
    const auto bdd = verdicts(m.out());
    int falses = 0;
    for (const auto& [p, v] : bdd) falses += v == "false";
    // Resets the statuses the BDD check set.
    ASSERT_EQ(0, m.run("reset")) << m.err();
    ASSERT_TRUE(m.build_model(model)) << m.err();
    ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
    ASSERT_EQ(0, m.run("bmc_setup")) << m.err();
    ASSERT_EQ(0, m.run(std::string("check_invar_bmc_itp -k 10 -a ") + GetParam())) << m.err();
    auto expected = bdd;
    // Bounded model checking proves nothing: it reports the false ones.
    if (std::string(GetParam()) == "falsification2") std::erase_if(expected, [](const auto& e) { return e.second == "true"; });
    EXPECT_EQ(expected, verdicts(m.out())) << m.out();
    for (int t = 1; t <= falses; ++t) {
      ASSERT_EQ(0, m.run("execute_traces " + std::to_string(t))) << m.err();
      EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << m.out() << m.err();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, BmcItpAlgorithms,
                         ::testing::Values("mcmillan", "itp_seq", "mcmillan2", "itp_seq2", "avy", "falsification2"));

TEST(BmcItp, BoundsSelectionAndRefusals) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kModels[0])) << m.err();
  EXPECT_EQ(1, m.run("check_invar_bmc_itp"));  // no BMC set-up yet
  ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
  ASSERT_EQ(0, m.run("bmc_setup")) << m.err();
  EXPECT_EQ(1, m.run("check_invar_bmc_itp -a nosuch"));
  EXPECT_NE(std::string::npos, m.err().find("Algorithm \"nosuch\" does not exist.")) << m.err();
  EXPECT_EQ(1, m.run("check_invar_bmc_itp -h"));
  EXPECT_NE(std::string::npos, m.err().find("usage: check_invar_bmc_itp [-h]"));
  EXPECT_EQ(1, m.run("check_invar_bmc_itp -n 0 -P x"));
  // A bound too short for the counterexample of depth 4: no verdict.
  ASSERT_EQ(0, m.run("check_invar_bmc_itp -n 1 -k 2")) << m.err();
  EXPECT_TRUE(verdicts(m.out()).empty()) << m.out();
  EXPECT_NE(std::string::npos, m.out().find("-- no proof or counterexample found with bound 2")) << m.out();
  // The sequence engine stops after its initial check with bound 0.
  ASSERT_EQ(0, m.run("check_invar_bmc_itp -a itp_seq -n 1 -k 0")) << m.err();
  EXPECT_TRUE(verdicts(m.out()).empty()) << m.out();
  // A property checked already is skipped.
  ASSERT_EQ(0, m.run("check_invar_bmc_itp -p \"x <= 5\"")) << m.err();
  EXPECT_EQ(1u, verdicts(m.out()).size());
  EXPECT_EQ(1, m.run("check_invar_bmc_itp -P nosuch"));
  // Without counterexamples the verdict has no size.
  ASSERT_EQ(0, m.run("unset counter_examples"));
  ASSERT_EQ(0, m.run("check_invar_bmc_itp -n 2")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("is false.\n")) << m.out();
}

}  // namespace

// The shell's bounded falsification over circuits read from AIGER (the
// circuit unrolled frame by frame, its cones converted to CNF cut by cut):
// on drawn circuits whose gates mix trees read once with gates read by
// many, the verdict within a bound past the number of states is the BDD
// engine's, and every counterexample re-executes on the model.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engines/tests/EnginesShell.h"

namespace {

// Inputs, latches starting at 0, 1 or free, and gates whose operands are
// mostly the few signals just before them (trees of gates read once) and
// at times any earlier signal (gates read by many), one bad-state output.
std::string drawn_circuit(std::mt19937& rng, unsigned latches) {
  const unsigned inputs = 1 + rng() % 3, gates = 6 + rng() % 40;
  const unsigned maxvar = inputs + latches + gates;
  std::string text = "aag " + std::to_string(maxvar) + " " + std::to_string(inputs) + " " + std::to_string(latches) +
                     " 0 " + std::to_string(gates) + " 1\n";
  auto literal = [&](unsigned below) {  // a signal among variables 1..below
    const unsigned var = rng() % 3 != 0 && below > 4 ? below - rng() % 4 : 1 + rng() % below;
    return std::to_string(2 * var + rng() % 2);
  };
  for (unsigned i = 0; i < inputs; ++i) text += std::to_string(2 * (1 + i)) + "\n";
  for (unsigned l = 0; l < latches; ++l) {
    const unsigned lit = 2 * (1 + inputs + l);
    const unsigned reset = rng() % 3;
    text += std::to_string(lit) + " " + literal(maxvar) + " " +
            (reset == 2 ? std::to_string(lit) : std::to_string(reset)) + "\n";
  }
  text += std::to_string(2 * maxvar + rng() % 2) + "\n";
  for (unsigned g = 0; g < gates; ++g) {
    const unsigned lhs = 2 * (1 + inputs + latches + g);
    text += std::to_string(lhs) + " " + literal(lhs / 2 - 1) + " " + literal(lhs / 2 - 1) + "\n";
  }
  return text;
}

TEST(BmcCircuitRoad, FalsificationWithinTheStateCountGivesTheBddVerdict) {
  std::mt19937 rng(117);
  int violated = 0;
  for (int draw = 0; draw < 120; ++draw) {
    const unsigned latches = 1 + rng() % 5;
    const std::string circuit = drawn_circuit(rng, latches);
    const int bound = (1 << latches) + 1;
    const std::string step = rng() % 3 == 0 ? " -K 3" : "";
    std::string want;
    {
      EnginesShell m;
      ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(circuit))) << m.err() << circuit;
      ASSERT_EQ(0, m.run("go")) << m.err();
      ASSERT_EQ(0, m.run("check_invar")) << m.err();
      const auto verdicts = engines_verdicts(m.out());
      ASSERT_EQ(1u, verdicts.size()) << m.out() << circuit;
      want = verdicts.begin()->second;
    }
    EnginesShell m;
    ASSERT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(circuit))) << m.err() << circuit;
    ASSERT_EQ(0, m.run("encode_variables")) << m.err();
    ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
    ASSERT_EQ(0, m.run("bmc_setup")) << m.err();
    ASSERT_EQ(0, m.run("check_invar_bmc_inc -a falsification -k " + std::to_string(bound) + step)) << m.err();
    const auto verdicts = engines_verdicts(m.out());
    const std::string got = verdicts.empty() ? "true" : verdicts.begin()->second;
    ASSERT_EQ(want, got) << m.out() << circuit;
    if (got != "false") continue;
    ++violated;
    ASSERT_EQ(0, m.run("execute_traces")) << m.err() << circuit;
    EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << m.out() << circuit;
  }
  // The draws reach both verdicts.
  EXPECT_GT(violated, 10);
  EXPECT_LT(violated, 110);
}

}  // namespace

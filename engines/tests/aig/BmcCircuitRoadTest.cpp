// The shell's bounded falsification over circuits read from AIGER (the
// circuit unrolled frame by frame, its cones converted to CNF cut by cut):
// on drawn circuits whose gates mix trees read once with gates read by
// many, and on drawn circuits of multiplexers, exclusive ors and chains of
// conjunctions (the shapes whose cuts are chosen apart), the verdict within
// a bound past the number of states is the BDD engine's, and every
// counterexample re-executes on the model.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

// Inputs, latches starting at 0, 1 or free, and blocks of gates of the
// shapes the conversion treats apart: a conjunction of two, a multiplexer
// (three gates), an exclusive or (three gates, either sign), a chain
// conjoining three to seven signals; each block reads the signals just
// before it or at times any earlier one, and at times a later block reads
// a gate inside an earlier block too (so a block's gates have one reader
// or many). One bad-state output: a late signal and one more.
std::string drawn_shaped_circuit(std::mt19937& rng, unsigned latches) {
  const unsigned inputs = 1 + rng() % 3;
  std::vector<unsigned> signals;  // literals
  for (unsigned v = 1; v <= inputs + latches; ++v) signals.push_back(2 * v);
  std::vector<unsigned> inner;  // literals of gates inside blocks
  std::string gates;
  unsigned next_var = inputs + latches + 1, count = 0;
  auto pick_any = [&]() {
    if (!inner.empty() && rng() % 8 == 0) return inner[rng() % inner.size()] ^ (rng() % 2);
    const size_t n = signals.size();
    const size_t at = rng() % 3 != 0 && n > 6 ? n - 1 - rng() % 6 : rng() % n;
    return signals[at] ^ (rng() % 2);
  };
  // A signal of another variable than `other` (a few tries).
  auto pick = [&](unsigned other = 0) {
    unsigned x = pick_any();
    for (int i = 0; i < 3 && x / 2 == other / 2; ++i) x = pick_any();
    return x;
  };
  auto gate = [&](unsigned a, unsigned b) {
    const unsigned lhs = 2 * next_var++;
    gates += std::to_string(lhs) + " " + std::to_string(a) + " " + std::to_string(b) + "\n";
    ++count;
    return lhs;
  };
  const unsigned blocks = 6 + rng() % 16;
  for (unsigned k = 0; k < blocks; ++k) {
    unsigned out = 0;
    switch (rng() % 4) {
      case 0: {
        const unsigned a = pick();
        out = gate(a, pick(a));
        break;
      }
      case 1:
      case 2: {  // s ? t : e, or an exclusive or when e is !t
        const unsigned sel = pick(), then = pick(sel);
        const unsigned otherwise = rng() % 2 == 0 ? then ^ 1 : pick(sel);
        const unsigned a = gate(sel, then), b = gate(sel ^ 1, otherwise);
        inner.push_back(a);
        inner.push_back(b);
        out = gate(a ^ 1, b ^ 1) ^ 1;
        break;
      }
      default: {
        out = pick();
        for (unsigned w = 2 + rng() % 6; w > 0; --w) {
          out = gate(out, pick(out));
          inner.push_back(out);
        }
      }
    }
    signals.push_back(out ^ (rng() % 2));
  }
  // The bad state: two late signals at once (one bit alone is mostly hit
  // at once).
  const unsigned late = signals[signals.size() - 1 - rng() % 3];
  const unsigned bad = gate(late, pick(late));
  const unsigned maxvar = next_var - 1;
  std::string text = "aag " + std::to_string(maxvar) + " " + std::to_string(inputs) + " " + std::to_string(latches) +
                     " 0 " + std::to_string(count) + " 1\n";
  for (unsigned i = 0; i < inputs; ++i) text += std::to_string(2 * (1 + i)) + "\n";
  for (unsigned l = 0; l < latches; ++l) {
    const unsigned lit = 2 * (1 + inputs + l);
    const unsigned reset = rng() % 3;
    text += std::to_string(lit) + " " + std::to_string(signals[rng() % signals.size()] ^ (rng() % 2)) + " " +
            (reset == 2 ? std::to_string(lit) : std::to_string(reset)) + "\n";
  }
  text += std::to_string(bad) + "\n";
  return text + gates;
}

// Draws circuits and checks the falsification road within a bound past the
// number of states against the BDD engine's verdict, re-executing every
// counterexample; returns the number of violated draws.
template <typename Draw>
int check_against_bdd_verdicts(std::mt19937& rng, int draws, Draw draw) {
  int violated = 0;
  for (int d = 0; d < draws; ++d) {
    const unsigned latches = 1 + rng() % 5;
    const std::string circuit = draw(rng, latches);
    const int bound = (1 << latches) + 1;
    const std::string step = rng() % 3 == 0 ? " -K 3" : "";
    std::string want;
    {
      EnginesShell m;
      EXPECT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(circuit))) << m.err() << circuit;
      EXPECT_EQ(0, m.run("go")) << m.err();
      EXPECT_EQ(0, m.run("check_invar")) << m.err();
      const auto verdicts = engines_verdicts(m.out());
      EXPECT_EQ(1u, verdicts.size()) << m.out() << circuit;
      if (verdicts.size() != 1) return violated;
      want = verdicts.begin()->second;
    }
    EnginesShell m;
    EXPECT_EQ(0, m.run("read_aiger_model -i " + m.write_temp(circuit))) << m.err() << circuit;
    EXPECT_EQ(0, m.run("encode_variables")) << m.err();
    EXPECT_EQ(0, m.run("build_boolean_model")) << m.err();
    EXPECT_EQ(0, m.run("bmc_setup")) << m.err();
    EXPECT_EQ(0, m.run("check_invar_bmc_inc -a falsification -k " + std::to_string(bound) + step)) << m.err();
    const auto verdicts = engines_verdicts(m.out());
    const std::string got = verdicts.empty() ? "true" : verdicts.begin()->second;
    EXPECT_EQ(want, got) << m.out() << circuit;
    if (want != got) return violated;
    if (got != "false") continue;
    ++violated;
    EXPECT_EQ(0, m.run("execute_traces")) << m.err() << circuit;
    EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << m.out() << circuit;
  }
  return violated;
}

TEST(BmcCircuitRoad, FalsificationWithinTheStateCountGivesTheBddVerdict) {
  std::mt19937 rng(117);
  const int violated = check_against_bdd_verdicts(rng, 120, drawn_circuit);
  // The draws reach both verdicts.
  EXPECT_GT(violated, 10);
  EXPECT_LT(violated, 110);
}

// The same on circuits built of multiplexers, exclusive ors and chains of
// conjunctions read once or by many: the shapes whose cuts are chosen apart.
TEST(BmcCircuitRoad, FalsificationOnMultiplexersExclusiveOrsAndChainsGivesTheBddVerdict) {
  std::mt19937 rng(4242);
  const int violated = check_against_bdd_verdicts(rng, 150, drawn_shaped_circuit);
  EXPECT_GT(violated, 10);
  EXPECT_LT(violated, 140);
}

}  // namespace

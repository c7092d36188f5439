// Ternary simulation of the sequential simplification: the flat cone
// simulator agrees with the per-node one on every ternary state (stepped
// whole or by changes), and the analysis finds the constants, the equal
// latches, the cycle and the widening of long transients, over states of
// more than one word.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ic3lib/Model.h"
#include "ic3lib/Preprocess.h"
#include "ic3lib/TernarySim.h"

using namespace zorlic3;

namespace {

// Runs the analysis with the bound and checks its report, its cycle start,
// that no latch is constant and that each of the latches has a signature
// of the given length; gives the signatures back.
std::vector<std::vector<bool>> run_without_constants(Model& m, int bound, const char* report, int cycle, size_t latches,
                                                     size_t signature) {
  std::ostringstream out;
  TsimAnalysis tsim(m, 1, out);
  tsim.run(bound);
  EXPECT_EQ(out.str(), report);
  EXPECT_EQ(tsim.get_cycle_start(), cycle);
  std::vector<std::vector<bool>> sig;
  tsim.get_signatures(sig);
  EXPECT_EQ(sig.size(), latches);
  for (size_t i = 0; i < sig.size(); i++) {
    EXPECT_EQ(tsim.get_constant(i), 0u) << i;
    EXPECT_EQ(sig[i].size(), signature) << i;
  }
  return sig;
}

// Latches over one input x: a toggles from 0; b toggles from 1; c follows
// a; d toggles from 0 (equal to a); e starts at 1 and stays (!x | e); f
// follows x; u is uninitialised and follows !(a & !c); n reads a latch
// complemented, an unused gate sits outside every next-state cone.
struct Fixture {
  Model m;
  AigEdge x, a, b, c, d, e, f, u, n;
  Fixture() {
    AigManager& aig = m.aig();
    x = aig.make_input(1);
    m.add_input(x);
    a = aig.make_input(10), b = aig.make_input(11), c = aig.make_input(12), d = aig.make_input(13);
    e = aig.make_input(14), f = aig.make_input(15), u = aig.make_input(16), n = aig.make_input(17);
    aig.make_and(x, aig_not(f));  // outside the cones
    m.add_latch(a, AigManager::false_lit, aig_not(a));
    m.add_latch(b, AigManager::true_lit, aig_not(b));
    m.add_latch(c, AigManager::false_lit, a);
    m.add_latch(d, AigManager::false_lit, aig_not(d));
    m.add_latch(e, AigManager::true_lit, aig_not(aig.make_and(x, aig_not(e))));
    m.add_latch(f, AigManager::false_lit, x);
    m.add_latch(u, u, aig_not(aig.make_and(a, aig_not(c))));
    m.add_latch(n, AigManager::false_lit, aig_not(aig.make_and(aig_not(u), b)));
    m.add_property(aig_not(aig.make_and(a, c)), 0);
  }
};

// Also driven by changes: the latches that differ from the previous state
// are set, and every next value that changed is among the moved positions.
TEST(ConeTernarySim, AgreesWithThePerNodeSimulatorOnEveryState) {
  Fixture fx;
  const size_t n = fx.m.latches().size();
  ConeTernarySim cone(fx.m), by_changes(fx.m);
  TernarySim plain(fx.m);
  std::vector<uint8_t> state(n, 0), previous, next, before;
  std::vector<int> as_int(n);
  for (size_t code = 0;; code++) {
    size_t rest = code;
    for (size_t i = 0; i < n; i++, rest /= 3) state[i] = static_cast<uint8_t>(rest % 3);
    if (rest != 0) break;
    for (size_t i = 0; i < n; i++) as_int[i] = state[i];
    plain.set_state(as_int);
    plain.step({2});
    cone.step(state, next);
    ASSERT_EQ(next.size(), n);
    for (size_t i = 0; i < n; i++) ASSERT_EQ(static_cast<int>(next[i]), plain.state()[i]) << code << " " << i;
    for (size_t i = 0; i < n; i++)
      if (code == 0 || state[i] != previous[i]) by_changes.set_latch(i, state[i]);
    by_changes.evaluate();
    ASSERT_EQ(by_changes.next(), next) << code;
    std::vector<bool> moved(n, false);
    for (uint32_t k : by_changes.moved()) moved.at(k) = true;
    for (size_t i = 0; i < n; i++) EXPECT_TRUE(moved[i] || (code > 0 && next[i] == before[i])) << code << " " << i;
    previous = state;
    before = next;
  }
}

TEST(TsimAnalysis, FindsConstantsEqualLatchesAndTheCycle) {
  Fixture fx;
  std::ostringstream out;
  TsimAnalysis tsim(fx.m, 1, out);
  tsim.run(0);
  // States (a b c d e f u n): 0100 10X0, 1001 1X1X, 0110 1X01, 1001 1X10,
  // then the third again.
  EXPECT_EQ(out.str(), "tsim: performed 4 steps\ntsim: found cycle from 2\n");
  EXPECT_EQ(tsim.get_cycle_start(), 2);
  const AigEdge constants[] = {0, 0, 0, 0, AigManager::true_lit, 0, 0, 0};
  for (size_t i = 0; i < 8; i++) EXPECT_EQ(tsim.get_constant(i), constants[i]) << i;
  EXPECT_EQ(tsim.get_constant(8), 0u);
  std::vector<std::vector<bool>> sig;
  tsim.get_signatures(sig);
  ASSERT_EQ(sig.size(), 8u);
  EXPECT_EQ(sig[0], (std::vector<bool>{false, true, false, true, false}));
  EXPECT_EQ(sig[1], (std::vector<bool>{true, false, true, false, true}));
  EXPECT_EQ(sig[3], sig[0]);
  EXPECT_EQ(sig[2], (std::vector<bool>{false, false, true, false, true}));
  for (size_t i : {4, 5, 6, 7}) EXPECT_TRUE(sig[i].empty()) << i;
}

TEST(TsimAnalysis, WideningEndsALongTransient) {
  // A 4-bit counter from 0: after step 10 the bits that changed become
  // unknown, and the unknowns reach every bit two steps later. A bit made
  // unknown by the widening is never binary throughout, even where its next
  // value is the unknown the widening gave it.
  Model m;
  AigManager& aig = m.aig();
  std::vector<AigEdge> bit;
  for (unsigned i = 0; i < 4; i++) bit.push_back(aig.make_input(10 + i));
  AigEdge carry = AigManager::true_lit;
  for (AigEdge l : bit) {
    AigEdge both = aig.make_and(l, carry);
    AigEdge neither = aig.make_and(aig_not(l), aig_not(carry));
    m.add_latch(l, AigManager::false_lit, aig.make_and(aig_not(both), aig_not(neither)));
    carry = both;
  }
  m.add_property(aig_not(bit[3]), 0);
  struct Case {
    int bound;
    const char* out;
    int cycle;
    bool binary;  // every bit binary in every state (a signature of its own)
  };
  const Case cases[] = {
      {1, "tsim: reached all X state\ntsim: performed 12 steps\n", -1, false},
      {0, "tsim: performed 16 steps\ntsim: found cycle from 0\n", 0, true},
      {20, "tsim: performed 16 steps\ntsim: found cycle from 0\n", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    run_without_constants(m, c.bound, c.out, c.cycle, bit.size(), c.binary ? 17u : 0u);
  }
}

// States wider than a word of packed values (two bits a latch): a toggling
// latch t feeds a chain of 39 latches from 0, each taking the one before.
// The chain fills after 39 steps and then alternates with period two; with
// widening, the unknowns of the latches that changed run down the chain.
TEST(TsimAnalysis, StatesWiderThanAWordOfPackedValues) {
  Model m;
  AigManager& aig = m.aig();
  const AigEdge t = aig.make_input(10);
  m.add_latch(t, AigManager::false_lit, aig_not(t));
  AigEdge previous = t;
  for (unsigned i = 0; i < 39; i++) {
    const AigEdge r = aig.make_input(20 + i);
    m.add_latch(r, AigManager::false_lit, previous);
    previous = r;
  }
  m.add_property(aig_not(previous), 0);
  const struct {
    int bound;
    const char* out;
    int cycle;
    size_t signature;  // of every latch
  } cases[] = {
      {0, "tsim: performed 41 steps\ntsim: found cycle from 39\n", 39, 42},
      {1, "tsim: reached all X state\ntsim: performed 40 steps\n", -1, 0},
      {25, "tsim: reached all X state\ntsim: performed 40 steps\n", -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bound);
    const std::vector<std::vector<bool>> sig = run_without_constants(m, c.bound, c.out, c.cycle, 40, c.signature);
    // Latch r_i shows t's values i + 1 steps late, zeros before.
    for (size_t i = 1; i < sig.size(); i++) {
      for (size_t j = 0; j < sig[i].size(); j++) EXPECT_EQ(sig[i][j], j >= i && (j - i) % 2 == 1) << i << " " << j;
    }
  }
}

}  // namespace

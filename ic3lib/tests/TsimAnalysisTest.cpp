// Ternary simulation of the sequential simplification: the flat cone
// simulator agrees with the per-node one on every ternary state, and the
// analysis finds the constants, the equal latches, the cycle and the
// widening of long transients.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ic3lib/Model.h"
#include "ic3lib/Preprocess.h"
#include "ic3lib/TernarySim.h"

using namespace zorlic3;

namespace {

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

TEST(ConeTernarySim, AgreesWithThePerNodeSimulatorOnEveryState) {
  Fixture fx;
  const size_t n = fx.m.latches().size();
  ConeTernarySim cone(fx.m);
  TernarySim plain(fx.m);
  std::vector<uint8_t> state(n, 0), next;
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
    std::ostringstream out;
    TsimAnalysis tsim(m, 1, out);
    tsim.run(c.bound);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(tsim.get_cycle_start(), c.cycle);
    std::vector<std::vector<bool>> sig;
    tsim.get_signatures(sig);
    ASSERT_EQ(sig.size(), bit.size());
    for (size_t i = 0; i < bit.size(); i++) {
      EXPECT_EQ(tsim.get_constant(i), 0u) << i;
      EXPECT_EQ(sig[i].size(), c.binary ? 17u : 0u) << i;
    }
  }
}

}  // namespace

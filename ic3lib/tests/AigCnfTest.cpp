// The and-inverter graph (rewriting keeps functions, hashing keeps nodes
// unique), the CNF encoder (every encoded literal equals its graph function,
// checked by SAT over all input values), cardinality constraints, the model
// built from AIGER and the unroller.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "Ic3TestUtil.h"
#include "ic3lib/Aig.h"
#include "ic3lib/CnfEncoder.h"
#include "ic3lib/Model.h"
#include "ic3lib/SatSolver.h"
#include "ic3lib/TernarySim.h"
#include "ic3lib/Unroller.h"

using namespace zorlic3;
using ic3test::eval;

namespace {

TEST(Aig, RewritingKeepsFunctionsAndHashingKeepsNodesUnique) {
  AigManager aig;
  AigEdge x = aig.make_input(1), y = aig.make_input(2);
  EXPECT_EQ(aig.make_and(x, x), x);
  EXPECT_EQ(aig.make_and(x, aig_not(x)), AigManager::false_lit);
  AigEdge xy = aig.make_and(x, y);
  EXPECT_EQ(aig.make_and(xy, aig_not(xy)), AigManager::false_lit);
  EXPECT_EQ(aig.make_and(x, AigManager::true_lit), x);
  EXPECT_EQ(aig.make_and(AigManager::false_lit, x), AigManager::false_lit);
  EXPECT_EQ(aig.make_and(y, x), xy);
  EXPECT_EQ(aig.make_and(x, xy), xy);                               // R9
  EXPECT_EQ(aig.make_and(aig_not(x), xy), AigManager::false_lit);   // R2
  EXPECT_EQ(aig.make_input(0), AigManager::true_lit);
  EXPECT_EQ(aig.to_sexpr(aig_not(xy)), "(not (and v1 v2))");
  EXPECT_EQ(aig.to_sexpr(AigManager::false_lit), "(not v0)");
  std::ostringstream dump;
  aig.dump_aiger(xy, dump);
  EXPECT_EQ(dump.str(), "aag 3 2 0 1 1\n2\n4\n6\n6 4 2\n");
  // Random formulas over 4 leaves: every result is checked against the
  // function it stands for.
  std::mt19937 rng(7);
  std::vector<AigEdge> pool = {AigManager::true_lit};
  std::vector<std::vector<bool>> fn = {std::vector<bool>(16, true)};
  for (unsigned l = 1; l <= 4; l++) {
    pool.push_back(aig.make_input(l));
    std::vector<bool> f(16);
    for (unsigned a = 0; a < 16; a++) f[a] = (a >> (l - 1)) & 1u;
    fn.push_back(f);
  }
  for (int i = 0; i < 3000; i++) {
    size_t p = rng() % pool.size(), q = rng() % pool.size();
    bool np = rng() & 1, nq = rng() & 1;
    AigEdge a = pool[p] ^ np, b = pool[q] ^ nq;
    AigEdge r = aig.make_and(a, b);
    std::vector<bool> f(16);
    for (unsigned s = 0; s < 16; s++) {
      f[s] = (fn[p][s] != np) && (fn[q][s] != nq);
      ASSERT_EQ(eval(aig, r, s), f[s]);
    }
    if (aig.is_and(r)) {
      EXPECT_LT(aig_id(aig.left(r)), aig_id(aig.right(r)));
      EXPECT_NE(aig_id(aig.left(r)), 1u);
    }
    pool.push_back(r);
    fn.push_back(f);
  }
  std::unordered_map<uint32_t, AigEdge> map;
  EXPECT_EQ(aig.import_cone(aig, pool.back(), map), pool.back());
}

TEST(CnfEncoder, EncodedLiteralsEqualTheirFunctions) {
  for (bool simple : {true, false}) {
    AigManager aig;
    std::mt19937 rng(11);
    std::vector<AigEdge> pool;
    for (unsigned l = 1; l <= 4; l++) pool.push_back(aig.make_input(l));
    for (int i = 0; i < 60; i++)
      pool.push_back(aig.make_and(pool[rng() % pool.size()] ^ (rng() & 1), pool[rng() % pool.size()] ^ (rng() & 1)));
    SatSolver s;
    CnfEncoder enc(aig, s, simple, false);
    EXPECT_EQ(enc.encode(AigManager::true_lit), -enc.encode(AigManager::false_lit));
    EXPECT_EQ(enc.lit_of(aig.make_input(9)), 0);
    for (size_t k = 4; k < pool.size(); k += 5) {
      int r = enc.encode(pool[k]);
      for (unsigned a = 0; a < 16; a++) {
        std::vector<int> as;
        for (unsigned l = 1; l <= 4; l++) as.push_back(((a >> (l - 1)) & 1u) ? enc.encode(pool[l - 1]) : -enc.encode(pool[l - 1]));
        as.push_back(eval(aig, pool[k], a) ? -r : r);
        ASSERT_FALSE(s.solve(as)) << "literal " << k << " assignment " << a;
      }
    }
  }
}

TEST(Cardinality, SortingNetworkAndAdderCountCorrectly) {
  for (bool adder : {false, true}) {
    Model m;
    std::vector<AigEdge> xs;
    for (unsigned l = 1; l <= 5; l++) xs.push_back(m.aig().make_input(l));
    for (unsigned k = 0; k <= 6; k++) {
      AigEdge ge = m.at_least(xs, k, adder), le = m.at_most(xs, k, adder);
      for (unsigned a = 0; a < 32; a++) {
        unsigned ones = __builtin_popcount(a);
        ASSERT_EQ(eval(m.aig(), ge, a), ones >= k) << adder << " k=" << k << " a=" << a;
        ASSERT_EQ(eval(m.aig(), le, a), ones <= k) << adder << " k=" << k << " a=" << a;
      }
    }
  }
}

TEST(Model, FromAigerPropertiesLatchesAndJustice) {
  struct Case {
    const char* text;
    size_t props, latches, inputs;
    int kind;
  } cases[] = {
      {"aag 1 1 0 1 0\n2\n2\n", 1, 0, 1, 0},                       // one output: the property
      {"aag 1 1 0 2 0\n2\n2\n3\n", 0, 0, 1, 0},                    // two outputs: none
      {"aag 2 1 0 1 0 1\n2\n2\n3\n", 1, 0, 1, 0},                  // output beside bad: bad only
      {"aag 2 1 1 0 0 0 0 1 0\n2\n4 2\n1\n4\n", 1, 1, 1, 1},       // justice, one literal
      {"aag 2 1 1 0 0 0 0 1 1\n2\n4 2\n2\n4\n2\n2\n", 1, 4, 2, 1},  // fairness + 2 justice literals
  };
  for (const Case& c : cases) {
    ic3test::Circuit circ(c.text);
    ASSERT_EQ(circ.err, "") << c.text;
    Model m;
    m.from_aiger(circ.a);
    EXPECT_EQ(m.properties().size(), c.props) << c.text;
    EXPECT_EQ(m.latches().size(), c.latches) << c.text;
    EXPECT_EQ(m.inputs().size(), c.inputs) << c.text;
    if (c.props) {
      EXPECT_EQ(m.properties()[0].kind, c.kind) << c.text;
    }
  }
  ic3test::Circuit circ("aag 4 1 2 0 1 1\n2\n4 8 1\n6 2 6\n8\n8 4 6\n");
  ASSERT_EQ(circ.err, "");
  Model m;
  m.from_aiger(circ.a);
  ASSERT_EQ(m.latches().size(), 2u);
  EXPECT_EQ(m.init_of(m.latches()[0]), AigManager::true_lit);
  EXPECT_EQ(m.init_of(m.latches()[1]), m.latches()[1]);  // uninitialised
  EXPECT_EQ(m.aig().label(m.primed(m.latches()[0])), 5u);
  EXPECT_EQ(m.aig().label(m.primed(m.latches()[1])), 6u);
  Model copy;
  m.copy_to(copy);
  EXPECT_EQ(copy.latches().size(), 2u);
  EXPECT_EQ(copy.inputs().size(), 1u);
  EXPECT_EQ(copy.properties().size(), 1u);
  // Unrolling: latch at frame 1 equals its next-state function at frame 0;
  // inputs get one fresh leaf per frame.
  Unroller un(m);
  AigEdge in = m.inputs()[0];
  EXPECT_EQ(un.unroll(in, 0), in);
  AigEdge i1 = un.unroll(in, 1), i2 = un.unroll(in, 2);
  EXPECT_NE(i1, in);
  EXPECT_NE(i1, i2);
  EXPECT_EQ(un.unroll(in, 1), i1);
  EXPECT_EQ(un.unroll(m.latches()[0], 1), un.unroll(m.next_of(m.latches()[0]), 0));
  EXPECT_EQ(un.unroll(AigManager::false_lit, 3), AigManager::false_lit);
  // Ternary simulation: the uninitialised latch stays unknown until set.
  TernarySim sim(m);
  sim.simulate({2, 2}, {});
  EXPECT_EQ(sim.state()[0], 1);
  EXPECT_EQ(sim.state()[1], 2);
  sim.step({1});
  EXPECT_EQ(sim.state()[1], 1);
}

}  // namespace

// Predecessor lifting by three-valued simulation: on random models, the
// lifted cube is part of the predecessor, every state of it makes the step
// with the same inputs (checked over all states), and no kept literal could
// go (checked by an evaluator of its own); on a fixture, it keeps one of two
// justifying literals and drops latches outside the successor's cone. The
// solver's query after a successful simulation is limited: one that runs
// out keeps the simulated cube, and IC3 keeps its verdicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Ic3TestUtil.h"
#include "ic3lib/IC3.h"
#include "ic3lib/Model.h"

using namespace zorlic3;

namespace {

struct Lifter : IC3 {
  using IC3::IC3;
  using IC3::num_lifts_cut_short_;
  using IC3::simulated_lift_decisions_;
  using IC3::ternary_lift;
};

// Three-valued value of an edge (0, 1, 2 unknown) under leaf values by label.
int value3(const AigManager& aig, AigEdge e, const std::vector<int>& leaf) {
  int v;
  if (aig.is_and(e)) {
    int a = value3(aig, aig.left(e), leaf), b = value3(aig, aig.right(e), leaf);
    v = (a == 0 || b == 0) ? 0 : (a == 1 && b == 1) ? 1 : 2;
  } else {
    v = aig.label(e) == 0 ? 1 : leaf[aig.label(e)];
  }
  return (v == 2 || !aig_is_neg(e)) ? v : 1 - v;
}

struct Random {
  Model m;
  std::vector<AigEdge> ins, lats;
  unsigned I, L;
  Random(std::mt19937& rng, bool constraint) : I(1 + rng() % 3), L(2 + rng() % 8) {
    AigManager& aig = m.aig();
    std::vector<AigEdge> pool;
    for (unsigned i = 0; i < I; i++) pool.push_back(ins.emplace_back(aig.make_input(1 + i)));
    for (unsigned i = 0; i < L; i++) pool.push_back(lats.emplace_back(aig.make_input(1 + I + i)));
    auto any = [&]() { return pool[rng() % pool.size()] ^ (rng() & 1u); };
    unsigned A = 3 + rng() % 30;
    for (unsigned k = 0; k < A; k++) pool.push_back(aig.make_and(any(), any()));
    for (AigEdge i : ins) m.add_input(i);
    for (AigEdge l : lats) m.add_latch(l, AigManager::false_lit, any());
    m.add_property(any(), 0);
    if (constraint) m.set_constraint(any());
  }
  // Leaf values by label: inputs from `in`, latches from `st` unless unknown.
  std::vector<int> leaves(unsigned in, unsigned st, const LitVec* known) const {
    std::vector<int> v(1 + I + L, 2);
    for (unsigned i = 0; i < I; i++) v[1 + i] = (in >> i) & 1u;
    for (unsigned i = 0; i < L; i++)
      if (!known || std::find_if(known->begin(), known->end(), [&](AigEdge x) { return aig_regular(x) == lats[i]; }) !=
                        known->end())
        v[1 + I + i] = (st >> i) & 1u;
    return v;
  }
};

TEST(Ic3Lift, LiftedCubesMakeTheStepAndKeepOnlyNeededLiterals) {
  std::mt19937 rng(4242);
  int lifted = 0, shrunk = 0;
  for (int round = 0; round < 300; round++) {
    Random r(rng, round % 3 == 0);
    Options opts;
    opts.ic3_unroll = 0;
    Lifter lifter(opts, &r.m, 0);
    const AigManager& aig = r.m.aig();
    unsigned in = rng() % (1u << r.I), st = rng() % (1u << r.L);
    std::vector<int> full = r.leaves(in, st, nullptr);
    LitVec pred, inputs;
    for (unsigned i = 0; i < r.L; i++) pred.push_back(((st >> i) & 1u) ? r.lats[i] : aig_not(r.lats[i]));
    for (unsigned i = 0; i < r.I; i++) inputs.push_back(((in >> i) & 1u) ? r.ins[i] : aig_not(r.ins[i]));
    // The successor: the next values of some latches (every latch now and then),
    // or no successor: the bad state of the un-unrolled top frame.
    bool bad = round % 4 == 3;
    LitVec target;
    std::vector<AigEdge> roots;
    if (bad) {
      roots.push_back(aig_not(r.m.properties()[0].lit));
    } else {
      for (AigEdge l : r.lats)
        if (round % 5 == 0 || rng() % 2) {
          AigEdge n = r.m.next_of(l);
          target.push_back(value3(aig, n, full) == 1 ? n : aig_not(n));
        }
      roots = target;
    }
    if (r.m.get_constraint() != AigManager::true_lit) roots.push_back(r.m.get_constraint());
    bool makes = std::all_of(roots.begin(), roots.end(), [&](AigEdge e) { return value3(aig, e, full) == 1; });
    LitVec out;
    bool ok = lifter.ternary_lift(pred, bad ? nullptr : &target, inputs, out);
    ASSERT_EQ(ok, makes) << round;
    if (!ok) continue;
    lifted++;
    if (out.size() < pred.size()) shrunk++;
    for (AigEdge l : out) ASSERT_NE(std::find(pred.begin(), pred.end(), l), pred.end()) << round;
    // Every state of the cube makes the step with these inputs.
    for (unsigned s = 0; s < (1u << r.L); s++) {
      bool in_cube = std::all_of(out.begin(), out.end(), [&](AigEdge l) {
        unsigned i = static_cast<unsigned>(std::find(r.lats.begin(), r.lats.end(), aig_regular(l)) - r.lats.begin());
        return ((s >> i) & 1u) == (aig_is_neg(l) ? 0u : 1u);
      });
      if (!in_cube) continue;
      std::vector<int> v = r.leaves(in, s, nullptr);
      for (AigEdge e : roots) ASSERT_EQ(value3(aig, e, v), 1) << round << " state " << s;
    }
    // Each kept literal is needed: without it some root is unknown.
    for (size_t k = 0; k < out.size(); k++) {
      LitVec fewer = out;
      fewer.erase(fewer.begin() + static_cast<long>(k));
      std::vector<int> v = r.leaves(in, st, &fewer);
      EXPECT_TRUE(std::any_of(roots.begin(), roots.end(), [&](AigEdge e) { return value3(aig, e, v) != 1; }))
          << round << " keeps a literal it could drop";
    }
  }
  EXPECT_GT(lifted, 150);
  EXPECT_GT(shrunk, 50);
}

TEST(Ic3Lift, KeepsOneJustifyingLiteralAndDropsLatchesOutsideTheCone) {
  // a' = b & c, d' = d: from a state with b = c = 0 (and d = 1), the
  // successor "a is 0" needs b or c, not both, and never d.
  Model m;
  AigManager& aig = m.aig();
  AigEdge a = aig.make_input(1), b = aig.make_input(2), c = aig.make_input(3), d = aig.make_input(4);
  m.add_latch(a, AigManager::false_lit, aig.make_and(b, c));
  m.add_latch(b, AigManager::false_lit, b);
  m.add_latch(c, AigManager::false_lit, c);
  m.add_latch(d, AigManager::false_lit, d);
  m.add_property(aig_not(a), 0);
  Options opts;
  opts.ic3_unroll = 0;
  Lifter lifter(opts, &m, 0);
  LitVec pred{a, aig_not(b), aig_not(c), d}, target{aig_not(m.next_of(a))}, out;
  ASSERT_TRUE(lifter.ternary_lift(pred, &target, {}, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0] == aig_not(b) || out[0] == aig_not(c));
  // The bad state "a is 1" needs a alone.
  ASSERT_TRUE(lifter.ternary_lift(pred, nullptr, {}, out));
  EXPECT_EQ(out, LitVec{a});
  // A predecessor that does not make the step is not lifted.
  LitVec wrong{a, b, c, d};
  EXPECT_FALSE(lifter.ternary_lift(wrong, &target, {}, out));
}

TEST(Ic3Lift, LimitedQueriesAfterTheSimulationKeepTheVerdicts) {
  // Every limit, down to one decision: a query cut short leaves the
  // simulated cube, which makes the step by itself, so no spurious chain of
  // obligations reaches the initial states and no proof misses a state.
  std::mt19937 rng(7171);
  for (int round = 0; round < 150; round++) {
    std::string text = ic3test::random_circuit(rng, 3, 10, 80, round % 3 == 0);
    ic3test::Circuit c(text);
    ASSERT_EQ(c.err, "") << text;
    const int expected = ic3test::brute_force_violated(c.a) ? 0 : 1;
    for (int64_t limit : {int64_t{1}, int64_t{3}, int64_t{100}}) {
      SCOPED_TRACE(testing::Message() << "limit " << limit << "\n" << text);
      Model m;
      ASSERT_TRUE(m.from_aiger(c.a));
      Options o;
      o.ic3_unroll = 0;
      Lifter p(o, &m, 0);
      p.simulated_lift_decisions_ = limit;
      EXPECT_EQ(p.prove(), expected);
    }
  }
}

TEST(Ic3Lift, CompetitionCircuitWithHardLiftingQueriesKeepsItsVerdict) {
  // pj2009 (safe): some queries after the simulation found no refutation by
  // propagation and searched for thousands of conflicts; limited, they run
  // out, and the proof stands, with either course of the frame solvers.
  const auto file = ic3test::corpus_dir().parent_path() / "hwmcc" / "outliers" / "pj2009.aig";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no circuit at " << file;
  ic3test::Circuit c;
  ASSERT_EQ(aiger_open_and_read_from_file(c.a, file.c_str()), nullptr) << c.a->error;
  uint32_t cut_short = 0;
  for (bool leaves : {false, true}) {
    SCOPED_TRACE(testing::Message() << "leaves decided " << leaves);
    Model m;
    ASSERT_TRUE(m.from_aiger(c.a));
    Options o;
    o.ic3_unroll = 0;
    Lifter p(o, &m, 0);
    p.set_leaves_decided(leaves);
    EXPECT_EQ(p.prove(), 1);
    cut_short += p.num_lifts_cut_short_;
  }
  EXPECT_GT(cut_short, 0u);
}

}  // namespace

// Predecessor states kept from satisfiable queries: a failed push's state
// still refutes the push while no lemma at its frame or above excludes it (a
// latch without a value may be excluded), and the proofs that skip the
// queries these states answer keep their verdicts and invariants.
#include <gtest/gtest.h>

#include <random>

#include "Ic3TestUtil.h"
#include "ic3lib/IC3.h"
#include "ic3lib/Model.h"

using namespace zorlic3;

namespace {

struct Probe : IC3 {
  using IC3::IC3;
  using IC3::lemma_log_;
  using IC3::LoggedLemma;
  using IC3::num_skipped_drops_;
  using IC3::num_skipped_pushes_;
  using IC3::num_solve_calls_;
  using IC3::PushWitness;
  using IC3::start;
  using IC3::witness_holds;
};

TEST(Ic3Reuse, AKeptStateHoldsUntilALemmaAtItsLevelOrAboveExcludesIt) {
  // Latches a, b, c; the state a = 1, b = 0 and c without a value, kept at
  // level 2.
  Model m;
  AigManager& aig = m.aig();
  AigEdge a = aig.make_input(1), b = aig.make_input(2), c = aig.make_input(3);
  for (AigEdge l : {a, b, c}) m.add_latch(l, AigManager::false_lit, l);
  m.add_property(aig_not(a), 0);
  struct Case {
    const char* what;
    int level;
    LitVec lemma;
    bool holds;
  };
  const Case cases[] = {
      {"a lemma below the level", 1, {a}, true},
      {"a lemma the state falsifies", 2, {b}, true},
      {"a lemma above the level that the state has", 3, {a, aig_not(b)}, false},
      {"a lemma at the level that the state has", 2, {a}, false},
      {"a latch without a value counts as agreeing", 2, {a, c}, false},
      {"a falsified literal beside it still saves the state", 2, {aig_not(a), c}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Options o;
    Probe p(o, &m, 0);
    p.start();
    Probe::PushWitness w;
    w.value = {0b001};  // a
    w.known = {0b011};  // a, b
    p.lemma_log_.push_back(Probe::LoggedLemma{k.level, k.lemma});
    EXPECT_EQ(p.witness_holds(w, 2), k.holds);
    // A state that held is not held against the same lemmas again.
    if (k.holds) {
      EXPECT_EQ(w.checked, p.lemma_log_.size());
    }
  }
}

TEST(Ic3Reuse, SkippedQueriesLeaveTheVerdicts) {
  std::mt19937 rng(4242);
  uint64_t skipped_pushes = 0, skipped_drops = 0, calls_on = 0, calls_off = 0;
  for (int round = 0; round < 120; round++) {
    std::string text = ic3test::random_circuit(rng, 2, 12, 60, round % 2 == 0);
    ic3test::Circuit c(text);
    ASSERT_EQ(c.err, "") << text;
    int verdict[2];
    for (int reuse = 0; reuse < 2; reuse++) {
      Model m;
      ASSERT_TRUE(m.from_aiger(c.a));
      Options o;
      o.ic3_reuse_ctis = reuse != 0;
      o.ic3_unroll = 0;
      Probe p(o, &m, 0);
      verdict[reuse] = p.prove();
      (reuse ? calls_on : calls_off) += p.num_solve_calls_;
      if (reuse) {
        skipped_pushes += p.num_skipped_pushes_;
        skipped_drops += p.num_skipped_drops_;
      } else {
        EXPECT_EQ(p.num_skipped_pushes_ + p.num_skipped_drops_, 0u);
      }
    }
    ASSERT_EQ(verdict[1], verdict[0]) << text;
    ASSERT_NE(verdict[1], 2) << text;
  }
  EXPECT_GT(skipped_pushes, 0u);
  EXPECT_GT(skipped_drops, 0u);
  EXPECT_LT(calls_on, calls_off);
}

}  // namespace

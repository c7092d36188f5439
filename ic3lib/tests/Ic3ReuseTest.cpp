// Predecessor states kept from satisfiable queries: a failed push's state
// still refutes the push while no lemma at its frame or above excludes it (a
// latch without a value may be excluded), and the proofs that skip the
// queries these states answer keep their verdicts and invariants. A failed
// push is not asked again while its frame has gained no lemma: such a push,
// asked, still fails.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "Ic3TestUtil.h"
#include "ic3lib/IC3.h"
#include "ic3lib/Model.h"

using namespace zorlic3;

namespace {

struct Probe : IC3 {
  using IC3::cti_refutes;
  using IC3::depth_;
  using IC3::frame_changed_;
  using IC3::frames_;
  using IC3::IC3;
  using IC3::intersects_init;
  using IC3::lemma_log_;
  using IC3::LoggedLemma;
  using IC3::num_skipped_drops_;
  using IC3::num_skipped_pushes_;
  using IC3::num_solve_calls_;
  using IC3::num_unchanged_pushes_;
  using IC3::PushWitness;
  using IC3::reuse_push_witnesses_;
  using IC3::start;
  using IC3::try_block;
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

// A random circuit behind a delay line: D latches that start 0, the first
// set from the first step on and each the one before it a step later; the
// bad output is the last one's value and a random literal. Every frame below
// D holds a lemma that the next frame cannot (the line's latch of its depth
// is clear), so proofs and counterexamples go deep past lemmas that fail
// their push at every propagation.
std::string delayed_circuit(std::mt19937& rng, unsigned I, unsigned D, unsigned L, unsigned A) {
  std::ostringstream o;
  unsigned M = I + D + L + A + 1;
  o << "aag " << M << " " << I << " " << D + L << " 0 " << A + 1 << " 1\n";
  for (unsigned i = 0; i < I; i++) o << 2 * (i + 1) << "\n";
  auto lit_below = [&](unsigned v) { return std::uniform_int_distribution<unsigned>(0, 2 * v - 1)(rng); };
  for (unsigned j = 0; j < D; j++) o << 2 * (I + j + 1) << " " << (j == 0 ? 1 : 2 * (I + j)) << " 0\n";
  std::uniform_int_distribution<int> reset(0, 2);
  for (unsigned i = 0; i < L; i++) {
    unsigned lit = 2 * (I + D + i + 1);
    int r = reset(rng);
    o << lit << " " << lit_below(M) << " " << (r == 2 ? lit : static_cast<unsigned>(r)) << "\n";
  }
  o << 2 * M << "\n";
  for (unsigned k = 0; k < A; k++) {
    unsigned lhs = 2 * (I + D + L + k + 1);
    o << lhs << " " << lit_below(lhs / 2) << " " << lit_below(lhs / 2) << "\n";
  }
  o << 2 * M << " " << 2 * (I + D) << " " << lit_below(M) << "\n";
  return o.str();
}

TEST(Ic3Reuse, APushIsAskedAgainOnlyWhenItsFrameChanged) {
  // Random circuits proved with the unchanged-frame skip and without it (the
  // engines whose frames change beside the lemmas turn it off): the same
  // verdicts; and after each proof with it, every failed push the skip would
  // pass over, asked of the solver, still fails.
  std::mt19937 rng(9191);
  uint64_t skipped = 0, checked = 0, calls_on = 0, calls_off = 0;
  for (int round = 0; round < 150; round++) {
    std::string text = delayed_circuit(rng, 2, 6 + round % 7, 6 + round % 4, 40);
    ic3test::Circuit c(text);
    ASSERT_EQ(c.err, "") << text;
    int verdict[2];
    for (int skip = 0; skip < 2; skip++) {
      Model m;
      ASSERT_TRUE(m.from_aiger(c.a));
      Options o;
      o.ic3_unroll = 0;
      Probe p(o, &m, 0);
      p.reuse_push_witnesses_ = skip != 0;
      verdict[skip] = p.prove();
      (skip ? calls_on : calls_off) += p.num_solve_calls_;
      if (!skip) {
        EXPECT_EQ(p.num_unchanged_pushes_, 0u);
        continue;
      }
      skipped += p.num_unchanged_pushes_;
      if (verdict[skip] != 0) continue;
      for (int i = 1; i < p.depth_; i++) {
        std::vector<LitVec> stale;
        for (const IC3::Cube& d : p.frames_[static_cast<size_t>(i)])
          if (d.active && d.failed_push != 0 && p.frame_changed_[static_cast<size_t>(i)] <= d.failed_push)
            stale.push_back(d.lits);
        for (const LitVec& d : stale) {
          LitVec q;
          int l = 0;
          EXPECT_FALSE(p.try_block(d, i + 1, &q, l, false, nullptr)) << text << "level " << i;
          checked++;
        }
      }
    }
    ASSERT_EQ(verdict[1], verdict[0]) << text;
    ASSERT_NE(verdict[1], 2) << text;
  }
  EXPECT_GT(skipped, 0u);
  EXPECT_GT(checked, 0u);
  EXPECT_LT(calls_on, calls_off);
}

TEST(Ic3Reuse, AStateKeptFromAnyCubeRefutesOnlyDropsAndPushesThatFail) {
  // Random circuits, plain and behind a delay line, proved with the kept
  // states on: the verdict of brute force; then every push of a lemma and
  // every literal drop of one that a kept state refutes, asked of the
  // solver, fails.
  std::mt19937 rng(5151);
  uint64_t refuted = 0, drops = 0, pushes = 0;
  for (int round = 0; round < 160; round++) {
    bool delayed = round % 2 == 1;
    std::string text = delayed ? delayed_circuit(rng, 2, 4 + round % 5, 6, 40)
                               : ic3test::random_circuit(rng, 2, 12, 60, round % 4 == 0);
    ic3test::Circuit c(text);
    ASSERT_EQ(c.err, "") << text;
    Model m;
    ASSERT_TRUE(m.from_aiger(c.a));
    Options o;
    o.ic3_unroll = 0;
    Probe p(o, &m, 0);
    int verdict = p.prove();
    ASSERT_EQ(verdict == 0, ic3test::brute_force_violated(c.a)) << text;
    for (int i = 1; i <= p.depth_; i++) {
      std::vector<LitVec> lemmas;
      for (const IC3::Cube& d : p.frames_[static_cast<size_t>(i)])
        if (d.active) lemmas.push_back(d.lits);
      for (const LitVec& d : lemmas) {
        if (i < p.depth_ && p.cti_refutes(d, i)) {
          pushes++;
          LitVec q;
          int lv = 0;
          EXPECT_FALSE(p.try_block(d, i + 1, &q, lv, false, nullptr)) << text << "push from " << i;
        }
        if (d.size() < 2) continue;
        for (AigEdge l : d) {
          LitVec cand;
          for (AigEdge x : d)
            if (x != l) cand.push_back(x);
          if (p.intersects_init(cand)) continue;
          drops++;
          if (!p.cti_refutes(cand, i - 1)) continue;
          refuted++;
          LitVec q;
          int lv = 0;
          EXPECT_FALSE(p.try_block(cand, i, &q, lv, false, nullptr)) << text << "level " << i;
        }
      }
    }
  }
  EXPECT_GT(pushes, 0u);
  EXPECT_GT(refuted, 0u);
  EXPECT_LT(refuted, drops);
}

}  // namespace

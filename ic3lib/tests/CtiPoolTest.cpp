// The pool of kept predecessor states: a state refutes a cube relative to a
// frame while it is in that frame (no lemma at that frame or above holds it),
// steps into the cube and, asked so, lies outside it; an unknown value
// refutes nothing and lets a lemma exclude the state; the oldest state gives
// its slot to the newest.
#include <gtest/gtest.h>

#include <vector>

#include "ic3lib/CtiPool.h"

using zorlic3::CtiPool;

namespace {

// Latches 0 to 3. The state kept at frame 2: latch 0 true, latch 1 false,
// latch 2 unknown, latch 3 true; its successor: latch 0 false, latch 1 true,
// latch 2 unknown, latch 3 true.
CtiPool one_state() {
  CtiPool p;
  p.reset(4);
  size_t slot = p.open(2);
  p.set(slot, 0, 2, 1);
  p.set(slot, 1, 1, 2);
  p.set(slot, 2, 0, 0);
  p.set(slot, 3, 2, 2);
  return p;
}

TEST(CtiPool, AStateRefutesTheCubesItStepsIntoFromOutsideWhileItsFrameHoldsIt) {
  struct Case {
    const char* what;
    std::vector<CtiPool::Lit> lemma;  // added before the question (empty: none)
    int lemma_level;
    std::vector<CtiPool::Lit> cube;
    int level;
    bool outside;
    bool refuted;
  };
  const Case cases[] = {
      {"steps into the cube from outside", {}, 0, {{0, false}, {1, true}}, 2, true, true},
      {"a higher frame holds it too", {}, 0, {{0, false}, {1, true}}, 5, true, true},
      {"a lower frame need not hold it", {}, 0, {{0, false}, {1, true}}, 1, true, false},
      {"the successor is not in the cube", {}, 0, {{0, true}}, 2, false, false},
      {"an unknown successor value refutes nothing", {}, 0, {{1, true}, {2, true}}, 2, false, false},
      {"the state lies in the cube it steps into", {}, 0, {{3, true}}, 2, true, false},
      {"inside the cube counts without relative induction", {}, 0, {{3, true}}, 2, false, true},
      {"a lemma the state has excludes it up to its level", {{0, true}}, 3, {{0, false}, {1, true}}, 3, true, false},
      {"above the lemma's level the state is back", {{0, true}}, 3, {{0, false}, {1, true}}, 4, true, true},
      {"a lemma the state falsifies leaves it", {{1, true}}, 6, {{0, false}, {1, true}}, 2, true, true},
      {"an unknown value lets a lemma exclude it", {{2, false}}, 6, {{0, false}, {1, true}}, 6, true, false},
      {"a lemma below the state's frame changes nothing", {{0, true}}, 1, {{0, false}, {1, true}}, 2, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CtiPool p = one_state();
    if (!k.lemma.empty()) p.exclude(k.lemma, k.lemma_level);
    EXPECT_EQ(p.refutes(k.cube, k.level, k.outside), k.refuted);
  }
}

TEST(CtiPool, TheOldestStateGivesItsSlotAndAResetEmptiesThePool) {
  CtiPool p;
  p.reset(2);
  EXPECT_TRUE(p.empty());
  // The first state steps into latch 0 true; every later one into latch 1 true.
  for (size_t n = 0; n <= CtiPool::kSlots; n++) {
    size_t slot = p.open(1);
    p.set(slot, 0, n == 0 ? 1 : 0, n == 0 ? 2 : 0);
    p.set(slot, 1, 0, n == 0 ? 0 : 2);
    if (n + 1 == CtiPool::kSlots) {
      EXPECT_TRUE(p.refutes({{0, true}}, 1, true));
    }
  }
  EXPECT_FALSE(p.refutes({{0, true}}, 1, false));
  EXPECT_TRUE(p.refutes({{1, true}}, 1, false));
  p.reset(2);
  EXPECT_TRUE(p.empty());
  EXPECT_FALSE(p.refutes({{1, true}}, 1, false));
}

}  // namespace

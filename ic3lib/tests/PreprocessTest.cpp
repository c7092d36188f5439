// Latch merging of the sequential simplification: latches with the same
// initial value and next-state function merge into the first of them, and
// the merge says how many latches it replaced.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "ic3lib/Model.h"
#include "ic3lib/Preprocess.h"

using namespace zorlic3;

namespace {

TEST(MergeLatches, SameInitialValueAndNextStateMergeIntoTheFirst) {
  struct Case {
    int verbosity;
    const char* message;
  };
  for (const Case& c : {Case{1, "seqsimpl: found 2 latch equivalences\n"}, Case{0, ""}}) {
    Model m;
    AigManager& aig = m.aig();
    AigEdge x = aig.make_input(1), y = aig.make_input(2);
    m.add_input(x);
    m.add_input(y);
    const AigEdge g = aig.make_and(x, y), f = AigManager::false_lit, t = AigManager::true_lit;
    struct Latch {
      unsigned label;
      AigEdge init, next;
      bool stays;
    };
    const Latch latches[] = {
        {3, f, g, true}, {4, f, g, false}, {5, t, g, true}, {6, t, g, false}, {7, f, aig_not(g), true},
    };
    AigEdge all = AigManager::true_lit;
    for (const Latch& l : latches) {
      AigEdge v = aig.make_input(l.label);
      m.add_latch(v, l.init, l.next);
      all = aig.make_and(all, v);
    }
    m.add_property(aig_not(all), 0);
    Model merged;
    std::ostringstream out;
    ASSERT_TRUE(merge_latches(m, merged, c.verbosity, out));
    EXPECT_EQ(out.str(), c.message);
    std::set<unsigned> kept, expected;
    for (AigEdge l : merged.latches()) kept.insert(merged.aig().label(l));
    for (const Latch& l : latches)
      if (l.stays) expected.insert(l.label);
    EXPECT_EQ(kept, expected);
  }
}

TEST(MergeLatches, NothingToMergeLeavesTheDestinationAlone) {
  Model m;
  AigManager& aig = m.aig();
  AigEdge x = aig.make_input(1);
  m.add_input(x);
  AigEdge a = aig.make_input(2), b = aig.make_input(3), u = aig.make_input(4);
  m.add_latch(a, AigManager::false_lit, x);
  m.add_latch(b, AigManager::true_lit, x);
  m.add_latch(u, u, x);  // uninitialised: its initial value differs from any other's
  m.add_property(aig_not(aig.make_and(a, b)), 0);
  Model merged;
  std::ostringstream out;
  EXPECT_FALSE(merge_latches(m, merged, 1, out));
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(merged.latches().empty());
}

}  // namespace

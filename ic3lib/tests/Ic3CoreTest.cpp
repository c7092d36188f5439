// The consecution query's unsat core: by default it shrinks the blocked cube
// to the literals the query needed; with "-ic3-indgen-core-shrink 0" the
// cube keeps every literal.
#include <gtest/gtest.h>

#include "ic3lib/IC3.h"
#include "ic3lib/Model.h"

using namespace zorlic3;

namespace {

struct Probe : IC3 {
  using IC3::IC3;
  using IC3::new_frame;
  using IC3::start;
  using IC3::try_block;
};

TEST(Ic3Core, ShrinksTheBlockedCubeUnlessAskedToKeepIt) {
  // Latch a keeps its value, latch b takes the input's; both start at 0. The
  // cube b & a is blocked relative to the initial states because of a alone
  // (b's next value is free).
  Model m;
  AigManager& aig = m.aig();
  AigEdge x = aig.make_input(1), a = aig.make_input(2), b = aig.make_input(3);
  m.add_input(x);
  m.add_latch(a, AigManager::false_lit, a);
  m.add_latch(b, AigManager::false_lit, x);
  m.add_property(aig_not(aig.make_and(a, b)), 0);
  const LitVec cube{b, a};
  struct Case {
    bool shrink;
    LitVec lemma;
  };
  for (const Case& c : {Case{true, {a}}, Case{false, {b, a}}}) {
    SCOPED_TRACE(c.shrink ? "shrink" : "keep");
    Options o;
    o.ic3_indgen_core_shrink = c.shrink;
    Probe p(o, &m, 0);
    p.start();
    p.new_frame();
    p.new_frame();
    LitVec out;
    int level = 0;
    ASSERT_TRUE(p.try_block(cube, 1, &out, level, false, nullptr));
    EXPECT_EQ(out, c.lemma);
    EXPECT_EQ(level, 1);
  }
}

}  // namespace

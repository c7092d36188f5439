// Latch merging of the sequential simplification: latches stuck at a
// constant are replaced, latches with the same initial value and next-state
// literal merge into the first of them, latches with both complemented merge
// into it complemented, and the merge says how many latches it replaced.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ic3lib/Model.h"
#include "ic3lib/Preprocess.h"

using namespace zorlic3;

namespace {

// One latch of a merge case: its initial value and next-state function, and
// what it must become (itself, another latch in a phase, or a constant).
// Literals are written over the inputs x, y, g = x & y, TRUE, FALSE, the
// latch itself (an uninitialised latch) or the first latch (an initial value
// that is a function of another latch's).
enum class Lit { g, not_g, x, t, f, self, first, not_first };
enum class Becomes { itself, first, not_first, second, t, f };

struct LatchCase {
  Lit init, next;
  Becomes becomes;
};

struct MergeCase {
  const char* name;
  std::vector<LatchCase> latches;
};

TEST(MergeLatches, EachLatchBecomesWhatTheRuleSays) {
  using L = Lit;
  using B = Becomes;
  const MergeCase cases[] = {
      {"same next-state literal and initial value", {{L::f, L::g, B::itself}, {L::f, L::g, B::first}}},
      {"opposite initial constants", {{L::f, L::g, B::itself}, {L::t, L::g, B::itself}}},
      {"complemented next state, same initial value", {{L::f, L::g, B::itself}, {L::f, L::not_g, B::itself}}},
      {"complemented next state and initial value", {{L::f, L::g, B::itself}, {L::t, L::not_g, B::not_first}}},
      {"complemented in both phases of the first", {{L::t, L::not_g, B::itself}, {L::f, L::g, B::not_first}}},
      {"same initial value, next on an input", {{L::t, L::x, B::itself}, {L::t, L::x, B::first}}},
      {"a same-phase and a complemented partner",
       {{L::f, L::g, B::itself}, {L::t, L::not_g, B::not_first}, {L::f, L::g, B::first}}},
      {"the first latch's partner does not pair with a later mismatch",
       {{L::f, L::g, B::itself}, {L::f, L::not_g, B::itself}, {L::t, L::not_g, B::not_first}}},
      {"uninitialised latches complemented", {{L::self, L::g, B::itself}, {L::self, L::not_g, B::itself}}},
      {"starting as an uninitialised latch with its next state",
       {{L::self, L::g, B::itself}, {L::first, L::g, B::first}, {L::not_first, L::not_g, B::not_first}}},
      {"starting as an uninitialised latch complemented",
       {{L::self, L::g, B::itself}, {L::not_first, L::g, B::itself}}},
      {"stuck at TRUE", {{L::t, L::t, B::t}, {L::f, L::g, B::itself}}},
      {"stuck at FALSE", {{L::f, L::f, B::f}}},
      {"constants merged and counted together",
       {{L::t, L::t, B::t}, {L::f, L::x, B::itself}, {L::f, L::x, B::second}, {L::f, L::f, B::f}}},
      {"a constant next state with the other initial value is no constant, but its opposite's complement",
       {{L::t, L::f, B::itself}, {L::f, L::t, B::not_first}, {L::t, L::f, B::first}}},
      {"uninitialised latches", {{L::self, L::g, B::itself}, {L::self, L::g, B::itself}}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int verbosity : {1, 0}) {
      Model m;
      AigManager& aig = m.aig();
      const AigEdge x = aig.make_input(1), y = aig.make_input(2), g = aig.make_and(x, y);
      m.add_input(x);
      m.add_input(y);
      std::vector<AigEdge> v;
      for (size_t i = 0; i < c.latches.size(); i++) v.push_back(aig.make_input(static_cast<unsigned>(10 + i)));
      auto lit = [&](Lit l, size_t i) {
        switch (l) {
          case Lit::g: return g;
          case Lit::not_g: return aig_not(g);
          case Lit::x: return x;
          case Lit::t: return AigManager::true_lit;
          case Lit::f: return AigManager::false_lit;
          case Lit::self: return v[i];
          case Lit::first: return v[0];
          case Lit::not_first: return aig_not(v[0]);
        }
        return AigEdge{0};
      };
      for (size_t i = 0; i < c.latches.size(); i++)
        m.add_latch(v[i], lit(c.latches[i].init, i), lit(c.latches[i].next, i));
      for (AigEdge l : v) m.add_property(l, 0);  // one property reads each latch
      size_t replaced = 0;
      for (const LatchCase& l : c.latches) replaced += l.becomes != Becomes::itself;

      Model merged;
      std::ostringstream out;
      ASSERT_EQ(merge_latches(m, merged, verbosity, out), replaced != 0);
      if (replaced == 0) {
        EXPECT_TRUE(merged.latches().empty());
        EXPECT_EQ(out.str(), "");
        continue;
      }
      EXPECT_EQ(out.str(), verbosity ? "seqsimpl: found " + std::to_string(replaced) + " latch equivalences\n" : "");
      std::map<unsigned, AigEdge> by_label;
      for (AigEdge l : merged.latches()) by_label[merged.aig().label(l)] = l;
      auto image = [&](size_t i) { return by_label.count(10 + i) ? by_label[10 + i] : AigEdge{0}; };
      ASSERT_EQ(merged.properties().size(), c.latches.size());
      for (size_t i = 0; i < c.latches.size(); i++) {
        SCOPED_TRACE(i);
        AigEdge expected = 0;
        switch (c.latches[i].becomes) {
          case Becomes::itself: expected = image(i); break;
          case Becomes::first: expected = image(0); break;
          case Becomes::not_first: expected = aig_not(image(0)); break;
          case Becomes::second: expected = image(1); break;
          case Becomes::t: expected = AigManager::true_lit; break;
          case Becomes::f: expected = AigManager::false_lit; break;
        }
        ASSERT_NE(aig_regular(expected), 0u);
        EXPECT_EQ(merged.properties()[i].lit, expected);
      }
    }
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

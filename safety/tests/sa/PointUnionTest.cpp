// The points a bounded engine keeps against the union of their cubes made
// one by one: drawn points over one list of variables in any order of the
// levels (the tree road), over lists that differ (the literal lists), given
// as runs of literals or as a list and its TRUE places, folded once or
// several times into a union that grows.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "safety/core/sa/saPointUnion.h"
#include "safety/tests/sa/SaEnv.h"

namespace {

using Literals = SaPointUnion::Literals;

TEST(PointUnion, FoldedPointsAreTheUnionOfTheirCubes) {
  std::vector<SaFaultMode> modes;
  // Enough fault modes for points over three words of phases.
  for (int i = 0; i < 70; ++i) modes.push_back({"m" + std::to_string(i), "f" + std::to_string(i), 0.1});
  SaEnv s;
  ASSERT_TRUE(s.load(modes)) << s.err();
  DDMgr* dd = s.dd();
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  const unsigned vars = std::min(m.size(), 140u);
  ASSERT_GT(vars, 128u);
  std::mt19937 rng(115);
  const struct {
    const char* name;
    bool one_list;  // every point over the same variables
    int folds;      // folds along the way
    bool shuffled;  // the list not in the order of the levels
    bool by_ones;   // half of the points given by their list and TRUE places
  } kinds[] = {{"one list in level order", true, 1, false, false},
               {"one list out of level order", true, 1, true, false},
               {"one list, several folds", true, 3, true, false},
               {"lists that differ", false, 1, true, false},
               {"lists that differ, several folds", false, 3, false, false},
               {"one list, by TRUE places", true, 3, true, true},
               {"lists that differ, by TRUE places", false, 1, true, true}};
  for (const auto& kind : kinds) {
    for (int round = 0; round < 40; ++round) {
      std::vector<unsigned> all(vars);
      std::iota(all.begin(), all.end(), 0u);
      std::shuffle(all.begin(), all.end(), rng);
      const std::size_t width = 1 + rng() % vars;
      std::vector<unsigned> layout(all.begin(), all.begin() + static_cast<long>(width));
      if (!kind.shuffled)
        std::sort(layout.begin(), layout.end(), [&](unsigned a, unsigned b) { return m.perm(a) < m.perm(b); });
      SaPointUnion points;
      BddHandle folded = BddHandle::zero(dd);
      BddHandle expected = BddHandle::zero(dd);
      const int count = 1 + static_cast<int>(rng() % 60);
      for (int p = 0; p < count; ++p) {
        std::vector<unsigned> vs = layout;
        if (!kind.one_list && rng() % 4 == 0) {
          vs.assign(all.begin(), all.begin() + static_cast<long>(1 + rng() % vars));
        }
        // The literals in runs of one to three, as the equalities give them.
        std::vector<Literals> runs;
        Literals whole;
        for (std::size_t j = 0; j < vs.size();) {
          Literals& run = runs.emplace_back();
          for (std::size_t end = std::min(vs.size(), j + 1 + rng() % 3); j < end; ++j) {
            run.emplace_back(vs[j], rng() % 3 == 0);
            whole.push_back(run.back());
          }
        }
        std::vector<const Literals*> parts;
        for (const Literals& r : runs) parts.push_back(&r);
        if (kind.by_ones && rng() % 2 == 0) {
          std::vector<std::size_t> ones;
          for (std::size_t j = 0; j < whole.size(); ++j)
            if (whole[j].second) ones.push_back(j);
          points.add_ones(vs, ones);
        } else {
          points.add(parts);
        }
        expected = expected | BddHandle(dd, m.bdd_cube_from_literals(whole));
        if (kind.folds > 1 && rng() % static_cast<unsigned>(count / kind.folds + 1) == 0) {
          folded = points.fold(dd, folded);
          EXPECT_TRUE(points.empty());
          ASSERT_TRUE(folded == expected) << kind.name << " round " << round << " point " << p;
        }
      }
      folded = points.fold(dd, folded);
      EXPECT_TRUE(points.empty());
      EXPECT_TRUE(folded == expected) << kind.name << " round " << round;
      // Nothing left: a fold gives the union it is given.
      EXPECT_TRUE(points.fold(dd, folded) == expected) << kind.name << " round " << round;
    }
  }
}

}  // namespace

// The family of sets found by the enumerations: random sequences of sets
// over 1 to 150 indices (past one word of members), against brute force on
// which sets a later one lies in and whether a set not superseded yet, at
// or after the given start, lies strictly around the new one; sets given
// as member flags or as lists of their members.
#include "engines/core/param/SetFamily.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Members = std::vector<bool>;

bool inside(const Members& small, const Members& big) {
  for (std::size_t i = 0; i < small.size(); ++i) {
    if (small[i] && !big[i]) return false;
  }
  return true;
}

// Each road of adding a set: by member flags, by the list of members, and
// the two mixed in one family.
enum class Road { kFlags, kMembers, kMixed };

class SetFamilyRoads : public ::testing::TestWithParam<Road> {};

bool add_by(Road road, std::mt19937& rng, SetFamily& family, const Members& m, std::size_t from) {
  if (road == Road::kFlags || (road == Road::kMixed && rng() % 2 == 0)) return family.add(m, from);
  std::vector<std::size_t> members;
  for (std::size_t i = 0; i < m.size(); ++i)
    if (m[i]) members.push_back(i);
  return family.add_members(members, from);
}

TEST_P(SetFamilyRoads, SupersededSetsAndStrictHoldersAgreeWithBruteForce) {
  const Road road = GetParam();
  std::mt19937 rng(115);
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = 1 + rng() % (round % 3 == 0 ? 150 : 8);
    SetFamily family(n);
    std::vector<Members> sets;
    // Dense rounds and sparse ones: small sets often lie inside others.
    const unsigned density = 1 + rng() % 4;
    const int count = round % 4 == 0 ? 3 : 40;  // few sets: often no set in another
    for (int k = 0; k < count; ++k) {
      Members m(n);
      for (std::size_t i = 0; i < n; ++i) m[i] = rng() % (density + 1) == 0;
      const std::size_t from = sets.empty() ? 0 : rng() % (sets.size() + 1);
      // Strictly around it: a set at or after the start that no set
      // before this one lay in.
      bool late = false;
      for (std::size_t t = from; t < sets.size(); ++t) {
        bool held_before = false;
        for (std::size_t s = t + 1; s < sets.size(); ++s) held_before = held_before || inside(sets[s], sets[t]);
        late = late || (!held_before && inside(m, sets[t]) && sets[t] != m);
      }
      EXPECT_EQ(late, add_by(road, rng, family, m, from)) << "round " << round << " set " << k;
      sets.push_back(m);
    }
    ASSERT_EQ(sets.size(), family.size());
    bool antichain = true;
    for (std::size_t t = 0; t < sets.size(); ++t) {
      bool held = false;
      for (std::size_t s = t + 1; s < sets.size(); ++s) held = held || inside(sets[s], sets[t]);
      EXPECT_EQ(held, family.superseded(t)) << "round " << round << " set " << t;
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(sets[t][i], family.holds(t, i));
      std::vector<std::size_t> members, listed;
      for (std::size_t i = 0; i < n; ++i)
        if (sets[t][i]) members.push_back(i);
      family.for_each_member(t, [&](std::size_t i) { listed.push_back(i); });
      EXPECT_EQ(members, listed) << "round " << round << " set " << t;
      for (std::size_t s = 0; s < t; ++s)
        antichain = antichain && !inside(sets[s], sets[t]) && !inside(sets[t], sets[s]);
    }
    EXPECT_EQ(antichain, family.antichain()) << "round " << round;
    for (std::size_t i = 0; i < n; ++i) {
      const auto holding = std::count_if(sets.begin(), sets.end(), [i](const Members& m) { return m[i]; });
      EXPECT_EQ(static_cast<std::size_t>(holding), family.holders(i)) << "round " << round << " index " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SetFamily, SetFamilyRoads, ::testing::Values(Road::kFlags, Road::kMembers, Road::kMixed));

// The empty set lies inside every set; a set met again replaces its copy
// without saying that the copy was not minimal.
TEST(SetFamily, EmptySetAndRepeatedSet) {
  SetFamily family(3);
  EXPECT_FALSE(family.add({true, false, true}));
  EXPECT_FALSE(family.add({true, false, true}));
  EXPECT_TRUE(family.superseded(0));
  EXPECT_FALSE(family.superseded(1));
  EXPECT_TRUE(family.add({false, false, false}, 1));
  EXPECT_TRUE(family.superseded(1));
  EXPECT_FALSE(family.add({false, false, false}, 3)) << "no earlier set at or after the start";
}

}  // namespace

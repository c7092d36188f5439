// The probability of a family of cut sets between bounds: on drawn
// families over a few events (sets of every size, shared events, sets
// that hold others, events that never or always fail) every interval it
// gives holds brute force's probability, at any budget; narrowed far
// enough it is that probability, and narrowed until its ends print alike
// it prints as brute force's does.
#include "safety/core/sa/saFamilyChance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Sets = std::vector<std::vector<int>>;

double brute_force(const Sets& sets, const std::vector<double>& p) {
  const std::size_t n = p.size();
  double total = 0;
  for (std::uint32_t failed = 0; failed < (1u << n); ++failed) {
    bool some = false;
    for (const std::vector<int>& s : sets) {
      bool all = true;
      for (int e : s) all = all && ((failed >> e) & 1u) != 0;
      some = some || all;
    }
    if (!some) continue;
    double w = 1;
    for (std::size_t e = 0; e < n; ++e) w *= ((failed >> e) & 1u) != 0 ? p[e] : 1 - p[e];
    total += w;
  }
  return total;
}

std::string printed(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2e", v);
  return b;
}

// Sets over up to a dozen events, some events shared by many sets; the
// events' probabilities from 1 down to 1e-7 (and 0).
Sets draw_sets(std::mt19937& rng, int events) {
  Sets sets;
  const int count = 1 + static_cast<int>(rng() % 24);
  const int hub = static_cast<int>(rng() % static_cast<unsigned>(events));
  for (int i = 0; i < count; ++i) {
    std::vector<int> s;
    const int size = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < size; ++k)
      s.push_back(rng() % 3 == 0 ? hub : static_cast<int>(rng() % static_cast<unsigned>(events)));
    sets.push_back(s);  // repeated events and sets that hold others stay
  }
  return sets;
}

std::vector<double> draw_probabilities(std::mt19937& rng, int events) {
  std::vector<double> p;
  for (int e = 0; e < events; ++e) {
    const unsigned pick = rng() % 10;
    p.push_back(pick == 0   ? 0.0
                : pick == 1 ? 1.0
                : pick <= 3 ? 1e-7 * (1 + static_cast<int>(rng() % 9))  // cut sets far below the rounding of one
                            : 0.001 * (1 + static_cast<int>(rng() % 900)));
  }
  return p;
}

TEST(FamilyChance, EveryIntervalHoldsTheProbabilityAndNarrowsToIt) {
  std::mt19937 rng(4242);
  int refused = 0, settled_early = 0;
  for (int draw = 0; draw < 300; ++draw) {
    const int events = 2 + static_cast<int>(rng() % 11);
    const Sets sets = draw_sets(rng, events);
    const std::vector<double> p = draw_probabilities(rng, events);
    const double exact = brute_force(sets, p);
    const std::string what = "draw " + std::to_string(draw);
    // Small budgets: an interval that holds the answer, or none.
    for (std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{20}, std::uint64_t{200}}) {
      SaFamilyChance chance(sets, p);
      const std::optional<SaFamilyChance::Interval> i =
          chance.narrow(budget, [](const SaFamilyChance::Interval& r) { return r.hi - r.lo <= 1e-9; });
      if (!i) {
        ++refused;
        continue;
      }
      EXPECT_LE(i->lo, exact + 1e-12) << what;
      EXPECT_GE(i->hi, exact - 1e-12) << what;
    }
    SaFamilyChance chance(sets, p);
    const std::optional<SaFamilyChance::Interval> tight =
        chance.narrow(UINT64_MAX, [](const SaFamilyChance::Interval& r) { return r.hi - r.lo <= 1e-12; });
    ASSERT_TRUE(tight) << what;
    EXPECT_NEAR(exact, tight->lo, 1e-11) << what;
    EXPECT_NEAR(exact, tight->hi, 1e-11) << what;
    // Settled to the printed digits (unless the answer sits on a rounding
    // edge, where the digits of brute force's own sum may differ).
    if (printed(exact * (1 - 1e-9)) != printed(exact * (1 + 1e-9))) continue;
    SaFamilyChance digits(sets, p);
    const std::optional<SaFamilyChance::Interval> d = digits.narrow(UINT64_MAX, sa_same_printed_probability);
    ASSERT_TRUE(d) << what;
    EXPECT_EQ(printed(exact), printed(d->lo)) << what;
    EXPECT_EQ(printed(exact), printed(d->hi)) << what;
    settled_early += d->hi > d->lo ? 1 : 0;
  }
  EXPECT_GT(refused, 0) << "the least budgets should stop some draws";
  EXPECT_GT(settled_early, 0) << "some draws should settle before their exact probability";
}

TEST(FamilyChance, EdgeFamilies) {
  const std::vector<double> p = {0.1, 0.2, 0.3};
  const struct {
    Sets sets;
    double probability;
  } cases[] = {
      {{}, 0.0},                               // no cut set: never
      {{{}}, 1.0},                             // the set of no event: always
      {{{0, 1}, {}}, 1.0},                     // beside others
      {{{1}}, 0.2},                            // one event
      {{{0, 1, 2}}, 0.1 * 0.2 * 0.3},          // one set
      {{{0}, {1}, {2}}, 1 - 0.9 * 0.8 * 0.7},  // disjoint: exact at once
      {{{0}, {0, 1}}, 0.1},                    // a set holding another
      {{{0, 0, 1}, {1, 0}}, 0.02},             // repeated events and sets
  };
  for (const auto& c : cases) {
    SaFamilyChance chance(c.sets, p);
    const std::optional<SaFamilyChance::Interval> i =
        chance.narrow(UINT64_MAX, [](const SaFamilyChance::Interval& r) { return r.hi - r.lo <= 1e-15; });
    ASSERT_TRUE(i);
    EXPECT_NEAR(c.probability, i->lo, 1e-15);
    EXPECT_NEAR(c.probability, i->hi, 1e-15);
  }
}

// The poll is called while the family is expanded; a poll that throws
// ends the computation, and a new one answers in full.
TEST(FamilyChance, ThePollIsAnswered) {
  struct Stop {};
  std::mt19937 rng(9);
  Sets sets;
  for (int i = 0; i < 200; ++i)
    sets.push_back({static_cast<int>(rng() % 40), static_cast<int>(rng() % 40), static_cast<int>(rng() % 40)});
  const std::vector<double> p(40, 0.05);
  SaFamilyChance stopped(sets, p, [] { throw Stop{}; });
  EXPECT_THROW(stopped.narrow(UINT64_MAX, [](const SaFamilyChance::Interval& r) { return r.hi - r.lo <= 1e-9; }), Stop);
  SaFamilyChance full(sets, p, [] {});
  EXPECT_TRUE(full.narrow(UINT64_MAX, sa_same_printed_probability));
}

}  // namespace

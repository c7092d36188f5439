// The searches' schedule: the early sign that the plain IC3 stalls with weak
// frames once it has blocked enough frames with few lemmas each and spent as
// long at its depth as it took to reach it (never before a minimum time),
// and the end of the bounded search's turns where its bounds grow too dear;
// turns measured by the effort clock, so that a check's course is the same
// however much CPU time the process spends beside it.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Ic3TestUtil.h"
#include "ic3lib/IC3Switch.h"
#include "ic3lib/WorkClock.h"

using namespace zorlic3;

namespace {

TEST(Ic3Switch, TheStallSignHoldsOnlyAfterFewLemmasAFrame) {
  const double never = std::numeric_limits<double>::infinity();
  using S = IC3Switch;
  struct Case {
    int depth;
    uint32_t lemmas;
    double reached, want;
    // the minimum and the factor (the switch of order reads the sign with
    // kReorderMin and 1)
    double least = S::kStallMin, times = 2;
  };
  const Case cases[] = {
      // few lemmas a frame: twice the time the depth took, at least the minimum
      {S::kStallDepth, S::kStallLemmas * S::kStallDepth, 0.3, 0.6},
      {6, 32, 0.08, S::kStallMin},
      {9, 29, 0.0, S::kStallMin},
      {S::kStallDepth + 3, 1, 2.0, 4.0},
      {6, 32, 0.08, S::kReorderMin, S::kReorderMin, 1},
      {6, 32, 0.15, 0.15, S::kReorderMin, 1},
      {S::kStallDepth, S::kStallLemmas * S::kStallDepth, 0.3, 0.6, S::kReorderMin},
      // one lemma a frame too many, or a frame too few
      {S::kStallDepth, S::kStallLemmas * S::kStallDepth + 1, 0.3, never},
      {S::kStallDepth - 1, 0, 0.3, never},
      {S::kStallDepth - 1, 0, 0.3, never, S::kReorderMin, 1},
      {S::kStallDepth, S::kStallLemmas * S::kStallDepth + 1, 0.01, never, S::kReorderMin, 1},
      {0, 0, 0.0, never},
      // many lemmas a frame at any depth
      {40, 40 * 50, 0.1, never},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " frames, " + std::to_string(c.lemmas) + " lemmas");
    double t = S::stall_time(c.depth, c.lemmas, c.reached, c.least, c.times);
    if (std::isinf(c.want))
      EXPECT_TRUE(std::isinf(t)) << t;
    else
      EXPECT_DOUBLE_EQ(t, c.want);
  }
}

TEST(Ic3Switch, TheBoundedSearchEndsWhereItsNextTwoBoundsWouldOverrunItsBudget) {
  using S = IC3Switch;
  struct Case {
    const char* what;
    double used, cost, before;
    bool want;
  };
  const double b = S::kBoundedBudget;
  const Case cases[] = {
      {"doubling costs late in the budget", b / 2, b / 4, b / 8, true},
      {"doubling costs early in the budget", b / 8, b / 16, b / 32, false},
      {"the next two exactly fill the budget", b / 2, b / 4, b / 4, false},
      {"the next two fit, the one after would not", 0.7 * b, b / 5, b / 5, true},
      {"a cheaper bound guesses no cheaper ones", 0.6 * b, b / 4, b, true},
      {"bounds below the minimum cost never end it", b - S::kBoundedPaceMin, 0.9 * S::kBoundedPaceMin, 0.0, false},
      {"a bound of the minimum cost counts", b - 1.5 * S::kBoundedPaceMin, S::kBoundedPaceMin, S::kBoundedPaceMin,
       true},
      {"a bound before of almost nothing counts as the minimum", 0.1 * b, 2 * S::kBoundedPaceMin, 1e-6, false},
      // measured: a costly circuit's bounds 7 and 8, then bounds of a few
      // milliseconds up to a deep violation
      {"bound 7 of a costly circuit", 0.07, 0.041, 0.02, false},
      {"bound 8 of a costly circuit", 0.156, 0.087, 0.041, true},
      {"a deep violation's cheap bounds", 0.23, 0.005, 0.004, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(S::bounded_hopeless(c.used, c.cost, c.before, b), c.want);
  }
}

// The work a check did, as the effort clock counts it, and its verdict.
struct CheckWork {
  int verdict;
  WorkCounts work;
  double effort;
};

CheckWork check_work(const std::string& text, const char* first_slice) {
  ic3test::Circuit c(text);
  EXPECT_EQ(c.err, "");
  zorlic3_handle* h = zorlic3_new();
  zorlic3_set_option(h, "-ic3-unroll-switch", first_slice);
  EXPECT_EQ(zorlic3_load_aiger(h, c.a), 0);
  const WorkCounts before = zorlic3_work;
  const double start = zorlic3_work_clock();
  CheckWork r{zorlic3_prove(h, 0), {}, 0};
  const WorkCounts& after = zorlic3_work;
  r.effort = zorlic3_work_clock() - start;
  r.work = {after.queries - before.queries,     after.propagations - before.propagations,
            after.conflicts - before.conflicts, after.decisions - before.decisions,
            after.literals - before.literals,   after.nodes - before.nodes,
            after.gates - before.gates,         after.copied - before.copied,
            after.encoded - before.encoded};
  zorlic3_free(h);
  return r;
}

bool same_work(const WorkCounts& a, const WorkCounts& b) {
  return a.queries == b.queries && a.propagations == b.propagations && a.conflicts == b.conflicts &&
         a.decisions == b.decisions && a.literals == b.literals && a.nodes == b.nodes && a.gates == b.gates &&
         a.copied == b.copied && a.encoded == b.encoded;
}

// An N-bit counter that counts up while its input is set and goes back to 0
// after `wrap`, in AIGER text, with the bad state "the counter equals
// `bad`": violated after `bad` steps where bad <= wrap, else safe (its
// invariant, the counter at most `wrap`, is no cube: IC3 needs many lemmas).
std::string wrapping_counter(unsigned n, unsigned wrap, unsigned bad) {
  std::vector<std::array<unsigned, 3>> gates;
  unsigned next_var = n + 2;
  auto and_of = [&](unsigned a, unsigned b) {
    gates.push_back({2 * next_var, a, b});
    return 2 * next_var++;
  };
  auto equals = [&](unsigned value) {
    unsigned acc = 1;  // true
    for (unsigned i = 0; i < n; i++) acc = and_of(acc, 2 * (i + 2) + (((value >> i) & 1u) ? 0u : 1u));
    return acc;
  };
  const unsigned at_wrap = equals(wrap), at_bad = equals(bad);
  std::vector<unsigned> next(n);
  unsigned carry = 2;  // the input
  for (unsigned i = 0; i < n; i++) {
    const unsigned c = 2 * (i + 2);
    const unsigned sum = and_of(and_of(c, carry ^ 1u) ^ 1u, and_of(c ^ 1u, carry) ^ 1u) ^ 1u;
    next[i] = and_of(at_wrap ^ 1u, sum);
    carry = and_of(c, carry);
  }
  std::ostringstream o;
  o << "aag " << next_var - 1 << " 1 " << n << " 0 " << gates.size() << " 1\n2\n";
  for (unsigned i = 0; i < n; i++) o << 2 * (i + 2) << " " << next[i] << " 0\n";
  o << at_bad << "\n";
  for (const auto& g : gates) o << g[0] << " " << g[1] << " " << g[2] << "\n";
  return o.str();
}

// Checks whose searches take many turns of slices from one millisecond
// (the plain, the unrolled and the whole-cube IC3, the bounded search), each
// run alone and then beside a thread that burns CPU time all along: the
// process's CPU time then runs about twice as fast as the check's own work,
// which turns measured in CPU time would end sooner. Both runs do the same
// work and give the same verdict, which brute force confirms.
TEST(Ic3Switch, TurnsDoNotDependOnCpuTimeSpentBesideTheCheck) {
  std::mt19937 rng(20270101);
  int many_turns = 0;
  for (int draw = 0; draw < 12; draw++) {
    const unsigned n = 5 + static_cast<unsigned>(draw % 4), top = (1u << n) - 1;
    const unsigned wrap = top / 2 + static_cast<unsigned>(rng() % (top / 2));
    const unsigned bad = draw % 2 ? wrap - static_cast<unsigned>(rng() % 3) : top;
    const std::string text = wrapping_counter(n, wrap, bad);
    const CheckWork alone = check_work(text, "1");
    // (only checks of several rounds of turns tell)
    if (alone.effort < 0.003) continue;
    many_turns++;
    std::atomic<bool> stop{false};
    std::thread burner([&stop] {
      volatile uint64_t x = 0;
      while (!stop.load(std::memory_order_relaxed)) x = x + 1;
    });
    const CheckWork loaded = check_work(text, "1");
    stop = true;
    burner.join();
    SCOPED_TRACE("draw " + std::to_string(draw));
    ASSERT_TRUE(alone.verdict == 0 || alone.verdict == 1) << alone.verdict;
    EXPECT_EQ(loaded.verdict, alone.verdict);
    EXPECT_TRUE(same_work(loaded.work, alone.work)) << loaded.work.queries << " queries against " << alone.work.queries;
    ic3test::Circuit c(text);
    EXPECT_EQ(alone.verdict == 1, ic3test::brute_force_violated(c.a));
  }
  EXPECT_GT(many_turns, 0);
}

}  // namespace

// Core BDD operations checked against truth tables over six variables, and
// the reference-count and garbage-collection invariants of the store.
#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>

#include "dd/dd.h"
#include "dd/tests/TruthTable.h"

using namespace ddtest;

namespace {

class BddCore : public ::testing::Test {
 protected:
  dd::Manager m;
  std::vector<uint64_t> tables = sample_tables(18, 7);
  std::vector<dd::Ref> refs;
  void SetUp() override {
    for (uint64_t t : tables) refs.push_back(build(m, t));
  }
  void TearDown() override {
    for (dd::Ref r : refs) m.deref(r);
    m.collect_garbage();
    EXPECT_EQ(m.check_zero_ref(), 0u) << "a reference was leaked";
  }
  dd::Ref cube(unsigned mask) {
    dd::Ref c = m.one();
    m.ref(c);
    for (int i = kVars - 1; i >= 0; --i) {
      if (!(mask >> i & 1u)) continue;
      dd::Ref x = m.ithvar(i);
      dd::Ref n = m.bdd_and(c, x);
      m.deref(x);
      m.deref(c);
      c = n;
    }
    return c;
  }
};

TEST_F(BddCore, BuildIsCanonicalAndReadsBack) {
  for (size_t i = 0; i < tables.size(); ++i) {
    EXPECT_EQ(table(refs[i]), tables[i]);
    dd::Ref again = build(m, tables[i]);
    EXPECT_EQ(again, refs[i]) << "equal functions must be equal handles";
    if (!dd::is_leaf(again)) {
      EXPECT_FALSE(dd::is_complement(dd::regular(again)->then_)) << "then child must be regular";
    }
    m.deref(again);
  }
}

TEST_F(BddCore, BinaryOperationsMatchTruthTables) {
  struct Op {
    const char* name;
    dd::Ref (dd::Manager::*fn)(dd::Ref, dd::Ref);
    uint64_t (*expect)(uint64_t, uint64_t);
  };
  const Op ops[] = {
      {"and", &dd::Manager::bdd_and, [](uint64_t a, uint64_t b) { return a & b; }},
      {"or", &dd::Manager::bdd_or, [](uint64_t a, uint64_t b) { return a | b; }},
      {"xor", &dd::Manager::bdd_xor, [](uint64_t a, uint64_t b) { return a ^ b; }},
  };
  for (const Op& op : ops)
    for (size_t i = 0; i < refs.size(); ++i)
      for (size_t j = 0; j < refs.size(); ++j) {
        dd::Ref r = (m.*op.fn)(refs[i], refs[j]);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(table(r), op.expect(tables[i], tables[j])) << op.name << " " << i << "," << j;
        dd::Ref nf = m.bdd_not(refs[i]);
        dd::Ref r2 = (m.*op.fn)(nf, refs[j]);
        ASSERT_EQ(table(r2), op.expect(~tables[i], tables[j])) << op.name << " with complement";
        for (dd::Ref d : {r, nf, r2}) m.deref(d);
      }
}

TEST_F(BddCore, IteMatchesTruthTables) {
  size_t n = 10;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      for (size_t k = 0; k < n; ++k) {
        dd::Ref r = m.bdd_ite(refs[i], refs[j], refs[k]);
        uint64_t want = (tables[i] & tables[j]) | (~tables[i] & tables[k]);
        ASSERT_EQ(table(r), want) << i << "," << j << "," << k;
        m.deref(r);
      }
}

TEST_F(BddCore, QuantificationMatchesTruthTables) {
  for (unsigned mask : {0u, 1u, 0x5u, 0x12u, 0x20u, 0x3Fu}) {
    dd::Ref c = cube(mask);
    for (size_t i = 0; i < refs.size(); ++i) {
      dd::Ref e = m.bdd_exist(refs[i], c);
      dd::Ref a = m.bdd_forall(refs[i], c);
      ASSERT_EQ(table(e), exists(tables[i], mask)) << "exists " << i << " mask " << mask;
      ASSERT_EQ(table(a), ~exists(~tables[i], mask)) << "forall " << i << " mask " << mask;
      for (size_t j = 0; j < refs.size(); j += 3) {
        dd::Ref p = m.bdd_and_abstract(refs[i], refs[j], c);
        ASSERT_EQ(table(p), exists(tables[i] & tables[j], mask)) << "and_abstract " << i << "," << j;
        m.deref(p);
      }
      m.deref(e);
      m.deref(a);
    }
    m.deref(c);
  }
}

TEST_F(BddCore, AbstractionRejectsNonCubes) {
  testing::internal::CaptureStderr();
  dd::Ref x = m.ithvar(0);
  dd::Ref nx = m.bdd_not(x);
  EXPECT_EQ(m.bdd_exist(refs[3], nx), nullptr);
  EXPECT_EQ(m.bdd_and_abstract(refs[3], refs[4], refs[7]), nullptr);
  EXPECT_EQ(m.bdd_and(nullptr, x), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Can only abstract positive cubes"), std::string::npos);
  EXPECT_NE(err.find("bdd_and: argument f is null"), std::string::npos);
  m.deref(x);
  m.deref(nx);
}

TEST_F(BddCore, CollectionKeepsLiveRootsAndFreesEveryDeadNode) {
  size_t base_live = m.live_count();
  // Make garbage: many intermediate results, all released.
  for (size_t i = 0; i < refs.size(); ++i)
    for (size_t j = 0; j < refs.size(); ++j) {
      dd::Ref r = m.bdd_xor(refs[i], refs[j]);
      dd::Ref s = m.bdd_and(r, refs[(i + j) % refs.size()]);
      m.deref(r);
      m.deref(s);
    }
  EXPECT_EQ(m.live_count(), base_live) << "released results must not stay live";
  EXPECT_GT(m.dead_count(), 0u);
  m.collect_garbage();
  EXPECT_EQ(m.dead_count(), 0u);
  EXPECT_EQ(m.node_count(), base_live) << "every dead node is reclaimed";
  for (size_t i = 0; i < refs.size(); ++i) EXPECT_EQ(table(refs[i]), tables[i]) << "live root lost";
  // Results computed after the collection are still right (no stale cache).
  dd::Ref r = m.bdd_and(refs[5], refs[6]);
  EXPECT_EQ(table(r), tables[5] & tables[6]);
  m.deref(r);
}

TEST_F(BddCore, DeadNodesAreRevivedConsistently) {
  dd::Ref r = m.bdd_and(refs[8], refs[9]);
  size_t live = m.live_count();
  m.deref(r);  // r and its private nodes die
  dd::Ref again = m.bdd_and(refs[8], refs[9]);  // found again while dead
  EXPECT_EQ(again, r);
  EXPECT_EQ(m.live_count(), live);
  m.collect_garbage();
  EXPECT_EQ(table(again), tables[8] & tables[9]);
  m.deref(again);
}

TEST(BddVars, VariablesAreCreatedOnDemandAtTheBottom) {
  dd::Manager m;
  dd::Ref x = m.ithvar(4);
  EXPECT_EQ(m.size(), 5u);
  for (unsigned i = 0; i < 5; ++i) {
    EXPECT_EQ(m.perm(i), static_cast<int>(i));
    EXPECT_EQ(m.invperm(i), static_cast<int>(i));
  }
  EXPECT_EQ(m.perm(dd::kLeafIndex), dd::kLeafLevel);
  EXPECT_EQ(m.perm(7), -1);
  EXPECT_EQ(m.invperm(5), -1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(m.ithvar(dd::kMaxVars), nullptr);
  testing::internal::GetCapturedStderr();
  m.deref(x);
}

TEST(BddVars, NewVariableAtALevelShiftsTheOrder) {
  dd::Manager m;
  dd::Ref a = m.ithvar(2);  // indices 0,1,2 at levels 0,1,2
  dd::Ref v = m.add_new_var_at_level(1);
  EXPECT_EQ(dd::node_index(v), 3u);
  EXPECT_EQ(m.perm(3), 1);
  EXPECT_EQ(m.perm(1), 2);
  EXPECT_EQ(m.perm(2), 3);
  EXPECT_EQ(m.invperm(1), 3);
  // Operations still respect the order.
  dd::Ref x0 = m.ithvar(0), x3 = m.ithvar(3);
  dd::Ref f = m.bdd_and(a, x3);
  dd::Ref g = m.bdd_or(f, x0);
  for (unsigned asg = 0; asg < 16; ++asg)
    EXPECT_EQ(eval(g, asg), ((asg >> 2 & 1) && (asg >> 3 & 1)) || (asg & 1)) << asg;
  for (dd::Ref r : {a, v, x0, x3, f, g}) m.deref(r);
}

}  // namespace

namespace {

// The n-queens constraint: exactly the placements of n non-attacking queens.
dd::Ref queens(dd::Manager& m, int n) {
  auto var = [&](int i, int j) { return m.projection(static_cast<unsigned>(i * n + j)); };
  m.deref(m.ithvar(static_cast<unsigned>(n * n - 1)));
  auto and_into = [&](dd::Ref& f, dd::Ref g) {
    dd::Ref r = m.bdd_and(f, g);
    m.deref(f);
    f = r;
  };
  dd::Ref f = m.ref_copy(m.one());
  for (int i = 0; i < n; ++i) {
    dd::Ref row = m.ref_copy(m.logic_zero());
    for (int j = 0; j < n; ++j) {
      dd::Ref r = m.bdd_or(row, var(i, j));
      m.deref(row);
      row = r;
    }
    and_into(f, row);
    m.deref(row);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
          bool same_cell = i == k && j == l;
          bool attacks = i == k || j == l || std::abs(i - k) == std::abs(j - l);
          if (same_cell || !attacks) continue;
          dd::Ref both = m.bdd_and(var(i, j), var(k, l));
          and_into(f, dd::complement(both));
          m.deref(both);
        }
  return f;
}

TEST(BddQueens, SolutionCountsAndAProperMinterm) {
  const struct {
    int n;
    double solutions;
  } cases[] = {{4, 2}, {6, 4}, {8, 92}};
  for (auto c : cases) {
    dd::Manager m;
    dd::Ref f = queens(m, c.n);
    EXPECT_EQ(m.count_minterm(f, c.n * c.n), c.solutions) << c.n << " queens";
    // A picked placement has one queen per row.
    std::vector<dd::Ref> vars;
    for (int v = 0; v < c.n * c.n; ++v) vars.push_back(m.projection(v));
    dd::Ref p = m.bdd_pick_one_minterm_det(f, vars);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(m.bdd_leq(p, f));
    m.deref(p);
    m.deref(f);
    m.collect_garbage();
    EXPECT_EQ(m.check_zero_ref(), 0u);
  }
}

// Counts over thousands of variables: one assignment of n variables is a
// fraction 2^-n of them, below what a double holds from n = 1075 on, yet
// the count of a set of full assignments is the number of its members.
TEST(BddCounting, SetsOfFullAssignmentsOfThousandsOfVariables) {
  const struct {
    int vars;
    int members;  // disjoint cubes, each fixing every variable
    int extra;    // more variables counted than the set mentions
    double count;
  } cases[] = {
      {1100, 1, 0, 1}, {1100, 550, 0, 550}, {2000, 300, 0, 300}, {4000, 3, 10, 3 * 1024.0}, {1200, 2, 1100, HUGE_VAL}};
  for (auto c : cases) {
    dd::Manager m;
    dd::Ref last = m.ithvar(c.vars - 1);  // makes every variable
    m.deref(last);
    dd::Ref set = m.ref_copy(m.logic_zero());
    for (int k = 0; k < c.members; ++k) {
      // Member k: variables 2k and 2k + 1 TRUE (the members differ), the
      // others FALSE.
      dd::Ref cube = m.ref_copy(m.one());
      for (int v = c.vars - 1; v >= 0; --v) {
        dd::Ref x = m.projection(v);
        const bool on = v / 2 == k;
        dd::Ref next = m.bdd_and(cube, on ? x : dd::complement(x));
        m.deref(cube);
        cube = next;
      }
      dd::Ref grown = m.bdd_or(set, cube);
      m.deref(cube);
      m.deref(set);
      set = grown;
    }
    EXPECT_EQ(m.count_minterm(set, c.vars + c.extra), c.count) << c.vars << " variables";
    m.deref(set);
  }
}

// One long operation on a tiny computed table: the table grows while the
// operation runs (it would otherwise recompute what it keeps dropping), and
// the result is the one a manager with a large table computes.
TEST(BddCache, TableGrowsInsideOneLongOperation) {
  size_t before = 0, after = 0;
  constexpr int kPairs = 14;
  // x_i at level i and y_i at level kPairs + i: sums of products x_i & y_j
  // with thousands of nodes each, built in a few operations.
  auto sum = [](dd::Manager& m, int shift) {
    dd::Ref f = m.ref_copy(m.logic_zero());
    for (int i = 0; i < kPairs; ++i) {
      dd::Ref t = m.bdd_and(m.projection(i), m.projection(kPairs + (i + shift) % kPairs));
      dd::Ref g = m.bdd_or(f, t);
      m.deref(t);
      m.deref(f);
      f = g;
    }
    return f;
  };
  auto image = [&](dd::Manager& m) {
    dd::Ref last = m.ithvar(2 * kPairs - 1);
    m.deref(last);
    dd::Ref f = sum(m, 0), g = sum(m, 1);
    std::vector<unsigned> ys;
    for (unsigned v = kPairs; v < 2 * kPairs; ++v) ys.push_back(v);
    dd::Ref cube = m.bdd_cube_from_indices(ys);
    m.parameters().max_cache_hard = size_t(1) << 22;
    before = m.cache_slots();
    dd::Ref r = m.bdd_and_abstract(f, dd::complement(g), cube);
    after = m.cache_slots();
    double count = m.count_minterm(r, 2 * kPairs);
    for (dd::Ref x : {f, g, cube, r}) m.deref(x);
    return count;
  };
  dd::Config small;
  small.cache_slots = 64;
  dd::Manager tiny(small), large;
  // No growth while the operands are built, and none between operations
  // (no hit rate reaches 100%): only the long operation may grow it.
  tiny.set_max_cache_hard(100);
  tiny.parameters().min_hit = 100;
  double expected = image(large);
  EXPECT_GT(expected, 0);
  EXPECT_EQ(image(tiny), expected);
  EXPECT_GT(after, before);
  EXPECT_GT(tiny.statistics().cache_inserts, 65536u);
  // The statistics count from the start, through the growths: every insertion
  // follows a look-up that missed.
  const auto& st = tiny.statistics();
  EXPECT_GE(st.cache_lookups - st.cache_hits, st.cache_inserts);
}

}  // namespace

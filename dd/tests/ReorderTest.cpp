// Dynamic reordering: every live root keeps its function, the store stays
// canonical, fixed groups stay contiguous and in order, sifting shrinks a
// diagram built in a bad order, and shuffles impose the order asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "dd/dd.h"
#include "dd/internal.h"

namespace {

constexpr int kN = 8;

bool eval(dd::Ref f, unsigned a) {
  bool parity = dd::is_complement(f);
  dd::Node* n = dd::regular(f);
  while (n->index != dd::kLeafIndex) {
    dd::Ref c = (a >> n->index & 1u) ? n->then_ : n->else_;
    parity ^= dd::is_complement(c);
    n = dd::regular(c);
  }
  return !parity;
}

std::vector<bool> truth(dd::Ref f) {
  std::vector<bool> t(1u << kN);
  for (unsigned a = 0; a < t.size(); ++a) t[a] = eval(f, a);
  return t;
}

class Reorder : public ::testing::Test {
 protected:
  dd::Manager m;
  std::vector<dd::Ref> x, roots;
  std::vector<std::vector<bool>> tables;

  void SetUp() override {
    for (int i = 0; i < kN; ++i) x.push_back(m.ithvar(i));
    // x0 x4 + x1 x5 + x2 x6 + x3 x7: exponential in the natural order.
    dd::Ref f = m.ref_copy(m.logic_zero());
    for (int i = 0; i < 4; ++i) {
      dd::Ref t = m.bdd_and(x[i], x[i + 4]);
      dd::Ref g = m.bdd_or(f, t);
      m.deref(t);
      m.deref(f);
      f = g;
    }
    roots.push_back(f);
    std::mt19937 rng(5);
    for (int k = 0; k < 6; ++k) {
      dd::Ref g = m.ref_copy(m.one());
      for (int j = 0; j < 5; ++j) {
        dd::Ref lit = rng() % 2 ? x[rng() % kN] : dd::complement(x[rng() % kN]);
        dd::Ref other = x[rng() % kN];
        dd::Ref t = rng() % 2 ? m.bdd_xor(lit, other) : m.bdd_or(lit, other);
        dd::Ref h = m.bdd_and(g, t);
        m.deref(t);
        m.deref(g);
        g = h;
      }
      roots.push_back(g);
    }
    // An ADD too: reordering moves ADD nodes alike.
    dd::Ref a = m.bdd_to_01_add(roots[1]);
    roots.push_back(a);
    for (size_t i = 0; i + 1 < roots.size(); ++i) tables.push_back(truth(roots[i]));
    tables.push_back(tables[1]);  // the ADD's 1-leaves
  }
  void TearDown() override {
    for (dd::Ref r : roots) m.deref(r);
    for (dd::Ref r : x) m.deref(r);
    m.collect_garbage();
    EXPECT_EQ(m.check_zero_ref(), 0u);
  }
  void expect_intact(const char* what) {
    std::string why;
    EXPECT_TRUE(m.debug_check(&why)) << what << ": " << why;
    for (size_t i = 0; i + 1 < roots.size(); ++i) EXPECT_EQ(truth(roots[i]), tables[i]) << what << " root " << i;
    // The ADD: leaves read back through the 0/1 numbers.
    dd::Ref back = roots.back();
    for (unsigned a = 0; a < (1u << kN); ++a) {
      dd::Node* n = dd::regular(back);
      while (n->index != dd::kLeafIndex) n = dd::regular((a >> n->index & 1u) ? n->then_ : n->else_);
      EXPECT_EQ(n == m.add_number_one(), tables.back()[a]) << what;
    }
  }
};

TEST_F(Reorder, EveryMethodKeepsFunctionsAndCanonicalForm) {
  const dd::ReorderMethod methods[] = {
      dd::ReorderMethod::Sift,        dd::ReorderMethod::SiftConverge, dd::ReorderMethod::GroupSift,
      dd::ReorderMethod::Window2,     dd::ReorderMethod::Window3,      dd::ReorderMethod::Window4Converge,
      dd::ReorderMethod::Random,      dd::ReorderMethod::RandomPivot,  dd::ReorderMethod::Exact,
  };
  for (dd::ReorderMethod method : methods) {
    size_t before = m.live_count();
    ASSERT_TRUE(m.reduce_heap(method, 0)) << dd::reorder_method_name(method);
    expect_intact(dd::reorder_method_name(method));
    if (method != dd::ReorderMethod::Random && method != dd::ReorderMethod::RandomPivot) {
      EXPECT_LE(m.live_count(), before) << dd::reorder_method_name(method);
    }
  }
  EXPECT_EQ(m.reorderings(), 9);
}

// Sifting swaps a variable down and back up without collecting between the
// swaps.  A swap leaves a node without parents when its last parent moves;
// a later swap frees the nodes of its upper level that are dead.  A node
// left dead above a node that a later swap frees would point at freed
// memory, and a look-up that matched it would revive it onto that memory:
// the store must hold no such node after any sequence of swaps, and
// look-ups made then must give the right functions.
TEST_F(Reorder, SwapsLeaveNoDeadNodeOverAFreedOne) {
  std::mt19937 rng(17);
  for (int round = 0; round < 40; ++round) {
    int from = static_cast<int>(rng() % kN);
    std::vector<int> uppers;
    for (int x = from; x + 1 < kN; ++x) uppers.push_back(x);
    for (int x = kN - 2; x >= 0; --x) uppers.push_back(x);
    ASSERT_TRUE(dd::detail::swap_levels_uncollected(m, uppers));
    std::string what = "round " + std::to_string(round);
    expect_intact(what.c_str());
    if (HasFailure()) return;
    // Operations whose look-ups meet the nodes the swaps left behind.
    size_t i = rng() % (roots.size() - 1), j = rng() % (roots.size() - 1);
    dd::Ref both = m.bdd_and(roots[i], roots[j]);
    dd::Ref one = m.bdd_xor(roots[i], roots[j]);
    std::vector<bool> want_and(tables[i].size()), want_xor(tables[i].size());
    for (size_t a = 0; a < want_and.size(); ++a) {
      want_and[a] = tables[i][a] && tables[j][a];
      want_xor[a] = tables[i][a] != tables[j][a];
    }
    EXPECT_EQ(truth(both), want_and) << what;
    EXPECT_EQ(truth(one), want_xor) << what;
    m.deref(both);
    m.deref(one);
  }
  EXPECT_FALSE(dd::detail::swap_levels_uncollected(m, std::vector<int>{kN - 1}));
}

// The smallest case: f = x0 x1 x2 x4 in the order x0 .. x4.  Swapping
// levels 0 and 1 leaves the node of x1 (over x2 x4) without a parent;
// swapping levels 1 and 2 then leaves the node of x2 (over x4) without one;
// the swaps at 2 and 1 bring x2 above x3 and free that node of x2 without
// making any node.  Left dead, the node of x1 would still point at it.
TEST(ReorderSwaps, NodesLeftWithoutParentsDoNotOutliveTheirChildren) {
  dd::Manager m;
  std::vector<dd::Ref> x;
  for (int i = 0; i < 5; ++i) x.push_back(m.ithvar(i));
  dd::Ref f = m.ref_copy(m.one());
  for (int i : {4, 2, 1, 0}) {
    dd::Ref g = m.bdd_and(f, x[i]);
    m.deref(f);
    f = g;
  }
  ASSERT_TRUE(dd::detail::swap_levels_uncollected(m, std::vector<int>{0, 1, 2, 1}));
  EXPECT_EQ(m.invperm(0), 1);
  EXPECT_EQ(m.invperm(1), 3);
  std::string why;
  EXPECT_TRUE(m.debug_check(&why)) << why;
  // A look-up of the node of x1 over a new node of x2 over x4.
  dd::Ref g = m.bdd_and(x[2], x[4]);
  dd::Ref h = m.bdd_and(x[1], g);
  EXPECT_TRUE(m.debug_check(&why)) << why;
  for (unsigned a = 0; a < 32; ++a) {
    EXPECT_EQ(eval(h, a), (a & 0b10110u) == 0b10110u) << a;
    EXPECT_EQ(eval(f, a), (a & 0b10111u) == 0b10111u) << a;
  }
  for (dd::Ref r : {f, g, h}) m.deref(r);
  for (dd::Ref r : x) m.deref(r);
  m.collect_garbage();
  EXPECT_EQ(m.check_zero_ref(), 0u);
}

TEST_F(Reorder, SiftingShrinksABadOrder) {
  dd::Ref only[] = {roots[0]};
  int before = m.dag_size_many(only);
  ASSERT_TRUE(m.reduce_heap(dd::ReorderMethod::Sift, 0));
  int after = m.dag_size_many(only);
  EXPECT_LT(after, before);
  expect_intact("sift");
  // Exact search over the eight variables does at least as well.
  size_t sifted = m.live_count();
  ASSERT_TRUE(m.reduce_heap(dd::ReorderMethod::Exact, 0));
  EXPECT_LE(m.live_count(), sifted);
  expect_intact("exact");
}

TEST_F(Reorder, FixedGroupsStayContiguousAndInOrder) {
  dd::VarGroup* g1 = m.make_group(1, 3);  // indices 1,2,3 at levels 1..3
  dd::VarGroup* g2 = m.make_group(5, 2);  // 5,6
  dd::VarGroup* inner = m.make_group(2, 2);  // nested inside g1
  ASSERT_NE(g1, nullptr);
  ASSERT_NE(g2, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->parent, g1);
  EXPECT_EQ(m.make_group(3, 3), nullptr) << "a range crossing a group is refused";
  for (dd::ReorderMethod method :
       {dd::ReorderMethod::Sift, dd::ReorderMethod::Window3, dd::ReorderMethod::Exact, dd::ReorderMethod::Random}) {
    ASSERT_TRUE(m.reduce_heap(method, 0));
    expect_intact(dd::reorder_method_name(method));
    int l1 = m.perm(1);
    EXPECT_EQ(m.perm(2), l1 + 1) << dd::reorder_method_name(method);
    EXPECT_EQ(m.perm(3), l1 + 2) << dd::reorder_method_name(method);
    EXPECT_EQ(m.perm(6), m.perm(5) + 1) << dd::reorder_method_name(method);
    EXPECT_EQ(m.group_low_level(g1), l1);
  }
  EXPECT_TRUE(m.dissolve_group(inner));
  EXPECT_EQ(g1->children.size(), 0u);
  EXPECT_FALSE(m.dissolve_group(const_cast<dd::VarGroup*>(m.group_tree())));
}

// The tree of groups as text: each group's first index and size, then its
// children; a child whose parent link is wrong is marked.
std::string group_text(const dd::VarGroup* g) {
  std::string out = "[" + std::to_string(g->first_index) + "+" + std::to_string(g->size);
  for (const dd::VarGroup* c : g->children) out += (c->parent == g ? " " : " !") + group_text(c);
  return out + "]";
}

TEST(GroupDissolving, TogetherLeavesTheTreeOneByOneLeaves) {
  // Groups 0: [0,6) holding 1: [0,2) and 2: [2,5), which holds 3: [3,5);
  // 4: [6,8).
  const std::pair<unsigned, unsigned> ranges[] = {{0, 6}, {0, 2}, {2, 3}, {3, 2}, {6, 2}};
  const std::vector<std::vector<int>> cases = {{1}, {0}, {0, 2}, {2, 3}, {3, 2}, {0, 1, 2, 3, 4}, {3, 0}, {}};
  for (const std::vector<int>& gone : cases) {
    std::string trees[2];
    for (int together = 0; together < 2; ++together) {
      dd::Manager m;
      for (int i = 0; i < 8; ++i) m.deref(m.ref_copy(m.ithvar(i)));
      std::vector<dd::VarGroup*> groups;
      for (auto [first, size] : ranges) groups.push_back(m.make_group(first, size));
      for (dd::VarGroup* g : groups) ASSERT_NE(g, nullptr);
      if (together == 1) m.begin_dissolving();
      for (int k : gone) EXPECT_TRUE(m.dissolve_group(groups[static_cast<size_t>(k)]));
      if (together == 1) m.end_dissolving();
      trees[together] = group_text(m.group_tree());
      // The tree stays usable: a new group settles in it.
      if (m.make_group(7, 1) == nullptr) trees[together] += " refused";
      trees[together] += " " + group_text(m.group_tree());
    }
    EXPECT_EQ(trees[1], trees[0]) << "dissolving " << gone.size() << " groups";
  }
}

TEST_F(Reorder, MovableGroupsStayContiguous) {
  dd::VarGroup* g = m.make_group(0, 4, /*fixed=*/false);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(m.reduce_heap(dd::ReorderMethod::Sift, 0));
  expect_intact("sift with a movable group");
  int low = m.group_low_level(g);
  for (int i = 0; i < 4; ++i) {
    int l = m.perm(i);
    EXPECT_GE(l, low);
    EXPECT_LT(l, low + 4);
  }
}

TEST_F(Reorder, ShuffleImposesAnOrder) {
  std::vector<int> order = {0, 4, 1, 5, 2, 6, 3, 7};
  dd::Ref only[] = {roots[0]};
  ASSERT_TRUE(m.shuffle(order));
  for (int l = 0; l < kN; ++l) EXPECT_EQ(m.invperm(l), order[l]);
  EXPECT_EQ(m.dag_size_many(only), 9) << "interleaved pairs: 8 nodes and the leaf";
  expect_intact("shuffle");
  testing::internal::CaptureStderr();
  std::vector<int> bad = {0, 0, 1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(m.shuffle(bad));
  ASSERT_NE(m.make_group(4, 2), nullptr);  // indices at levels 4,5: 2 and 6
  std::vector<int> splitting = {0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_FALSE(m.shuffle(splitting)) << "2 and 6 would be apart";
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("not a permutation"), std::string::npos);
  EXPECT_NE(err.find("splits a variable group"), std::string::npos);
}

TEST_F(Reorder, AutomaticReorderingRunsAtSafePointsAndGrowsItsThreshold) {
  m.autodyn_enable(dd::ReorderMethod::Sift);
  m.set_next_reordering(1);
  dd::ReorderMethod method;
  EXPECT_TRUE(m.reordering_status(&method));
  EXPECT_EQ(method, dd::ReorderMethod::Sift);
  dd::Ref g = m.bdd_and(roots[0], roots[1]);  // a safe point: reorders first
  EXPECT_EQ(m.reorderings(), 1);
  EXPECT_GE(m.next_reordering(), 4004u);
  std::vector<bool> want(1u << kN);
  for (size_t a = 0; a < want.size(); ++a) want[a] = tables[0][a] && tables[1][a];
  EXPECT_EQ(truth(g), want);
  m.deref(g);
  m.autodyn_disable();
  EXPECT_FALSE(m.reordering_status(nullptr));
  m.set_next_reordering(1);
  dd::Ref h = m.bdd_or(roots[0], roots[2]);
  EXPECT_EQ(m.reorderings(), 1) << "disabled: no reordering";
  m.deref(h);
}

// Over many variables the threshold is at least a few dozen nodes per
// variable, at the start and after every reordering, unless it is set.
TEST(ReorderThreshold, GrowsWithTheVariablesUnlessSet) {
  dd::Manager m;
  for (unsigned i = 0; i < 300; ++i) m.deref(m.ithvar(i));
  const size_t floor = m.next_reordering();
  EXPECT_GT(floor, 4004u) << "300 variables";
  m.autodyn_enable(dd::ReorderMethod::Sift);
  dd::Ref f = m.logic_zero();
  m.ref(f);
  // x0 x150 + x1 x151 + ... + x11 x161: about 8k nodes in this order, past
  // the package's fixed 4004 but under 40 nodes for each of 300 variables.
  for (unsigned i = 0; i < 12; ++i) {
    dd::Ref p = m.bdd_and(m.projection(i), m.projection(i + 150));
    dd::Ref g = m.bdd_or(f, p);
    m.deref(p);
    m.deref(f);
    f = g;
  }
  EXPECT_EQ(m.reorderings(), 0);
  EXPECT_GT(m.live_count(), 4004u) << "past the package's fixed threshold";
  m.set_next_reordering(1);
  m.deref(m.bdd_and(f, m.projection(0)));
  EXPECT_EQ(m.reorderings(), 1) << "a threshold set explicitly is kept";
  EXPECT_GE(m.next_reordering(), floor) << "and the next one has the floor again";
  m.deref(f);
}

TEST_F(Reorder, UnimplementedMethodsFallBackToSiftingAndSaySo) {
  testing::internal::CaptureStderr();
  ASSERT_TRUE(m.reduce_heap(dd::ReorderMethod::Annealing, 0));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\"annealing\" is not implemented, sifting instead"), std::string::npos);
  expect_intact("annealing");
  // Exact search over more than eight units is replaced by sifting.
  dd::Ref extra = m.ithvar(kN);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(m.reduce_heap(dd::ReorderMethod::Exact, 0));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("exact reordering of 9 units is too costly"),
            std::string::npos);
  m.deref(extra);
  expect_intact("exact fallback");
  // Tiny managers are left alone below the minimum size.
  int before = m.reorderings();
  EXPECT_TRUE(m.reduce_heap(dd::ReorderMethod::Sift, 1 << 30));
  EXPECT_EQ(m.reorderings(), before);
}

TEST(ReorderNewVars, VariablesCreatedAfterReorderingGoToTheBottom) {
  dd::Manager m;
  dd::Ref a = m.ithvar(2);
  std::vector<int> order = {2, 1, 0};
  ASSERT_TRUE(m.shuffle(order));
  dd::Ref b = m.ithvar(4);
  EXPECT_EQ(m.perm(3), 3);
  EXPECT_EQ(m.perm(4), 4);
  EXPECT_EQ(m.perm(2), 0);
  m.deref(a);
  m.deref(b);
}

}  // namespace

namespace {

bool eval_wide(dd::Ref f, const std::vector<bool>& a) {
  bool parity = dd::is_complement(f);
  dd::Node* n = dd::regular(f);
  while (n->index != dd::kLeafIndex) {
    dd::Ref c = a[n->index] ? n->then_ : n->else_;
    parity ^= dd::is_complement(c);
    n = dd::regular(c);
  }
  return !parity;
}

// count random assignments of n variables.
std::vector<std::vector<bool>> random_points(std::mt19937& rng, unsigned n, int count) {
  std::vector<std::vector<bool>> points;
  for (int k = 0; k < count; ++k) {
    std::vector<bool> a(n);
    for (unsigned v = 0; v < n; ++v) a[v] = rng() & 1u;
    points.push_back(a);
  }
  return points;
}

// The value of every root at every point.
std::vector<std::vector<bool>> values_at(const std::vector<dd::Ref>& roots,
                                         const std::vector<std::vector<bool>>& points) {
  std::vector<std::vector<bool>> values;
  for (const auto& a : points) {
    values.emplace_back();
    for (dd::Ref r : roots) values.back().push_back(eval_wide(r, a));
  }
  return values;
}

// Sums of products x_i y_i over the pairs [first, last), with x_i the
// variable base + i and y_i the variable base + i + pairs: every x before
// every y, the worst order for them.
dd::Ref pair_sum(dd::Manager& m, unsigned base, int pairs, int first, int last) {
  dd::Ref f = m.ref_copy(m.logic_zero());
  for (int i = first; i < last; ++i) {
    dd::Ref t = m.bdd_and(m.projection(base + i), m.projection(base + i + pairs));
    dd::Ref g = m.bdd_or(f, t);
    m.deref(t);
    m.deref(f);
    f = g;
  }
  return f;
}

// The value of pair_sum(m, base, pairs, 0, pairs) under the assignment a.
bool pair_sum_value(const std::vector<bool>& a, unsigned base, int pairs) {
  for (int i = 0; i < pairs; ++i)
    if (a[base + i] && a[base + i + pairs]) return true;
  return false;
}

// With more variables than the interaction test needs, sifting skips the
// swaps of variables no diagram shares: three independent sums of products
// (each exponential in the natural order), untouched variables between
// them, and a diagram over variables of two of the sums.  Every root keeps
// its function, the store stays canonical and each sum shrinks.
TEST(ReorderWide, IndependentDiagramsKeepTheirFunctionsAndShrink) {
  dd::Manager m;
  constexpr unsigned kVars = 100;
  dd::Ref last = m.ithvar(kVars - 1);
  m.deref(last);
  auto sum = [&](unsigned base, int pairs) { return pair_sum(m, base, pairs, 0, pairs); };
  std::vector<dd::Ref> roots{sum(0, 8), sum(30, 8), sum(70, 7)};
  roots.push_back(m.bdd_xor(m.projection(3), m.projection(75)));
  std::vector<int> before;
  for (dd::Ref r : roots) before.push_back(m.dag_size(r));
  std::mt19937 rng(7);
  const auto points = random_points(rng, kVars, 200);
  const auto values = values_at(roots, points);
  ASSERT_TRUE(m.reduce_heap(dd::ReorderMethod::Sift, 0));
  std::string why;
  EXPECT_TRUE(m.debug_check(&why)) << why;
  ASSERT_EQ(values_at(roots, points), values);
  for (size_t i = 0; i < 3; ++i) EXPECT_LT(m.dag_size(roots[i]), before[i]);
  // Each sum reaches its best order, x_i next to x_{i+n}: one node per
  // variable and the leaf.  A sifting pass that gave up on a position that
  // was still better would leave more.
  EXPECT_EQ(m.dag_size(roots[0]), 17);
  EXPECT_EQ(m.dag_size(roots[1]), 17);
  EXPECT_EQ(m.dag_size(roots[2]), 15);
  // The same functions built again after the reordering are the same nodes.
  dd::Ref again = sum(30, 8);
  EXPECT_EQ(again, roots[1]);
  m.deref(again);
  // A reordering leaves the tables of levels with few nodes small; a
  // diagram built afterwards with many nodes on those levels (the products
  // x_i x_{70+i}, every x_i above every x_{70+i}: 2^7 nodes at the middle
  // level) grows them again.
  dd::Ref wide = m.ref_copy(m.logic_zero());
  for (unsigned i = 0; i < 7; ++i) {
    dd::Ref t = m.bdd_and(m.projection(i), m.projection(70 + i));
    dd::Ref g = m.bdd_or(wide, t);
    m.deref(t);
    m.deref(wide);
    wide = g;
  }
  EXPECT_TRUE(m.debug_check(&why)) << why;
  EXPECT_GE(m.dag_size(wide), 255);
  for (const std::vector<bool>& a : points) {
    bool want = false;
    for (unsigned i = 0; i < 7; ++i) want = want || (a[i] && a[70 + i]);
    ASSERT_EQ(eval_wide(wide, a), want);
  }
  m.deref(wide);
  for (dd::Ref r : roots) m.deref(r);
  m.collect_garbage();
  EXPECT_EQ(m.check_zero_ref(), 0u);
}

// Sifting among many units of both sizes: 40 fixed pairs (a state bit and
// its next copy) at the top, then 60 single variables.  Two sums of
// products each pair the first bit of 6 pairs with 6 single variables (every
// pair above every single, exponential), a third pairs singles with
// singles; the other variables are in no diagram or only in their own
// pairs.  Units must stay where their levels say (a pair split by an
// exchange counted at the wrong level would break the group), every root
// keeps its function, and each sum reaches its best order: a unit next to
// its partner, one node per variable used and the leaf.
TEST(ReorderWide, PairsAndSinglesSiftToTheBestOrder) {
  dd::Manager m;
  constexpr unsigned kPairs = 40, kVars = 2 * kPairs + 60;
  dd::Ref last = m.ithvar(kVars - 1);
  m.deref(last);
  for (unsigned i = 0; i < kPairs; ++i) ASSERT_NE(m.make_group(2 * i, 2, true), nullptr);
  auto sum = [&](std::initializer_list<std::pair<unsigned, unsigned>> terms) {
    dd::Ref f = m.ref_copy(m.logic_zero());
    for (auto [a, b] : terms) {
      dd::Ref t = m.bdd_and(m.projection(a), m.projection(b));
      dd::Ref g = m.bdd_or(f, t);
      m.deref(t);
      m.deref(f);
      f = g;
    }
    return f;
  };
  std::vector<dd::Ref> roots{
      sum({{0, 80}, {2, 81}, {4, 82}, {6, 83}, {8, 84}, {10, 85}}),
      sum({{40, 120}, {44, 121}, {48, 122}, {52, 123}, {56, 124}, {60, 125}}),
      sum({{90, 100}, {91, 101}, {92, 102}, {93, 103}, {94, 104}, {95, 105}}),
  };
  roots.push_back(m.bdd_and(m.projection(20), m.projection(21)));  // inside one pair only
  std::vector<int> before;
  for (dd::Ref r : roots) before.push_back(m.dag_size(r));
  std::mt19937 rng(11);
  const auto points = random_points(rng, kVars, 200);
  const auto values = values_at(roots, points);
  ASSERT_TRUE(m.reduce_heap(dd::ReorderMethod::Sift, 0));
  std::string why;
  EXPECT_TRUE(m.debug_check(&why)) << why;
  for (unsigned i = 0; i < kPairs; ++i) EXPECT_EQ(m.perm(2 * i + 1), m.perm(2 * i) + 1) << "pair " << i;
  ASSERT_EQ(values_at(roots, points), values);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_LT(m.dag_size(roots[i]), before[i]) << "sum " << i;
    EXPECT_EQ(m.dag_size(roots[i]), 13) << "sum " << i;
  }
  EXPECT_EQ(m.dag_size(roots[3]), 3);
  for (dd::Ref r : roots) m.deref(r);
  m.collect_garbage();
  EXPECT_EQ(m.check_zero_ref(), 0u);
}

}  // namespace

namespace {

// Variables made after the diagrams, at the bottom, are moved up between
// the old ones by shuffles, as an encoder does when it commits variables
// that belong next to existing ones. Some of them are in no diagram but
// their own projections (their swaps change no node), some are conjoined
// into diagrams before or between the shuffles. Random interleavings,
// shuffled again and back: every root keeps its function and the store
// stays canonical.
TEST(ShuffleNewVars, VariablesMadeLaterMoveUpAndEveryFunctionStays) {
  constexpr unsigned kOld = 10, kNew = 10, kVars = kOld + kNew;
  dd::Manager m;
  dd::Ref last_old = m.ithvar(kOld - 1);
  m.deref(last_old);
  std::vector<dd::Ref> roots{pair_sum(m, 0, kOld / 2, 0, kOld / 2),
                             m.bdd_xor(m.projection(1), m.projection(8))};
  dd::Ref top = m.ithvar(kVars - 1);  // every new variable exists, at the bottom
  m.deref(top);
  dd::Ref add_var = m.add_ithvar(kOld + 3);  // an ADD projection too
  // One new variable in a diagram from the start.
  roots.push_back(m.bdd_and(m.projection(kOld), m.projection(4)));
  std::mt19937 rng(23);
  const auto points = random_points(rng, kVars, 300);
  auto values = [&] { return values_at(roots, points); };
  for (int round = 0; round < 6; ++round) {
    const auto want = values();
    // Each new variable right after an old one chosen at random.
    std::vector<std::vector<int>> after(kOld);
    for (unsigned v = kOld; v < kVars; ++v) after[rng() % kOld].push_back(static_cast<int>(v));
    std::vector<int> order;
    for (unsigned o = 0; o < kOld; ++o) {
      order.push_back(static_cast<int>(o));
      for (int v : after[o]) order.push_back(v);
    }
    if (round % 2 == 1) std::shuffle(order.begin(), order.end(), rng);
    ASSERT_TRUE(m.shuffle(order)) << "round " << round;
    for (unsigned l = 0; l < kVars; ++l) ASSERT_EQ(m.invperm(static_cast<int>(l)), order[l]);
    std::string why;
    ASSERT_TRUE(m.debug_check(&why)) << "round " << round << ": " << why;
    EXPECT_EQ(values(), want) << "round " << round;
    // Another new variable joins a diagram before the next shuffle.
    dd::Ref g = m.bdd_or(roots[0], m.projection(kOld + 1 + static_cast<unsigned>(round)));
    m.deref(roots[0]);
    roots[0] = g;
  }
  for (dd::Ref r : roots) m.deref(r);
  m.deref(add_var);
  m.collect_garbage();
  EXPECT_EQ(m.check_zero_ref(), 0u);
}

}  // namespace

namespace {

// Under dynamic reordering, an operation whose new nodes carry the store
// past the threshold is stopped, the variables are reordered and the
// operation runs again: the disjunction of two halves of the sum would
// make 2^15 nodes in the bad order and ends with a small diagram.
// Held off (NoReorder), the operation runs through.
TEST(ReorderInsideOperations, AnOperationThatGrowsTheStoreIsReorderedAndRunAgain) {
  constexpr int kPairs = 14;
  for (bool hold : {false, true}) {
    dd::Manager m;
    dd::Ref last = m.ithvar(2 * kPairs - 1);
    m.deref(last);
    dd::Ref lo = pair_sum(m, 0, kPairs, 0, kPairs / 2), hi = pair_sum(m, 0, kPairs, kPairs / 2, kPairs);
    dd::Ref add_lo = m.bdd_to_add(lo);
    m.autodyn_enable(dd::ReorderMethod::Sift);
    m.set_next_reordering(m.live_count() + 100);
    std::unique_ptr<dd::Manager::NoReorder> held;
    if (hold) held = std::make_unique<dd::Manager::NoReorder>(m);
    dd::Ref f = m.bdd_or(lo, hi);
    dd::Ref add_hi = m.bdd_to_add(hi);
    m.set_next_reordering(m.live_count() + 100);
    dd::Ref g = m.add_or(add_lo, add_hi);
    if (hold) {
      EXPECT_EQ(m.statistics().restarts, 0u);
      EXPECT_EQ(m.reorderings(), 0);
      EXPECT_EQ(m.dag_size(f), (1 << (kPairs + 1)) - 1);
    } else {
      EXPECT_GE(m.statistics().restarts, 1u);
      EXPECT_GE(m.reorderings(), 1);
      EXPECT_LT(m.dag_size(f), 4 * kPairs);
    }
    std::string why;
    EXPECT_TRUE(m.debug_check(&why)) << why;
    std::mt19937 rng(11);
    for (int k = 0; k < 500; ++k) {
      std::vector<bool> a(2 * kPairs);
      for (auto&& v : a) v = rng() & 1u;
      const bool want = pair_sum_value(a, 0, kPairs);
      ASSERT_EQ(eval_wide(f, a), want);
      dd::Node* n = dd::regular(g);
      while (n->index != dd::kLeafIndex) n = dd::regular(a[n->index] ? n->then_ : n->else_);
      ASSERT_EQ(n, dd::regular(want ? m.add_true() : m.add_false()));
    }
    held.reset();
    for (dd::Ref r : {lo, hi, f, add_lo, add_hi, g}) m.deref(r);
    m.collect_garbage();
    EXPECT_EQ(m.check_zero_ref(), 0u);
  }
}

// An operation stopped again right after the reordering its first stop
// caused, with nothing made since, runs again in the same order: sifting
// the store that reordering left would start from the order it chose.
// The sum's variables form one fixed group, so no order helps it: the
// disjunction makes 2^15 nodes and is stopped twice, and only the first
// stop reorders.
TEST(ReorderInsideOperations, AStopRightAfterItsReorderingDoesNotSiftTheSameStoreAgain) {
  constexpr int kPairs = 14;
  dd::Manager m;
  dd::Ref last = m.ithvar(2 * kPairs - 1);
  m.deref(last);
  ASSERT_NE(m.make_group(0, 2 * kPairs, true), nullptr);
  dd::Ref lo = pair_sum(m, 0, kPairs, 0, kPairs / 2), hi = pair_sum(m, 0, kPairs, kPairs / 2, kPairs);
  m.autodyn_enable(dd::ReorderMethod::Sift);
  m.set_next_reordering(m.live_count() + 100);
  dd::Ref f = m.bdd_or(lo, hi);
  EXPECT_GE(m.statistics().restarts, 2u);
  EXPECT_EQ(m.reorderings(), 1);
  EXPECT_EQ(m.dag_size(f), (1 << (kPairs + 1)) - 1);
  std::string why;
  EXPECT_TRUE(m.debug_check(&why)) << why;
  std::mt19937 rng(13);
  for (int k = 0; k < 300; ++k) {
    std::vector<bool> a(2 * kPairs);
    for (auto&& v : a) v = rng() & 1u;
    ASSERT_EQ(eval_wide(f, a), pair_sum_value(a, 0, kPairs));
  }
  for (dd::Ref r : {lo, hi, f}) m.deref(r);
  m.collect_garbage();
  EXPECT_EQ(m.check_zero_ref(), 0u);
}

// A store left past its threshold by an operation that was stopped,
// reordered for and run again is not sifted at the next safe point: the
// sum's variables form one fixed group, so the disjunction ends with 2^15
// nodes after its reordering, and a small operation after it finds the
// store as it is.  The reordering comes with the next operation that grows
// the store by half (an exclusive or with a variable below the sum copies
// every node): it is stopped, the variables are reordered and it runs
// again.  Every function keeps its values.
TEST(ReorderInsideOperations, ALargeResultOfARestartedOperationIsSiftedOnlyWhenTheStoreGrowsAgain) {
  constexpr int kPairs = 14;
  constexpr unsigned kBelow = 2 * kPairs;
  dd::Manager m;
  m.deref(m.ithvar(kBelow));
  ASSERT_NE(m.make_group(0, 2 * kPairs, true), nullptr);
  dd::Ref lo = pair_sum(m, 0, kPairs, 0, kPairs / 2), hi = pair_sum(m, 0, kPairs, kPairs / 2, kPairs);
  m.autodyn_enable(dd::ReorderMethod::Sift);
  m.set_next_reordering(m.live_count() + 100);
  dd::Ref f = m.bdd_or(lo, hi);
  ASSERT_GE(m.statistics().restarts, 1u);
  ASSERT_EQ(m.reorderings(), 1);
  ASSERT_GT(m.live_count(), 4 * m.next_reordering()) << "the store is far past its threshold";
  const uint64_t restarts = m.statistics().restarts;
  dd::Ref small = m.bdd_and(m.projection(0), m.projection(1));
  EXPECT_EQ(m.reorderings(), 1) << "a small operation does not sift the large result";
  dd::Ref g = m.bdd_xor(f, m.projection(kBelow));
  EXPECT_EQ(m.reorderings(), 2) << "an operation that grows the store by half reorders";
  EXPECT_GT(m.statistics().restarts, restarts);
  std::string why;
  EXPECT_TRUE(m.debug_check(&why)) << why;
  std::mt19937 rng(17);
  for (int k = 0; k < 300; ++k) {
    std::vector<bool> a(kBelow + 1);
    for (auto&& v : a) v = rng() & 1u;
    const bool sum = pair_sum_value(a, 0, kPairs);
    ASSERT_EQ(eval_wide(f, a), sum);
    ASSERT_EQ(eval_wide(g, a), sum != a[kBelow]);
    ASSERT_EQ(eval_wide(small, a), a[0] && a[1]);
  }
  for (dd::Ref r : {lo, hi, f, small, g}) m.deref(r);
  m.collect_garbage();
  EXPECT_EQ(m.check_zero_ref(), 0u);
}

}  // namespace

namespace {

// An automatic reordering waits until the operations since the last one
// have made a share of the nodes that one scanned and moved: right after
// sifting a large store, a store past its threshold is not reordered for
// an operation that makes one node, and is once the operations have made
// thousands.  Every diagram keeps its function throughout.
TEST(ReorderAmortised, AnAutomaticReorderingWaitsUntilTheOperationsPayForTheLastOne) {
  constexpr int kPairs = 12;
  dd::Manager m;
  dd::Ref last = m.ithvar(4 * kPairs - 1);
  m.deref(last);
  dd::Ref f = pair_sum(m, 0, kPairs, 0, kPairs);
  ASSERT_GT(m.dag_size(f), 1 << kPairs);
  m.autodyn_enable(dd::ReorderMethod::Sift);
  ASSERT_TRUE(m.reduce_heap(dd::ReorderMethod::Sift, 0));
  const int after_forced = m.reorderings();
  m.set_next_reordering(1);
  dd::Ref small = m.bdd_and(m.projection(0), m.projection(kPairs));
  EXPECT_EQ(m.reorderings(), after_forced) << "one new node does not pay for a reordering";
  dd::Ref g = pair_sum(m, 2 * kPairs, kPairs, 0, kPairs);
  EXPECT_GT(m.reorderings(), after_forced) << "thousands of new nodes do";
  std::string why;
  EXPECT_TRUE(m.debug_check(&why)) << why;
  std::mt19937 rng(3);
  for (int k = 0; k < 300; ++k) {
    std::vector<bool> a(4 * kPairs);
    for (auto&& v : a) v = rng() & 1u;
    ASSERT_EQ(eval_wide(f, a), pair_sum_value(a, 0, kPairs));
    ASSERT_EQ(eval_wide(g, a), pair_sum_value(a, 2 * kPairs, kPairs));
    ASSERT_EQ(eval_wide(small, a), a[0] && a[kPairs]);
  }
  for (dd::Ref r : {f, g, small}) m.deref(r);
  m.collect_garbage();
  EXPECT_EQ(m.check_zero_ref(), 0u);
}

// The wait for the operations to pay for the last reordering ends early
// once the store has grown eight times over what that reordering left:
// sifting a large store shrinks it to a few nodes, and a store built
// afterwards in a bad order is reordered when it passes eight times those
// few, long before the operations have made their share of the large
// sifting's work.  The functions keep their values throughout.
TEST(ReorderAmortised, AStoreGrownEightTimesOverIsReorderedBeforeTheOperationsHavePaid) {
  constexpr int kPairs = 13, kLate = 10;
  constexpr unsigned kBase = 4 * kPairs;  // the late sum's variables
  dd::Manager m;
  m.deref(m.ithvar(kBase + 2 * kLate - 1));
  dd::Ref f = pair_sum(m, 0, kPairs, 0, kPairs);
  ASSERT_GT(m.dag_size(f), 1 << kPairs);
  m.autodyn_enable(dd::ReorderMethod::Sift);
  ASSERT_TRUE(m.reduce_heap(dd::ReorderMethod::Sift, 0));
  const size_t left = m.live_count();
  ASSERT_LT(left, 1000u);
  const int after_forced = m.reorderings();
  m.set_next_reordering(1);
  // Built one small operation at a time; each starts at a safe point.
  dd::Ref g = m.ref_copy(m.logic_zero());
  size_t live_at_reordering = 0;
  for (int i = 0; i < kLate && live_at_reordering == 0; ++i) {
    const size_t live = m.live_count();
    dd::Ref t = m.bdd_and(m.projection(kBase + i), m.projection(kBase + i + kLate));
    if (m.reorderings() > after_forced) live_at_reordering = live;
    dd::Ref h = m.bdd_or(g, t);
    if (m.reorderings() > after_forced && live_at_reordering == 0) live_at_reordering = m.live_count();
    m.deref(t);
    m.deref(g);
    g = h;
  }
  ASSERT_GT(m.reorderings(), after_forced) << "the late sum grows far past eight times " << left << " nodes";
  EXPECT_GE(live_at_reordering, 8 * left) << "no reordering before the store has grown eight times over";
  EXPECT_LT(live_at_reordering, 20 * left) << "the reordering comes soon after";
  std::string why;
  EXPECT_TRUE(m.debug_check(&why)) << why;
  std::mt19937 rng(5);
  for (int k = 0; k < 300; ++k) {
    std::vector<bool> a(kBase + 2 * kLate);
    for (auto&& v : a) v = rng() & 1u;
    ASSERT_EQ(eval_wide(f, a), pair_sum_value(a, 0, kPairs));
    ASSERT_EQ(eval_wide(g, a), pair_sum_value(a, kBase, kLate));
  }
  for (dd::Ref r : {f, g}) m.deref(r);
  m.collect_garbage();
  EXPECT_EQ(m.check_zero_ref(), 0u);
}

}  // namespace

namespace {

// A random function of the variables in `vars`: a chain of conjunctions,
// disjunctions and exclusive ors over literals of them.
dd::Ref random_function(dd::Manager& m, std::mt19937& rng, const std::vector<unsigned>& vars,
                        const std::vector<unsigned>& index_of) {
  auto literal = [&] {
    const dd::Ref x = m.projection(index_of[vars[rng() % vars.size()]]);
    return rng() % 3 == 0 ? dd::complement(x) : x;
  };
  dd::Ref f = m.ref_copy(literal());
  const unsigned steps = 1 + rng() % 6;
  for (unsigned k = 0; k < steps; ++k) {
    const unsigned op = rng() % 3;
    const dd::Ref x = literal();
    dd::Ref g = op == 0 ? m.bdd_and(f, x) : op == 1 ? m.bdd_or(f, x) : m.bdd_xor(f, x);
    m.deref(f);
    f = g;
  }
  return f;
}

// Shuffles of stores in which some variables are in diagrams and others
// have only their projections (free to move: their swaps rewrite no
// node), drawn over sizes, shares of free variables, groups of adjacent
// pairs and orders (any permutation of the units, or the units of bound
// variables kept in their order and the others put anywhere between
// them). After every shuffle the order is the one asked for, the store is
// canonical, every root keeps its values and has as many nodes as the same
// function built afresh in the new order, and the swap count grows by the
// pairs of variables the order puts the other way round, as if every
// variable had been swapped into place.
TEST(ShuffleDrawn, MixesOfFreeAndBoundVariablesTakeTheOrderAndKeepEveryFunction) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    const unsigned n = 4 + rng() % 37;
    const unsigned free_share = rng() % 4;  // in quarters
    dd::Manager m;
    dd::Ref last = m.ithvar(n - 1);
    m.deref(last);
    std::vector<unsigned> identity(n);
    std::iota(identity.begin(), identity.end(), 0u);
    std::vector<unsigned> bound;
    for (unsigned v = 0; v < n; ++v)
      if (rng() % 4 >= free_share) bound.push_back(v);
    if (bound.empty()) bound.push_back(0);
    // Pairs (2i, 2i+1) grouped: the units of every order.
    const bool pairs = rng() % 2 == 0;
    std::vector<std::vector<int>> units;
    for (unsigned v = 0; v < n; ++v) {
      if (pairs && v + 1 < n && v % 2 == 0) {
        ASSERT_NE(m.make_group(v, 2, rng() % 2 == 0), nullptr);
        units.push_back({static_cast<int>(v), static_cast<int>(v + 1)});
        ++v;
      } else {
        units.push_back({static_cast<int>(v)});
      }
    }
    // Each root is kept with the recipe that builds it again: its seed.
    std::vector<dd::Ref> roots;
    std::vector<unsigned> recipes;
    const unsigned count = 1 + rng() % 4;
    for (unsigned k = 0; k < count; ++k) {
      recipes.push_back(static_cast<unsigned>(rng()));
      std::mt19937 r(recipes.back());
      roots.push_back(random_function(m, r, bound, identity));
    }
    dd::Ref add = m.bdd_to_01_add(roots[0]);
    const auto points = random_points(rng, n, 64);
    const auto want = values_at(roots, points);
    for (int round = 0; round < 3; ++round) {
      std::vector<std::vector<int>> placed;
      if (round % 2 == 0) {
        placed = units;
        std::shuffle(placed.begin(), placed.end(), rng);
      } else {
        // The units holding a bound variable in their present order, every
        // other unit put after one of them chosen at random (or on top).
        auto holds_bound = [&](const std::vector<int>& u) {
          return std::any_of(u.begin(), u.end(), [&](int v) {
            return std::find(bound.begin(), bound.end(), static_cast<unsigned>(v)) != bound.end();
          });
        };
        std::vector<std::vector<int>> others;
        for (const auto& u : units) (holds_bound(u) ? placed : others).push_back(u);
        std::sort(placed.begin(), placed.end(), [&](const auto& a, const auto& b) {
          return m.perm(static_cast<unsigned>(a[0])) < m.perm(static_cast<unsigned>(b[0]));
        });
        for (const auto& u : others) placed.insert(placed.begin() + static_cast<long>(rng() % (placed.size() + 1)), u);
      }
      std::vector<int> order;
      for (const auto& u : placed) order.insert(order.end(), u.begin(), u.end());
      std::vector<int> level_now(n);
      for (unsigned v = 0; v < n; ++v) level_now[v] = m.perm(v);
      uint64_t out_of_order = 0;
      for (unsigned a = 0; a < n; ++a)
        for (unsigned b = 0; b < n; ++b)
          if (level_now[order[a]] < level_now[order[b]] && a > b) ++out_of_order;
      const uint64_t swaps = m.statistics().swaps;
      ASSERT_TRUE(m.shuffle(order)) << "seed " << seed << " round " << round;
      for (unsigned l = 0; l < n; ++l) ASSERT_EQ(m.invperm(static_cast<int>(l)), order[l]) << "seed " << seed;
      EXPECT_EQ(m.statistics().swaps - swaps, out_of_order) << "seed " << seed << " round " << round;
      std::string why;
      ASSERT_TRUE(m.debug_check(&why)) << "seed " << seed << ": " << why;
      ASSERT_EQ(values_at(roots, points), want) << "seed " << seed << " round " << round;
      // The same functions in a fresh store whose natural order is the new
      // one: variable v is made at index level(v).
      dd::Manager fresh;
      dd::Ref top = fresh.ithvar(n - 1);
      fresh.deref(top);
      std::vector<unsigned> at_level(n);
      for (unsigned v = 0; v < n; ++v) at_level[v] = static_cast<unsigned>(m.perm(v));
      for (size_t k = 0; k < roots.size(); ++k) {
        std::mt19937 r(recipes[k]);
        dd::Ref again = random_function(fresh, r, bound, at_level);
        EXPECT_EQ(m.dag_size(roots[k]), fresh.dag_size(again)) << "seed " << seed << " root " << k;
        fresh.deref(again);
      }
      dd::Ref add_again = m.bdd_to_01_add(roots[0]);
      EXPECT_EQ(add_again, add) << "seed " << seed << ": the ADD is the one made in the new order";
      m.deref(add_again);
    }
    for (dd::Ref r : roots) m.deref(r);
    m.deref(add);
    m.collect_garbage();
    EXPECT_EQ(m.check_zero_ref(), 0u);
  }
}

}  // namespace

namespace {

// A function kept as the formula that made it, evaluated without the store:
// the independent answer of the campaign below.
struct Formula {
  enum Op { kVar, kNot, kAnd, kOr, kXor } op = kVar;
  unsigned var = 0;
  std::shared_ptr<const Formula> a, b;
};
using FormulaPtr = std::shared_ptr<const Formula>;

bool value_of(const Formula& f, const std::vector<bool>& point) {
  switch (f.op) {
    case Formula::kVar: return point[f.var];
    case Formula::kNot: return !value_of(*f.a, point);
    case Formula::kAnd: return value_of(*f.a, point) && value_of(*f.b, point);
    case Formula::kOr: return value_of(*f.a, point) || value_of(*f.b, point);
    case Formula::kXor: return value_of(*f.a, point) != value_of(*f.b, point);
  }
  return false;
}

FormulaPtr draw_formula(std::mt19937& rng, unsigned vars, int depth) {
  auto f = std::make_shared<Formula>();
  if (depth == 0 || rng() % 4 == 0) {
    f->var = static_cast<unsigned>(rng() % vars);
    return f;
  }
  f->op = static_cast<Formula::Op>(1 + rng() % 4);
  f->a = draw_formula(rng, vars, depth - 1);
  if (f->op != Formula::kNot) f->b = draw_formula(rng, vars, depth - 1);
  return f;
}

// The formula with variable i read as variable to(i).
FormulaPtr renamed(const FormulaPtr& f, const std::vector<int>& permutation) {
  auto r = std::make_shared<Formula>(*f);
  if (f->op == Formula::kVar) {
    if (f->var < permutation.size()) r->var = static_cast<unsigned>(permutation[f->var]);
    return r;
  }
  r->a = renamed(f->a, permutation);
  if (f->b) r->b = renamed(f->b, permutation);
  return r;
}

dd::Ref build(dd::Manager& m, const Formula& f) {
  if (f.op == Formula::kVar) return m.ithvar(f.var);
  dd::Ref a = build(m, *f.a);
  if (f.op == Formula::kNot) {
    dd::Ref r = m.bdd_not(a);
    m.deref(a);
    return r;
  }
  dd::Ref b = build(m, *f.b);
  dd::Ref r = f.op == Formula::kAnd ? m.bdd_and(a, b) : f.op == Formula::kOr ? m.bdd_or(a, b) : m.bdd_xor(a, b);
  m.deref(a);
  m.deref(b);
  return r;
}

// Variables made between diagrams (free to move in a shuffle until a
// diagram reads them), shuffles, sifting, automatic reordering inside the
// operations, collections and renamings (BDD and ADD, within the manager
// and onto variables not made yet, over all or some of the indices),
// drawn in any interleaving: after every step each kept root has the value
// of its formula at drawn points, and after every reordering the store is
// canonical and a shuffle leaves the order asked for.
TEST(ShuffleDrawn, InterleavedVariablesReorderingsAndRenamingsKeepEveryFunction) {
  constexpr unsigned kMaxVars = 48;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    dd::Manager m;
    const bool dynamic = seed % 2 == 0;
    if (dynamic) {
      m.autodyn_enable(dd::ReorderMethod::Sift);
    }
    m.deref(m.ithvar(3 + rng() % 6));
    std::vector<dd::Ref> roots;
    std::vector<FormulaPtr> formulas;
    auto keep = [&](dd::Ref r, FormulaPtr f) {
      ASSERT_NE(r, nullptr);
      roots.push_back(r);
      formulas.push_back(std::move(f));
    };
    for (int step = 0; step < 60; ++step) {
      // Under automatic reordering, a threshold a little above the store
      // at hand: the operations of the step reorder on their way.
      if (dynamic) m.set_next_reordering(m.live_count() + 4 + rng() % 16);
      const unsigned n = m.size();
      const unsigned what = rng() % 9;
      std::string done;
      if (what == 0 || roots.empty()) {
        FormulaPtr f = draw_formula(rng, n, 4);
        keep(build(m, *f), f);
        done = "build";
      } else if (what == 1 && n < kMaxVars) {
        if (rng() % 2 == 0) {
          m.deref(m.ithvar(n + rng() % 3));
        } else {
          m.deref(m.add_new_var_at_level(static_cast<int>(rng() % (n + 1))));
        }
        done = "new variable";
      } else if (what == 2) {
        std::vector<int> order(n);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        ASSERT_TRUE(m.shuffle(order)) << "seed " << seed << " step " << step;
        for (unsigned l = 0; l < n; ++l) ASSERT_EQ(m.invperm(static_cast<int>(l)), order[l]);
        done = "shuffle";
      } else if (what == 3) {
        ASSERT_TRUE(m.reduce_heap(dd::ReorderMethod::Sift, 0));
        done = "sift";
      } else if (what == 4 || what == 5) {
        // Some indices exchanged, some sent elsewhere in the manager, one
        // now and then onto a variable not made yet; a short map leaves the
        // rest in place.
        std::vector<int> permutation(rng() % 3 == 0 ? rng() % (n + 1) : n);
        std::iota(permutation.begin(), permutation.end(), 0);
        for (int k = 0; k < 3 && !permutation.empty(); ++k) {
          const size_t i = rng() % permutation.size(), j = rng() % permutation.size();
          std::swap(permutation[i], permutation[j]);
        }
        if (!permutation.empty() && rng() % 3 == 0)
          permutation[rng() % permutation.size()] = static_cast<int>(rng() % n);
        if (!permutation.empty() && n + 2 < kMaxVars && rng() % 4 == 0)
          permutation[rng() % permutation.size()] = static_cast<int>(n + rng() % 2);
        const size_t k = rng() % roots.size();
        dd::Ref r = nullptr;
        if (what == 4) {
          r = m.bdd_permute(roots[k], permutation);
          done = "bdd rename";
        } else {
          dd::Ref a = m.bdd_to_add(roots[k]);
          dd::Ref b = m.add_permute(a, permutation);
          r = m.add_to_bdd(b);
          m.deref(a);
          m.deref(b);
          done = "add rename";
        }
        keep(r, renamed(formulas[k], permutation));
      } else if (what == 6) {
        const size_t k = rng() % roots.size();
        m.deref(roots[k]);
        roots.erase(roots.begin() + static_cast<long>(k));
        formulas.erase(formulas.begin() + static_cast<long>(k));
        done = "drop";
      } else if (what == 7) {
        m.collect_garbage();
        done = "collect";
      } else {
        // A conjunction of two kept roots: an operation that may reorder
        // on its way under automatic reordering.
        const size_t i = rng() % roots.size(), j = rng() % roots.size();
        auto f = std::make_shared<Formula>();
        f->op = Formula::kAnd;
        f->a = formulas[i];
        f->b = formulas[j];
        keep(m.bdd_and(roots[i], roots[j]), f);
        done = "and";
      }
      if (HasFatalFailure()) return;
      std::string why;
      ASSERT_TRUE(m.debug_check(&why)) << "seed " << seed << " step " << step << " " << done << ": " << why;
      const auto points = random_points(rng, kMaxVars, 24);
      for (size_t k = 0; k < roots.size(); ++k)
        for (const auto& a : points)
          ASSERT_EQ(eval_wide(roots[k], a), value_of(*formulas[k], a))
              << "seed " << seed << " step " << step << " after " << done << ", root " << k;
    }
    for (dd::Ref r : roots) m.deref(r);
    m.collect_garbage();
    EXPECT_EQ(m.check_zero_ref(), 0u) << "seed " << seed;
  }
}

}  // namespace

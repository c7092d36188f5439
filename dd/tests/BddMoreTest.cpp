// Renaming, composition, cofactors, support, cubes, counting and picking,
// each checked against truth tables over six variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>

#include "dd/dd.h"
#include "dd/tests/TruthTable.h"

using namespace ddtest;

namespace {

class BddMore : public ::testing::Test {
 protected:
  dd::Manager m;
  std::vector<uint64_t> tables = sample_tables(14, 99);
  std::vector<dd::Ref> refs;
  std::vector<dd::Ref> vars;
  void SetUp() override {
    for (int i = 0; i < kVars; ++i) vars.push_back(m.ithvar(i));
    for (uint64_t t : tables) refs.push_back(build(m, t));
  }
  void TearDown() override {
    for (dd::Ref r : refs) m.deref(r);
    for (dd::Ref r : vars) m.deref(r);
    m.collect_garbage();
    EXPECT_EQ(m.check_zero_ref(), 0u) << "a reference was leaked";
  }
  // Truth table of a function over assignments with variables renamed.
  static uint64_t renamed(uint64_t t, const std::vector<int>& perm) {
    uint64_t r = 0;
    for (unsigned a = 0; a < 64; ++a) {
      unsigned b = 0;
      for (int i = 0; i < kVars; ++i)
        if (a >> perm[i] & 1u) b |= 1u << i;
      if (t >> b & 1u) r |= uint64_t(1) << a;
    }
    return r;
  }
  bool is_cube(dd::Ref f) {
    while (f != m.one()) {
      if (f == m.logic_zero()) return false;
      dd::Node* n = dd::regular(f);
      bool c = dd::is_complement(f);
      dd::Ref t = dd::complement_if(n->then_, c), e = dd::complement_if(n->else_, c);
      if (t == m.logic_zero()) f = e;
      else if (e == m.logic_zero()) f = t;
      else return false;
    }
    return true;
  }
};

TEST_F(BddMore, PermuteAndSwapRenameVariables) {
  const std::vector<std::vector<int>> perms = {
      {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {1, 2, 3, 4, 5, 0}, {3, 1, 0, 2, 5, 4}};
  for (const auto& p : perms)
    for (size_t i = 0; i < refs.size(); ++i) {
      dd::Ref r = m.bdd_permute(refs[i], p);
      ASSERT_EQ(table(r), renamed(tables[i], p)) << i;
      m.deref(r);
    }
  dd::Ref x[] = {vars[0], vars[1]}, y[] = {vars[4], vars[5]};
  std::vector<int> swap = {4, 5, 2, 3, 0, 1};
  for (size_t i = 0; i < refs.size(); ++i) {
    dd::Ref r = m.bdd_swap_variables(refs[i], x, y);
    ASSERT_EQ(table(r), renamed(tables[i], swap));
    m.deref(r);
  }
}

// A renaming reads the targets of f's own variables only, but one that
// sends any variable of the manager to a variable not made yet makes it,
// whether f reads the renamed variable or not.
TEST_F(BddMore, PermuteOntoVariablesNotMadeYetMakesThem) {
  dd::Ref f = m.bdd_and(vars[0], vars[1]);
  const std::vector<int> onto_new = {1, 0, 2, 3, 4, 7, 6, 5};
  dd::Ref r = m.bdd_permute(f, onto_new);
  EXPECT_EQ(m.size(), 8u) << "variable 7 is made though f does not read variable 5";
  EXPECT_EQ(r, f) << "x0 x1 renamed by the exchange of 0 and 1";
  m.deref(r);
  // Within the manager: a function of two variables renamed onto two
  // others, the remaining entries never read.
  const std::vector<int> within = {4, 1, 2, 3, 0, 5, 6, 7};
  r = m.bdd_permute(f, within);
  dd::Ref want = m.bdd_and(vars[4], vars[1]);
  EXPECT_EQ(r, want);
  for (dd::Ref g : {r, want, f}) m.deref(g);
}

// A renaming map is checked whole: an entry out of range anywhere (negative,
// or past the most variables, among the manager's indices or after them)
// fails the renaming; one that sends an index of the manager beyond its
// variables makes them; entries after the manager's indices rename nothing.
TEST_F(BddMore, PermuteChecksEveryEntryOfTheMap) {
  struct Case {
    std::vector<int> map;
    bool fails;
    unsigned size_after;
  };
  const int most = static_cast<int>(dd::kMaxVars);
  const std::vector<Case> cases = {
      {{0, 1, 2, 3, 4, 5, -1}, true, 6}, {{0, 1, 2, 3, 4, 5, most}, true, 6},      {{0, -1, 2, 3, 4, 5}, true, 6},
      {{0, 1, 2, 3, 4, most}, true, 6},  {{0, 1, 2, 3, 4, 5, most - 1}, false, 6}, {{0, 1, 2, 3, 4, 5, 9, 3}, false, 6},
      {{0, 1, 2, 3, 4, 6}, false, 7},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    dd::Manager local;
    std::vector<dd::Ref> v;
    for (unsigned i = 0; i < 6; ++i) v.push_back(local.ithvar(i));
    dd::Ref f = local.bdd_and(v[0], v[1]);
    dd::Ref r = local.bdd_permute(f, c.map);
    EXPECT_EQ(r == nullptr, c.fails) << testing::PrintToString(c.map);
    EXPECT_EQ(local.size(), c.size_after) << testing::PrintToString(c.map);
    if (r != nullptr) {
      EXPECT_EQ(r, f) << "x0 x1 keeps its variables";
      local.deref(r);
    }
    local.deref(f);
    for (dd::Ref x : v) local.deref(x);
  }
  testing::internal::GetCapturedStderr();
}

// Renamings keep their targets in a table shared by the renamings of a
// thread: one of a larger manager (BDD or ADD, failed or not) leaves no
// entry behind that a later renaming of a smaller one would read.
TEST_F(BddMore, RenamingsOfAnotherManagerLeaveNoTargetBehind) {
  dd::Manager big;
  std::vector<dd::Ref> big_vars;
  for (unsigned i = 0; i < 64; ++i) big_vars.push_back(big.ithvar(i));
  std::vector<int> reversed(64);
  for (int i = 0; i < 64; ++i) reversed[static_cast<size_t>(i)] = 63 - i;
  const std::vector<int> perms[] = {{5, 4, 3, 2, 1, 0}, {1, 2, 3, 4, 5, 0}, {3, 1, 0, 2, 5, 4}};
  testing::internal::CaptureStderr();
  for (const auto& p : perms)
    for (size_t i = 0; i < refs.size(); ++i) {
      // The larger manager's renamings read its variables 0 to 5 as well.
      dd::Ref g = big.bdd_and(big_vars[i % 6], big_vars[40 + i % 20]);
      dd::Ref r = big.bdd_permute(g, reversed);
      dd::Ref want = big.bdd_and(big_vars[63 - i % 6], big_vars[23 - i % 20]);
      ASSERT_EQ(r, want);
      for (dd::Ref h : {r, want}) big.deref(h);
      dd::Ref ga = big.bdd_to_add(g);
      dd::Ref ra = big.add_permute(ga, reversed);
      big.deref(ra);
      big.deref(ga);
      const std::vector<int> invalid = {0, -1};
      EXPECT_EQ(big.bdd_permute(g, invalid), nullptr);
      big.deref(g);
      dd::Ref mine = m.bdd_permute(refs[i], p);
      ASSERT_EQ(table(mine), renamed(tables[i], p)) << i;
      m.deref(mine);
    }
  testing::internal::GetCapturedStderr();
  for (dd::Ref v : big_vars) big.deref(v);
}

TEST_F(BddMore, ComposeSubstitutesAFunction) {
  for (int v : {0, 2, 5})
    for (size_t i = 0; i < refs.size(); i += 2)
      for (size_t j = 1; j < refs.size(); j += 3) {
        dd::Ref r = m.bdd_compose(refs[i], refs[j], v);
        uint64_t want = 0;
        for (unsigned a = 0; a < 64; ++a) {
          unsigned b = (tables[j] >> a & 1u) ? (a | 1u << v) : (a & ~(1u << v));
          if (tables[i] >> b & 1u) want |= uint64_t(1) << a;
        }
        ASSERT_EQ(table(r), want) << v << " " << i << " " << j;
        m.deref(r);
      }
  testing::internal::CaptureStderr();
  EXPECT_EQ(m.bdd_compose(refs[0], refs[1], 40), nullptr);
  testing::internal::GetCapturedStderr();
}

// Negating a set of variables in one pass: f(a) becomes f(a ^ mask), for
// sets of none, one, some and all variables, and for variables above,
// between and below those f reads; an index beyond the manager is refused.
TEST_F(BddMore, NegatingVariablesReadsTheirOtherValues) {
  const std::vector<std::vector<unsigned>> sets = {{}, {0}, {5}, {1, 3}, {4, 2, 0}, {0, 1, 2, 3, 4, 5}};
  for (const std::vector<unsigned>& set : sets) {
    unsigned mask = 0;
    for (unsigned v : set) mask |= 1u << v;
    for (size_t i = 0; i < refs.size(); ++i) {
      dd::Ref r = m.bdd_negate_variables(refs[i], set);
      uint64_t want = 0;
      for (unsigned a = 0; a < 64; ++a)
        if (tables[i] >> (a ^ mask) & 1u) want |= uint64_t(1) << a;
      ASSERT_EQ(table(r), want) << i << " mask " << mask;
      dd::Ref back = m.bdd_negate_variables(r, set);
      EXPECT_EQ(back, refs[i]) << "negating twice gives the function back";
      m.deref(back);
      m.deref(r);
    }
  }
  testing::internal::CaptureStderr();
  const unsigned beyond[] = {1, 4000};
  EXPECT_EQ(m.bdd_negate_variables(refs[0], beyond), nullptr);
  testing::internal::GetCapturedStderr();
}

TEST_F(BddMore, CofactorAndRestrictAgreeOnTheCareSet) {
  for (size_t i = 0; i < refs.size(); ++i)
    for (size_t j = 0; j < refs.size(); ++j) {
      if (tables[j] == 0) continue;
      dd::Ref c = m.bdd_cofactor(refs[i], refs[j]);
      dd::Ref r = m.bdd_restrict(refs[i], refs[j]);
      ASSERT_EQ(table(c) & tables[j], tables[i] & tables[j]) << "constrain " << i << "," << j;
      ASSERT_EQ(table(r) & tables[j], tables[i] & tables[j]) << "restrict " << i << "," << j;
      EXPECT_LE(m.dag_size(r), m.dag_size(refs[i]));
      m.deref(c);
      m.deref(r);
    }
  // With a cube the generalized cofactor is the plain cofactor.
  dd::Ref lit = m.bdd_not(vars[2]);
  for (size_t i = 0; i < refs.size(); ++i) {
    dd::Ref c = m.bdd_cofactor(refs[i], lit);
    EXPECT_EQ(table(c), cof(tables[i], 2, false));
    m.deref(c);
  }
  m.deref(lit);
}

TEST_F(BddMore, SupportEssentialsAndContainment) {
  for (size_t i = 0; i < refs.size(); ++i) {
    unsigned want_support = 0;
    for (int v = 0; v < kVars; ++v)
      if (cof(tables[i], v, false) != cof(tables[i], v, true)) want_support |= 1u << v;
    std::vector<unsigned> idx = m.support_indices(refs[i]);
    unsigned got = 0;
    for (unsigned v : idx) got |= 1u << v;
    EXPECT_EQ(got, want_support) << i;
    dd::Ref s = m.support(refs[i]);
    EXPECT_EQ(table(s), [&] {
      uint64_t t = kAll;
      for (int v = 0; v < kVars; ++v)
        if (want_support >> v & 1u) t &= var_table(v);
      return t;
    }());
    m.deref(s);
    // Essential literals: those every satisfying assignment shares.
    dd::Ref e = m.bdd_essentials(refs[i]);
    uint64_t want_e = kAll;
    if (tables[i] != 0)
      for (int v = 0; v < kVars; ++v) {
        if ((tables[i] & ~var_table(v)) == 0) want_e &= var_table(v);
        if ((tables[i] & var_table(v)) == 0) want_e &= ~var_table(v);
      }
    EXPECT_EQ(table(e), want_e) << i;
    m.deref(e);
    for (size_t j = 0; j < refs.size(); ++j)
      EXPECT_EQ(m.bdd_leq(refs[i], refs[j]), (tables[i] & ~tables[j]) == 0) << i << "," << j;
  }
}

TEST_F(BddMore, LargestCubeAndPrimeImplicants) {
  for (size_t i = 0; i < refs.size(); ++i) {
    if (tables[i] == 0) continue;
    int len = -1;
    dd::Ref c = m.bdd_largest_cube(refs[i], &len);
    ASSERT_TRUE(is_cube(c));
    EXPECT_EQ((table(c) & ~tables[i]), 0u) << "cube must imply f";
    EXPECT_EQ(std::popcount(table(c)), 1 << (kVars - len)) << "length is the literal count";
    dd::Ref p = m.bdd_make_prime(c, refs[i]);
    ASSERT_TRUE(is_cube(p));
    EXPECT_EQ(table(p) & ~tables[i], 0u);
    EXPECT_EQ(table(c) & ~table(p), 0u);
    // Prime: dropping any literal leaves f.
    for (unsigned v : m.support_indices(p)) {
      uint64_t wider = cof(table(p), v, false) | cof(table(p), v, true);
      EXPECT_NE(wider & ~tables[i], 0u) << "literal " << v << " could be dropped";
    }
    m.deref(c);
    m.deref(p);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(m.bdd_make_prime(vars[0], vars[1]), nullptr);
  testing::internal::GetCapturedStderr();
}

TEST_F(BddMore, CountingAndSizes) {
  for (size_t i = 0; i < refs.size(); ++i) {
    EXPECT_EQ(m.count_minterm(refs[i], kVars), std::popcount(tables[i]));
    EXPECT_EQ(m.count_minterm(refs[i], kVars + 2), 4.0 * std::popcount(tables[i]));
  }
  dd::Ref f = m.bdd_and(vars[0], vars[1]);
  EXPECT_EQ(m.dag_size(f), 3);
  dd::Ref g = m.bdd_or(f, vars[3]);
  dd::Ref both[] = {f, g};
  EXPECT_EQ(m.dag_size(g), 4);
  EXPECT_EQ(m.dag_size_many(both), 6);  // f and g share only the leaf
  EXPECT_EQ(m.bdd_lowest_index(g), 3u);
  EXPECT_EQ(m.bdd_lowest_index(m.one()), 0u);
  m.deref(f);
  m.deref(g);
}

TEST_F(BddMore, PickingMinterms) {
  // x or y over [x, y] with x above y: then branch first, free y gets 0.
  dd::Ref f = m.bdd_or(vars[0], vars[1]);
  dd::Ref xy[] = {vars[0], vars[1]};
  dd::Ref p = m.bdd_pick_one_minterm_det(f, xy);
  dd::Ref want = m.bdd_and(vars[0], dd::complement(vars[1]));
  EXPECT_EQ(p, want);
  for (dd::Ref r : {f, p, want}) m.deref(r);
  m.set_random_seed(12345);
  for (size_t i = 0; i < refs.size(); ++i) {
    dd::Ref r = m.bdd_pick_one_minterm(refs[i], vars);
    dd::Ref d = m.bdd_pick_one_minterm_det(refs[i], vars);
    if (tables[i] == 0) {
      EXPECT_EQ(r, m.logic_zero());
      EXPECT_EQ(d, m.logic_zero());
    } else {
      EXPECT_EQ(std::popcount(table(r)), 1);
      EXPECT_EQ(table(r) & ~tables[i], 0u);
      EXPECT_EQ(std::popcount(table(d)), 1);
      EXPECT_EQ(table(d) & ~tables[i], 0u);
    }
    m.deref(r);
    m.deref(d);
  }
  // A function outside the given variables has no deterministic pick.
  dd::Ref only_x[] = {vars[0]};
  EXPECT_EQ(m.bdd_pick_one_minterm_det(vars[3], only_x), nullptr);
}

TEST_F(BddMore, PickAllTermsEnumeratesEveryMinterm) {
  for (size_t i = 0; i < refs.size(); ++i) {
    std::vector<dd::Ref> out;
    ASSERT_TRUE(m.bdd_pick_all_terms(refs[i], vars, out));
    ASSERT_EQ(out.size(), static_cast<size_t>(std::popcount(tables[i])));
    uint64_t seen = 0;
    for (dd::Ref r : out) {
      uint64_t t = table(r);
      EXPECT_EQ(std::popcount(t), 1);
      EXPECT_EQ(seen & t, 0u) << "minterm written twice";
      seen |= t;
      m.deref(r);
    }
    EXPECT_EQ(seen, tables[i]);
  }
  // Two free variables: rows (1,1), (0,1), (1,0), (0,0).
  dd::Ref two[] = {vars[1], vars[4]};
  std::vector<dd::Ref> out;
  dd::Ref t = m.one();
  ASSERT_TRUE(m.bdd_pick_all_terms(t, two, out));
  ASSERT_EQ(out.size(), 4u);
  const bool expect[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
  for (int r = 0; r < 4; ++r) {
    EXPECT_TRUE(eval(out[r], (expect[r][0] ? 2u : 0u) | (expect[r][1] ? 16u : 0u))) << r;
    m.deref(out[r]);
  }
}

TEST_F(BddMore, CubeDifference) {
  unsigned idx_a[] = {0, 2, 4}, idx_b[] = {2, 5};
  dd::Ref a = m.bdd_cube_from_indices(idx_a), b = m.bdd_cube_from_indices(idx_b);
  dd::Ref d = m.bdd_cube_diff(a, b);
  EXPECT_EQ(table(d), var_table(0) & var_table(4));
  dd::Ref same = m.bdd_cube_diff(a, a);
  EXPECT_EQ(same, m.one());
  testing::internal::CaptureStderr();
  EXPECT_EQ(m.bdd_cube_diff(dd::complement(a), b), nullptr);
  EXPECT_EQ(m.bdd_cube_diff(a, refs[7]), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error: (arg_1) Can only abstract positive cubes\n"), std::string::npos);
  EXPECT_NE(err.find("Error: (arg_2) Can only abstract positive cubes\n"), std::string::npos);
  for (dd::Ref r : {a, b, d, same}) m.deref(r);
}

// A cube of literals of either phase is the conjunction of the literals,
// in any order and with repetitions; both phases of a variable give false.
TEST_F(BddMore, CubeOfLiterals) {
  struct Case {
    std::vector<std::pair<unsigned, bool>> literals;
    uint64_t expected;
  };
  const uint64_t all = ~uint64_t(0);
  const Case cases[] = {
      {{}, all},
      {{{3, false}}, ~var_table(3)},
      {{{0, true}, {2, false}, {5, true}}, var_table(0) & ~var_table(2) & var_table(5)},
      {{{5, false}, {1, true}, {4, false}, {1, true}}, ~var_table(5) & var_table(1) & ~var_table(4)},
      {{{2, true}, {3, false}, {2, false}}, 0},
  };
  for (const Case& c : cases) {
    dd::Ref cube = m.bdd_cube_from_literals(c.literals);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(table(cube), c.expected) << c.literals.size();
    m.deref(cube);
  }
}

TEST_F(BddMore, CubeEnumerationVisitsDisjointPaths) {
  for (size_t i = 0; i < refs.size(); ++i) {
    uint64_t covered = 0;
    m.foreach_cube(refs[i], [&](const std::vector<int>& cube, dd::Value) {
      uint64_t t = kAll;
      for (int v = 0; v < kVars; ++v) {
        if (cube[v] == 1) t &= var_table(v);
        if (cube[v] == 0) t &= ~var_table(v);
      }
      EXPECT_EQ(covered & t, 0u);
      covered |= t;
    });
    EXPECT_EQ(covered, tables[i]);
  }
}

// The client's poll may abandon a long operation by throwing: no reference
// is left behind and the same operation then runs to its end.
TEST(BddPoll, AThrowingPollAbandonsTheOperationCleanly) {
  struct Stop {};
  static bool armed = false;
  static int polls = 0;
  dd::Callbacks cb;
  cb.poll = [](dd::Manager&, void*) {
    ++polls;
    if (armed) throw Stop{};
  };
  dd::Manager m({}, {}, cb);
  // x_i & x_(i+n) under the order x_0 .. x_(2n-1): exponential in n.
  const int n = 13;
  std::vector<dd::Ref> x;
  for (int i = 0; i < 2 * n; ++i) x.push_back(m.ithvar(i));
  dd::Ref any = m.bdd_not(m.one());
  dd::Ref all = m.one();
  m.ref(all);
  for (int i = 0; i < n; ++i) {
    dd::Ref pair = m.bdd_and(x[i], x[i + n]);
    dd::Ref either = m.bdd_or(x[i], dd::complement(x[i + n]));
    dd::Ref a = m.bdd_or(any, pair), b = m.bdd_and(all, either);
    for (dd::Ref r : {pair, either, any, all}) m.deref(r);
    any = a;
    all = b;
  }
  armed = true;
  polls = 0;
  EXPECT_THROW(m.bdd_xor(any, all), Stop);
  EXPECT_EQ(polls, 1);
  armed = false;
  std::string why;
  EXPECT_TRUE(m.debug_check(&why)) << why;
  dd::Ref r = m.bdd_xor(any, all);
  ASSERT_NE(r, nullptr);
  dd::Ref back = m.bdd_xor(r, all);
  EXPECT_EQ(back, any);
  for (dd::Ref f : {r, back, any, all}) m.deref(f);
  for (dd::Ref v : x) m.deref(v);
  m.collect_garbage();
  EXPECT_EQ(m.check_zero_ref(), 0u) << "a reference was leaked";
}

}  // namespace

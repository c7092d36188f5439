// Random sequences of operations against truth tables: a pool of BDDs is
// combined, released, collected and reordered (automatically at a low
// threshold and by force) while every surviving BDD must keep its function
// and the store must stay consistent.
#include <gtest/gtest.h>

#include <random>

#include "dd/dd.h"
#include "dd/tests/TruthTable.h"

using namespace ddtest;

namespace {

// Pairs a BDD with the truth table it must keep. The pool owns one reference for each f; copying
// an Entry takes no further one.
struct Entry {
  dd::Ref f;
  uint64_t t;
};

class RandomOps : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomOps, PoolKeepsItsFunctions) {
  // The seed fixes the whole run, so a failing step can be replayed. Its parity picks the method:
  // 1 and 3 sift, 2 and 4 use Window3.
  std::mt19937_64 rng(GetParam());
  dd::Manager m;
  m.autodyn_enable(GetParam() % 2 ? dd::ReorderMethod::Sift : dd::ReorderMethod::Window3);
  m.set_next_reordering(40);
  std::vector<Entry> pool;
  // The projections fill the first kVars slots and stay there, because case 6 erases only from
  // index kVars on.
  for (int i = 0; i < kVars; ++i) pool.push_back({m.ithvar(i), var_table(i)});
  dd::VarGroup* g = m.make_group(2, 2);  // indices 2,3 stay together
  ASSERT_NE(g, nullptr);
  auto pick = [&]() -> Entry& { return pool[rng() % pool.size()]; };
  for (int step = 0; step < 600; ++step) {
    int op = static_cast<int>(rng() % 10);
    // These are copies because push_back may move the pool's storage. The three may be the same
    // entry.
    Entry a = pick(), b = pick(), c = pick();
    // A null f marks a step without a result, and nothing is then added to the pool.
    Entry r{nullptr, 0};
    switch (op) {
      case 0: r = {m.bdd_and(a.f, b.f), a.t & b.t}; break;
      case 1: r = {m.bdd_or(a.f, b.f), a.t | b.t}; break;
      case 2: r = {m.bdd_xor(a.f, b.f), a.t ^ b.t}; break;
      case 3: r = {m.bdd_ite(a.f, b.f, c.f), (a.t & b.t) | (~a.t & c.t)}; break;
      case 4: {
        // Bit v of the mask selects variable v: mask 5 quantifies variables 0 and 2, mask 0 none.
        unsigned mask = static_cast<unsigned>(rng() % 64);
        std::vector<unsigned> idx;
        for (int v = 0; v < kVars; ++v)
          if (mask >> v & 1u) idx.push_back(v);
        dd::Ref cube = m.bdd_cube_from_indices(idx);
        r = {m.bdd_and_abstract(a.f, b.f, cube), exists(a.t & b.t, mask)};
        m.deref(cube);
        break;
      }
      case 5: r = {m.bdd_not(a.f), ~a.t}; break;
      case 6:  // release one (keep the projections)
        if (pool.size() > kVars + 2) {
          size_t k = kVars + rng() % (pool.size() - kVars);
          // The reference is given up before the erase, which would otherwise lose the only handle
          // to it.
          m.deref(pool[k].f);
          pool.erase(pool.begin() + static_cast<long>(k));
        }
        break;
      case 7:
        if (rng() % 4 == 0) m.collect_garbage();
        break;
      case 8:
        if (rng() % 8 == 0) {
          ASSERT_TRUE(m.reduce_heap(dd::ReorderMethod::Sift, 0));
        }
        break;
      default: {
        dd::Ref restricted = m.bdd_restrict(a.f, b.f);
        // With b false there is no care set to compare on, so the result is only released.
        if (b.t != 0) {
          EXPECT_EQ(table(restricted) & b.t, a.t & b.t);
        }
        m.deref(restricted);
        break;
      }
    }
    if (r.f) pool.push_back(r);
    if (step % 50 == 0) {
      std::string why;
      ASSERT_TRUE(m.debug_check(&why)) << "step " << step << ": " << why;
      EXPECT_EQ(m.perm(3), m.perm(2) + 1) << "group split at step " << step;
    }
    // The whole pool is checked, not just the new result, since a reordering or collection can
    // disturb any entry.
    for (const Entry& e : pool) ASSERT_EQ(table(e.f), e.t) << "step " << step << " op " << op;
  }
  // Without at least one reordering the run would not have tested what it is meant to.
  EXPECT_GT(m.reorderings(), 0);
  for (const Entry& e : pool) m.deref(e.f);
  m.collect_garbage();
  EXPECT_EQ(m.check_zero_ref(), 0u);
  EXPECT_EQ(m.dead_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomOps, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace

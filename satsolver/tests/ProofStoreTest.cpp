// The proof store on hand-built proofs: printing, checking, reference counts,
// removal of clauses and the growth of its table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "satsolver/ProofStore.h"
#include "satsolver/Solver.h"

using namespace Lumisat;

namespace {

// The clauses (x1 or x2), (not x1), (not x2) as leaves of a proof solver.
struct ThreeLeaves : ::testing::Test {
  // Constructed with true, the solver owns a proof store. It must stay declared above the
  // reference, since members are initialised in declaration order.
  Solver s{true};
  ProofStore& store = *s.proofStore;
  ProofNode* leaf[3];
  ClauseRef ref[3];

  void SetUp() override {
    s.newVariable();
    s.newVariable();
    SatLit c0[] = {makeLit(0), makeLit(1)};
    SatLit c1[] = {makeLit(0, true)};
    SatLit c2[] = {makeLit(1, true)};
    ref[0] = s.arena.allocClause(c0, 2, false);
    ref[1] = s.arena.allocClause(c1, 1, false);
    ref[2] = s.arena.allocClause(c2, 1, false);
    for (int i = 0; i < 3; i++) {
      leaf[i] = store.mkLeaf(ref[i]);
      store.insert(ref[i], leaf[i]);
    }
  }
  // A chain of n antecedents needs n - 1 pivots: pivot i - 1 resolves the running clause with
  // antecedent i. Note that mkChain takes the pivots first.
  ProofNode* chain(std::initializer_list<ProofNode*> ants, std::initializer_list<SatVar> pivots) {
    Vector<ProofNode*> a;
    Vector<SatVar> p;
    for (ProofNode* n : ants) a.push(n);
    for (SatVar v : pivots) p.push(v);
    return store.mkChain(p, a);
  }
};

std::string printed(const ProofStore& store) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  int r = store.print(f);
  // The stream has to be closed before buf is read, because open_memstream sets pointer and length
  // on flush or close. The buffer then belongs to the caller.
  std::fclose(f);
  std::string out = std::to_string(r) + ":" + buf;
  std::free(buf);
  return out;
}

TEST_F(ThreeLeaves, PrintNumbersNodesOnceChildrenFirst) {
  EXPECT_EQ(printed(store), "0:");
  store.root = chain({leaf[0], leaf[1], leaf[2]}, {0, 1});
  // Antecedents are numbered from the last to the first, so leaf[2] gets 1 and leaf[0] gets 3,
  // while the chain line lists them in resolution order.
  EXPECT_EQ(printed(store), "1:1 -2 0 0\n2 -1 0 0\n3 1 2 0 0\n4 * 3 2 1 0\n");
}

TEST_F(ThreeLeaves, SharedNodeIsPrintedOnce) {
  ProofNode* inner = chain({leaf[0], leaf[1]}, {0});  // derives (x2)
  // The chain below holds inner in two places and takes over one reference for each, so one more
  // is needed besides the one from its creation.
  store.ref(inner);
  store.root = chain({inner, leaf[2], inner}, {1, 1});
  std::string out = printed(store);
  EXPECT_EQ(out, "1:1 -1 0 0\n2 1 2 0 0\n3 * 2 1 0\n4 -2 0 0\n5 * 3 4 3 0\n");
}

TEST_F(ThreeLeaves, CheckRedoesEveryResolution) {
  ProofNode* good = chain({leaf[0], leaf[1], leaf[2]}, {0, 1});
  Vector<SatLit> empty;
  // Resolving (x1 or x2) with (not x1) leaves (x2), and resolving that with (not x2) leaves the
  // empty clause.
  EXPECT_TRUE(store.check(good, empty));
  Vector<SatLit> unitX2;
  unitX2.push(makeLit(1));
  EXPECT_FALSE(store.check(good, unitX2));
  ProofNode* partial = chain({leaf[0], leaf[1]}, {0});
  EXPECT_TRUE(store.check(partial, unitX2));
  // Pivot x2 occurs positively in both (x1 or x2) and (x2 derived): invalid.
  store.ref(partial);
  ProofNode* bad = chain({leaf[0], partial}, {1});
  EXPECT_FALSE(store.check(bad, unitX2));
  // Freeing bad gives back the extra reference on partial taken above; the last release drops the
  // one from its creation.
  store.release(bad);
  store.release(good);
  store.release(partial);
}

TEST_F(ThreeLeaves, ReferenceCountsAndRemoval) {
  ProofNode* inner = chain({leaf[0], leaf[1]}, {0});
  store.ref(inner);
  EXPECT_EQ(ProofStore::refCount(inner), 2);
  store.release(inner);
  EXPECT_EQ(ProofStore::refCount(inner), 1);
  ProofNode* outer = chain({inner, leaf[2]}, {1});  // takes over inner's reference
  store.ref(inner);
  store.release(outer);  // frees outer, drops its reference on inner
  EXPECT_EQ(ProofStore::refCount(inner), 1);

  SatLit l[] = {makeLit(1)};
  ClauseRef learnt = s.arena.allocClause(l, 1, true);
  store.insert(learnt, inner);
  EXPECT_TRUE(store.isNeeded(ref[0]));
  EXPECT_FALSE(store.isNeeded(learnt));
  // A leaf refers to its clause for the literals, so that clause has to stay. The learnt clause is
  // proved by a chain and can go.
  EXPECT_FALSE(store.removeClause(ref[0]));
  EXPECT_TRUE(store.hasEntry(ref[0]));
  EXPECT_TRUE(store.removeClause(learnt));
  EXPECT_FALSE(store.hasEntry(learnt));
  EXPECT_EQ(ProofStore::pivot(leaf[0], 0), -1);
  EXPECT_EQ(ProofStore::antecedent(leaf[0], 0), nullptr);
}

TEST_F(ThreeLeaves, RelocationRenamesLeaves) {
  store.beginRelocation();
  // The new reference comes first, the old one second.
  store.relocate(100, ref[0]);
  store.relocate(101, ref[1]);
  store.relocate(102, ref[2]);
  store.endRelocation();
  EXPECT_TRUE(store.hasEntry(100));
  EXPECT_EQ(store.tableEntries(), 3);
  EXPECT_EQ(leaf[1]->word0, 101u);
}

TEST(ProofTableTest, GrowsAlongThePrimeList) {
  ProofTable t;
  // The 31 distinct keys fill the table to one entry per bucket without growth; the next insert
  // triggers it.
  for (uint32_t k = 0; k < 31; k++) t.insert(k * 7, nullptr);
  EXPECT_EQ(t.bucketCount(), 31);
  t.insert(1000, nullptr);
  EXPECT_EQ(t.bucketCount(), 73);
  for (uint32_t k = 0; k < 31; k++) EXPECT_EQ(t.remove(k * 7), nullptr);
  // The stored values are null as well, so this count, not the results of remove, shows that the
  // 31 keys were found after the growth.
  EXPECT_EQ(t.entries(), 1);
}

}  // namespace

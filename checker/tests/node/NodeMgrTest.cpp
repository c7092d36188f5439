// Hash-consing, unshared nodes, block allocation and table growth of the
// node manager.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "checker/core/node/NodeBuckets.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeMgrImpl.h"
#include "checker/core/utils/LeakCheckBuild.h"
#include "checker/tests/node/HugePageRegions.h"

namespace {

class NodeMgrTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved_line_ = pellum_yylineno;
    mgr = NodeMgr_create(nullptr);
  }
  void TearDown() override {
    NodeMgr_destroy(mgr);
    pellum_yylineno = saved_line_;
  }
  Node* num(long v) { return NodeMgr_find_node(mgr, NUMBER, node_from_int(v), nullptr); }

  NodeMgr* mgr = nullptr;
  int saved_line_ = 0;
};

TEST_F(NodeMgrTest, FindReturnsOneNodePerTripleAndKeepsFirstLine) {
  pellum_yylineno = 7;
  Node* a = NodeMgr_find_node(mgr, AND, num(1), num(2));
  pellum_yylineno = 9;
  Node* b = NodeMgr_find_node(mgr, AND, num(1), num(2));
  EXPECT_EQ(a, b);
  EXPECT_EQ(node_get_lineno(a), 7);
  EXPECT_EQ(node_get_type(a), AND);
  EXPECT_EQ(node_get_left(a), num(1));
  EXPECT_EQ(node_get_right(a), num(2));
  EXPECT_EQ(a->extra, nullptr);
  // Any field differing gives another node.
  EXPECT_NE(a, NodeMgr_find_node(mgr, OR, num(1), num(2)));
  EXPECT_NE(a, NodeMgr_find_node(mgr, AND, num(2), num(1)));
  EXPECT_NE(a, NodeMgr_find_node(mgr, AND, num(1), nullptr));
}

TEST_F(NodeMgrTest, HitsDoNotAllocate) {
  Node* a = NodeMgr_find_node(mgr, AND, num(1), num(2));
  const unsigned long allocated = NodeMgr_get_allocated_count(mgr);
  const long memory = NodeMgr_get_memory_in_use(mgr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(NodeMgr_find_node(mgr, AND, num(1), num(2)), a);
  EXPECT_EQ(NodeMgr_get_allocated_count(mgr), allocated);
  EXPECT_EQ(NodeMgr_get_memory_in_use(mgr), memory);
}

TEST_F(NodeMgrTest, SharedIdentityIsByRawChildValues) {
  Node* u1 = NodeMgr_new_node(mgr, NUMBER, node_from_int(3), nullptr);
  Node* u2 = NodeMgr_new_node(mgr, NUMBER, node_from_int(3), nullptr);
  EXPECT_NE(u1, u2);
  EXPECT_NE(NodeMgr_find_node(mgr, NOT, u1, nullptr), NodeMgr_find_node(mgr, NOT, u2, nullptr));
}

TEST_F(NodeMgrTest, ShareNode) {
  pellum_yylineno = 4;
  Node* u = NodeMgr_new_node(mgr, PLUS, num(1), num(2));
  EXPECT_EQ(node_get_lineno(u), 4);
  Node* s = NodeMgr_share_node(mgr, u);
  EXPECT_NE(s, u);
  EXPECT_EQ(s, NodeMgr_find_node(mgr, PLUS, num(1), num(2)));
  EXPECT_EQ(NodeMgr_share_node(mgr, s), s);
  EXPECT_EQ(NodeMgr_share_node(mgr, nullptr), nullptr);
}

TEST_F(NodeMgrTest, LinedNodeAndSetters) {
  Node* n = NodeMgr_new_lined_node(mgr, EQUAL, nullptr, nullptr, 42);
  EXPECT_EQ(node_get_lineno(n), 42);
  EXPECT_EQ(node_set_left(n, num(1)), n);
  node_set_right(n, num(2));
  node_set_type(n, NOTEQUAL);
  EXPECT_EQ(node_get_type(n), NOTEQUAL);
  EXPECT_EQ(node_get_left(n), num(1));
  EXPECT_EQ(node_get_right(n), num(2));
}

TEST_F(NodeMgrTest, FreeNodeReusesUnsharedRecordsOnly) {
  Node* shared = num(5);
  NodeMgr_free_node(mgr, shared);
  EXPECT_EQ(num(5), shared);
  EXPECT_EQ(node_get_int(shared), 5);
  // The freed shared record must not come back as a fresh node.
  Node* fresh = NodeMgr_new_node(mgr, TRUEEXP, nullptr, nullptr);
  EXPECT_NE(fresh, shared);

  Node* u = NodeMgr_new_node(mgr, FALSEEXP, nullptr, nullptr);
  NodeMgr_free_node(mgr, u);
  EXPECT_EQ(NodeMgr_new_node(mgr, TRUEEXP, nullptr, nullptr), u);
}

// Records are handed out in address order, after the records given back
// (newest first), so a model's nodes lie where they always did.
TEST_F(NodeMgrTest, RecordsComeInAddressOrderAfterTheRecordsGivenBack) {
  Node* a[4];
  for (Node*& n : a) n = NodeMgr_new_node(mgr, FALSEEXP, nullptr, nullptr);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(a[i], a[i - 1] + 1) << i;
  NodeMgr_free_node(mgr, a[1]);
  NodeMgr_free_node(mgr, a[2]);
  EXPECT_EQ(NodeMgr_new_node(mgr, TRUEEXP, nullptr, nullptr), a[2]);
  EXPECT_EQ(NodeMgr_find_node(mgr, NUMBER, node_from_int(7), nullptr), a[1]);
  EXPECT_EQ(NodeMgr_new_node(mgr, TRUEEXP, nullptr, nullptr), a[3] + 1);
}

TEST_F(NodeMgrTest, BlocksHold1022Nodes) {
  const unsigned long before = NodeMgr_get_allocated_count(mgr);
  EXPECT_EQ(before, 0U);
  EXPECT_EQ(NodeMgr_get_memory_in_use(mgr), 0);
  for (int i = 0; i < 1022; ++i) NodeMgr_new_node(mgr, NUMBER, node_from_int(i), nullptr);
  const long one_block = NodeMgr_get_memory_in_use(mgr);
  EXPECT_EQ(one_block, static_cast<long>(1023 * sizeof(Node)));
  NodeMgr_new_node(mgr, NUMBER, node_from_int(1022), nullptr);
  EXPECT_EQ(NodeMgr_get_memory_in_use(mgr), 2 * one_block);
  EXPECT_EQ(NodeMgr_get_allocated_count(mgr), 1023U);
}

// Blocks are carved from arenas of 2 MiB (51 blocks each): across several
// arenas every record is a distinct, usable node, the accounting counts
// blocks, and freed records are reused.
TEST_F(NodeMgrTest, NodesAcrossArenasStayDistinctAndUsable) {
  constexpr int kBlocks = 160;
  constexpr int count = 1022 * kBlocks;
  std::vector<Node*> nodes(count);
  for (int i = 0; i < count; ++i) nodes[i] = NodeMgr_new_node(mgr, NUMBER, node_from_int(i), nullptr);
  EXPECT_EQ(NodeMgr_get_memory_in_use(mgr), static_cast<long>(kBlocks * 1023 * sizeof(Node)));
  std::set<Node*> distinct(nodes.begin(), nodes.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) ASSERT_EQ(node_get_int(nodes[i]), i) << i;
  NodeMgr_free_node(mgr, nodes[count / 2]);
  EXPECT_EQ(NodeMgr_new_node(mgr, TRUEEXP, nullptr, nullptr), nodes[count / 2]);
  EXPECT_EQ(NodeMgr_get_memory_in_use(mgr), static_cast<long>(kBlocks * 1023 * sizeof(Node)));
}

// A small pool of records keeps small pages, so that reading a small model
// never waits for the system to compact memory; once the pool holds the
// threshold, its further arenas are offered as huge pages.
TEST_F(NodeMgrTest, ArenasAreOfferedAsHugePagesOnlyOnceThePoolIsLarge) {
  if (!node_test::huge_page_offers_are_visible()) GTEST_SKIP() << "no transparent huge pages here";
  constexpr std::size_t kArenaNodes = 51 * 1022;  // 51 blocks of 1022 records an arena
  constexpr std::size_t kArenas = kNodeArenaHugePagesFrom / (std::size_t{2} << 20);
  std::vector<Node*> firsts;  // the first record of each arena
  for (std::size_t a = 0; a <= kArenas; ++a) {
    firsts.push_back(NodeMgr_new_node(mgr, NUMBER, node_from_int(0), nullptr));
    for (std::size_t i = 1; i < kArenaNodes; ++i) NodeMgr_new_node(mgr, NUMBER, node_from_int(1), nullptr);
  }
  for (std::size_t a = 0; a + 1 < firsts.size(); ++a)
    ASSERT_FALSE(node_test::offered_as_huge_pages(firsts[a])) << "arena " << a;
  EXPECT_TRUE(node_test::offered_as_huge_pages(firsts.back()));
}

// An arena's small pages are mapped a stretch of 256 KiB at a time, ahead
// of the blocks carved from it: a manager of a thousand nodes has 64 of the
// 512 pages of its arena resident, one of twelve blocks 128. (Where every
// anonymous page may be huge, or the arenas come from the heap, residency
// says nothing of this.)
TEST_F(NodeMgrTest, ArenaPagesAreMappedAStretchAheadOfTheBlocks) {
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  if (PELLUM_BUILD_CHECKS_LEAKS ||
      (mode.good() && std::getline(mode, modes) && modes.find("[always]") != std::string::npos))
    GTEST_SKIP() << "arena pages are not mapped by the manager here";
  constexpr std::uintptr_t kArena = std::uintptr_t{2} << 20;
  const long page = sysconf(_SC_PAGESIZE);
  Node* first = NodeMgr_new_node(mgr, NUMBER, node_from_int(0), nullptr);
  void* arena = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(first) & ~(kArena - 1));
  auto resident = [&] {
    std::vector<unsigned char> pages(kArena / static_cast<std::uintptr_t>(page));
    EXPECT_EQ(0, mincore(arena, kArena, pages.data()));
    long n = 0;
    for (unsigned char p : pages) n += p & 1;
    return n * page;
  };
  for (int i = 1; i < 1000; ++i) NodeMgr_new_node(mgr, NUMBER, node_from_int(i), nullptr);
  EXPECT_LE(resident(), 256 << 10);
  for (int i = 1000; i < 12 * 1022; ++i) NodeMgr_new_node(mgr, NUMBER, node_from_int(i), nullptr);
  EXPECT_LE(resident(), 512 << 10);
}

// Nodes whose left children differ by a multiple of the bucket count land in
// one chain; the transposition on each hit must keep the chain intact.
TEST_F(NodeMgrTest, CollidingChainSurvivesRepeatedTranspositions) {
  const long buckets = NodeMgr_get_bucket_count(mgr);
  std::vector<Node*> nodes;
  for (long i = 0; i < 6; ++i) nodes.push_back(num(3 + i * buckets));
  const int order[] = {5, 5, 0, 3, 3, 3, 1, 4, 2, 0, 5, 1, 1, 2, 4, 0};
  for (int k : order) {
    EXPECT_EQ(num(3 + k * buckets), nodes[k]) << "lookup of node " << k;
  }
  EXPECT_EQ(NodeMgr_get_shared_count(mgr), 6U);
}

// A reservation takes at once the bucket count that adding the nodes one by
// one reaches, so the nodes that follow it grow the table no further; the
// nodes there before are all found again.
TEST_F(NodeMgrTest, ReservingTakesTheSizeTheNodesWouldGrowTheTableTo) {
  const unsigned long before = 1000;
  // (400000: bucket arrays past 2 MiB, on huge pages, stepwise and at once)
  for (unsigned long more : {0UL, 40783UL, 40784UL, 40785UL, 130000UL, 400000UL}) {
    NodeMgr* stepwise = NodeMgr_create(nullptr);
    NodeMgr* reserved = NodeMgr_create(nullptr);
    std::vector<Node*> old;
    for (unsigned long i = 0; i < before; ++i) {
      NodeMgr_find_node(stepwise, NUMBER, node_from_int(static_cast<long>(i)), nullptr);
      old.push_back(NodeMgr_find_node(reserved, NUMBER, node_from_int(static_cast<long>(i)), nullptr));
    }
    for (unsigned long i = before; i < before + more; ++i)
      NodeMgr_find_node(stepwise, NUMBER, node_from_int(static_cast<long>(i)), nullptr);
    NodeMgr_reserve(reserved, more);
    EXPECT_EQ(NodeMgr_get_bucket_count(reserved), NodeMgr_get_bucket_count(stepwise)) << more;
    for (unsigned long i = 0; i < before; ++i)
      ASSERT_EQ(NodeMgr_find_node(reserved, NUMBER, node_from_int(static_cast<long>(i)), nullptr), old[i]) << i;
    const unsigned buckets = NodeMgr_get_bucket_count(reserved);
    for (unsigned long i = before; i < before + more; ++i)
      NodeMgr_find_node(reserved, NUMBER, node_from_int(static_cast<long>(i)), nullptr);
    EXPECT_EQ(NodeMgr_get_bucket_count(reserved), buckets) << more;
    EXPECT_EQ(NodeMgr_get_shared_count(reserved), before + more);
    NodeMgr_destroy(stepwise);
    NodeMgr_destroy(reserved);
  }
}

TEST_F(NodeMgrTest, TableGrowsPastLoadThresholdAndKeepsEveryNode) {
  EXPECT_EQ(NodeMgr_get_bucket_count(mgr), 49157U);
  const int count = 41784; // first count above 0.85 x 49157
  std::vector<Node*> nodes(count);
  for (int i = 0; i < count; ++i) nodes[i] = num(i);
  EXPECT_EQ(NodeMgr_get_bucket_count(mgr), 49157U);
  Node* extra = num(count);
  EXPECT_EQ(NodeMgr_get_bucket_count(mgr), 98317U);
  for (int i = 0; i < count; ++i) ASSERT_EQ(num(i), nodes[i]) << i;
  EXPECT_EQ(num(count), extra);
  EXPECT_EQ(NodeMgr_get_shared_count(mgr), static_cast<unsigned>(count + 1));
}

// The reduction by a reciprocal gives the remainder for every bucket count
// of the growth list, at the hashes where an inexact reciprocal would be off
// first (multiples of the count and their neighbours, the top of the range)
// and at random ones.
TEST(BucketIndex, GivesTheRemainderForEveryBucketCount) {
  std::mt19937 random(100);
  for (const std::uint32_t count : kNodeBucketCounts) {
    const BucketIndex index(count);
    ASSERT_EQ(index.count(), count);
    std::vector<std::uint32_t> hashes = {0, 1, count - 1, count, count + 1, 2 * count - 1, 0xFFFFFFFFU, 0xFFFFFFFEU};
    for (std::uint32_t k : {2U, 3U, 7U, 0xFFFFFFFFU / count}) {
      const std::uint64_t multiple = std::uint64_t{k} * count;
      if (multiple > 0xFFFFFFFFU) continue;
      for (std::uint64_t h : {multiple - 1, multiple, multiple + 1})
        if (h <= 0xFFFFFFFFU) hashes.push_back(static_cast<std::uint32_t>(h));
    }
    for (int i = 0; i < 20000; ++i) hashes.push_back(static_cast<std::uint32_t>(random()));
    for (const std::uint32_t h : hashes) ASSERT_EQ(index.of(h), h % count) << h << " mod " << count;
  }
}

TEST_F(NodeMgrTest, TypeNodesAreShared) {
  EXPECT_EQ(NodeMgr_boolean_type(mgr), NodeMgr_find_node(mgr, BOOLEAN, nullptr, nullptr));
  EXPECT_EQ(NodeMgr_int_type(mgr), NodeMgr_find_node(mgr, INTEGER, nullptr, nullptr));
  EXPECT_EQ(NodeMgr_real_type(mgr), NodeMgr_find_node(mgr, REAL, nullptr, nullptr));
}

TEST_F(NodeMgrTest, Predicates) {
  struct Case {
    int type;
    bool constant, identifier, relational, temporal;
  };
  const Case cases[] = {
      {FAILURE, true, false, false, false},   {FALSEEXP, true, false, false, false},
      {NUMBER_EXP, true, false, false, false}, {ATOM, false, true, false, false},
      {BIT, false, true, false, false},        {ARRAY, false, true, false, false},
      {EQUAL, false, false, true, false},      {GE, false, false, true, false},
      {UNION, false, false, false, false},     {EBG, false, false, false, true},
      {OP_ONCE, false, false, false, true},    {SINCE, false, false, false, true},
      {TRIGGERED, false, false, false, false}, {RELEASES, false, false, false, false},
      {AND, false, false, false, false},
  };
  for (const Case& c : cases) {
    Node* n = NodeMgr_find_node(mgr, c.type, nullptr, nullptr);
    SCOPED_TRACE(node_type_get_name(c.type));
    EXPECT_EQ(node_is_constant(n), c.constant);
    EXPECT_EQ(node_is_identifier(n), c.identifier);
    EXPECT_EQ(node_is_relational(n), c.relational);
    EXPECT_EQ(node_is_temporal(n), c.temporal);
    EXPECT_EQ(node_is_failure(n), c.type == FAILURE);
  }
  EXPECT_TRUE(node_is_nil(nullptr));
  EXPECT_FALSE(node_is_constant(nullptr));
}

TEST(NodeTypeNames, CoverTheNumberingAndItsGaps) {
  EXPECT_STREQ(node_type_get_name(TRANS), "TRANS");
  EXPECT_STREQ(node_type_get_name(TRUEEXP), "TRUE");
  EXPECT_STREQ(node_type_get_name(INTEGER), "INT");
  EXPECT_STREQ(node_type_get_name(OP_NEXT), "X");
  EXPECT_STREQ(node_type_get_name(CAST_TO_UNSIGNED_WORD), "CAST_TO_UNSIGNED_WORD");
  EXPECT_STREQ(node_type_get_name(PSL_WSELECT), "PSL_WSELECT");
  EXPECT_STREQ(node_type_get_name(DELAY_EVENT), "DELAY_EVENT");
  for (int gap : {99, 100, 128, 129, 255, 256, 1000, 1062, 10000, 10008}) {
    EXPECT_EQ(node_type_get_name(gap), nullptr) << gap;
  }
}

} // namespace

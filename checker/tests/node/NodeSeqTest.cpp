// Node sequences: order, occurrence counts, the shared cell pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/NodeSeq.h"

namespace {

// Exercises the NodeSeq functions on fabricated elements: el turns a small integer into a pointer
// value and id turns it back, so sequences can be compared as plain integer vectors through ids.
// These pointers address no real node, so a sequence operation or callback may compare or store
// them but must not dereference them. Each test destroys the sequences it creates, and the last
// test relies on that, because it starts by requiring an empty cell pool. el(0) is the null
// pointer, which a sequence accepts as an ordinary element.
Node* el(std::intptr_t i) { return reinterpret_cast<Node*>(i * 8); }
std::intptr_t id(Node* n) { return reinterpret_cast<std::intptr_t>(n) / 8; }

// Walks from the first iterator to the end one and so checks the forward links as well as the
// contents. An empty sequence gives an empty vector.
std::vector<std::intptr_t> ids(NodeSeq* s) {
  std::vector<std::intptr_t> out;
  for (NodeSeqIter it = NodeSeq_get_first_iter(s); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    out.push_back(id(NodeSeq_get_elem_at(s, it)));
  }
  return out;
}

// The caller owns the returned sequence and has to destroy it; one left behind keeps the shared
// pool alive and fails the pool test.
NodeSeq* make(std::initializer_list<int> v) {
  NodeSeq* s = NodeSeq_create();
  for (int i : v) NodeSeq_append(s, el(i));
  return s;
}

using V = std::vector<std::intptr_t>;

TEST(NodeSeq, OccurrenceCounts) {
  NodeSeq* s = make({1, 1});
  EXPECT_EQ(NodeSeq_get_length(s), 2);
  EXPECT_EQ(NodeSeq_count_elem(s, el(1)), 2);
  // Removing one of two equal copies lowers the count from 2 to 1, so the element must still
  // belong; the second removal brings it to 0.
  NodeSeq_remove_elem_at(s, NodeSeq_get_first_iter(s));
  EXPECT_TRUE(NodeSeq_belongs_to(s, el(1)));
  NodeSeq_remove_elem_at(s, NodeSeq_get_first_iter(s));
  EXPECT_FALSE(NodeSeq_belongs_to(s, el(1)));
  EXPECT_EQ(NodeSeq_count_elem(s, el(1)), 0);
  EXPECT_TRUE(NodeSeq_is_empty(s));
  // A null predicate makes find compare by identity, and a miss is reported as the end iterator.
  EXPECT_EQ(NodeSeq_find(s, nullptr, el(1)), NodeSeq_end_iter());
  NodeSeq_destroy(s);
}

// The counts stay right below, at and past the few elements a sequence
// keeps in its own record, and through the growths of its table: every
// element twice, then one copy of each odd one removed; absent elements
// (between and beyond the present ones) count zero, and so does the null
// element until it is appended.
TEST(NodeSeq, OccurrenceCountsOfManyElements) {
  for (int n : {3, 4, 5, 17, 1000}) {
    NodeSeq* s = NodeSeq_create();
    for (int round = 0; round < 2; ++round)
      for (int i = 1; i <= n; ++i) NodeSeq_append(s, el(2 * i));
    for (NodeSeqIter it = NodeSeq_get_first_iter(s); !NodeSeqIter_is_end(it);) {
      // The successor is fetched before the removal, since the iterator of a removed cell can no
      // longer be used to advance.
      NodeSeqIter next = NodeSeqIter_get_next(it);
      // Element 2 * i leaves remainder 2 modulo 4 exactly when i is odd. The count test spares the
      // second copy: the first visit sees 2 and removes, the later one sees 1 and keeps it.
      if (id(NodeSeq_get_elem_at(s, it)) % 4 == 2 && NodeSeq_count_elem(s, NodeSeq_get_elem_at(s, it)) == 2)
        NodeSeq_remove_elem_at(s, it);
      it = next;
    }
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(NodeSeq_count_elem(s, el(2 * i)), i % 2 == 1 ? 1 : 2) << n << " elements, " << i;
      // Odd ids were never appended. They fall between the present even ones, and for i = n just
      // beyond the largest.
      EXPECT_FALSE(NodeSeq_belongs_to(s, el(2 * i + 1))) << n << " elements, " << i;
    }
    EXPECT_FALSE(NodeSeq_belongs_to(s, el(4 * n)));
    // There are (n + 1) / 2 odd values of i up to n, each losing one copy. For n = 5 that is 10 -
    // 3 = 7.
    EXPECT_EQ(NodeSeq_get_length(s), 2 * n - (n + 1) / 2);
    EXPECT_EQ(NodeSeq_count_elem(s, nullptr), 0);
    NodeSeq_append(s, nullptr);
    NodeSeq_append(s, nullptr);
    EXPECT_EQ(NodeSeq_count_elem(s, nullptr), 2) << n << " elements";
    // The first null is the predicate, the second the element sought, so this removes one of the
    // two null elements.
    NodeSeq_remove_elem_at(s, NodeSeq_find(s, nullptr, nullptr));
    EXPECT_EQ(NodeSeq_count_elem(s, nullptr), 1) << n << " elements";
    EXPECT_EQ(NodeSeq_count_elem(s, el(2)), 1) << n << " elements";
    NodeSeq_destroy(s);
  }
}

TEST(NodeSeq, InsertionsAndFind) {
  NodeSeq* s = NodeSeq_create();
  NodeSeq_insert_before(s, NodeSeq_end_iter(), el(2)); // empty: becomes (2)
  EXPECT_EQ(ids(s), V{2});
  NodeSeq_prepend(s, el(1));
  NodeSeq_append(s, el(4));
  NodeSeqIter four = NodeSeq_find(s, nullptr, el(4));
  ASSERT_FALSE(NodeSeqIter_is_end(four));
  // The iterator to 4 stays usable across the insertion in front of it, as the next line inserts
  // through it again.
  NodeSeq_insert_before(s, four, el(3));
  NodeSeq_insert_after(s, four, el(5));
  EXPECT_EQ(ids(s), (V{1, 2, 3, 4, 5}));
  // The predicate gets the current element first and the sought one second. The first element
  // above 3 in 1, 2, 3, 4, 5 is 4.
  NodeSeqIter big = NodeSeq_find(s, [](Node* e, Node* w) { return id(e) > id(w); }, el(3));
  EXPECT_EQ(id(NodeSeq_get_elem_at(s, big)), 4);
  NodeSeq_reverse(s);
  EXPECT_EQ(ids(s), (V{5, 4, 3, 2, 1}));
  NodeSeq_append(s, el(0)); // first/last links survived the reversal
  EXPECT_EQ(ids(s), (V{5, 4, 3, 2, 1, 0}));
  NodeSeq_destroy(s);
}

TEST(NodeSeq, ConcatenationsAndRemovals) {
  NodeSeq* a = make({1, 2});
  NodeSeq* b = make({2, 3, 3});
  // The 3 that occurs twice in b is added once, because the second 3 is checked against a sequence
  // that already holds the first.
  NodeSeq_concat_unique(a, b);
  EXPECT_EQ(ids(a), (V{1, 2, 3}));
  // Passing the same sequence twice must terminate and add nothing.
  NodeSeq_concat_unique(a, a);
  EXPECT_EQ(ids(a), (V{1, 2, 3}));
  NodeSeq_concat(a, b);
  EXPECT_EQ(ids(a), (V{1, 2, 3, 2, 3, 3}));

  NodeSeq* empty = NodeSeq_create();
  EXPECT_EQ(NodeSeq_remove_elems_of(a, empty, nullptr, nullptr), 0);
  // Static storage lets the lambda count without a capture, so it still converts to a plain
  // function pointer. The reset keeps the count right when the test is repeated in one process.
  static int calls = 0;
  calls = 0;
  auto stop_first = [](Node*, void*) { ++calls; return false; };
  // A callback returning false ends the removal, but the element it was called for still goes: 1,
  // 2, 3, 2, 3, 3 loses its first 2 and the result is 1.
  EXPECT_EQ(NodeSeq_remove_elems_of(a, b, stop_first, nullptr), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ids(a), (V{1, 3, 2, 3, 3}));
  // Without a callback each occurrence of 2 or 3 is removed, which is four cells; the duplicate 3
  // in b changes nothing.
  EXPECT_EQ(NodeSeq_remove_elems_of(a, b, nullptr, nullptr), 4);
  EXPECT_EQ(ids(a), V{1});
  for (NodeSeq* s : {a, b, empty}) NodeSeq_destroy(s);
}

TEST(NodeSeq, DerivedSequencesSortAndForeach) {
  NodeSeq* s = make({4, 1, 3, 1});
  NodeSeq* odd = NodeSeq_filter(s, [](Node* e) { return id(e) % 2 == 1; });
  EXPECT_EQ(ids(odd), (V{1, 3, 1}));
  NodeSeq* twice = NodeSeq_map(s, [](Node* e) { return el(id(e) * 2); });
  EXPECT_EQ(ids(twice), (V{8, 2, 6, 2}));
  NodeSeq* copy = NodeSeq_copy(s);
  // The comparator follows the qsort convention: it receives the addresses of the element slots,
  // hence the extra dereference before id.
  NodeSeq_sort(s, [](const void* a, const void* b) {
    const auto x = id(*static_cast<Node* const*>(a));
    const auto y = id(*static_cast<Node* const*>(b));
    return x < y ? -1 : x > y ? 1 : 0;
  });
  EXPECT_EQ(ids(s), (V{1, 1, 3, 4}));
  EXPECT_EQ(ids(copy), (V{4, 1, 3, 1}));
  EXPECT_EQ(NodeSeq_count_elem(s, el(1)), 2);
  // The callback's result says whether to go on. Over 1, 1, 3, 4 it is true twice and false at 3,
  // and that last call is counted too, giving 3.
  const int calls = NodeSeq_foreach(
      s, [](NodeSeq* q, NodeSeqIter it, void*) { return id(NodeSeq_get_elem_at(q, it)) < 3; },
      nullptr);
  EXPECT_EQ(calls, 3);
  for (NodeSeq* x : {s, odd, twice, copy}) NodeSeq_destroy(x);
}

TEST(NodeSeq, FromListAndElement) {
  NodeMgr* mgr = NodeMgr_create(nullptr);
  Node* list = NodeMgr_cons(mgr, el(7), NodeMgr_cons(mgr, el(8), nullptr));
  NodeSeq* s = NodeSeq_create_from_list(list);
  EXPECT_EQ(ids(s), (V{7, 8}));
  NodeSeq* one = NodeSeq_create_from_element(el(9));
  EXPECT_EQ(ids(one), V{9});
  NodeSeq_destroy(s);
  NodeSeq_destroy(one);
  NodeMgr_destroy(mgr);
}

TEST(NodeSeq, PoolGrowsByBlocksAndIsReleasedWithTheLastSequence) {
  // Block counts are global to the process, so the numbers below hold only if no sequence is alive
  // at this point.
  ASSERT_EQ(NodeSeq_pool_block_count(), 0) << "another sequence is still alive";
  NodeSeq* a = NodeSeq_create();
  NodeSeq* b = NodeSeq_create();
  // These 1024 cells fill one block exactly; the next append, though made to another sequence,
  // needs a second block.
  for (int i = 0; i < 1024; ++i) NodeSeq_append(a, el(i));
  EXPECT_EQ(NodeSeq_pool_block_count(), 1);
  NodeSeq_append(b, el(1)); // the 1025th cell
  EXPECT_EQ(NodeSeq_pool_block_count(), 2);
  NodeSeq_destroy(a);
  EXPECT_EQ(NodeSeq_pool_block_count(), 2); // b is still alive
  NodeSeq_destroy(b);
  EXPECT_EQ(NodeSeq_pool_block_count(), 0);
  // The pool must be able to start again after it was released completely.
  NodeSeq* c = make({1});
  EXPECT_EQ(NodeSeq_pool_block_count(), 1);
  NodeSeq_destroy(c);
}

} // namespace

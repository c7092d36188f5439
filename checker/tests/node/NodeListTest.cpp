// List operations over CONS cells.
#include <gtest/gtest.h>

#include <vector>

#include "checker/core/node/NodeMgr.h"

namespace {

// Lists are chains of CONS cells ending in nullptr, which is also the empty list. Their elements
// are the five NUMBER nodes in e, where e[i] holds the value i, so an index list such as {0, 2}
// serves both as input and as expected result.
class NodeListTest : public ::testing::Test {
protected:
  void SetUp() override {
    mgr = NodeMgr_create(nullptr);
    // The manager returns one node per type and children, so elements can be compared by pointer.
    for (long i = 0; i < 5; ++i) e[i] = NodeMgr_find_node(mgr, NUMBER, node_from_int(i), nullptr);
  }
  void TearDown() override { NodeMgr_destroy(mgr); }

  Node* make(std::initializer_list<int> idx) {
    Node* out = nullptr;
    std::vector<int> v(idx);
    // A cons puts its element in front, so the cells are built from the back: {0, 1, 2} adds 2,
    // then 1, then 0. An empty index list gives nullptr.
    for (auto it = v.rbegin(); it != v.rend(); ++it) out = NodeMgr_cons(mgr, e[*it], out);
    return out;
  }
  // Reads a list back as numbers, checking on the way that each link is a CONS cell; the elements
  // must be NUMBER nodes.
  std::vector<int> ids(Node* list) {
    std::vector<int> out;
    for (; list != nullptr; list = cdr(list)) {
      EXPECT_EQ(node_get_type(list), CONS);
      out.push_back(node_get_int(car(list)));
    }
    return out;
  }

  NodeMgr* mgr = nullptr;
  Node* e[5] = {};
};

TEST_F(NodeListTest, BuildingOperationsTable) {
  using V = std::vector<int>;
  struct Case {
    const char* what;
    Node* result;
    V expected;
  };
  // The letters a to e stand for e[0] to e[4], and odd and even count positions from 1. Difference
  // takes the elements to remove first and the list they are removed from second.
  const Case cases[] = {
      {"odd of abcde", NodeMgr_list_odd_elements(mgr, make({0, 1, 2, 3, 4})), V{0, 2, 4}},
      {"even of abcde", NodeMgr_list_even_elements(mgr, make({0, 1, 2, 3, 4})), V{1, 3}},
      {"odd of a", NodeMgr_list_odd_elements(mgr, make({0})), V{0}},
      {"even of a", NodeMgr_list_even_elements(mgr, make({0})), V{}},
      {"difference (b) from abcb", NodeMgr_list_difference(mgr, make({1}), make({0, 1, 2, 1})),
       V{0, 2}},
      {"difference () from ab", NodeMgr_list_difference(mgr, nullptr, make({0, 1})), V{0, 1}},
      {"difference from ()", NodeMgr_list_difference(mgr, make({0}), nullptr), V{}},
      {"copy", NodeMgr_list_copy(mgr, make({2, 0, 1})), V{2, 0, 1}},
      {"reverse copy", NodeMgr_list_reverse_copy(mgr, make({2, 0, 1})), V{1, 0, 2}},
      {"append", NodeMgr_list_append(mgr, make({0, 1}), make({2})), V{0, 1, 2}},
      {"prepend", NodeMgr_list_prepend(mgr, make({1}), e[4]), V{4, 1}},
      {"remove every b", NodeMgr_list_remove(mgr, make({1, 0, 1, 2}), e[1]), V{0, 2}},
      {"map", NodeMgr_list_map(mgr, [](Node* n) { return n; }, make({3, 4})), V{3, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids(c.result), c.expected) << c.what;
  }
}

TEST_F(NodeListTest, CopiesAreFreshCellsAndLeaveTheInputAlone) {
  Node* a = make({0, 1});
  Node* copy = NodeMgr_list_copy(mgr, a);
  EXPECT_NE(copy, a);
  // The second cells are compared too, since a copy of the first cell alone would still share the
  // rest of the list.
  EXPECT_NE(cdr(copy), cdr(a));
  Node* app = NodeMgr_list_append(mgr, a, make({2}));
  EXPECT_EQ(ids(a), (std::vector<int>{0, 1}));
  EXPECT_EQ(node_list_length(app), 3);
}

TEST_F(NodeListTest, InPlaceOperations) {
  Node* a = make({0, 1, 2});
  EXPECT_EQ(node_list_length(a), 3);
  EXPECT_EQ(node_list_length(nullptr), 0);
  EXPECT_TRUE(node_list_contains(e[2], a));
  EXPECT_FALSE(node_list_contains(e[3], a));
  EXPECT_EQ(node_list_last(a), e[2]);
  // After the reversal this cell is the last one, so a no longer leads to the whole list; r does.
  Node* first_cell = a;
  Node* r = node_list_reverse(a);
  EXPECT_EQ(ids(r), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(cdr(cdr(r)), first_cell); // same cells, relinked
  // The last cell of r is linked to the second list, so the head stays the same. With an empty
  // first list there is no cell to link, and the second list itself is returned.
  Node* joined = node_list_concat(r, make({4}));
  EXPECT_EQ(joined, r);
  EXPECT_EQ(ids(joined), (std::vector<int>{2, 1, 0, 4}));
  Node* b = make({3});
  EXPECT_EQ(node_list_concat(nullptr, b), b);
}

TEST_F(NodeListTest, IsList) {
  EXPECT_TRUE(node_is_list(nullptr));
  EXPECT_TRUE(node_is_list(make({0, 1})));
  Node* improper = NodeMgr_cons(mgr, e[0], e[1]); // tail is a NUMBER
  EXPECT_FALSE(node_is_list(improper));
}

TEST_F(NodeListTest, MapsPassElementsInOrder) {
  static std::vector<int> seen;
  seen.clear();
  node_list_foreach([](Node* n) { seen.push_back(node_get_int(n)); }, make({4, 2, 0}));
  EXPECT_EQ(seen, (std::vector<int>{4, 2, 0}));

  // The callback captures nothing, so the manager reaches it through the data pointer.
  struct Ctx {
    NodeMgr* mgr;
  } ctx{mgr};
  Node* shifted = NodeMgr_list_map_with_data(
      mgr,
      [](Node* n, void* data) {
        auto* c = static_cast<Ctx*>(data);
        return NodeMgr_find_node(c->mgr, NUMBER, node_from_int(node_get_int(n) + 10), nullptr);
      },
      make({1, 2}), &ctx);
  EXPECT_EQ(ids(shifted), (std::vector<int>{11, 12}));

  // Stops at the end of the shorter list: the pairs (0, 3) and (4, 2) give 0 and 2, and the
  // leftover 1 is ignored.
  Node* pairs = NodeMgr_list_map2(
      mgr, [](Node* a, Node* b) { return node_get_int(a) < node_get_int(b) ? a : b; },
      make({0, 4}), make({3, 2, 1}));
  EXPECT_EQ(ids(pairs), (std::vector<int>{0, 2}));
}

TEST_F(NodeListTest, FreeListReturnsCellsForReuse) {
  Node* a = make({0, 1});
  // Taken before the list is freed, while its links can still be followed.
  Node* second = cdr(a);
  NodeMgr_free_list(mgr, a);
  // Cells are pushed in order, so the last freed comes back first.
  EXPECT_EQ(NodeMgr_cons(mgr, e[3], nullptr), second);
  // The same element and tail as the cons before, yet another cell: a cons is not shared the way
  // found nodes are.
  EXPECT_EQ(NodeMgr_cons(mgr, e[3], nullptr), a);
}

} // namespace

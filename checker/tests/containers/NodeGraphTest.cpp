/*
 * Exercises a graph that maps nodes to sets of children and can mark nodes as removed without
 * forgetting them. Tests add edges, then ask for leaves, meaning nodes with no remaining children,
 * and remove them round by round. Sets returned by the graph are released by the test that asked
 * for them.
 */
#include "checker/core/utils/NodeGraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/tests/containers/ContainerEnv.h"

namespace {

class NodeGraphTest : public ContainerEnv {
protected:
  void SetUp() override {
    ContainerEnv::SetUp();
    a = atom("a");
    b = atom("b");
    c = atom("c");
    g = NodeGraph_create();
  }
  void TearDown() override {
    NodeGraph_destroy(g);
    ContainerEnv::TearDown();
  }

  void edges(Node *from, std::initializer_list<Node *> to) {
    Set_t children = Set_make_empty();
    for (Node *n : to)
      children = Set_add_member(children, n);
    NodeGraph_add_children(g, from, children);
    // The test gives up its reference at once, while the graph goes on using the edges.
    Set_release(children);
  }

  std::vector<Node *> members(Set_t s) {
    std::vector<Node *> out;
    for (Set_Iterator_t it = Set_first_iter(s); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      out.push_back(Set_get_member(s, it));
    }
    return out;
  }

  // The successive leaf sets of a complete peel.
  std::vector<std::vector<Node *>> peel() {
    std::vector<std::vector<Node *>> rounds;
    for (;;) {
      Set_t leaves = NodeGraph_get_leaves(g);
      rounds.push_back(members(leaves));
      NodeGraph_remove_nodes(g, leaves);
      // Tested after the round is recorded, so a peel ends with an empty round, and read before
      // the set is released. A cycle stops at once, since it has no leaf to offer.
      const bool done = Set_is_empty(leaves);
      Set_release(leaves);
      if (done)
        return rounds;
    }
  }

  std::string printed() {
    NodeGraph_print(g, wff, out_file);
    return output();
  }

  Node *a, *b, *c;
  NodeGraph *g = nullptr;
};

TEST_F(NodeGraphTest, ChainPeelsFromTheBottom) {
  edges(a, {b});
  edges(b, {c});
  // Removing c leaves b without children, and removing b does the same for a.
  EXPECT_EQ(peel(), (std::vector<std::vector<Node *>>{{c}, {b}, {a}, {}}));
  EXPECT_TRUE(NodeGraph_is_empty(g));
  // Brings back the removed nodes with their edges, so the second peel again takes three rounds
  // plus the empty one.
  NodeGraph_reset_removed(g);
  EXPECT_FALSE(NodeGraph_is_empty(g));
  EXPECT_EQ(peel().size(), 4u);
}

TEST_F(NodeGraphTest, CycleYieldsNoLeavesAndPrints) {
  edges(a, {b});
  edges(b, {a});
  EXPECT_EQ(peel(), (std::vector<std::vector<Node *>>{{}}));
  EXPECT_FALSE(NodeGraph_is_empty(g));
  EXPECT_EQ(printed(), "a ==> {b}\nb ==> {a}\nRemoved nodes are:\n{}\n");
}

TEST_F(NodeGraphTest, SelfLoopsAreNotRecordedAndParentsSkipRemoved) {
  edges(a, {a, b});
  edges(c, {b});
  Set_t parents = NodeGraph_get_parents(g, b);
  EXPECT_EQ(members(parents), (std::vector<Node *>{a, c}));
  Set_release(parents);
  // The edge from a to itself was dropped, so a has no parent.
  Set_t none = NodeGraph_get_parents(g, a);
  EXPECT_TRUE(Set_is_empty(none));
  Set_release(none);
  Set_t leaves = NodeGraph_get_leaves(g);
  // Though added only as a child, b is a node of the graph and its sole leaf.
  EXPECT_EQ(members(leaves), (std::vector<Node *>{b}));
  NodeGraph_remove_nodes(g, leaves);
  Set_release(leaves);
  EXPECT_EQ(printed(), "a ==> {}\nc ==> {}\nRemoved nodes are:\n{b}\n");
  // Removing b hides it from the children of a and c, but its own parents can still be asked for.
  Set_t after = NodeGraph_get_parents(g, b);
  EXPECT_EQ(members(after), (std::vector<Node *>{a, c}));
  Set_release(after);
  edges(a, {c});
  Set_t c_parents = NodeGraph_get_parents(g, c);
  EXPECT_EQ(members(c_parents), (std::vector<Node *>{a}));
  Set_release(c_parents);
}

} // namespace

// Normalisation of unshared trees into shared ones.
#include "checker/tests/node/NodeTestEnv.h"

namespace {

// Checks that normalising a tree of freshly allocated nodes yields the very node that find returns
// for the same structure. Expected trees are built with the fixture's shared builders, unshare
// makes separate copies of them, and normalize sends a copy through the normalizer master. Most
// comparisons are therefore pointer comparisons, which would fail if a single covered node were
// left unshared.
class NormalizerTest : public NodeTestEnv {
public:
  // An unshared copy of a shared tree (leaves copied too, payloads kept).
  Node* unshare(Node* n) {
    if (n == nullptr) return nullptr;
    switch (node_get_type(n)) {
    // The fields of these types can hold strings, integers or other payloads instead of nodes, so
    // the recursion must stop here. A BIT, for example, keeps its index as an integer in the right
    // field, and following it as a pointer would read an invalid address.
    case ATOM: case NUMBER: case BIT: case NUMBER_SIGNED_WORD: case NUMBER_UNSIGNED_WORD:
    case FAILURE:
      return NodeMgr_new_node(mgr, node_get_type(n), node_get_left(n), node_get_right(n));
    default:
      return NodeMgr_new_node(mgr, node_get_type(n), unshare(node_get_left(n)),
                              unshare(node_get_right(n)));
    }
  }
  Node* normalize(Node* n) { return MasterNormalizer_normalize_node(normalizer, n); }
};

TEST_F(NormalizerTest, EqualUnsharedTreesBecomeOneSharedTree) {
  // The inner DOT has a null left child, so the comparison also covers null inside a tree.
  Node* shared = find(AND, find(EQUAL, atom("a"), num(3)),
                      find(NOT, find(DOT, find(DOT, nullptr, atom("m")), atom("b"))));
  Node* u1 = unshare(shared);
  Node* u2 = unshare(shared);
  // Without these two checks the test would pass even if unshare returned its argument.
  ASSERT_NE(u1, shared);
  ASSERT_NE(u1, u2);
  EXPECT_EQ(normalize(u1), shared);
  EXPECT_EQ(normalize(u2), shared);
  EXPECT_EQ(normalize(shared), shared);
  EXPECT_EQ(normalize(nullptr), nullptr);
}

TEST_F(NormalizerTest, LeavesKeepTheirPayloads) {
  // Both fields are payloads here, the interned name on the left and the integer 4 on the right,
  // and the shared atom must match in both.
  Node* indexed = NodeMgr_new_node(mgr, ATOM, atom("v")->left, node_from_int(4));
  Node* n = normalize(indexed);
  EXPECT_EQ(n, find(ATOM, atom("v")->left, node_from_int(4)));
  Node* bit = NodeMgr_new_node(mgr, BIT, NodeMgr_new_node(mgr, ATOM, atom("w")->left, nullptr),
                               node_from_int(1));
  Node* nb = normalize(bit);
  EXPECT_EQ(node_get_type(nb), BIT);
  EXPECT_EQ(node_get_left(nb), node_get_left(bit)); // a BIT's children are not normalised
  WordNumber* w = WordNumberMgr_parsed_string_to_word_number(words, "0ud8_200", nullptr);
  ASSERT_NE(w, nullptr);
  Node* word = NodeMgr_new_node(mgr, NUMBER_UNSIGNED_WORD, node_from_ptr(w), nullptr);
  EXPECT_EQ(normalize(word), find(NUMBER_UNSIGNED_WORD, node_from_ptr(w)));
}

TEST_F(NormalizerTest, ListsOfUnsharedCells) {
  // The elements are unshared as well as the list, so the normalizer has to rebuild both the cells
  // and what they hold.
  Node* list = NodeMgr_cons(mgr, unshare(find(NOT, atom("a"))),
                            NodeMgr_cons(mgr, unshare(num(2)), nullptr));
  Node* n = normalize(list);
  EXPECT_EQ(n, find(CONS, find(NOT, atom("a")), find(CONS, num(2))));
}

TEST_F(NormalizerTest, PslSubtreesGoThroughBothWalkers) {
  // Control changes hands twice on the way down: AND belongs to the core walker, the PSL operators
  // to the other one, and the OR below them to the core walker again.
  Node* shared = find(AND, atom("x"), find(PSL_ALWAYS, find(PSL_SERE, find(OR, atom("a"), atom("b")))));
  Node* n = normalize(unshare(shared));
  EXPECT_EQ(n, shared);
}

TEST_F(NormalizerTest, RepeatedSubtreeAndMemoIsPerCall) {
  // The shared PLUS and its atoms come into being here, as the argument of unshare. That is why
  // the count taken below already includes them.
  Node* sub = unshare(find(PLUS, atom("a"), atom("b")));
  Node* tree = NodeMgr_new_node(mgr, TIMES, sub, sub);
  const unsigned before = NodeMgr_get_shared_count(mgr);
  Node* n = normalize(tree);
  EXPECT_EQ(n, find(TIMES, find(PLUS, atom("a"), atom("b")), find(PLUS, atom("a"), atom("b"))));
  // TIMES is the one new shared node, and the lookups in the preceding check find existing nodes
  // and add none.
  EXPECT_EQ(NodeMgr_get_shared_count(mgr), before + 1); // PLUS existed already
  // The memo does not survive the call: editing the unshared node in place
  // gives a new result.
  node_set_type(sub, MINUS);
  EXPECT_EQ(normalize(tree), find(TIMES, find(MINUS, atom("a"), atom("b")),
                                  find(MINUS, atom("a"), atom("b"))));
}

TEST_F(NormalizerTest, UncoveredNodesNormaliseToNull) {
  // No walker of the normalizer accepts this type, and the result is null instead of an error.
  Node* pattern = NodeMgr_new_node(mgr, INITIALLY_HOLDS, atom("p"), nullptr);
  EXPECT_EQ(normalize(pattern), nullptr);
  Node* above = NodeMgr_new_node(mgr, PROPERTY_PATTERN, pattern, nullptr);
  // The parent is covered, so it survives, but its uncovered child is replaced by null.
  EXPECT_EQ(normalize(above), find(PROPERTY_PATTERN));
}

} // namespace

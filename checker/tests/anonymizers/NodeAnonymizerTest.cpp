// Rewriting expressions with the ATOM and DOT anonymizers: which nodes are
// replaced, consistency of the names, skipping taken names, importing pairs,
// mapping back, and the abstract base.
#include <functional>
#include <string>
#include <vector>

#include "checker/core/utils/BiMap.h"
#include "checker/tests/anonymizers/AnonEnv.h"

namespace {

// Rewrites expressions with the atom and dot anonymizers, compares the printed result and maps it
// back to the input. Rewriting, translating, inserting and importing all feed one two-way map per
// anonymizer, which the lookups then read. A new name is a prefix plus a counter that passes over
// names already taken, and numbers follow the traversal, right child first, so a & b becomes (x2 &
// x1). The builders of the case table get the fixture by reference from outside the class, which
// is why the node helpers are made public here.
class AnonymizerMap : public AnonEnv {
 public:
  using AnonEnv::atom;
  using AnonEnv::dot;
  using AnonEnv::node;
  using AnonEnv::num;
};

struct MapCase {
  const char* label;
  bool dot_ids;  // NodeAnonymizerDot instead of NodeAnonymizerAtom
  // Builds the input from the fixture passed in, so that a row can create its nodes in the node
  // manager of the running test.
  std::function<Node*(AnonymizerMap&)> build;
  const char* expected;
};

TEST_F(AnonymizerMap, RewritesIdentifiersAndKeepsTheRest) {
  const std::vector<MapCase> cases = {
      {"atoms in order of the right child first", false,
       [](AnonymizerMap& t) { return t.node(AND, t.atom("a"), t.atom("b")); },
       "(x2 & x1)"},
      {"repeated identifier gets one name", false,
       [](AnonymizerMap& t) {
         return t.node(OR, t.atom("a"), t.node(NOT, t.atom("a")));
       },
       "(x1 | !x1)"},
      {"constants stay", false,
       [](AnonymizerMap& t) {
         return t.node(EQUAL, t.node(PLUS, t.atom("v"), t.num(3)), t.node(TRUEEXP, nullptr));
       },
       "x1 + 3 = TRUE"},
      {"atom anonymizer rewrites the parts of a dotted name", false,
       [](AnonymizerMap& t) {
         return t.dot(t.atom("m"), t.atom("v"));
       },
       "x2.x1"},
      {"dot anonymizer names a dotted name as a whole", true,
       [](AnonymizerMap& t) {
         // The plain m on the right is visited first and gets x1. The m inside m.v is not looked
         // at by itself, so the whole dotted name gets x2.
         return t.node(AND, t.dot(t.atom("m"), t.atom("v")), t.atom("m"));
       },
       "(x2 & x1)"},
      {"indexed name keeps its index", true,
       [](AnonymizerMap& t) {
         return t.node(ARRAY, t.dot(t.atom("m"), t.atom("arr")), t.num(2));
       },
       "x1[2]"},
      {"next of an identifier", true,
       [](AnonymizerMap& t) {
         return t.node(NEXT, t.atom("state"));
       },
       "next(x1)"},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The two create functions return unrelated pointer types, so one arm is cast to the base to
    // give the conditional a common type. Destroying through the base later serves both kinds.
    NodeAnonymizerBase* anon = c.dot_ids
                                   ? static_cast<NodeAnonymizerBase*>(NodeAnonymizerDot_create(env, nullptr, 1000))
                                   : NodeAnonymizerAtom_create(env, nullptr, 1000);
    Node* input = c.build(*this);
    Node* result = NodeAnonymizerBase_map_expr(anon, input);
    EXPECT_EQ(print(result), c.expected);
    // A second run over the same (now cached) expression gives the same node.
    EXPECT_EQ(NodeAnonymizerBase_map_expr(anon, input), result);
    // Equal expressions built by the node manager are one shared node, so comparing pointers
    // checks the whole restored expression.
    EXPECT_EQ(NodeAnonymizerBase_map_back(anon, result), input);
    NodeAnonymizerBase_destroy(anon);
  }
}

TEST_F(AnonymizerMap, NullAndConstantsAreUnchanged) {
  NodeAnonymizerDot* anon = NodeAnonymizerDot_create(env, nullptr, 10);
  EXPECT_EQ(NodeAnonymizerBase_map_expr(anon, nullptr), nullptr);
  Node* t = node(TRUEEXP, nullptr);
  EXPECT_EQ(NodeAnonymizerBase_map_expr(anon, t), t);
  EXPECT_EQ(NodeAnonymizerBase_map_expr(anon, num(7)), num(7));
  EXPECT_TRUE(NodeAnonymizerBase_is_map_empty(anon));
  NodeAnonymizerDot_destroy(anon);
}

TEST_F(AnonymizerMap, NamesAreConsistentAndDistinct) {
  NodeAnonymizerDot* anon = NodeAnonymizerDot_create(env, "v", 2);  // tiny caches
  Node* a = dot(atom("m"), atom("a"));
  Node* b = dot(atom("m"), atom("b"));
  Node* na = NodeAnonymizerBase_translate(anon, a, "");
  Node* nb = NodeAnonymizerBase_translate(anon, b, "");
  EXPECT_EQ(print(na), "v1");
  EXPECT_EQ(print(nb), "v2");
  // An unshared copy of the same name is the same identifier.
  Node* copy = NodeMgr_new_node(nodes, DOT, atom("m"), atom("a"));
  EXPECT_EQ(NodeAnonymizerBase_translate(anon, copy, ""), na);
  EXPECT_EQ(NodeAnonymizerBase_lookup(anon, copy), na);
  EXPECT_TRUE(NodeAnonymizerBase_is_mapped(anon, b));
  EXPECT_FALSE(NodeAnonymizerBase_is_mapped(anon, atom("a")));
  // Many expressions through caches of one entry each stay consistent.
  for (int i = 0; i < 20; ++i) {
    // Each i makes a new expression, so cached results keep being pushed out. The names of a and b
    // must then come from the map itself, not from a cache.
    Node* e = node(AND, a, node(PLUS, b, num(i)));
    EXPECT_EQ(NodeAnonymizerBase_map_expr(anon, e), node(AND, na, node(PLUS, nb, num(i))));
  }
  // An explicit prefix replaces the default one; the counter goes on.
  EXPECT_EQ(print(NodeAnonymizerBase_translate(anon, atom("c"), "k")), "k3");
  // The entries are m.a, m.b and c. The unshared copy and the twenty expressions added none.
  EXPECT_EQ(NodeAnonymizerBase_map_size(anon), 3);
  // The unshared copy is freed by hand, after the last lookup that reads it.
  NodeMgr_free_node(nodes, copy);
  NodeAnonymizerDot_destroy(anon);
}

TEST_F(AnonymizerMap, GenerationSkipsNamesAlreadyTaken) {
  NodeAnonymizerAtom* anon = NodeAnonymizerAtom_create(env, nullptr, 100);
  NodeAnonymizerBase_insert(anon, atom("p"), atom("x1"));
  NodeAnonymizerBase_insert(anon, atom("q"), atom("x2"));
  EXPECT_TRUE(NodeAnonymizerBase_is_anonymous_used(anon, atom("x2")));
  EXPECT_FALSE(NodeAnonymizerBase_is_anonymous_used(anon, atom("x3")));
  // The counter would give x1 and then x2, but p and q hold those, so x3 is the first free name.
  EXPECT_EQ(print(NodeAnonymizerBase_map_expr(anon, atom("a"))), "x3");
  EXPECT_EQ(print(NodeAnonymizerBase_map_expr(anon, atom("p"))), "x1");
  NodeAnonymizerAtom_destroy(anon);
}

TEST_F(AnonymizerMap, ImportMapStopsAtTheFirstConflict) {
  struct ImportCase {
    const char* label;
    std::vector<std::pair<const char*, const char*>> pairs;
    int expected;
    int size_after;  // the map holds (p, x1) before the import
  };
  // Pairs are taken in order and those before a conflict stay. With a:y1, p:y2, b:y3 the map gains
  // a, stops at p, which already has x1, and never sees b, so its size is 2. A conflict on the
  // first pair leaves the size at 1.
  const std::vector<ImportCase> cases = {
      {"new pairs fit", {{"a", "y1"}, {"b", "y2"}}, 0, 3},
      {"the same pair again is skipped", {{"p", "x1"}, {"a", "y1"}}, 0, 2},
      {"plain name mapped elsewhere", {{"a", "y1"}, {"p", "y2"}, {"b", "y3"}}, 1, 2},
      {"anonymous name of another identifier", {{"a", "x1"}, {"b", "y2"}}, 1, 1},
      {"nothing to import", {}, 0, 1},
  };
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.label);
    NodeAnonymizerAtom* anon = NodeAnonymizerAtom_create(env, nullptr, 100);
    NodeAnonymizerBase_insert(anon, atom("p"), atom("x1"));
    BiMap* pairs = BiMap_create();
    for (const auto& [plain, anonymous] : c.pairs) BiMap_put(pairs, atom(plain), atom(anonymous));
    EXPECT_EQ(NodeAnonymizerBase_import_map(anon, pairs), c.expected);
    EXPECT_EQ(NodeAnonymizerBase_map_size(anon), c.size_after);
    // Whatever the import returns, the entry that was there first must keep its name.
    EXPECT_EQ(NodeAnonymizerBase_lookup(anon, atom("p")), atom("x1"));
    BiMap_destroy(pairs);
    NodeAnonymizerAtom_destroy(anon);
  }
}

TEST_F(AnonymizerMap, MapBackGivesNullForUnknownAnonymousNames) {
  NodeAnonymizerDot* anon = NodeAnonymizerDot_create(env, nullptr, 100);
  Node* plain = node(AND, dot(atom("m"), atom("a")), node(NOT, atom("b")));
  Node* hidden = NodeAnonymizerBase_map_expr(anon, plain);
  EXPECT_EQ(print(hidden), "(x2 & !x1)");
  EXPECT_EQ(NodeAnonymizerBase_map_back(anon, hidden), plain);
  Node* foreign = node(AND, atom("x2"), atom("x9"));
  // Only the unknown leaf turns into null: x2 is restored to m.a, x9 was never handed out, and the
  // AND around them is rebuilt. A caller must therefore expect null children inside a result that
  // is not null itself.
  EXPECT_EQ(NodeAnonymizerBase_map_back(anon, foreign), node(AND, dot(atom("m"), atom("a")), nullptr));
  EXPECT_EQ(NodeAnonymizerBase_map_back(anon, nullptr), nullptr);
  NodeAnonymizerDot_destroy(anon);
}

// A subclass that leaves the identifier test to the abstract base.
class BareAnonymizer : public NodeAnonymizerBase {
 public:
  using NodeAnonymizerBase::NodeAnonymizerBase;
};

TEST_F(AnonymizerMap, AbstractIdentifierTestStopsTheProcess) {
  // The statement runs in a child process, and the pattern is matched against what that child
  // writes to stderr. The output stream is therefore pointed there before the failing call.
  EXPECT_EXIT(
      {
        StreamMgr_set_output_stream(streams, stderr);
        auto* anon = new BareAnonymizer(env, nullptr, 10);
        NodeAnonymizerBase_map_expr(anon, atom("a"));
      },
      ::testing::ExitedWithCode(4),
      "implemented by the subclasses.*:node_anonymizer_base_is_id: reached invalid code");
}

}  // namespace

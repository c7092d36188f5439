// Copy-on-write ordered sets of nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checker/core/set/set.h"
#include "checker/tests/containers/ContainerEnv.h"

namespace {

class SetTest : public ContainerEnv {
protected:
  void SetUp() override {
    ContainerEnv::SetUp();
    a = atom("a");
    b = atom("b");
    c = atom("c");
    d = atom("d");
  }

  // The handle is replaced after every add, because the call may return a different set from the
  // one passed in. The caller owns the result and has to release it.
  Set_t make(std::initializer_list<Node *> elements) {
    Set_t s = Set_make_empty();
    for (Node *e : elements)
      s = Set_add_member(s, e);
    return s;
  }

  // Reads a set in iteration order without taking it over; nullptr is accepted and gives an empty
  // vector. The size check catches a stored count that no longer fits what the iteration yields.
  std::vector<Node *> members(const Set *s) {
    std::vector<Node *> out;
    for (Set_Iterator_t it = Set_first_iter(s); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      out.push_back(Set_get_member(s, it));
    }
    EXPECT_EQ(static_cast<int>(out.size()), Set_get_size(s));
    return out;
  }

  std::string printed(const Set *s) {
    Set_print(wff, out_file, s, nullptr, nullptr);
    return output();
  }

  Node *a, *b, *c, *d;
};

TEST_F(SetTest, AddingKeepsFirstInsertionOrderAndNoDuplicates) {
  Set_t s = Set_add_member(Set_make_empty(), b);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(Set_is_singleton(s));
  s = Set_add_member(s, a);
  // Adding b again must not move it: the order stays b, a.
  s = Set_add_member(s, b);
  EXPECT_EQ(members(s), (std::vector<Node *>{b, a}));
  EXPECT_TRUE(Set_is_member(s, a));
  EXPECT_FALSE(Set_is_member(s, c));
  EXPECT_FALSE(Set_is_member(nullptr, c));
  s = Set_remove_member(s, b);
  EXPECT_EQ(members(s), (std::vector<Node *>{a}));
  s = Set_remove_member(s, a);
  // Removing the last member yields nullptr, which is how an empty set is represented, so nothing
  // is left to release.
  EXPECT_EQ(s, nullptr);
}

TEST_F(SetTest, UnionDifferenceIntersection) {
  Set_t s = make({a, b});
  Set_t t = make({c, b, d});
  // The first operand is given up for the result, while t stays usable and is released later. The
  // b of t is skipped, then c and d follow in t's order.
  s = Set_union(s, t);
  EXPECT_EQ(members(s), (std::vector<Node *>{a, b, c, d}));
  Set_t abc = make({a, b, c});
  Set_t ca = make({c, a});
  // The order comes from the first operand: {a, b, c} with {c, a} gives a, c.
  abc = Set_intersection(abc, ca);
  EXPECT_EQ(members(abc), (std::vector<Node *>{a, c}));
  s = Set_difference(s, ca);
  EXPECT_EQ(members(s), (std::vector<Node *>{b, d}));
  // Both operands are the same set here, so the call must cope with a second operand that is also
  // the one being replaced.
  s = Set_difference(s, s);
  EXPECT_EQ(s, nullptr);
  Set_t e = Set_union(Set_make_empty(), t); // a copy of t
  // t is not frozen, so the result has to be a separate set; e and t are each released below,
  // which would hit one set twice if they were the same.
  EXPECT_NE(e, t);
  EXPECT_TRUE(Set_equals(e, t));
  // No handle to the first temporary is kept, since the operation takes it over; an empty result
  // leaves nothing to release.
  Set_t none = Set_intersection(make({a}), make({}));
  EXPECT_EQ(none, nullptr);
  Set_release(e);
  Set_release(abc);
  Set_release(ca);
  Set_release(t);
}

TEST_F(SetTest, Predicates) {
  Set_t ab = make({a, b});
  Set_t ba = make({b, a});
  Set_t abc = make({a, b, c});
  Set_t d1 = make({d});
  struct Case {
    const Set *x;
    const Set *y;
    bool contains, equals, intersects;
  };
  // Member order does not matter to any of the predicates. nullptr acts as the empty set: it is
  // contained in every set, equals only another empty set and intersects nothing, not even itself.
  const Case cases[] = {
      {ab, ba, true, true, true},         {abc, ab, true, false, true},
      {ab, abc, false, false, true},      {ab, d1, false, false, false},
      {ab, nullptr, true, false, false},  {nullptr, nullptr, true, true, false},
      {nullptr, ab, false, false, false},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(Set_contains(k.x, k.y), k.contains);
    EXPECT_EQ(Set_equals(k.x, k.y), k.equals);
    EXPECT_EQ(Set_intersects(k.x, k.y), k.intersects);
  }
  Set_release(ab);
  Set_release(ba);
  Set_release(abc);
  Set_release(d1);
}

TEST_F(SetTest, FrozenSetsAreSharedAndCopiedOnWrite) {
  Set_t s = Set_freeze(make({a, b}));
  EXPECT_TRUE(Set_is_frozen(s));
  Set_t t = Set_copy(s);
  Set_t u = Set_copy(s);
  // Copying a frozen set returns the same pointer and only raises the count: one reference for s
  // plus t and u makes 3.
  EXPECT_EQ(t, s);
  EXPECT_EQ(*s->counter, 3);
  // Writing through t gives up its reference, so the count drops from 3 to 2, and t becomes an
  // unfrozen private copy. The members seen through s must not change.
  t = Set_add_member(t, c);
  EXPECT_NE(t, s);
  EXPECT_FALSE(Set_is_frozen(t));
  EXPECT_EQ(*s->counter, 2);
  EXPECT_EQ(members(s), (std::vector<Node *>{a, b}));
  EXPECT_EQ(members(t), (std::vector<Node *>{a, b, c}));
  Set_t only_a = make({a});
  // Difference has to copy before writing too, or s would lose its a.
  u = Set_difference(u, only_a);
  Set_release(only_a);
  EXPECT_EQ(members(u), (std::vector<Node *>{b}));
  EXPECT_EQ(members(s), (std::vector<Node *>{a, b}));
  // t and u have moved to sets of their own, so this copy raises the count from 1 to 2 and its
  // release brings it back to 1.
  Set_t v = Set_copy(s);
  Set_release(v);
  Set_release(s); // the last reference frees it
  Set_release(t);
  Set_release(u);
}

TEST_F(SetTest, ConversionsToNodes) {
  Set_t s = make({a, b, c});
  // The list comes out in reverse, c, b, a, and building a set from it keeps that reversed order.
  Node *list = Set_to_node_list(s, nodes);
  std::vector<Node *> got;
  for (Node *l = list; l != nullptr; l = cdr(l))
    got.push_back(car(l));
  EXPECT_EQ(got, (std::vector<Node *>{c, b, a}));
  // This compares pointers, so the union must be the very node that node() returns for the same
  // tree, not just one of equal shape.
  EXPECT_EQ(Set_to_union_node(s, nodes), node(UNION, c, node(UNION, b, a)));
  EXPECT_EQ(Set_to_union_node(nullptr, nodes), nullptr);
  Set_t from_list = Set_make_from_list(list);
  EXPECT_EQ(members(from_list), (std::vector<Node *>{c, b, a}));
  // The range 1..3 is expanded into its single numbers, so the union of a and the range gives four
  // members.
  Node *u = node(UNION, a, node(TWODOTS, num(1), num(3)));
  Set_t from_union = Set_make_from_union(nodes, u);
  EXPECT_EQ(members(from_union), (std::vector<Node *>{a, num(1), num(2), num(3)}));
  // The iterator stands on the second member, so the copy leaves out a.
  Set_t tail = Set_copy_from_iter(s, Set_next_iter(Set_first_iter(s)));
  EXPECT_EQ(members(tail), (std::vector<Node *>{b, c}));
  EXPECT_TRUE(NodeSeq_is_empty(Set_to_list(nullptr)));
  // Empty sets share one list object, hence the equal pointers from two separate calls.
  EXPECT_EQ(Set_to_list(nullptr), Set_to_list(nullptr));
  EXPECT_EQ(NodeSeq_get_length(Set_to_list(s)), 3);
  Set_release(tail);
  Set_release(from_union);
  Set_release(from_list);
  Set_release(s);
}

TEST_F(SetTest, Printing) {
  EXPECT_EQ(printed(nullptr), "{}");
  Set_t s = make({a, num(2)});
  EXPECT_EQ(printed(s), "{a, 2}");
  // With a callback the printer needs no wff. The callback gets the extra argument for each member
  // and writes only "x"; the braces and commas come from Set_print itself.
  Set_print(
      nullptr, out_file, s,
      [](FILE *f, Set_Element_t, void *arg) { std::fputs(static_cast<const char *>(arg), f); },
      const_cast<char *>("x"));
  EXPECT_EQ(output(), "{x, x}");
  Set_release(s);
}

TEST_F(SetTest, ReleaseNestedFreesInnerSetsOnce) {
  Set_t inner1 = make({a});
  Set_t inner2 = make({b, c});
  // Members are typed as nodes, so the inner sets are stored through casts. They must not be used
  // as nodes, and adding to nullptr starts a new set.
  Set_t outer = Set_add_member(Set_add_member(nullptr, reinterpret_cast<Node *>(inner1)),
                               reinterpret_cast<Node *>(inner2));
  Set_t shared = Set_copy(Set_freeze(outer));
  Set_release_nested(shared); // another reference remains: inner sets stay
  EXPECT_EQ(members(inner2), (std::vector<Node *>{b, c}));
  // This drops the last reference, so the inner sets go with it. That is why the test does not
  // release inner1 and inner2 on its own.
  Set_release_nested(outer);
}

} // namespace

namespace {

// Random operations on sets, some of them frozen and shared, checked against
// plain vectors that keep first-insertion order.
class SetRandomTest : public SetTest {};

using Ref = std::vector<Node *>;

bool ref_has(const Ref &r, Node *n) { return std::find(r.begin(), r.end(), n) != r.end(); }

TEST_F(SetRandomTest, AgreesWithOrderedVectors) {
  std::vector<Node *> universe;
  for (int i = 0; i < 12; ++i)
    universe.push_back(num(i));
  // Six slots start as nullptr, the empty set, and refs[k] mirrors sets[k] throughout.
  std::vector<Set_t> sets(6, nullptr);
  std::vector<Ref> refs(6);
  uint32_t seed = 7;
  // The fixed seed makes a failing round repeatable. Unsigned overflow wraps by definition, and
  // the low 8 bits are dropped because they repeat with short periods in such a generator. From
  // seed 7 the first state is 3429651764, which shifted right by 8 is 13397077, so next(6) gives
  // 1.
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 4000; ++round) {
    const size_t i = next(6);
    const size_t j = next(6);
    Node *x = universe[next(12)];
    switch (next(7)) {
    case 0:
      sets[i] = Set_add_member(sets[i], x);
      if (!ref_has(refs[i], x))
        refs[i].push_back(x);
      break;
    case 1:
      sets[i] = Set_remove_member(sets[i], x);
      refs[i].erase(std::remove(refs[i].begin(), refs[i].end(), x), refs[i].end());
      break;
    case 2:
      if (i != j) {
        sets[i] = Set_union(sets[i], sets[j]);
        for (Node *n : Ref(refs[j])) {
          if (!ref_has(refs[i], n))
            refs[i].push_back(n);
        }
      }
      break;
    case 3: {
      const Ref other = refs[j];
      sets[i] = Set_difference(sets[i], sets[j]);
      // Subtracting a set from itself must leave it empty.
      if (i == j) {
        refs[i].clear();
      } else {
        refs[i].erase(std::remove_if(refs[i].begin(), refs[i].end(),
                                     [&](Node *n) { return ref_has(other, n); }),
                      refs[i].end());
      }
      break;
    }
    case 4: {
      // With i == j this snapshot equals the list itself, so nothing is removed and the set must
      // stay as it was.
      const Ref other = refs[j];
      sets[i] = Set_intersection(sets[i], sets[j]);
      refs[i].erase(std::remove_if(refs[i].begin(), refs[i].end(),
                                   [&](Node *n) { return !ref_has(other, n); }),
                    refs[i].end());
      break;
    }
    case 5:
      // Slot i is released first, so with i == j the set would be gone before it is copied. The
      // result of the freeze is not stored back into slot j, which relies on freezing marking the
      // set in place.
      if (i != j) { // i becomes a shared copy of j
        Set_release(sets[i]);
        sets[i] = Set_copy(Set_freeze(sets[j]));
        refs[i] = refs[j];
      }
      break;
    default:
      // The remaining draws only read: containment and membership must agree with a plain search
      // of the vectors.
      EXPECT_EQ(Set_contains(sets[i], sets[j]),
                std::all_of(refs[j].begin(), refs[j].end(),
                            [&](Node *n) { return ref_has(refs[i], n); }));
      EXPECT_EQ(Set_is_member(sets[i], x), ref_has(refs[i], x));
    }
    // All six sets are compared, not just the one changed, since a write that reaches a shared set
    // would show up in another slot.
    for (size_t s = 0; s < sets.size(); ++s)
      ASSERT_EQ(members(sets[s]), refs[s]) << "round " << round << " set " << s;
  }
  for (Set_t s : sets)
    Set_release(s);
}

} // namespace

/*
 * Exercises an ordered map kept as a height-balanced search tree whose nodes carry parent links
 * and a balance. Tests work through the map's functions, then check_tree inspects the nodes
 * directly, while keys_of or a std::map confirms order and content. An iterator is a pointer to a
 * node, null at the end, so tests compare iterators with nullptr and read the balance through
 * them. Keys are integers cast to pointers, except in the last test, which orders strings by their
 * text.
 */
#include "checker/core/utils/OrderedMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

namespace {

void *k(intptr_t i) { return reinterpret_cast<void *>(i); }
intptr_t v(void *p) { return reinterpret_cast<intptr_t>(p); }

std::vector<intptr_t> keys_of(const OrderedMap *m) {
  std::vector<intptr_t> out;
  for (OrderedMapIter it = OrderedMap_first(m); OrderedMapIter_is_valid(it);
       it = OrderedMapIter_next(it)) {
    out.push_back(v(OrderedMapIter_get_key(it)));
  }
  return out;
}

// Height of a subtree, checking balances, parent links and key order.
int check_subtree(const OrderedMapNode *n, const OrderedMapNode *parent, int *count) {
  // An empty subtree has height 0, so a leaf has height 1 and balance 0.
  if (n == nullptr)
    return 0;
  EXPECT_EQ(n->parent, parent);
  ++*count;
  const int hl = check_subtree(n->left, n, count);
  const int hr = check_subtree(n->right, n, count);
  // Heights are worked out afresh from the children, so a stale stored balance shows up. A node
  // with a single leaf on its right has hl = 0, hr = 1, balance 1 and height 2.
  EXPECT_EQ(n->balance, hr - hl) << "key " << v(n->key);
  EXPECT_LE(std::abs(hr - hl), 1) << "key " << v(n->key);
  return 1 + std::max(hl, hr);
}

void check_tree(const OrderedMap *m) {
  int count = 0;
  check_subtree(m->root, nullptr, &count);
  // A subtree lost in a rotation would make the count fall short of the stored size.
  EXPECT_EQ(count, OrderedMap_get_size(m));
}

TEST(OrderedMapTest, DefaultOrderIsSignedInteger) {
  OrderedMap *m = OrderedMap_create_int();
  OrderedMap_insert(m, k(-5), k(1));
  OrderedMap_insert(m, k(3), k(2));
  OrderedMap_insert(m, k(0), k(3));
  // Compared as unsigned addresses, -5 would be a huge value and come last.
  EXPECT_EQ(keys_of(m), (std::vector<intptr_t>{-5, 0, 3}));
  OrderedMapIter last = OrderedMap_last(m);
  EXPECT_EQ(v(OrderedMapIter_get_key(last)), 3);
  EXPECT_EQ(v(OrderedMapIter_get_key(OrderedMapIter_prev(last))), 0);
  EXPECT_FALSE(OrderedMapIter_is_valid(OrderedMapIter_prev(OrderedMap_first(m))));
  OrderedMap_destroy(m);
}

TEST(OrderedMapTest, FloorAndCeiling) {
  OrderedMap *m = OrderedMap_create_int();
  for (intptr_t key : {10, 20, 30})
    OrderedMap_insert(m, k(key), k(key * 10));
  struct Case {
    intptr_t key, floor, ceiling; // 0: the end
  };
  // For 25 the neighbours are 20 and 30. 5 has no floor and 35 no ceiling, while a present key is
  // its own floor and ceiling. Zero can mark the end because no key in the map is 0.
  const Case cases[] = {{25, 20, 30}, {5, 0, 10}, {35, 30, 0}, {20, 20, 20}, {10, 10, 10}};
  for (const Case &c : cases) {
    OrderedMapIter f = OrderedMap_find_floor(m, k(c.key));
    OrderedMapIter g = OrderedMap_find_ceiling(m, k(c.key));
    EXPECT_EQ(f ? v(OrderedMapIter_get_key(f)) : 0, c.floor) << c.key;
    EXPECT_EQ(g ? v(OrderedMapIter_get_key(g)) : 0, c.ceiling) << c.key;
  }
  OrderedMap_destroy(m);
}

TEST(OrderedMapTest, InsertOfPresentKeyKeepsOldValue) {
  OrderedMap *m = OrderedMap_create_int();
  EXPECT_EQ(OrderedMap_insert(m, k(1), k(100)), 1);
  // The result tells whether the key was new. Inserting does not overwrite, so a value is changed
  // through OrderedMapIter_set_value.
  EXPECT_EQ(OrderedMap_insert(m, k(1), k(200)), 0);
  EXPECT_EQ(v(OrderedMapIter_get_value(OrderedMap_find(m, k(1)))), 100);
  // Starts true so that the false below must come from the call.
  bool found = true;
  OrderedMapIter it = OrderedMap_find_or_insert(m, k(2), &found);
  EXPECT_FALSE(found);
  // A new entry has a null value until the caller sets one.
  EXPECT_EQ(OrderedMapIter_get_value(it), nullptr);
  OrderedMapIter_set_value(it, k(7));
  EXPECT_EQ(OrderedMap_find_or_insert(m, k(2), &found), it);
  EXPECT_TRUE(found);
  EXPECT_EQ(v(OrderedMap_remove(m, k(2), &found)), 7);
  EXPECT_TRUE(found);
  // Null alone would not show that the key was absent, since an entry may hold a null value; found
  // settles it.
  EXPECT_EQ(OrderedMap_remove(m, k(42), &found), nullptr);
  EXPECT_FALSE(found);
  EXPECT_EQ(OrderedMap_get_size(m), 1);
  OrderedMap_destroy(m);
}

TEST(OrderedMapTest, StaysBalancedThroughInsertionsAndRemovals) {
  OrderedMap *m = OrderedMap_create_int();
  // Ascending keys would turn a tree that never rebalances into a chain of 1000 nodes.
  for (intptr_t i = 1; i <= 1000; ++i)
    OrderedMap_insert(m, k(i), k(i));
  check_tree(m);
  for (intptr_t i = 2; i <= 1000; i += 2) {
    bool found = false;
    EXPECT_EQ(v(OrderedMap_remove(m, k(i), &found)), i);
    EXPECT_TRUE(found);
  }
  check_tree(m);
  std::vector<intptr_t> expected;
  for (intptr_t i = 1; i <= 1000; i += 2)
    expected.push_back(i);
  EXPECT_EQ(keys_of(m), expected);
  // Pseudo-random mixture, including removals through iterators.
  uint32_t seed = 12345;
  for (int round = 0; round < 3000; ++round) {
    // Unsigned arithmetic wraps around, and the fixed starting seed makes every run the same.
    // Since the multiplier and the increment are both odd, the lowest bit flips each round, so
    // rounds alternate between removing and inserting, starting with a removal.
    seed = seed * 1103515245u + 12345u;
    // Takes higher bits than the one that picks the operation, giving keys from 0 to 699.
    const intptr_t key = (seed >> 8) % 700;
    if (seed & 1) {
      OrderedMap_insert(m, k(key), k(key));
    } else if (OrderedMapIter it = OrderedMap_find(m, k(key)); it != nullptr) {
      OrderedMap_remove_iter(m, it);
    }
  }
  check_tree(m);
  std::vector<intptr_t> ks = keys_of(m);
  EXPECT_TRUE(std::is_sorted(ks.begin(), ks.end()));
  EXPECT_EQ(static_cast<int>(ks.size()), OrderedMap_get_size(m));
  // The first position is fetched anew each time, because the removed node cannot be stepped from.
  while (!OrderedMap_is_empty(m))
    OrderedMap_remove_iter(m, OrderedMap_first(m));
  EXPECT_EQ(OrderedMap_get_size(m), 0);
  OrderedMap_destroy(m);
}

TEST(OrderedMapTest, AgreesWithAReferenceMap) {
  OrderedMap *m = OrderedMap_create_int();
  std::map<int, intptr_t> ref;
  uint32_t seed = 99;
  for (int round = 0; round < 5000; ++round) {
    seed = seed * 1664525u + 1013904223u;
    // The cast to int comes before the subtraction, so that 5 becomes -195 instead of wrapping to
    // a large unsigned number. Keys run from -200 to 199, which covers negative ones.
    const int key = static_cast<int>((seed >> 10) % 400) - 200;
    const intptr_t value = round;
    // Two of the four outcomes insert, one removes and one looks up neighbours.
    switch ((seed >> 4) % 4) {
    case 0:
    case 1:
      // emplace also leaves a present key's value alone, so both maps keep the value of the round
      // that first added the key.
      EXPECT_EQ(OrderedMap_insert(m, k(key), k(value)), ref.emplace(key, value).second ? 1 : 0);
      break;
    case 2: {
      bool found = false;
      const intptr_t got = v(OrderedMap_remove(m, k(key), &found));
      auto it = ref.find(key);
      EXPECT_EQ(found, it != ref.end());
      if (it != ref.end()) {
        EXPECT_EQ(got, it->second);
        ref.erase(it);
      }
      break;
    }
    default: {
      OrderedMapIter f = OrderedMap_find_floor(m, k(key));
      // upper_bound finds the first key greater than the one asked for, so the floor is the entry
      // just before it. With 10 and 20 in the map, 15 leads to 20 and back to 10. If it is the
      // beginning, there is no floor.
      auto up = ref.upper_bound(key);
      if (up == ref.begin()) {
        EXPECT_EQ(f, nullptr);
      } else {
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(v(OrderedMapIter_get_key(f)), std::prev(up)->first);
      }
      OrderedMapIter c = OrderedMap_find_ceiling(m, k(key));
      // lower_bound finds the first key not less than the one asked for, which is the ceiling
      // itself.
      auto lo = ref.lower_bound(key);
      if (lo == ref.end()) {
        EXPECT_EQ(c, nullptr);
      } else {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(v(OrderedMapIter_get_key(c)), lo->first);
      }
    }
    }
  }
  EXPECT_EQ(OrderedMap_get_size(m), static_cast<int>(ref.size()));
  auto it = ref.rbegin();
  for (OrderedMapIter n = OrderedMap_last(m); n != nullptr; n = OrderedMapIter_prev(n), ++it) {
    // Stops the test before the reference iterator is read past its end.
    ASSERT_NE(it, ref.rend());
    EXPECT_EQ(v(OrderedMapIter_get_key(n)), it->first);
    EXPECT_EQ(v(OrderedMapIter_get_value(n)), it->second);
  }
  check_tree(m);
  OrderedMap_destroy(m);
}

int by_text(const void *a, const void *b) {
  return std::strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

// Gives each copied entry its new value and counts the calls through arg.
void *doubled(void *value, void *arg) {
  ++*static_cast<int *>(arg);
  return k(2 * v(value));
}

TEST(OrderedMapTest, CopiesKeepShapeAndComparison) {
  OrderedMap *m = OrderedMap_create(by_text);
  const char *names[] = {"pear", "apple", "fig", "kiwi", "banana"};
  for (intptr_t i = 0; i < 5; ++i)
    OrderedMap_insert(m, const_cast<char *>(names[i]), k(i + 1));
  int calls = 0;
  OrderedMap *c = OrderedMap_copy_with(m, doubled, &calls);
  EXPECT_EQ(calls, 5);
  check_tree(c);
  OrderedMapIter a = OrderedMap_first(m);
  OrderedMapIter b = OrderedMap_first(c);
  for (; a != nullptr; a = OrderedMapIter_next(a), b = OrderedMapIter_next(b)) {
    ASSERT_NE(b, nullptr);
    // Compares addresses, so the copy shares the key strings with the first map rather than
    // duplicating them.
    EXPECT_EQ(OrderedMapIter_get_key(a), OrderedMapIter_get_key(b));
    EXPECT_EQ(v(OrderedMapIter_get_value(b)), 2 * v(OrderedMapIter_get_value(a)));
    // Equal balances at every step show that the copy took over the tree's shape.
    EXPECT_EQ(a->balance, b->balance);
  }
  // Both walks must end together, or the copy would hold extra entries.
  EXPECT_EQ(b, nullptr);
  char fig[] = "fig"; // another buffer: found through the comparison
  EXPECT_NE(OrderedMap_find(c, fig), nullptr);
  // The plain copy keeps values as they are and carries the text comparison along, without which
  // the separate buffer would not be found. fig is the third name, hence the value 3.
  OrderedMap *plain = OrderedMap_copy(m);
  EXPECT_EQ(v(OrderedMapIter_get_value(OrderedMap_find(plain, fig))), 3);
  OrderedMap_destroy(plain);
  OrderedMap_destroy(c);
  OrderedMap_destroy(m);
}

} // namespace

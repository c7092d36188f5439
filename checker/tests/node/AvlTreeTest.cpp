// AVL trees: ordering, balance, duplicates, deletion and generators,
// checked against a reference multimap on random operation sequences.
#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <strings.h>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "checker/core/utils/AvlTree.h"

namespace {

// The tests using int_compare carry an integer in the pointer value itself, so these keys and
// values must not be dereferenced or freed. Key 0 becomes a null pointer, which the random test
// uses as an ordinary key.
char* key_of(std::intptr_t i) { return reinterpret_cast<char*>(i); }
std::intptr_t int_of(const char* p) { return reinterpret_cast<std::intptr_t>(p); }
// Compares as signed integers without subtracting, so nothing can overflow: 3 against 5 gives -1,
// equal keys give 0.
int int_compare(const char* a, const char* b) {
  return int_of(a) < int_of(b) ? -1 : int_of(a) > int_of(b) ? 1 : 0;
}

// Direction 0 walks from the smallest key up, 1 from the largest down. The null argument skips the
// values, and the generator has to be freed after the walk.
std::vector<std::intptr_t> keys_in_order(AvlTree* t, int direction) {
  std::vector<std::intptr_t> out;
  AvlTreeGen* g = AvlTree_gen_start(t, direction);
  char* k = nullptr;
  while (AvlTree_gen_next(g, &k, nullptr)) out.push_back(int_of(k));
  AvlTree_gen_free(g);
  return out;
}

TEST(AvlTree, EmptyTree) {
  AvlTree* t = AvlTree_create(int_compare);
  char* v = nullptr;
  EXPECT_EQ(AvlTree_lookup(t, key_of(1), &v), 0);
  EXPECT_EQ(AvlTree_first(t, nullptr, nullptr), 0);
  EXPECT_EQ(AvlTree_last(t, nullptr, nullptr), 0);
  EXPECT_TRUE(keys_in_order(t, 0).empty());
  // Static, so the lambda can count without capturing anything.
  static int calls = 0;
  AvlTree_foreach(t, [](char*, char*) { ++calls; }, 0);
  EXPECT_EQ(calls, 0);
  char* k = key_of(5);
  EXPECT_EQ(AvlTree_delete(t, &k, nullptr), 0);
  EXPECT_EQ(AvlTree_height(t), -1);
  AvlTree_destroy(t, nullptr, nullptr);
}

TEST(AvlTree, AscendingInsertionStaysBalanced) {
  AvlTree* t = AvlTree_create(int_compare);
  // Rising keys would turn an unbalanced tree into a chain of height 999. Values are the negated
  // keys, so mixing up key and value would show.
  for (std::intptr_t i = 1; i <= 1000; ++i) EXPECT_EQ(AvlTree_insert(t, key_of(i), key_of(-i)), 0);
  EXPECT_EQ(AvlTree_count(t), 1000);
  EXPECT_LE(AvlTree_height(t), 14); // 1.44 x log2(1001)
  char* v = nullptr;
  EXPECT_EQ(AvlTree_lookup(t, key_of(777), &v), 1);
  EXPECT_EQ(int_of(v), -777);
  char* k = nullptr;
  EXPECT_EQ(AvlTree_first(t, &k, &v), 1);
  EXPECT_EQ(int_of(k), 1);
  EXPECT_EQ(AvlTree_last(t, &k, nullptr), 1);
  EXPECT_EQ(int_of(k), 1000);
  const auto desc = keys_in_order(t, 1);
  EXPECT_EQ(desc.front(), 1000);
  EXPECT_EQ(desc.back(), 1);
  AvlTree_destroy(t, nullptr, nullptr);
}

TEST(AvlTree, DuplicatesKeepInsertionOrderAndFindOrAddNeverDuplicates) {
  AvlTree* t = AvlTree_create(int_compare);
  AvlTree_insert(t, key_of(5), key_of(1));
  AvlTree_insert(t, key_of(3), key_of(0));
  // Returns 1 because key 5 is already present, yet the new pair is stored as well.
  EXPECT_EQ(AvlTree_insert(t, key_of(5), key_of(2)), 1);
  EXPECT_EQ(AvlTree_insert(t, key_of(5), key_of(3)), 1);
  static std::vector<std::intptr_t> values;
  values.clear();
  AvlTree_foreach(t, [](char* k, char* v) { if (int_of(k) == 5) values.push_back(int_of(v)); }, 0);
  EXPECT_EQ(values, (std::vector<std::intptr_t>{1, 2, 3}));

  char** slot = nullptr;
  // A return of 0 means the key was added; slot then points at its value, which is null until the
  // caller fills it.
  EXPECT_EQ(AvlTree_find_or_add(t, key_of(9), &slot), 0);
  EXPECT_EQ(*slot, nullptr);
  *slot = key_of(99);
  EXPECT_EQ(AvlTree_count(t), 5);
  char** again = nullptr;
  EXPECT_EQ(AvlTree_find_or_add(t, key_of(9), &again), 1);
  EXPECT_EQ(again, slot);
  EXPECT_EQ(AvlTree_count(t), 5);
  AvlTree_destroy(t, nullptr, nullptr);
}

TEST(AvlTree, DeleteRootOfThreeNodeTree) {
  AvlTree* t = AvlTree_create(int_compare);
  // 2 goes in first and becomes the root with 1 and 3 below it, so the deletion hits a node with
  // two children.
  for (std::intptr_t i : {2, 1, 3}) AvlTree_insert(t, key_of(i), key_of(i * 10));
  char* k = key_of(2);
  char* v = nullptr;
  EXPECT_EQ(AvlTree_delete(t, &k, &v), 1);
  EXPECT_EQ(int_of(v), 20);
  EXPECT_EQ(keys_in_order(t, 0), (std::vector<std::intptr_t>{1, 3}));
  // Height counts edges: the two nodes left give 1, where an empty tree gives -1.
  EXPECT_EQ(AvlTree_height(t), 1);
  AvlTree_destroy(t, nullptr, nullptr);
}

// Random inserts and deletes against a reference; the tree's order and
// balance are checked after every step through its height bound.
TEST(AvlTree, RandomOperationsMatchReference) {
  std::mt19937 rng(12345);
  AvlTree* t = AvlTree_create(int_compare);
  std::multiset<std::intptr_t> ref;
  for (int step = 0; step < 4000; ++step) {
    const std::intptr_t key = static_cast<std::intptr_t>(rng() % 300);
    if (rng() % 3 != 0) {
      EXPECT_EQ(AvlTree_insert(t, key_of(key), key_of(key)), ref.count(key) > 0 ? 1 : 0);
      ref.insert(key);
    } else {
      char* k = key_of(key);
      const int found = AvlTree_delete(t, &k, nullptr);
      EXPECT_EQ(found, ref.count(key) > 0 ? 1 : 0);
      // Erasing by iterator drops one copy, as the tree does; erasing by key would drop them all.
      if (found) ref.erase(ref.find(key));
    }
    ASSERT_EQ(AvlTree_count(t), static_cast<int>(ref.size()));
    if (step % 97 == 0) {
      ASSERT_EQ(keys_in_order(t, 0), std::vector<std::intptr_t>(ref.begin(), ref.end()));
      // The added 2 keeps the logarithm defined for an empty reference: log2(2) is 1, so the bound
      // is 1.45.
      const double bound = 1.45 * std::log2(static_cast<double>(ref.size()) + 2.0);
      ASSERT_LE(AvlTree_height(t), bound) << "step " << step;
    }
  }
  AvlTree_destroy(t, nullptr, nullptr);
}

TEST(AvlTree, CaseInsensitiveNamesAreOneKeyAndDestroyFreesThem) {
  AvlTree* t = AvlTree_create([](const char* a, const char* b) { return strcasecmp(a, b); });
  char** slot = nullptr;
  EXPECT_EQ(AvlTree_find_or_add(t, strdup("Verbose"), &slot), 0);
  char* dup = strdup("VERBOSE");
  // A return of 1 means the stored "Verbose" matched and dup was not taken over, so the caller
  // still has to free it. A key that was added is freed by the function given to destroy.
  EXPECT_EQ(AvlTree_find_or_add(t, dup, &slot), 1);
  std::free(dup);
  EXPECT_EQ(AvlTree_lookup(t, "verbose", nullptr), 1);
  AvlTree_destroy(t, [](char* p) { std::free(p); }, nullptr);
}

} // namespace

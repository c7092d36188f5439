// The open-addressing table: growth points, dummies, replacement through the
// free function, iteration, and the LRU cache built on it.
#include "checker/core/utils/OAHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "checker/core/utils/LRUCache.h"

namespace {

// Drives the open-addressing table, then the LRU cache built on it, with small integers cast to
// pointers as keys and values, so nothing is dereferenced unless a test picks the string
// callbacks. Several tests also read the table's own fields (mask, fill, used, table) to pin when
// it grows and how removed slots are counted. Ownership is observed through a callback that
// records each pair handed to it, in order. A long pseudo-random run checks insert, remove, lookup
// and size against a std::map.
void* ptr(std::intptr_t v) { return reinterpret_cast<void*>(v); }

struct Freed {
  std::vector<std::pair<void*, void*>> pairs;
};
void record_free(void* k, void* v, void* arg) { static_cast<Freed*>(arg)->pairs.push_back({k, v}); }

// Shared by every table that uses the callback below, so a test sets it to 0 right before the
// calls it measures.
int g_compares = 0;
int counting_equal(const void* a, const void* b, void*) {
  ++g_compares;
  return a == b;
}
std::uint32_t constant_hash(const void*, void*) { return 7; }

TEST(OAHashTest, SixthKeyTriggersTheFirstResizeTo32) {
  OAHash* h = OAHash_create(OAHash_pointer_equal, OAHash_pointer_hash, nullptr, nullptr);
  for (std::intptr_t k = 1; k <= 5; ++k) OAHash_insert(h, ptr(k * 8), ptr(k));
  // Mask is the slot count minus one: 7 means 8 slots, still the array embedded in the table
  // itself.
  EXPECT_EQ(h->mask, 7u);
  EXPECT_EQ(h->table, h->small_table);
  OAHash_insert(h, ptr(48), ptr(6));
  EXPECT_EQ(h->mask, 31u);
  EXPECT_NE(h->table, h->small_table);
  EXPECT_EQ(h->fill, 6u);
  // Looking up all six keys again shows that the pairs survived the move into the larger table.
  for (std::intptr_t k = 1; k <= 6; ++k) EXPECT_EQ(OAHash_lookup(h, ptr(k * 8)), ptr(k));
  OAHash_destroy(h);
}

TEST(OAHashTest, RemovedSlotIsReusedWithoutRaisingFill) {
  OAHash* h = OAHash_create(OAHash_pointer_equal, OAHash_pointer_hash, nullptr, nullptr);
  OAHash_insert(h, ptr(8), ptr(1));
  OAHash_insert(h, ptr(16), ptr(2));
  EXPECT_EQ(OAHash_remove(h, ptr(8)), 1);
  EXPECT_EQ(OAHash_remove(h, ptr(8)), 0);
  // Fill counts slots ever taken, removed ones included, while used counts live pairs: after two
  // inserts and one removal they are 2 and 1.
  EXPECT_EQ(h->fill, 2u);
  EXPECT_EQ(h->used, 1u);
  EXPECT_FALSE(OAHash_has_key(h, ptr(8)));
  EXPECT_EQ(OAHash_insert(h, ptr(8), ptr(3)), 0);
  EXPECT_EQ(h->fill, 2u);
  EXPECT_EQ(OAHash_lookup(h, ptr(8)), ptr(3));
  OAHash_destroy(h);
}

TEST(OAHashTest, ReplacementHandsTheOldPairToTheFreeFunction) {
  Freed freed;
  OAHash* h = OAHash_create(OAHash_string_equal, OAHash_string_hash, record_free, &freed);
  // Two arrays with equal text but different addresses: the string callbacks treat them as one
  // key, yet the test can tell which pointer is stored.
  static char k1[] = "key";
  static char k2[] = "key";
  EXPECT_EQ(OAHash_insert(h, k1, ptr(1)), 0);
  EXPECT_EQ(OAHash_insert(h, k2, ptr(2)), 1);
  ASSERT_EQ(freed.pairs.size(), 1u);
  EXPECT_EQ(freed.pairs[0].first, k1);
  EXPECT_EQ(freed.pairs[0].second, ptr(1));
  void* key = nullptr;
  void* value = nullptr;
  OAHash_iter_get(h, OAHash_iter_first(h), &key, &value);
  EXPECT_EQ(key, k2);  // the key pointer was replaced too
  EXPECT_EQ(value, ptr(2));
  EXPECT_EQ(OAHash_remove(h, "key"), 1);
  EXPECT_EQ(freed.pairs.size(), 2u);
  OAHash_insert(h, k1, ptr(5));
  OAHash_destroy(h);  // frees the remaining pair
  EXPECT_EQ(freed.pairs.size(), 3u);
}

TEST(OAHashTest, StoredNullValueIsPresent) {
  OAHash* h = OAHash_create(OAHash_pointer_equal, OAHash_pointer_hash, nullptr, nullptr);
  OAHash_insert(h, ptr(8), nullptr);
  // A null result is ambiguous, as an absent key gives it too; only has_key tells the two apart.
  EXPECT_EQ(OAHash_lookup(h, ptr(8)), nullptr);
  EXPECT_TRUE(OAHash_has_key(h, ptr(8)));
  EXPECT_EQ(OAHash_get_size(h), 1u);
  OAHash_destroy(h);
}

TEST(OAHashTest, CompareIsCalledOnlyForEqualHashesOfDifferentPointers) {
  OAHash* h = OAHash_create(counting_equal, OAHash_pointer_hash, nullptr, nullptr);
  g_compares = 0;
  // Inserts, several resizes and lookups of identical pointers: no compare.
  for (std::intptr_t k = 1; k <= 100; ++k) OAHash_insert(h, ptr(k), ptr(k));
  for (std::intptr_t k = 1; k <= 100; ++k) EXPECT_EQ(OAHash_lookup(h, ptr(k)), ptr(k));
  EXPECT_EQ(g_compares, 0);
  OAHash_destroy(h);

  // With one hash for every key, a different pointer meets compare.
  OAHash* same = OAHash_create(counting_equal, constant_hash, nullptr, nullptr);
  OAHash_insert(same, ptr(1), ptr(1));
  // Counting starts after the insert, so the one compare belongs to the lookup: key 2 meets the
  // slot of key 1 with the same hash 7, compares unequal, and the search ends with null.
  g_compares = 0;
  EXPECT_EQ(OAHash_lookup(same, ptr(2)), nullptr);
  EXPECT_EQ(g_compares, 1);
  OAHash_destroy(same);
}

TEST(OAHashTest, RandomisedAgainstStdMap) {
  OAHash* h = OAHash_create(OAHash_string_equal, OAHash_string_hash, nullptr, nullptr);
  std::map<std::string, std::intptr_t> model;
  std::vector<std::string> keys;
  // 7919 and 1000 share no factor, so the 600 names are distinct (k0, k919, k838, ...). The table
  // keeps the c_str() pointers, so this vector must not change or go away while the table or its
  // copy is in use.
  for (int i = 0; i < 600; ++i) keys.push_back(std::string("k").append(std::to_string(i * 7919 % 1000)));
  std::uint32_t seed = 12345;
  for (int step = 0; step < 20000; ++step) {
    // Unsigned arithmetic wraps by definition, so the fixed seed replays the same steps on each
    // run. Key and operation come from higher bits, since the low bits of such a generator repeat
    // quickly.
    seed = seed * 1103515245u + 12345u;
    const std::string& key = keys[(seed >> 8) % keys.size()];
    const int op = (seed >> 20) % 3;
    if (op == 0) {
      const bool present = model.count(key) > 0;
      // Values start at 1, never null, so in the lookup branch null can only mean an absent key.
      ASSERT_EQ(OAHash_insert(h, key.c_str(), ptr(step + 1)), present ? 1 : 0);
      model[key] = step + 1;
    } else if (op == 1) {
      ASSERT_EQ(OAHash_remove(h, key.c_str()), model.erase(key) > 0 ? 1 : 0);
    } else {
      auto it = model.find(key);
      ASSERT_EQ(OAHash_lookup(h, key.c_str()), it == model.end() ? nullptr : ptr(it->second));
    }
    ASSERT_EQ(OAHash_get_size(h), model.size());
  }
  std::size_t visited = 0;
  for (OAHashIter it = OAHash_iter_first(h); !OAHash_iter_is_end(h, it);
       it = OAHash_iter_next(h, it)) {
    void* k = nullptr;
    void* v = nullptr;
    OAHash_iter_get(h, it, &k, &v);
    // at() throws for a key the model lacks; with the visit count below, this shows that iteration
    // skips removed slots.
    ASSERT_EQ(ptr(model.at(static_cast<const char*>(k))), v);
    ++visited;
  }
  EXPECT_EQ(visited, model.size());
  OAHash* copy = OAHash_copy(h);
  for (const auto& [k, v] : model) ASSERT_EQ(OAHash_lookup(copy, k.c_str()), ptr(v));
  // Clearing the original returns it to the embedded array and must leave the copy's size alone.
  OAHash_clear(h);
  EXPECT_EQ(OAHash_get_size(h), 0u);
  EXPECT_EQ(h->table, h->small_table);
  EXPECT_EQ(OAHash_get_size(copy), model.size());
  OAHash_destroy(copy);
  OAHash_destroy(h);
}

TEST(OAHashTest, StringHashIsOneAtATime) {
  EXPECT_EQ(OAHash_string_hash("", nullptr), 0u);
  EXPECT_EQ(OAHash_string_hash("a", nullptr), 3392050242u);
  EXPECT_EQ(OAHash_string_hash("abc", nullptr), 3977453403u);
  // The first byte is above 127, so the result depends on whether it is widened as signed or
  // unsigned.
  EXPECT_EQ(OAHash_string_hash("\xe9x", nullptr), 4174974106u);
}

TEST(OAHashDeathTest, DummyKeyCannotBeInserted) {
  OAHash* h = OAHash_create(OAHash_pointer_equal, OAHash_pointer_hash, nullptr, nullptr);
  // The insert runs in a child process, so the parent's table is untouched and still has to be
  // destroyed.
  EXPECT_EXIT(OAHash_insert(h, ptr(-1), nullptr), ::testing::ExitedWithCode(4),
              "oa_hash_insert: reached invalid code");
  OAHash_destroy(h);
}

// ---------------------------------------------------------------------------
// LRUCache

std::vector<std::intptr_t> cached_keys(LRUCache* c) {
  std::vector<std::intptr_t> keys;
  // Iterators come from the underlying hash, but pairs are read through the cache.
  const OAHash* h = LRUCache_get_hash(c);
  for (OAHashIter it = OAHash_iter_first(h); !OAHash_iter_is_end(h, it);
       it = OAHash_iter_next(h, it)) {
    void* k = nullptr;
    void* v = nullptr;
    LRUCache_iter_get(c, it, &k, &v);
    // Callers must insert values of ten times the key, or this check fails.
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(v), reinterpret_cast<std::intptr_t>(k) * 10);
    keys.push_back(reinterpret_cast<std::intptr_t>(k));
  }
  // Hash order says nothing about recency, so the keys are sorted to give a comparable result.
  std::sort(keys.begin(), keys.end());
  return keys;
}

TEST(LRUCacheTest, EvictsTheLeastRecentlyUsed) {
  Freed freed;
  LRUCache* c = LRUCache_create(2, OAHash_pointer_equal, OAHash_pointer_hash, record_free, &freed);
  EXPECT_EQ(LRUCache_insert(c, ptr(1), ptr(10)), 0);
  EXPECT_EQ(LRUCache_insert(c, ptr(2), ptr(20)), 0);
  EXPECT_EQ(LRUCache_lookup(c, ptr(1)), ptr(10));  // 1 becomes the newest
  EXPECT_EQ(LRUCache_insert(c, ptr(3), ptr(30)), 0);  // evicts 2
  ASSERT_EQ(freed.pairs.size(), 1u);
  EXPECT_EQ(freed.pairs[0].first, ptr(2));
  EXPECT_EQ(freed.pairs[0].second, ptr(20));
  EXPECT_EQ(LRUCache_lookup(c, ptr(2)), nullptr);
  EXPECT_EQ(cached_keys(c), (std::vector<std::intptr_t>{1, 3}));
  LRUCache_destroy(c);
  // One pair was freed by eviction, and destroying the cache frees the two left, 1 and 3.
  EXPECT_EQ(freed.pairs.size(), 3u);
}

TEST(LRUCacheTest, ReinsertKeepsSizeAndRefreshes) {
  Freed freed;
  LRUCache* c = LRUCache_create(2, OAHash_pointer_equal, OAHash_pointer_hash, record_free, &freed);
  LRUCache_insert(c, ptr(1), ptr(10));
  LRUCache_insert(c, ptr(2), ptr(20));
  EXPECT_EQ(LRUCache_insert(c, ptr(1), ptr(10)), 1);  // 1 is the newest again
  EXPECT_EQ(LRUCache_get_size(c), 2u);
  EXPECT_EQ(freed.pairs.size(), 1u);  // the old value left
  LRUCache_insert(c, ptr(3), ptr(30));  // evicts 2, not 1
  EXPECT_EQ(cached_keys(c), (std::vector<std::intptr_t>{1, 3}));

  // Removing 1 leaves only 3, so 4 fits without an eviction and 5 then pushes out 3.
  EXPECT_EQ(LRUCache_remove(c, ptr(1)), 1);
  EXPECT_EQ(LRUCache_remove(c, ptr(1)), 0);
  LRUCache_insert(c, ptr(4), ptr(40));
  LRUCache_insert(c, ptr(5), ptr(50));  // evicts 3: the list stayed consistent
  EXPECT_EQ(cached_keys(c), (std::vector<std::intptr_t>{4, 5}));
  LRUCache_clear(c);
  EXPECT_EQ(LRUCache_get_size(c), 0u);
  // The capacity of 2 still holds after a clear: the third insert evicts 6.
  LRUCache_insert(c, ptr(6), ptr(60));
  LRUCache_insert(c, ptr(7), ptr(70));
  LRUCache_insert(c, ptr(8), ptr(80));
  EXPECT_EQ(cached_keys(c), (std::vector<std::intptr_t>{7, 8}));
  LRUCache_destroy(c);
}

}  // namespace

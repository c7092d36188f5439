/*
 * Checks that a heap hands out entries by falling priority, loses none when priorities tie, and
 * grows as entries are added. Each datum equals its priority where order matters, so the values
 * returned show the order.
 */
#include "checker/core/utils/Heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

void *datum(intptr_t i) { return reinterpret_cast<void *>(i); }
intptr_t value(void *p) { return reinterpret_cast<intptr_t>(p); }

TEST(HeapTest, TakesEntriesByDecreasingPriority) {
  Heap *h = Heap_create();
  Heap_add(h, 1.0f, datum(1));
  Heap_add(h, 3.0f, datum(3));
  Heap_add(h, 2.0f, datum(2));
  EXPECT_EQ(value(Heap_getmax(h)), 3);
  EXPECT_EQ(value(Heap_getmax(h)), 2);
  EXPECT_EQ(value(Heap_getmax(h)), 1);
  EXPECT_TRUE(Heap_is_empty(h));
  Heap_destroy(h);
}

TEST(HeapTest, GrowsAndKeepsOrderOverManyEntries) {
  Heap *h = Heap_create();
  EXPECT_EQ(Heap_get_capacity(h), 31);
  std::vector<intptr_t> keys;
  // 211 is prime and does not divide 7919, so the 200 keys are distinct but shuffled: 0, 112, 13
  // and so on.
  for (intptr_t i = 0; i < 200; ++i)
    keys.push_back((i * 7919) % 211);
  for (size_t i = 0; i < keys.size(); ++i) {
    Heap_add(h, static_cast<float>(keys[i]), datum(keys[i]));
    // The 32nd entry no longer fits in 31, and capacity grows to 2 * 31 + 1 = 63, then 127, then
    // 255.
    if (i == 31) {
      EXPECT_EQ(Heap_get_capacity(h), 63);
    }
  }
  EXPECT_EQ(Heap_get_capacity(h), 255);
  std::sort(keys.rbegin(), keys.rend());
  for (intptr_t k : keys)
    EXPECT_EQ(value(Heap_getmax(h)), k);
  EXPECT_TRUE(Heap_is_empty(h));
  Heap_destroy(h);
}

TEST(HeapTest, EqualPrioritiesAreAllReturned) {
  Heap *h = Heap_create();
  for (intptr_t i = 1; i <= 10; ++i)
    Heap_add(h, 5.0f, datum(i));
  intptr_t sum = 0;
  while (!Heap_is_empty(h))
    sum += value(Heap_getmax(h));
  // No order is promised among ties, so the sum 1 + ... + 10 is checked instead.
  EXPECT_EQ(sum, 55);
  Heap_destroy(h);
}

} // namespace

/*
 * Exercises the growth, bulk editing, buffer hand-over and sorting of a pointer vector. The
 * elements are small integers cast to pointers, so nothing stored may be dereferenced. Each test
 * creates its vectors, drives them through the PtrVec calls and destroys them itself. Results are
 * read back through the getters into a std::vector, so one comparison covers length, order and
 * values.
 */
#include "checker/core/utils/PtrVec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void *p(intptr_t i) { return reinterpret_cast<void *>(i); }

// Compares instead of subtracting, so a wide difference cannot be cut down to a wrong int: 3
// against 5 gives 0 - 1 = -1. The last argument must point to an int, which counts the calls.
int by_value(void *a, void *b, void *calls) {
  ++*static_cast<int *>(calls);
  const intptr_t x = reinterpret_cast<intptr_t>(a);
  const intptr_t y = reinterpret_cast<intptr_t>(b);
  return (x > y) - (x < y);
}

std::vector<intptr_t> contents(const PtrVec *v) {
  std::vector<intptr_t> out;
  for (uint32_t i = 0; i < PtrVec_get_length(v); ++i)
    out.push_back(reinterpret_cast<intptr_t>(PtrVec_get(v, i)));
  return out;
}

TEST(PtrVecTest, PushDoublesCapacity) {
  PtrVec *v = PtrVec_create();
  EXPECT_EQ(PtrVec_get_capacity(v), 0u);
  // The first push allocates 2 slots; after that the capacity doubles only when the vector is
  // full, at pushes 3, 5 and 9.
  const uint32_t expected[] = {2, 2, 4, 4, 8, 8, 8, 8, 16};
  for (uint32_t i = 0; i < 9; ++i) {
    PtrVec_push(v, p(i));
    EXPECT_EQ(PtrVec_get_capacity(v), expected[i]) << i;
  }
  PtrVec_pop(v);
  EXPECT_EQ(PtrVec_get_length(v), 8u);
  PtrVec_destroy(v);
}

TEST(PtrVecTest, ResizeTruncateAssignAppendAdopt) {
  PtrVec *v = PtrVec_create();
  PtrVec_resize(v, 3);
  EXPECT_EQ(contents(v), (std::vector<intptr_t>{0, 0, 0}));
  void *const array[] = {p(1), p(2), p(3), p(4)};
  PtrVec_assign(v, array, 4);
  EXPECT_EQ(contents(v), (std::vector<intptr_t>{1, 2, 3, 4}));
  PtrVec_append_array(v, array, 2);
  // Appending makes room for exactly 4 + 2 elements, without the doubling that push does.
  EXPECT_EQ(PtrVec_get_capacity(v), 6u);
  EXPECT_EQ(contents(v), (std::vector<intptr_t>{1, 2, 3, 4, 1, 2}));
  PtrVec_truncate(v, 2);
  EXPECT_EQ(PtrVec_get_capacity(v), 2u);
  EXPECT_EQ(contents(v), (std::vector<intptr_t>{1, 2}));
  PtrVec_truncate(v, 5); // longer than the vector: nothing
  EXPECT_EQ(PtrVec_get_length(v), 2u);
  // Releasing leaves the vector empty and the buffer with the caller; adopting it gives it back,
  // so the test frees nothing itself.
  void **buffer = PtrVec_release_buffer(v);
  EXPECT_EQ(PtrVec_get_length(v), 0u);
  EXPECT_EQ(reinterpret_cast<intptr_t>(buffer[1]), 2);
  PtrVec_adopt(v, buffer, 2);
  EXPECT_EQ(contents(v), (std::vector<intptr_t>{1, 2}));
  PtrVec_truncate(v, 0);
  EXPECT_EQ(PtrVec_get_capacity(v), 0u);
  PtrVec_destroy(v);
}

TEST(PtrVecTest, SortOrdersSmallAndLargeVectors) {
  for (int n : {0, 1, 2, 15, 16, 17, 100, 1000}) {
    PtrVec *v = PtrVec_create();
    std::vector<intptr_t> expected;
    for (int i = 0; i < n; ++i) {
      // Values lie in 0..96, so the runs of 100 and 1000 must contain equal elements.
      const intptr_t x = (i * 7919 + 13) % 97; // many duplicates
      PtrVec_push(v, p(x));
      expected.push_back(x);
    }
    int calls = 0;
    PtrVec_sort(v, by_value, &calls);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents(v), expected) << n;
    PtrVec_destroy(v);
  }
}

TEST(PtrVecTest, SortOfAlreadySortedAndReversedInput) {
  PtrVec *v = PtrVec_create();
  for (intptr_t i = 300; i > 0; --i)
    PtrVec_push(v, p(i));
  int calls = 0;
  PtrVec_sort(v, by_value, &calls);
  const std::vector<intptr_t> once = contents(v);
  EXPECT_TRUE(std::is_sorted(once.begin(), once.end()));
  PtrVec_sort(v, by_value, &calls);
  std::vector<intptr_t> c = contents(v);
  EXPECT_TRUE(std::is_sorted(c.begin(), c.end()));
  EXPECT_EQ(c.size(), 300u);
  PtrVec_destroy(v);
}

} // namespace

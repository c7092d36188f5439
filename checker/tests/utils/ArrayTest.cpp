// array_t: growth, bound checks, joins and de-duplication, and the misuse
// stops.
#include "checker/core/utils/array.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reads the array through the checked fetch, in index order, so that a whole array can be compared
// with a vector in one expectation.
std::vector<int> elements(array_t* a) {
  std::vector<int> v;
  for (int i = 0; i < array_n(a); ++i) v.push_back(array_fetch(int, a, i));
  return v;
}

// Asks for capacity 0 and relies on growth while appending. The caller owns the result and must
// free it.
array_t* of(std::initializer_list<int> values) {
  array_t* a = array_alloc(int, 0);
  for (int v : values) array_insert_last(int, a, v);
  return a;
}

// n_size is the capacity and array_n the number of elements in use. A request below 3 gets room
// for 3, and a larger one such as 10 is taken as it is.
TEST(ArrayTest, CreationRoundsCapacityUpToThree) {
  for (int requested : {0, 1, 3}) {
    array_t* a = array_alloc(int, requested);
    EXPECT_EQ(a->n_size, 3);
    EXPECT_EQ(array_n(a), 0);
    array_free(a);
  }
  array_t* big = array_alloc(int, 10);
  EXPECT_EQ(big->n_size, 10);
  array_free(big);
  // Freeing a null array is allowed and does nothing.
  array_free(nullptr);
}

// Inserting beyond the count is legal: the gap is filled with zeros and the count becomes index +
// 1.
TEST(ArrayTest, InsertPastTheEndGrowsAndZeroFills) {
  array_t* a = array_alloc(int, 0);
  // Capacity starts at 3, and doubling it to 6 would not hold index 10, so it becomes exactly the
  // 11 slots needed.
  array_insert(int, a, 10, 7);
  EXPECT_EQ(a->n_size, 11);
  EXPECT_EQ(array_n(a), 11);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(array_fetch(int, a, i), 0);
  EXPECT_EQ(array_fetch(int, a, 10), 7);
  array_free(a);

  // Index 4 is the last that fits in capacity 5, so the first insert does not grow the array.
  // Index 5 does, and here doubling to 10 is enough.
  array_t* b = array_alloc(int, 5);
  array_insert(int, b, 4, 1);
  EXPECT_EQ(b->n_size, 5);
  array_insert(int, b, 5, 2);
  EXPECT_EQ(b->n_size, 10);
  // Overwriting inside the count keeps the count.
  array_insert(int, b, 0, 9);
  EXPECT_EQ(array_n(b), 6);
  // Slots 1 to 3 were not written by the test. They read as zero even though the insert at index 4
  // happened without growth.
  EXPECT_EQ(elements(b), (std::vector<int>{9, 0, 0, 0, 1, 2}));
  array_free(b);
}

TEST(ArrayTest, ManyAppendsKeepOrder) {
  array_t* a = array_alloc(long, 0);
  for (long i = 0; i < 1000; ++i) array_insert_last(long, a, i * i);
  ASSERT_EQ(array_n(a), 1000);
  // ASSERT rather than EXPECT, so one misplaced element does not produce a flood of failures. The
  // cast makes the square a long, the type the array was created for.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(array_fetch(long, a, i), static_cast<long>(i) * i);
  array_free(a);
}

TEST(ArrayTest, CopyJoinAppend) {
  array_t* a = of({1, 2});
  array_t* b = of({3});
  array_t* c = array_copy(a);
  EXPECT_EQ(elements(c), (std::vector<int>{1, 2}));
  // The join yields a new array and leaves both inputs alone: a still holds 1 and 2 when the
  // appends below begin.
  array_t* j = array_join(a, b);
  EXPECT_EQ(elements(j), (std::vector<int>{1, 2, 3}));
  // Append, unlike join, changes its first argument. Running it twice turns {1, 2} into {1, 2, 3,
  // 3}.
  EXPECT_EQ(array_append(a, b), ARRAY_OK);
  EXPECT_EQ(array_append(a, b), ARRAY_OK);
  EXPECT_EQ(elements(a), (std::vector<int>{1, 2, 3, 3}));
  // The result is a bare block of elements without the array header, so it is released with free
  // and not with array_free.
  int* raw = static_cast<int*>(array_copy_elements(a));
  EXPECT_EQ(raw[3], 3);
  std::free(raw);
  array_t* e1 = array_alloc(int, 0);
  array_t* e2 = array_alloc(int, 0);
  // Joining two empty arrays still gives a proper array, which has to be freed like the others.
  array_t* ej = array_join(e1, e2);
  EXPECT_EQ(array_n(ej), 0);
  for (array_t* x : {a, b, c, j, e1, e2, ej}) array_free(x);
}

// Comparators receive pointers to the elements, not the elements, hence the cast and the
// dereference.
int compare_ints(const void* x, const void* y) {
  return *static_cast<const int*>(x) - *static_cast<const int*>(y);
}

// Global because the free callback gets only the element pointer and has no way to carry a
// destination. Tests clear it before each call they want to observe.
std::vector<int> g_freed;
void record_free(void* p) { g_freed.push_back(*static_cast<int*>(p)); }

TEST(ArrayTest, SortAndUniqueAdjacent) {
  array_t* a = of({2, 3, 1, 2, 1, 2});
  // Only neighbours are compared when duplicates are removed, so without the sort the scattered 1s
  // and 2s would stay.
  array_sort(a, compare_ints);
  EXPECT_EQ(elements(a), (std::vector<int>{1, 1, 2, 2, 2, 3}));
  g_freed.clear();
  array_unique_adjacent(a, compare_ints, record_free);
  EXPECT_EQ(elements(a), (std::vector<int>{1, 2, 3}));
  // One of the two 1s and two of the three 2s are dropped, and the callback sees each dropped
  // element once.
  EXPECT_EQ(g_freed, (std::vector<int>{1, 2, 2}));
  array_free(a);

  array_t* one = of({5});
  // With a single element there is no neighbour to compare and nothing to drop; the free function
  // may be null here.
  array_unique_adjacent(one, compare_ints, nullptr);
  EXPECT_EQ(elements(one), (std::vector<int>{5}));
  array_free(one);
}

// Treats numbers with the same tens digit as equal, so 11, 12 and 13 are duplicates that can still
// be told apart. That makes visible which one of a run survives.
int compare_tens(const void* x, const void* y) {
  return *static_cast<const int*>(x) / 10 - *static_cast<const int*>(y) / 10;
}

TEST(ArrayTest, UniqKeepsTheFirstOfEachRunUniqueAdjacentTheLast) {
  array_t* a = of({11, 12, 13, 21, 31, 32});
  // Both functions shrink the array in place, so the second one needs its own copy of the input.
  array_t* b = array_dup(a);
  g_freed.clear();
  array_uniq(a, compare_tens, record_free);
  EXPECT_EQ(elements(a), (std::vector<int>{11, 21, 31}));
  EXPECT_EQ(g_freed, (std::vector<int>{12, 13, 32}));
  g_freed.clear();
  array_unique_adjacent(b, compare_tens, record_free);
  // From the run 11, 12, 13 the last element 13 stays here, while array_uniq above kept 11. The
  // freed elements differ accordingly.
  EXPECT_EQ(elements(b), (std::vector<int>{13, 21, 32}));
  EXPECT_EQ(g_freed, (std::vector<int>{11, 12, 31}));
  array_free(a);
  array_free(b);
}

TEST(ArrayTest, ForEachMacro) {
  array_t* a = of({4, 5, 6});
  int i, x, sum = 0;
  // The macro assigns the index and the item to variables the caller declares, so i and x must
  // exist beforehand and x must have the element type.
  arrayForEachItem(int, a, i, x) sum += x;
  EXPECT_EQ(sum, 15);
  array_free(a);
}

// Each misuse runs in a child process and ends it with code 4. The parent's arrays are untouched,
// so they can be freed normally at the end.
TEST(ArrayDeathTest, MisuseEndsTheProcessWithItsMessage) {
  array_t* a = of({1, 2, 3});
  array_t* longs = array_alloc(long, 0);
  EXPECT_EXIT(array_fetch(int, a, 3), ::testing::ExitedWithCode(4),
              "core/utils/array:[0-9]+:array_abort: reached invalid code");
  EXPECT_EXIT(array_fetch(int, a, -1), ::testing::ExitedWithCode(4), "reached invalid code");
  // The element type named in the macro must have the size the array was created with; short does
  // not match int.
  EXPECT_EXIT(array_insert(short, a, 0, 1), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(array_insert(int, a, -2, 1), ::testing::ExitedWithCode(4), "reached invalid code");
  // Joining and appending compare element sizes, so this relies on int and long differing in size
  // on the platform.
  EXPECT_EXIT(array_join(a, longs), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(array_append(a, longs), ::testing::ExitedWithCode(4), "reached invalid code");
  array_free(a);
  array_free(longs);
}

// A regular expression matching text literally.
std::string literal_regex(const std::string& text) {
  // The expected messages contain characters with a meaning in regular expressions. Unescaped, the
  // "[0,2]" of the fetch message would match one single character.
  std::string re;
  for (char ch : text) {
    if (std::strchr("\\^$.|?*+()[]{}", ch) != nullptr) re.push_back('\\');
    re.push_back(ch);
  }
  return re;
}

// The messages go to the standard output; the child sends its standard
// output to the standard error so that the death test sees them.
TEST(ArrayDeathTest, MisuseMessages) {
  struct Case {
    // The code selects the message, while index is stored in the array before the call because
    // some messages depend on it. Code 4 reports a size mismatch for index -4 and nested
    // operations for index 1.
    int code;
    int index;
    const char* message;
  } cases[] = {
      {0, -2, "array_t: insert of -2\n"},
      {1, 0, "array_t: fetch index 7 not in [0,2]\n"},
      {2, 0, "array_t: append undefined for arrays of different sizes\n"},
      {3, 0, "array_t: join not defined for arrays of different sizes\n"},
      {4, -4, "array_t: object size mismatch\n"},
      {4, 1, "array_t: nested insert, append, or free operations\n"},
      {9, 0, "array_t: unknown error"},
  };
  for (const Case& c : cases) {
    array_t* a = of({1, 2, 3});
    // The fields are set by hand to produce each message without the misuse itself. The fetch text
    // shows both sources: 7 comes from e_index, and the range [0,2] from the three elements.
    a->index = c.index;
    a->e_index = 7;
    EXPECT_EXIT(
        {
          // Re-route stdout to stderr in the child so the death test sees it.
          dup2(2, 1);
          array_abort(a, c.code);
        },
        ::testing::ExitedWithCode(4), literal_regex(c.message));
    // Puts index back to -4, the value for which code 4 speaks of a size mismatch and not of
    // nested operations, before the array is freed.
    a->index = -4;
    array_free(a);
  }
}

}  // namespace

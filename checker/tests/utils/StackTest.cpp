// ArrayStack growth and shrinking; LinkedStack order, search, removal and
// the stable merge sort.
#include "checker/core/utils/ArrayStack.h"
#include "checker/core/utils/LinkedStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Drives both stacks with small integers dressed as pointers: ptr and num convert between the two,
// so elements are compared but never dereferenced. The LinkedStack tests mostly build a stack with
// one helper, read it back from the top with another and compare the result with a plain vector.
// Expected lists therefore run opposite to the push order. Copies are stacks of their own, and the
// tests destroy each one. The sort, free and print callbacks receive the same disguised integers.
void* ptr(std::intptr_t v) { return reinterpret_cast<void*>(v); }
std::intptr_t num(void* p) { return reinterpret_cast<std::intptr_t>(p); }

TEST(ArrayStackTest, GrowsByDoublingAndShrinksByHalvingNeverBelow128) {
  ArrayStack* s = ArrayStack_create();
  EXPECT_TRUE(ArrayStack_is_empty(s));
  // The 129th push is one more than 128 slots can hold, so the capacity doubles to 256.
  for (int i = 1; i <= 129; ++i) ArrayStack_push(s, ptr(i));
  EXPECT_EQ(ArrayStack_get_capacity(s), 256u);
  EXPECT_EQ(num(ArrayStack_top(s)), 129);
  while (ArrayStack_get_size(s) > 64) ArrayStack_pop(s);
  EXPECT_EQ(ArrayStack_get_capacity(s), 256u);  // 64/256 is not below a quarter
  EXPECT_EQ(ArrayStack_get_size(s), 64u);
  // The quarter test looks at the size before the element goes: 64 * 4 is 256 and keeps the
  // capacity, while 63 * 4 is 252 and halves it on the next pop.
  ArrayStack_pop(s);  // starts with 64
  EXPECT_EQ(ArrayStack_get_capacity(s), 256u);
  EXPECT_EQ(num(ArrayStack_pop(s)), 63);  // starts with 63: halves
  EXPECT_EQ(ArrayStack_get_capacity(s), 128u);
  while (!ArrayStack_is_empty(s)) ArrayStack_pop(s);
  // On the way to empty the size falls below 32, a quarter of 128, yet the capacity stays at its
  // floor.
  EXPECT_EQ(ArrayStack_get_capacity(s), 128u);
  ArrayStack_destroy(s);
}

TEST(ArrayStackTest, LifoOrderAndCopy) {
  // Room for two with five pushes makes this stack grow from a small start as well.
  ArrayStack* s = ArrayStack_create_with_capacity(2);
  for (int i = 1; i <= 5; ++i) ArrayStack_push(s, ptr(i));
  ArrayStack* c = ArrayStack_copy(s);
  for (int i = 5; i >= 1; --i) EXPECT_EQ(num(ArrayStack_pop(s)), i);
  // Emptying s has not touched the copy, so the two share no storage.
  EXPECT_EQ(ArrayStack_get_size(c), 5u);
  EXPECT_EQ(num(ArrayStack_top(c)), 5);
  ArrayStack_destroy(s);
  ArrayStack_destroy(c);
}

std::vector<std::intptr_t> walk(const LinkedStack* s) {
  std::vector<std::intptr_t> v;
  for (LinkedStackIter it = LinkedStack_first(s); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    v.push_back(num(LinkedStackIter_element(it)));
  }
  return v;
}

// The last value listed ends up on top: 1, 2, 3 walks as 3, 2, 1. The caller owns the stack.
LinkedStack* of(std::initializer_list<std::intptr_t> pushed) {
  LinkedStack* s = LinkedStack_create();
  for (auto v : pushed) LinkedStack_push(s, ptr(v));
  return s;
}

TEST(LinkedStackTest, WalksFromTheTop) {
  LinkedStack* s = of({1, 2, 3});
  EXPECT_EQ(walk(s), (std::vector<std::intptr_t>{3, 2, 1}));
  LinkedStack* r = LinkedStack_copy_reversed(s);
  EXPECT_EQ(walk(r), (std::vector<std::intptr_t>{1, 2, 3}));
  LinkedStack* c = LinkedStack_copy(s);
  EXPECT_TRUE(LinkedStack_equals(s, c));
  EXPECT_FALSE(LinkedStack_equals(s, r));
  LinkedStack_reverse(c);
  EXPECT_TRUE(LinkedStack_equals(c, r));
  // The value 1 was pushed first, so it lies at the bottom, and last means the bottom cell.
  EXPECT_TRUE(LinkedStackIter_is_last(LinkedStack_find(s, ptr(1))));
  EXPECT_FALSE(LinkedStackIter_is_last(LinkedStack_first(s)));
  LinkedStack_push_all(s, r);  // r walks 1 2 3, pushed in that order
  EXPECT_EQ(walk(s), (std::vector<std::intptr_t>{3, 2, 1, 3, 2, 1}));
  EXPECT_EQ(LinkedStack_get_size(s), 6);
  for (LinkedStack* x : {s, r, c}) LinkedStack_destroy(x);

  LinkedStack* e1 = LinkedStack_create();
  LinkedStack* e2 = LinkedStack_create();
  EXPECT_TRUE(LinkedStack_equals(e1, e2));
  EXPECT_TRUE(LinkedStack_is_empty(e1));
  LinkedStack_destroy(e1);
  LinkedStack_destroy(e2);
}

// Cells let go by pops and removals come back for later pushes, past the
// first blocks of cells; the stack holds exactly what a plain list would.
TEST(LinkedStackTest, ReusedCellsKeepTheContents) {
  LinkedStack* s = LinkedStack_create();
  std::vector<std::intptr_t> model;  // bottom to top
  auto push = [&](std::intptr_t v) {
    LinkedStack_push(s, ptr(v));
    model.push_back(v);
  };
  for (std::intptr_t v = 1; v <= 3000; ++v) push(v);
  for (int i = 0; i < 1500; ++i) {
    EXPECT_EQ(LinkedStack_pop(s), ptr(model.back()));
    model.pop_back();
  }
  EXPECT_TRUE(LinkedStack_remove(s, ptr(7)));
  model.erase(std::find(model.begin(), model.end(), 7));
  // These 2000 pushes outnumber the 1501 cells given up above, so they need further cells besides
  // the reused ones. The stack ends with 1500 - 1 + 2000 = 3499 elements.
  for (std::intptr_t v = 5001; v <= 7000; ++v) push(v);
  EXPECT_EQ(LinkedStack_get_size(s), static_cast<int>(model.size()));
  EXPECT_EQ(walk(s), std::vector<std::intptr_t>(model.rbegin(), model.rend()));
  LinkedStack* c = LinkedStack_copy(s);
  LinkedStack_clear(s);
  EXPECT_TRUE(LinkedStack_is_empty(s));
  // The copy must survive the clearing of its source, whose cells are free for reuse from then on.
  EXPECT_EQ(walk(c), std::vector<std::intptr_t>(model.rbegin(), model.rend()));
  // This also appends to model, which the clear did not empty, so the expected list is written out
  // instead.
  push(1);
  EXPECT_EQ(walk(s), (std::vector<std::intptr_t>{1}));
  LinkedStack_destroy(s);
  LinkedStack_destroy(c);
}

TEST(LinkedStackTest, FindContainsRemove) {
  LinkedStack* s = of({1, 2, 1, 3});
  EXPECT_TRUE(LinkedStack_contains(s, ptr(2)));
  EXPECT_FALSE(LinkedStack_contains(s, ptr(9)));
  EXPECT_EQ(LinkedStack_find(s, ptr(9)), nullptr);
  // The stack walks 3, 1, 2, 1; find stops at the match nearest the top, the second cell.
  EXPECT_EQ(LinkedStack_find(s, ptr(1)), LinkedStackIter_next(LinkedStack_first(s)));
  // Remove takes out every match and not just the first: both 1s go, and the size drops from 4 to
  // 2.
  EXPECT_TRUE(LinkedStack_remove(s, ptr(1)));
  EXPECT_EQ(LinkedStack_get_size(s), 2);
  EXPECT_EQ(walk(s), (std::vector<std::intptr_t>{3, 2}));
  EXPECT_FALSE(LinkedStack_remove(s, ptr(1)));
  EXPECT_EQ(num(LinkedStack_pop(s)), 3);
  EXPECT_EQ(num(LinkedStack_top(s)), 2);
  LinkedStack_clear(s);
  EXPECT_TRUE(LinkedStack_is_empty(s));
  LinkedStack_destroy(s);
}

// Returns a negative, zero or positive number. Since 31 and 33 both reduce to 3 they compare
// equal, which lets the test see whether their order is kept.
int by_value(void* a, void* b, void*) {
  return static_cast<int>(num(a) / 10 - num(b) / 10);  // compares tens only
}

TEST(LinkedStackTest, SortIsStableAndPutsTheLeastOnTop) {
  const std::vector<std::vector<std::intptr_t>> inputs = {
      {}, {5}, {20, 10}, {30, 10, 20}, {31, 12, 33, 11, 22, 13, 21, 5}};
  for (const auto& top_down : inputs) {
    LinkedStack* s = LinkedStack_create();
    // Pushed from the back, so that the first value of the input ends on top.
    for (auto it = top_down.rbegin(); it != top_down.rend(); ++it) LinkedStack_push(s, ptr(*it));
    ASSERT_EQ(walk(s), top_down);
    LinkedStack_sort(s, by_value, nullptr);
    std::vector<std::intptr_t> expected = top_down;
    std::stable_sort(expected.begin(), expected.end(),
                     [](auto a, auto b) { return a / 10 < b / 10; });
    // The longest input comes out as 5, 12, 11, 13, 22, 21, 31, 33: the tens ascend, and equal
    // tens keep their old order.
    EXPECT_EQ(walk(s), expected);
    EXPECT_EQ(LinkedStack_get_size(s), static_cast<int>(expected.size()));
    LinkedStack_destroy(s);
  }
}

std::vector<std::intptr_t> g_freed;
void record(void* e) { g_freed.push_back(num(e)); }

TEST(LinkedStackTest, DestroyAndFreeElementsTopDown) {
  g_freed.clear();
  // The call destroys the stack too, so no separate destroy follows.
  LinkedStack_destroy_and_free_elements(of({1, 2, 3}), record);
  EXPECT_EQ(g_freed, (std::vector<std::intptr_t>{3, 2, 1}));
}

// Writes the prefix and the number without a line end, so the newlines expected below come from
// LinkedStack_print.
void print_num(std::FILE* f, void* e, void* arg) {
  std::fprintf(f, "%s%ld", static_cast<const char*>(arg), static_cast<long>(num(e)));
}

TEST(LinkedStackTest, PrintWithAFunction) {
  LinkedStack* s = of({1, 2});
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  LinkedStack_print(s, nullptr, print_num, f, const_cast<char*>("#"));
  // The memory stream makes buf and len valid on a flush or close, so it is closed before they are
  // read; the buffer is then the caller's to free.
  std::fclose(f);
  EXPECT_EQ(std::string(buf, len), "#2\n#1\n");
  std::free(buf);
  LinkedStack_destroy(s);
}

}  // namespace

/*
 * Exercises a doubly linked list whose head is a position without an element, so a list with no
 * elements still has a valid "last" position: the head itself. Elements are small integers cast to
 * pointers. Each test changes a list by position or from its ends, then has items() return the
 * contents after comparing both walking directions and the stored size.
 */
#include "checker/core/utils/DLlist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

void *e(intptr_t i) { return reinterpret_cast<void *>(i); }
intptr_t val(void *p) { return reinterpret_cast<intptr_t>(p); }

std::vector<intptr_t> items(DLlist *l) {
  std::vector<intptr_t> forward, backward;
  // Walking forward ends at null, but walking backward ends at the head, which carries no element
  // and must be skipped in both directions.
  for (DLiter p = DLiter_get_next(DLlist_get_head(l)); p != nullptr; p = DLiter_get_next(p)) {
    forward.push_back(val(DLiter_get_element(p)));
  }
  for (DLiter p = DLlist_get_last(l); !DLiter_is_head(p); p = DLiter_get_prev(p)) {
    backward.insert(backward.begin(), val(DLiter_get_element(p)));
  }
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(static_cast<int>(forward.size()), DLlist_get_size(l));
  return forward;
}

TEST(DLlistTest, ReverseAndPositions) {
  DLlist *l = DLlist_create();
  EXPECT_EQ(DLlist_get_last(l), DLlist_get_head(l));
  DLiter one = DLlist_append(l, e(1));
  DLlist_append(l, e(2));
  DLlist_append(l, e(3));
  DLlist_reverse(l);
  EXPECT_EQ(items(l), (std::vector<intptr_t>{3, 2, 1}));
  // The iterator taken before the reversal still denotes element 1, which has gone from first to
  // last.
  EXPECT_EQ(DLlist_get_last(l), one);
  EXPECT_TRUE(DLiter_is_last(one));
  EXPECT_FALSE(DLiter_is_last(DLlist_get_head(l)));
  DLlist_destroy(l);
}

TEST(DLlistTest, InsertAndRemoveAtPositions) {
  DLlist *l = DLlist_create();
  DLiter two = DLlist_insert_after(l, DLlist_get_head(l), e(2));
  DLlist_insert_after(l, DLlist_get_head(l), e(1));
  DLlist_insert_before(l, two, e(15));
  DLlist_insert_after(l, two, e(3));
  EXPECT_EQ(items(l), (std::vector<intptr_t>{1, 15, 2, 3}));
  DLiter first = DLiter_get_next(DLlist_get_head(l));
  void *removed = nullptr;
  // Removal returns the position before the removed one, which for the first element is the head.
  EXPECT_EQ(DLlist_remove_at(l, first, &removed), DLlist_get_head(l));
  EXPECT_EQ(val(removed), 1);
  DLiter last = DLlist_get_last(l);
  DLiter before = DLlist_remove_at(l, last, nullptr);
  EXPECT_EQ(DLlist_get_last(l), before);
  EXPECT_EQ(items(l), (std::vector<intptr_t>{15, 2}));
  DLlist_destroy(l);
}

TEST(DLlistTest, StackAndQueueDisciplines) {
  DLlist *l = DLlist_create();
  for (intptr_t i = 1; i <= 3; ++i)
    DLlist_prepend(l, e(i));
  // Copied before anything is removed, so the two lists shrink separately: l goes from 3, 2, 1 to
  // 2, 1 and q to 3, 2.
  DLlist *q = DLlist_copy(l);
  EXPECT_EQ(val(DLlist_remove_first(l)), 3); // stack: last pushed first
  EXPECT_EQ(val(DLlist_remove_last(q)), 1);  // queue: first pushed first
  EXPECT_EQ(items(l), (std::vector<intptr_t>{2, 1}));
  DLlist *r = DLlist_copy_reversed(q);
  EXPECT_EQ(items(r), (std::vector<intptr_t>{2, 3}));
  while (!DLlist_is_empty(r))
    DLlist_remove_last(r);
  // Once emptied from the back, the last position must be the head again, or the append below
  // would link to a removed cell.
  EXPECT_EQ(DLlist_get_last(r), DLlist_get_head(r));
  DLlist_append(r, e(9));
  EXPECT_EQ(items(r), (std::vector<intptr_t>{9}));
  DLlist_destroy(r);
  DLlist_destroy(q);
  DLlist_destroy(l);
}

} // namespace

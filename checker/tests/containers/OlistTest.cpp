/*
 * Exercises a linked list with explicit first and last cells, using small integers cast to
 * pointers as elements. Tests insert, delete, move and sort through iterators, then call items(),
 * which compares the walk with the stored size and end cells. Many cases aim at the last cell,
 * because appending depends on it staying right when cells at the end come or go.
 */
#include "checker/core/utils/Olist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

void *e(intptr_t i) { return reinterpret_cast<void *>(i); }
intptr_t val(void *p) { return reinterpret_cast<intptr_t>(p); }

Olist *make(std::initializer_list<intptr_t> items) {
  Olist *l = Olist_create();
  for (intptr_t i : items)
    Olist_append(l, e(i));
  return l;
}

std::vector<intptr_t> items(Olist *l) {
  std::vector<intptr_t> out;
  for (OlistIter it = Olist_first(l); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    out.push_back(val(OlistIter_element(it)));
  }
  EXPECT_EQ(static_cast<int>(out.size()), Olist_get_size(l));
  // A non-empty list must end in its last cell with no successor; an empty one must have both ends
  // null.
  if (!out.empty()) {
    EXPECT_EQ(val(l->last->element), out.back());
    EXPECT_EQ(l->last->next, nullptr);
  } else {
    EXPECT_EQ(l->first, nullptr);
    EXPECT_EQ(l->last, nullptr);
  }
  return out;
}

TEST(OlistTest, DeleteOrAdvanceLoopKeepsTheOthersAndTheLastCell) {
  struct Case {
    std::vector<intptr_t> input, kept;
  };
  // The inputs delete two neighbours at the end, everything, only the last cell, and nothing. In
  // the first, the last cell must fall back from 6 to 3.
  const Case cases[] = {
      {{1, 2, 3, 4, 6}, {1, 3}},
      {{2, 4}, {}},
      {{1, 2}, {1}},
      {{}, {}},
  };
  for (const Case &c : cases) {
    Olist *l = Olist_create();
    for (intptr_t i : c.input)
      Olist_append(l, e(i));
    OlistIter it = Olist_first(l);
    while (!OlistIter_is_end(it)) {
      // Deleting returns the following position, which must be used instead of advancing from the
      // deleted cell. Stepping on after a deletion as well would skip an element, such as 6 after
      // 4.
      it = val(OlistIter_element(it)) % 2 == 0 ? Olist_delete(l, it, nullptr) : OlistIter_next(it);
    }
    EXPECT_EQ(items(l), c.kept);
    Olist_append(l, e(9)); // the last cell must be right for appending
    std::vector<intptr_t> expected = c.kept;
    expected.push_back(9);
    EXPECT_EQ(items(l), expected);
    Olist_destroy(l);
  }
}

TEST(OlistTest, InsertAndDeleteAtIterators) {
  Olist *l = Olist_create();
  // Inserting before the end works as an append, and on an empty list it must set both first and
  // last.
  OlistIter it = Olist_insert_before(l, Olist_end(l), e(1));
  EXPECT_EQ(val(OlistIter_element(it)), 1);
  EXPECT_EQ(l->first, l->last);
  Olist_insert_before(l, Olist_first(l), e(0));
  // The second cell, holding 1, is the last one here, so the insertion also has to move the last
  // pointer.
  OlistIter after = Olist_insert_after(l, OlistIter_next(Olist_first(l)), e(2));
  EXPECT_EQ(val(OlistIter_element(after)), 2);
  EXPECT_TRUE(OlistIter_is_last(l, after));
  EXPECT_EQ(items(l), (std::vector<intptr_t>{0, 1, 2}));
  void *removed = nullptr;
  OlistIter next = Olist_delete(l, after, &removed);
  EXPECT_EQ(val(removed), 2);
  EXPECT_TRUE(OlistIter_is_end(next));
  EXPECT_EQ(items(l), (std::vector<intptr_t>{0, 1}));
  EXPECT_EQ(val(Olist_delete_first(l)), 0);
  EXPECT_EQ(val(Olist_delete_first(l)), 1);
  EXPECT_EQ(items(l), (std::vector<intptr_t>{}));
  Olist_destroy(l);
}

TEST(OlistTest, MoveIntoFrontMiddleEndAndEmptyDestination) {
  Olist *src = make({1, 2, 3});
  Olist *dst = make({8, 9});
  // The source's elements go in front of the given position in their own order, and the source is
  // left empty but usable.
  Olist_move(src, dst, Olist_first(dst));
  EXPECT_EQ(items(dst), (std::vector<intptr_t>{1, 2, 3, 8, 9}));
  EXPECT_EQ(items(src), (std::vector<intptr_t>{}));
  Olist_append(src, e(5));
  // The position is the cell of 2, so 5 lands between 1 and 2.
  Olist_move(src, dst, OlistIter_next(Olist_first(dst)));
  EXPECT_EQ(items(dst), (std::vector<intptr_t>{1, 5, 2, 3, 8, 9}));
  Olist_append(src, e(7));
  Olist_move_to_end(src, dst);
  EXPECT_EQ(items(dst), (std::vector<intptr_t>{1, 5, 2, 3, 8, 9, 7}));
  // The direction is swapped here, to move into an empty destination, whose two ends must both be
  // set.
  Olist_move_to_end(dst, src);
  EXPECT_EQ(items(src), (std::vector<intptr_t>{1, 5, 2, 3, 8, 9, 7}));
  Olist_move(dst, src, Olist_first(src)); // an empty list moves nothing
  EXPECT_EQ(Olist_get_size(src), 7);
  Olist_destroy(src);
  Olist_destroy(dst);
}

int by_key(void *a, void *b, void *) {
  // Elements are key * 10 + tag; only the key takes part.
  return static_cast<int>(val(a) / 10 - val(b) / 10);
}

TEST(OlistTest, SortIsStable) {
  Olist *l = make({30, 10, 20, 11});
  Olist_sort(l, by_key, nullptr);
  // 10 and 11 share key 1 and keep their input order, although 20 stood between them.
  EXPECT_EQ(items(l), (std::vector<intptr_t>{10, 11, 20, 30}));
  Olist *big = Olist_create();
  // The keys run through all ten digits: i = 1 gives key 7 and element 71, i = 2 gives key 4 and
  // element 42. Each element occurs ten times, so this list tests key order under many ties, while
  // the small list above shows stability.
  for (intptr_t i = 0; i < 100; ++i)
    Olist_append(big, e(((i * 37) % 10) * 10 + i % 10));
  Olist_sort(big, by_key, nullptr);
  std::vector<intptr_t> got = items(big);
  for (size_t i = 1; i < got.size(); ++i)
    ASSERT_LE(got[i - 1] / 10, got[i] / 10);
  Olist_destroy(big);
  Olist_destroy(l);
}

TEST(OlistTest, CopiesRemoveReverseConcat) {
  Olist *l = make({1, 2, 1, 3});
  Olist *r = Olist_copy_reversed(l);
  EXPECT_EQ(items(r), (std::vector<intptr_t>{3, 1, 2, 1}));
  Olist *w = Olist_copy_without_element(l, e(1));
  EXPECT_EQ(items(w), (std::vector<intptr_t>{2, 3}));
  // One call removes both 1s, which is why the second call finds nothing. The filtered copy w
  // drops both as well.
  EXPECT_TRUE(Olist_remove(l, e(1)));
  EXPECT_FALSE(Olist_remove(l, e(1)));
  EXPECT_FALSE(Olist_contains(l, e(1)));
  EXPECT_EQ(items(l), (std::vector<intptr_t>{2, 3}));
  Olist_reverse(l);
  EXPECT_EQ(items(l), (std::vector<intptr_t>{3, 2}));
  // Concatenation leaves r as it was, so the two lists share no cells and are destroyed
  // separately.
  Olist_concat(l, r);
  EXPECT_EQ(items(l), (std::vector<intptr_t>{3, 2, 3, 1, 2, 1}));
  EXPECT_EQ(items(r), (std::vector<intptr_t>{3, 1, 2, 1}));
  Olist *c = Olist_copy(l);
  Olist_clear(l);
  EXPECT_TRUE(Olist_is_empty(l));
  // The copy keeps its six elements after the list it came from is cleared.
  EXPECT_EQ(Olist_get_size(c), 6);
  Olist_destroy(c);
  Olist_destroy(w);
  Olist_destroy(r);
  Olist_destroy(l);
}

} // namespace

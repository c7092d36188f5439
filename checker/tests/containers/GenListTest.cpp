/*
 * Exercises a doubly linked list of untyped pointers together with its generators, which are
 * cursors that stand between two items rather than on one. Most tests store small integers cast to
 * pointers, run a few operations and compare the contents through items(). Operations report
 * status codes and hand data back through out parameters. The last test stores lists inside lists,
 * where the order of copying and freeing matters.
 */
#include "checker/core/utils/GenList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

void *d(intptr_t i) { return reinterpret_cast<void *>(i); }
intptr_t val(void *p) { return reinterpret_cast<intptr_t>(p); }

GenList *make(std::initializer_list<intptr_t> items) {
  GenList *l = GenList_create();
  for (intptr_t i : items)
    GenList_append(l, d(i), nullptr);
  return l;
}

// Walks both ways and checks that the links agree.
std::vector<intptr_t> items(GenList *l) {
  std::vector<intptr_t> forward, backward;
  for (GenListItem *i = l->first; i != nullptr; i = i->next)
    forward.push_back(val(i->data));
  for (GenListItem *i = l->last; i != nullptr; i = i->prev)
    backward.insert(backward.begin(), val(i->data));
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(static_cast<int>(forward.size()), GenList_length(l));
  return forward;
}

TEST(GenListTest, GeneratorOnEmptyList) {
  GenList *l = GenList_create();
  GenListGen *g = GenList_gen_start(l);
  // Starts non-null so that the check below shows gen_next clearing it when there is nothing to
  // deliver.
  void *data = d(1);
  EXPECT_EQ(GenList_gen_next(g, &data, nullptr), GENLIST_NO_MORE);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(GenList_gen_prev(g, &data, nullptr), GENLIST_NO_MORE);
  // Deleting beside the cursor has its own code for a missing neighbour, GENLIST_NO_ITEM, while
  // stepping reports GENLIST_NO_MORE.
  EXPECT_EQ(GenList_gen_delete_next(g, &data), GENLIST_NO_ITEM);
  EXPECT_EQ(GenList_gen_delete_prev(g, &data), GENLIST_NO_ITEM);
  GenList_gen_finish(g);
  GenList_free(l);
}

TEST(GenListTest, DeletingEveryDeliveredItemEmptiesTheList) {
  GenList *l = make({1, 2, 3});
  GenListGen *g = GenList_gen_start(l);
  void *data = nullptr;
  intptr_t sum = 0;
  while (GenList_gen_next(g, &data, nullptr) == GENLIST_OK) {
    void *deleted = nullptr;
    // gen_next has moved the cursor past the item, so the item just delivered is now the previous
    // one. Deleting it leaves the cursor usable for the next step.
    EXPECT_EQ(GenList_gen_delete_prev(g, &deleted), GENLIST_OK);
    EXPECT_EQ(deleted, data);
    sum += val(data);
  }
  GenList_gen_finish(g);
  EXPECT_EQ(sum, 6);
  EXPECT_EQ(l->first, nullptr);
  EXPECT_EQ(l->last, nullptr);
  EXPECT_EQ(GenList_length(l), 0);
  GenList_free(l);
}

TEST(GenListTest, CursorInsertionsAndBackwardWalk) {
  GenList *l = make({1, 3});
  GenListGen *g = GenList_gen_start(l);
  void *data = nullptr;
  GenList_gen_next(g, &data, nullptr); // past 1
  // The cursor stands at 1 | 3. Inserting after it gives 1 | 2 3, so the next step forward
  // delivers 2.
  GenList_gen_insert_after_cursor(g, d(2), nullptr);
  EXPECT_EQ(GenList_gen_next(g, &data, nullptr), GENLIST_OK);
  EXPECT_EQ(val(data), 2);
  // Now 1 2 | 3 becomes 1 2 25 | 3, so a step backward delivers the new 25.
  GenList_gen_insert_before_cursor(g, d(25), nullptr);
  EXPECT_EQ(GenList_gen_prev(g, &data, nullptr), GENLIST_OK);
  EXPECT_EQ(val(data), 25);
  GenList_gen_finish(g);
  EXPECT_EQ(items(l), (std::vector<intptr_t>{1, 2, 25, 3}));
  g = GenList_gen_end(l);
  std::vector<intptr_t> back;
  while (GenList_gen_prev(g, &data, nullptr) == GENLIST_OK)
    back.push_back(val(data));
  EXPECT_EQ(back, (std::vector<intptr_t>{3, 25, 2, 1}));
  // The backward walk ended in front of the first item, which makes that item the next one for the
  // cursor.
  EXPECT_EQ(GenList_gen_delete_next(g, &data), GENLIST_OK); // the first item
  EXPECT_EQ(val(data), 1);
  GenList_gen_finish(g);
  GenListItem *item = l->last;
  // An unknown position yields no generator, so there is none to finish here.
  EXPECT_EQ(GenList_gen_start_at_item(item, &data, 3), nullptr);
  g = GenList_gen_start_at_item(item, &data, GENLIST_BEFORE_ITEM);
  // Starting at an item also delivers its data at once. From before the item, the first step
  // forward delivers the same 3 again; from after it, the walk is already over.
  EXPECT_EQ(val(data), 3);
  EXPECT_EQ(GenList_gen_next(g, &data, nullptr), GENLIST_OK);
  EXPECT_EQ(val(data), 3);
  GenList_gen_finish(g);
  g = GenList_gen_start_at_item(item, &data, GENLIST_AFTER_ITEM);
  EXPECT_EQ(GenList_gen_next(g, &data, nullptr), GENLIST_NO_MORE);
  GenList_gen_finish(g);
  EXPECT_EQ(items(l), (std::vector<intptr_t>{2, 25, 3}));
  GenList_free(l);
}

TEST(GenListTest, PopsAndEnds) {
  GenList *l = GenList_create_with(d(4), nullptr);
  void *data = nullptr;
  EXPECT_EQ(GenList_pop_back(l, &data), GENLIST_OK);
  EXPECT_EQ(val(data), 4);
  // A failed pop also overwrites data with null, so the 4 from the previous pop is gone.
  EXPECT_EQ(GenList_pop_back(l, &data), GENLIST_NO_MORE);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(GenList_pop_front(l, &data), GENLIST_NO_MORE);
  EXPECT_EQ(GenList_first_item(l, &data, nullptr), GENLIST_NO_MORE);
  GenListItem *item = nullptr;
  // The handle to the cell of 2 stays good when 1 is put in front of it, and later serves to
  // remove that cell without a search.
  GenList_prepend(l, d(2), &item);
  GenList_prepend(l, d(1), nullptr);
  EXPECT_EQ(GenList_item_list(item), l);
  EXPECT_EQ(GenList_item_list(nullptr), nullptr);
  EXPECT_EQ(GenList_last_item(l, &data, nullptr), GENLIST_OK);
  EXPECT_EQ(val(data), 2);
  EXPECT_EQ(GenList_remove_item(item, &data), GENLIST_OK);
  EXPECT_EQ(items(l), (std::vector<intptr_t>{1}));
  GenList_free(l);
}

// Compares tens only: 10, 11 and 12 count as equal, and the units digit shows which of them
// survived or came first.
int compare_tens(void *a, void *b) { return static_cast<int>(val(a) / 10 - val(b) / 10); }

int freed = 0;
void count_free(void *) { ++freed; }

TEST(GenListTest, UniqueAdjacentAndStableSort) {
  GenList *l = make({10, 11, 20, 12});
  freed = 0;
  GenList_unique_adjacent(l, compare_tens, count_free);
  // Only neighbours are compared. 11 goes because it follows 10, but 12 stays because 20 stands
  // between it and 10.
  EXPECT_EQ(items(l), (std::vector<intptr_t>{10, 20, 12}));
  EXPECT_EQ(freed, 1);
  GenList *s = make({31, 20, 30, 21, 10, 32, 11});
  GenList_sort(s, compare_tens);
  // Equal items keep their input order: 31, 30, 32 come out as they went in.
  EXPECT_EQ(items(s), (std::vector<intptr_t>{10, 11, 20, 21, 31, 30, 32}));
  GenList_free(s);
  GenList_free(l);
}

// Plays back a script of answers, using up one per visited item, so the vector must hold at least
// one answer for each visit.
int visitor(void *data, void *arg) {
  auto *answers = static_cast<std::vector<int> *>(arg);
  (void)data;
  const int answer = answers->front();
  answers->erase(answers->begin());
  return answer;
}

TEST(GenListTest, ForeachAnswers) {
  struct Case {
    std::vector<int> answers;
    int result;
    std::vector<intptr_t> left;
  };
  // Answer 4 deletes the visited item and goes on, 0 just goes on, 3 ends the walk with
  // GENLIST_STOP, and an unknown answer such as 7 ends it with GENLIST_BAD_ANSWER. So {0, 4, 0}
  // over 1, 2, 3 loses only the 2.
  const Case cases[] = {
      {{4, 4, 4}, GENLIST_OK, {}},
      {{0, 4, 0}, GENLIST_OK, {1, 3}},
      {{0, 3, 0}, GENLIST_STOP, {1, 2, 3}},
      {{0, 7, 0}, GENLIST_BAD_ANSWER, {1, 2, 3}},
  };
  for (const Case &c : cases) {
    GenList *l = make({1, 2, 3});
    std::vector<int> answers = c.answers;
    EXPECT_EQ(GenList_foreach(l, visitor, &answers), c.result);
    EXPECT_EQ(items(l), c.left);
    GenList_free(l);
  }
  GenList *l = make({1, 2, 3});
  // The backward walk visits 3 first, so the leading 4 deletes 3 and not 1.
  std::vector<int> answers = {4, 0, 0};
  EXPECT_EQ(GenList_foreach_backward(l, visitor, &answers), GENLIST_OK);
  EXPECT_EQ(items(l), (std::vector<intptr_t>{1, 2}));
  GenList_free(l);
}

void *plus_hundred(void *data) { return d(val(data) + 100); }

TEST(GenListTest, CopiesAndJoins) {
  GenList *a = make({1, 2});
  GenList *b = make({3});
  GenList *j = GenList_join(a, b, plus_hundred);
  EXPECT_EQ(items(j), (std::vector<intptr_t>{101, 102, 103}));
  GenList *outer = GenList_create();
  // The outer list holds a and b themselves, not copies, so later changes to a show up through it.
  GenList_append(outer, a, nullptr);
  GenList_append(outer, b, nullptr);
  GenList *deep = GenList_copy_lists(outer);
  // The outer list is passed twice, giving 2 + 2 = 4 inner lists, each a fresh copy. Without
  // copying, a and b would be held several times over and freed more than once by the destroy
  // calls below.
  GenList *joined = GenList_join(outer, outer, GENLIST_COPY_LISTS);
  EXPECT_EQ(GenList_length(joined), 4);
  void *first = nullptr;
  GenList_first_item(deep, &first, nullptr);
  EXPECT_NE(first, a);
  EXPECT_EQ(items(static_cast<GenList *>(first)), (std::vector<intptr_t>{1, 2}));
  GenList_append_all(a, b, nullptr);
  EXPECT_EQ(items(a), (std::vector<intptr_t>{1, 2, 3}));
  // The deep copy was taken before a grew to three items, and must not have followed it.
  EXPECT_EQ(items(static_cast<GenList *>(first)), (std::vector<intptr_t>{1, 2}));
  GenList_destroy_lists(joined);
  GenList_destroy_lists(deep);
  GenList_destroy_lists(outer); // frees a and b
  // The data here are plain integers, so there is no function to free them.
  EXPECT_EQ(GenList_destroy(j, nullptr), GENLIST_OK);
  EXPECT_EQ(GenList_destroy(nullptr, nullptr), GENLIST_OK);
}

} // namespace

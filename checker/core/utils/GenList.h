#pragma once
// GenList: doubly linked list of pointer-sized data with cursors
// (generators) that sit between two items, so elements can be visited,
// inserted and deleted during a walk in either direction. Every operation
// answers a status instead of aborting: 0 success, -1 nothing there (empty
// list or cursor at that end), -2 a visitor gave an answer outside its set,
// -3 no item to delete at the cursor. The list owns its items; data belong to
// the caller unless a free function is passed to a destroy operation.

#include <cstdint>

struct GenList;

struct GenListItem {
  GenList *list;
  GenListItem *prev;
  GenListItem *next;
  void *data;
};

struct GenList {
  GenListItem *first;
  GenListItem *last;
  int length;
};

// A cursor between `before` (delivered by the next backward step) and `after`
// (delivered by the next forward step).
struct GenListGen {
  GenList *list;
  GenListItem *before;
  GenListItem *after;
};

typedef GenList *GenList_ptr;

enum {
  GENLIST_OK = 0,
  GENLIST_NO_MORE = -1,
  GENLIST_BAD_ANSWER = -2,
  GENLIST_NO_ITEM = -3,
};

// Visitor answers.
enum {
  GENLIST_CONTINUE = 0,
  GENLIST_STOP = 3,
  GENLIST_DELETE = 4,
};

// Positions of GenList_gen_start_at_item.
enum {
  GENLIST_BEFORE_ITEM = 1,
  GENLIST_AFTER_ITEM = 2,
};

typedef void *(*GenList_copy_fn)(void *data);
typedef void (*GenList_free_fn)(void *data);
typedef int (*GenList_compare_fn)(void *a, void *b);
typedef int (*GenList_visit_fn)(void *data, void *arg);

// Passed as the copy function of GenList_join: the data are lists, each
// copied with GenList_copy.
#define GENLIST_COPY_LISTS (reinterpret_cast<GenList_copy_fn>(~static_cast<uintptr_t>(0)))

GenList *GenList_create();
GenList *GenList_create_with(void *data, GenListItem **item);
GenList *GenList_copy(GenList *self);
GenList *GenList_copy_with(GenList *self, GenList_copy_fn copy);
// A list of lists with every inner list copied (inner data shared).
GenList *GenList_copy_lists(GenList *self);
GenList *GenList_join(GenList *a, GenList *b, GenList_copy_fn copy);
// Appends other's data (copied when copy is given); other must not be self.
int GenList_append_all(GenList *self, GenList *other, GenList_copy_fn copy);
void GenList_free(GenList *self);
// Calls free_fn on every datum from the first, then frees the list; null is
// ignored. Answers 0.
int GenList_destroy(GenList *self, GenList_free_fn free_fn);
// Frees the items of every inner list (not their data), then the outer list.
void GenList_destroy_lists(GenList *self);
int GenList_length(const GenList *self);
int GenList_first_item(GenList *self, void **data, GenListItem **item);
int GenList_last_item(GenList *self, void **data, GenListItem **item);
int GenList_append(GenList *self, void *data, GenListItem **item);
int GenList_prepend(GenList *self, void *data, GenListItem **item);
int GenList_pop_front(GenList *self, void **data);
int GenList_pop_back(GenList *self, void **data);
int GenList_remove_item(GenListItem *item, void **data);
GenList *GenList_item_list(const GenListItem *item);
void *GenList_item_data(const GenListItem *item);
// Removes every item equal (compare == 0) to the one kept just before it.
int GenList_unique_adjacent(GenList *self, GenList_compare_fn compare, GenList_free_fn free_fn);
// Stable top-down merge sort.
int GenList_sort(GenList *self, GenList_compare_fn compare);
int GenList_foreach(GenList *self, GenList_visit_fn visit, void *arg);
int GenList_foreach_backward(GenList *self, GenList_visit_fn visit, void *arg);

GenListGen *GenList_gen_start(GenList *self);
GenListGen *GenList_gen_end(GenList *self);
// A cursor just before (position 1) or just after (position 2) the item; null
// for any other position.
GenListGen *GenList_gen_start_at_item(GenListItem *item, void **data, int position);
int GenList_gen_next(GenListGen *gen, void **data, GenListItem **item);
int GenList_gen_prev(GenListGen *gen, void **data, GenListItem **item);
int GenList_gen_delete_next(GenListGen *gen, void **data);
int GenList_gen_delete_prev(GenListGen *gen, void **data);
int GenList_gen_insert_after_cursor(GenListGen *gen, void *data, GenListItem **item);
int GenList_gen_insert_before_cursor(GenListGen *gen, void *data, GenListItem **item);
int GenList_gen_finish(GenListGen *gen);

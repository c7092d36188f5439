// GenList: doubly linked list with cursors, status answers and a stable
// top-down merge sort on the item chain (split after the first n/2 items,
// sort both halves, merge taking from the second half only when the first
// half's head compares greater), after which the back links are rebuilt.
#include "checker/core/utils/GenList.h"

#include <cassert>

namespace {

using Item = GenListItem;

// Links a new item between prev and next (either may be null).
Item *link_between(GenList *list, Item *prev, Item *next, void *data) {
  Item *item = new Item{list, prev, next, data};
  if (prev == nullptr) {
    list->first = item;
  } else {
    prev->next = item;
  }
  if (next == nullptr) {
    list->last = item;
  } else {
    next->prev = item;
  }
  ++list->length;
  return item;
}

void *unlink_item(Item *item) {
  GenList *list = item->list;
  if (item->prev == nullptr) {
    list->first = item->next;
  } else {
    item->prev->next = item->next;
  }
  if (item->next == nullptr) {
    list->last = item->prev;
  } else {
    item->next->prev = item->prev;
  }
  --list->length;
  void *data = item->data;
  delete item;
  return data;
}

void set_out(GenListItem **out, Item *item) {
  if (out != nullptr)
    *out = item;
}

Item *merge_sorted(Item *a, Item *b, GenList_compare_fn compare) {
  Item head{nullptr, nullptr, nullptr, nullptr};
  Item *tail = &head;
  while (a != nullptr && b != nullptr) {
    if (compare(a->data, b->data) > 0) {
      tail->next = b;
      b = b->next;
    } else {
      tail->next = a;
      a = a->next;
    }
    tail = tail->next;
  }
  tail->next = a != nullptr ? a : b;
  return head.next;
}

Item *merge_sort(Item *chain, int n, GenList_compare_fn compare) {
  if (n <= 1) {
    if (chain != nullptr)
      chain->next = nullptr;
    return chain;
  }
  const int half = n / 2;
  Item *second = chain;
  for (int i = 0; i < half; ++i)
    second = second->next;
  Item *left = merge_sort(chain, half, compare); // cuts after `half` items
  Item *right = merge_sort(second, n - half, compare);
  return merge_sorted(left, right, compare);
}

int visit_all(GenList *self, GenList_visit_fn visit, void *arg, bool forward) {
  Item *item = forward ? self->first : self->last;
  while (item != nullptr) {
    Item *following = forward ? item->next : item->prev;
    const int answer = visit(item->data, arg);
    if (answer == GENLIST_STOP)
      return GENLIST_STOP;
    if (answer == GENLIST_DELETE) {
      unlink_item(item);
    } else if (answer != GENLIST_CONTINUE) {
      return GENLIST_BAD_ANSWER;
    }
    item = following;
  }
  return GENLIST_OK;
}

void *copy_list_datum(void *data) { return GenList_copy(static_cast<GenList *>(data)); }

} // namespace

GenList *GenList_create() { return new GenList{nullptr, nullptr, 0}; }

GenList *GenList_create_with(void *data, GenListItem **item) {
  GenList *list = GenList_create();
  GenList_append(list, data, item);
  return list;
}

GenList *GenList_copy(GenList *self) { return GenList_copy_with(self, nullptr); }

GenList *GenList_copy_with(GenList *self, GenList_copy_fn copy) {
  GenList *result = GenList_create();
  GenList_append_all(result, self, copy);
  return result;
}

GenList *GenList_copy_lists(GenList *self) { return GenList_copy_with(self, copy_list_datum); }

GenList *GenList_join(GenList *a, GenList *b, GenList_copy_fn copy) {
  if (copy == GENLIST_COPY_LISTS)
    copy = copy_list_datum;
  GenList *result = GenList_create();
  GenList_append_all(result, a, copy);
  GenList_append_all(result, b, copy);
  return result;
}

int GenList_append_all(GenList *self, GenList *other, GenList_copy_fn copy) {
  assert(self != other && "GenList_append_all: a list cannot be appended to itself");
  for (Item *i = other->first; i != nullptr; i = i->next) {
    link_between(self, self->last, nullptr, copy != nullptr ? copy(i->data) : i->data);
  }
  return GENLIST_OK;
}

void GenList_free(GenList *self) { GenList_destroy(self, nullptr); }

int GenList_destroy(GenList *self, GenList_free_fn free_fn) {
  if (self == nullptr)
    return GENLIST_OK;
  Item *item = self->first;
  while (item != nullptr) {
    Item *next = item->next;
    if (free_fn != nullptr)
      free_fn(item->data);
    delete item;
    item = next;
  }
  delete self;
  return GENLIST_OK;
}

void GenList_destroy_lists(GenList *self) {
  if (self == nullptr)
    return;
  for (Item *i = self->first; i != nullptr; i = i->next)
    GenList_free(static_cast<GenList *>(i->data));
  GenList_free(self);
}

int GenList_length(const GenList *self) { return self->length; }

int GenList_first_item(GenList *self, void **data, GenListItem **item) {
  set_out(item, self->first);
  if (self->first == nullptr) {
    if (data != nullptr)
      *data = nullptr;
    return GENLIST_NO_MORE;
  }
  if (data != nullptr)
    *data = self->first->data;
  return GENLIST_OK;
}

int GenList_last_item(GenList *self, void **data, GenListItem **item) {
  set_out(item, self->last);
  if (self->last == nullptr) {
    if (data != nullptr)
      *data = nullptr;
    return GENLIST_NO_MORE;
  }
  if (data != nullptr)
    *data = self->last->data;
  return GENLIST_OK;
}

int GenList_append(GenList *self, void *data, GenListItem **item) {
  set_out(item, link_between(self, self->last, nullptr, data));
  return GENLIST_OK;
}

int GenList_prepend(GenList *self, void *data, GenListItem **item) {
  set_out(item, link_between(self, nullptr, self->first, data));
  return GENLIST_OK;
}

int GenList_pop_front(GenList *self, void **data) {
  if (self->first == nullptr) {
    if (data != nullptr)
      *data = nullptr;
    return GENLIST_NO_MORE;
  }
  void *d = unlink_item(self->first);
  if (data != nullptr)
    *data = d;
  return GENLIST_OK;
}

int GenList_pop_back(GenList *self, void **data) {
  if (self->last == nullptr) {
    if (data != nullptr)
      *data = nullptr;
    return GENLIST_NO_MORE;
  }
  void *d = unlink_item(self->last);
  if (data != nullptr)
    *data = d;
  return GENLIST_OK;
}

int GenList_remove_item(GenListItem *item, void **data) {
  assert(item != nullptr && "GenList_remove_item: null item");
  void *d = unlink_item(item);
  if (data != nullptr)
    *data = d;
  return GENLIST_OK;
}

GenList *GenList_item_list(const GenListItem *item) {
  return item == nullptr ? nullptr : item->list;
}

void *GenList_item_data(const GenListItem *item) { return item->data; }

int GenList_unique_adjacent(GenList *self, GenList_compare_fn compare, GenList_free_fn free_fn) {
  if (self->length < 2)
    return GENLIST_OK;
  Item *kept = self->first;
  Item *item = kept->next;
  while (item != nullptr) {
    Item *next = item->next;
    if (compare(kept->data, item->data) == 0) {
      void *data = unlink_item(item);
      if (free_fn != nullptr)
        free_fn(data);
    } else {
      kept = item;
    }
    item = next;
  }
  return GENLIST_OK;
}

int GenList_sort(GenList *self, GenList_compare_fn compare) {
  assert(compare != nullptr && "GenList_sort: no comparison");
  if (self->length < 2)
    return GENLIST_OK;
  self->first = merge_sort(self->first, self->length, compare);
  Item *prev = nullptr;
  for (Item *i = self->first; i != nullptr; i = i->next) {
    i->prev = prev;
    prev = i;
  }
  self->last = prev;
  return GENLIST_OK;
}

int GenList_foreach(GenList *self, GenList_visit_fn visit, void *arg) {
  return visit_all(self, visit, arg, true);
}

int GenList_foreach_backward(GenList *self, GenList_visit_fn visit, void *arg) {
  return visit_all(self, visit, arg, false);
}

GenListGen *GenList_gen_start(GenList *self) { return new GenListGen{self, nullptr, self->first}; }

GenListGen *GenList_gen_end(GenList *self) { return new GenListGen{self, self->last, nullptr}; }

GenListGen *GenList_gen_start_at_item(GenListItem *item, void **data, int position) {
  assert(item != nullptr && "GenList_gen_start_at_item: null item");
  if (position != GENLIST_BEFORE_ITEM && position != GENLIST_AFTER_ITEM)
    return nullptr;
  if (data != nullptr)
    *data = item->data;
  if (position == GENLIST_BEFORE_ITEM)
    return new GenListGen{item->list, item->prev, item};
  return new GenListGen{item->list, item, item->next};
}

int GenList_gen_next(GenListGen *gen, void **data, GenListItem **item) {
  Item *next = gen->after;
  set_out(item, next);
  if (next == nullptr) {
    if (data != nullptr)
      *data = nullptr;
    return GENLIST_NO_MORE;
  }
  if (data != nullptr)
    *data = next->data;
  gen->before = next;
  gen->after = next->next;
  return GENLIST_OK;
}

int GenList_gen_prev(GenListGen *gen, void **data, GenListItem **item) {
  Item *prev = gen->before;
  set_out(item, prev);
  if (prev == nullptr) {
    if (data != nullptr)
      *data = nullptr;
    return GENLIST_NO_MORE;
  }
  if (data != nullptr)
    *data = prev->data;
  gen->after = prev;
  gen->before = prev->prev;
  return GENLIST_OK;
}

int GenList_gen_delete_next(GenListGen *gen, void **data) {
  Item *victim = gen->after;
  if (victim == nullptr)
    return GENLIST_NO_ITEM;
  gen->after = victim->next;
  void *d = unlink_item(victim);
  if (data != nullptr)
    *data = d;
  return GENLIST_OK;
}

int GenList_gen_delete_prev(GenListGen *gen, void **data) {
  Item *victim = gen->before;
  if (victim == nullptr)
    return GENLIST_NO_ITEM;
  gen->before = victim->prev;
  void *d = unlink_item(victim);
  if (data != nullptr)
    *data = d;
  return GENLIST_OK;
}

int GenList_gen_insert_after_cursor(GenListGen *gen, void *data, GenListItem **item) {
  Item *added = link_between(gen->list, gen->before, gen->after, data);
  gen->after = added;
  set_out(item, added);
  return GENLIST_OK;
}

int GenList_gen_insert_before_cursor(GenListGen *gen, void *data, GenListItem **item) {
  Item *added = link_between(gen->list, gen->before, gen->after, data);
  gen->before = added;
  set_out(item, added);
  return GENLIST_OK;
}

int GenList_gen_finish(GenListGen *gen) {
  delete gen;
  return GENLIST_OK;
}

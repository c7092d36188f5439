// Olist: singly linked list with link-slot iterators and a stable bottom-up
// merge sort that relinks the cells (no extra memory): pass k merges
// neighbouring runs of 2^k cells until a pass performs a single merge.
#include "checker/core/utils/Olist.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// The cell whose next field is `slot`, or null when slot is the list's first.
OlistCell *cell_of_slot(Olist *self, OlistCell **slot) {
  // The first field lies in the list record, not in a cell, so stepping back from it by the offset
  // of next would yield a bogus cell.
  if (slot == &self->first)
    return nullptr;
  return reinterpret_cast<OlistCell *>(reinterpret_cast<char *>(slot) - offsetof(OlistCell, next));
}

} // namespace

Olist *Olist_create() { return new Olist{nullptr, nullptr, 0}; }

void Olist_destroy(Olist *self) {
  if (self == nullptr)
    return;
  Olist_clear(self);
  delete self;
}

// Frees the cells only; the elements stay with the caller. The list is usable again afterwards.
void Olist_clear(Olist *self) {
  OlistCell *c = self->first;
  while (c != nullptr) {
    // The link is read before the cell that holds it is freed.
    OlistCell *next = c->next;
    delete c;
    c = next;
  }
  self->first = self->last = nullptr;
  self->size = 0;
}

Olist *Olist_copy(const Olist *self) {
  Olist *copy = Olist_create();
  for (OlistCell *c = self->first; c != nullptr; c = c->next)
    Olist_append(copy, c->element);
  return copy;
}

Olist *Olist_copy_reversed(const Olist *self) {
  Olist *copy = Olist_create();
  for (OlistCell *c = self->first; c != nullptr; c = c->next)
    Olist_prepend(copy, c->element);
  return copy;
}

Olist *Olist_copy_without_element(const Olist *self, const void *element) {
  Olist *copy = Olist_create();
  for (OlistCell *c = self->first; c != nullptr; c = c->next) {
    if (c->element != element)
      Olist_append(copy, c->element);
  }
  return copy;
}

int Olist_get_size(const Olist *self) { return self->size; }
bool Olist_is_empty(const Olist *self) { return self->first == nullptr; }

void Olist_append(Olist *self, void *element) {
  OlistCell *c = new OlistCell{element, nullptr};
  // A null last means an empty list, so first has to be set as well; every operation that empties
  // the list must reset last for this to hold.
  if (self->last == nullptr) {
    self->first = c;
  } else {
    self->last->next = c;
  }
  self->last = c;
  ++self->size;
}

void Olist_prepend(Olist *self, void *element) {
  OlistCell *c = new OlistCell{element, self->first};
  self->first = c;
  if (self->last == nullptr)
    self->last = c;
  ++self->size;
}

void *Olist_delete_first(Olist *self) {
  assert(self->first != nullptr && "Olist_delete_first: empty list");
  void *element = nullptr;
  Olist_delete(self, &self->first, &element);
  return element;
}

bool Olist_contains(const Olist *self, const void *element) {
  for (OlistCell *c = self->first; c != nullptr; c = c->next) {
    if (c->element == element)
      return true;
  }
  return false;
}

// Removes every cell holding this pointer, not just the first one, and compares addresses, never
// contents.
bool Olist_remove(Olist *self, const void *element) {
  bool removed = false;
  OlistIter it = Olist_first(self);
  while (!OlistIter_is_end(it)) {
    if (OlistIter_element(it) == element) {
      // Olist_delete returns the same slot, now holding the following cell, so advancing here as
      // well would skip an element.
      it = Olist_delete(self, it, nullptr);
      removed = true;
    } else {
      it = OlistIter_next(it);
    }
  }
  return removed;
}

// Makes new cells for the elements of other, which stays unchanged, whereas Olist_move hands over
// the cells themselves.
void Olist_concat(Olist *self, const Olist *other) {
  assert(self != other && "Olist_concat: a list cannot be concatenated to itself");
  for (OlistCell *c = other->first; c != nullptr; c = c->next)
    Olist_append(self, c->element);
}

// Splices all cells of self into dest before the position iter, in constant time and without
// allocation. iter must be a slot of dest: moving (a, b) before y in (x, y) gives (x, a, b, y) and
// leaves self empty.
void Olist_move(Olist *self, Olist *dest, OlistIter iter) {
  assert(self != dest && "Olist_move: a list cannot move into itself");
  if (self->first == nullptr)
    return;
  if (dest->first == nullptr) {
    dest->first = self->first;
    dest->last = self->last;
  } else if (*iter == nullptr) {
    dest->last->next = self->first;
    dest->last = self->last;
  } else {
    // The moved tail is linked to the cell at iter before the slot is overwritten, otherwise the
    // rest of dest would be lost. The last cell of dest does not change here.
    self->last->next = *iter;
    *iter = self->first;
  }
  dest->size += self->size;
  // The cells now belong to dest; clearing self keeps a later Olist_destroy from freeing them
  // twice.
  self->first = self->last = nullptr;
  self->size = 0;
}

void Olist_move_to_end(Olist *self, Olist *dest) { Olist_move(self, dest, Olist_end(dest)); }

void Olist_reverse(Olist *self) {
  OlistCell *previous = nullptr;
  OlistCell *c = self->first;
  self->last = c;
  while (c != nullptr) {
    OlistCell *next = c->next;
    c->next = previous;
    previous = c;
    c = next;
  }
  self->first = previous;
}

// Five cells take three passes: runs of 1 need 3 merges, runs of 2 need 2, and runs of 4 need 1,
// which ends the sort. Iterators taken before the sort may afterwards stand at other positions.
void Olist_sort(Olist *self, Olist_compare_fn compare, void *arg) {
  assert(compare != nullptr && "Olist_sort: no comparison");
  if (self->first == nullptr)
    return;
  OlistCell *list = self->first;
  OlistCell *tail = nullptr;
  for (int run = 1;; run *= 2) {
    OlistCell *p = list;
    list = nullptr;
    tail = nullptr;
    int merges = 0;
    while (p != nullptr) {
      ++merges;
      // q walks up to run cells past p to find the second run; psize counts the cells really
      // passed, since the first run may be cut short by the list's end.
      OlistCell *q = p;
      int psize = 0;
      for (int i = 0; i < run && q != nullptr; ++i) {
        ++psize;
        q = q->next;
      }
      int qsize = run;
      // The second run has no exact count: it ends after run cells or at the list's end, whichever
      // comes first.
      while (psize > 0 || (qsize > 0 && q != nullptr)) {
        OlistCell *take;
        if (psize == 0) {
          take = q;
          q = q->next;
          --qsize;
        } else if (qsize == 0 || q == nullptr || compare(p->element, q->element, arg) <= 0) {
          // Equal elements are taken from the first run, which keeps their order and makes the
          // sort stable.
          take = p;
          p = p->next;
          --psize;
        } else {
          take = q;
          q = q->next;
          --qsize;
        }
        if (tail == nullptr) {
          list = take;
        } else {
          tail->next = take;
        }
        tail = take;
      }
      // q has passed the second run and stands at the next pair of runs.
      p = q;
    }
    // The final cell may still link to a cell placed earlier in this pass; without this the list
    // could form a cycle.
    tail->next = nullptr;
    if (merges <= 1)
      break;
  }
  self->first = list;
  self->last = tail;
}

// The link is followed after fn returns, so fn must not delete the cell being visited.
void Olist_foreach(Olist *self, Olist_foreach_fn fn) {
  for (OlistCell *c = self->first; c != nullptr; c = c->next)
    fn(c->element);
}

void Olist_print_node(const Olist *self, MasterPrinter *printer, FILE *file) {
  for (OlistCell *c = self->first; c != nullptr; c = c->next) {
    if (c != self->first)
      std::fprintf(file, ", ");
    MasterPrinter_node_to_file(printer, file, static_cast<Node *>(c->element));
  }
}

OlistIter Olist_first(Olist *self) { return &self->first; }

// The end is the null slot after the last cell, or first in an empty list. After an append the
// same slot holds the new cell and is no longer the end.
OlistIter Olist_end(Olist *self) {
  return self->last == nullptr ? &self->first : &self->last->next;
}

OlistIter OlistIter_next(OlistIter iter) {
  assert(*iter != nullptr && "OlistIter_next: end iterator");
  return &(*iter)->next;
}

bool OlistIter_is_end(OlistIter iter) { return *iter == nullptr; }

void *OlistIter_element(OlistIter iter) {
  assert(*iter != nullptr && "OlistIter_element: end iterator");
  return (*iter)->element;
}

void OlistIter_set_element(OlistIter iter, void *element) {
  assert(*iter != nullptr && "OlistIter_set_element: end iterator");
  (*iter)->element = element;
}

// Compares the cells reached, not the slots, so any two end iterators are equal, even from
// different lists.
bool OlistIter_equal(OlistIter a, OlistIter b) { return *a == *b; }

bool OlistIter_is_last(const Olist *self, OlistIter iter) {
  return *iter != nullptr && *iter == self->last;
}

// The slot now holds the new cell, so the returned iterator stands on the inserted element and the
// former one is a step further. At the end iterator this appends.
OlistIter Olist_insert_before(Olist *self, OlistIter iter, void *element) {
  OlistCell *c = new OlistCell{element, *iter};
  *iter = c;
  if (c->next == nullptr)
    self->last = c;
  ++self->size;
  return iter;
}

OlistIter Olist_insert_after(Olist *self, OlistIter iter, void *element) {
  assert(*iter != nullptr && "Olist_insert_after: end iterator");
  OlistCell *at = *iter;
  OlistCell *c = new OlistCell{element, at->next};
  at->next = c;
  if (c->next == nullptr)
    self->last = c;
  ++self->size;
  return &at->next;
}

// Unlinks and frees the cell, returning the same slot, which then holds the successor or null at
// the end. An iterator that was the deleted cell's own next slot becomes invalid.
OlistIter Olist_delete(Olist *self, OlistIter iter, void **element) {
  OlistCell *c = *iter;
  assert(c != nullptr && "Olist_delete: end iterator");
  if (element != nullptr)
    *element = c->element;
  *iter = c->next;
  // When the tail goes, the new last is the cell containing the slot, or null if the only cell was
  // deleted.
  if (self->last == c)
    self->last = cell_of_slot(self, iter);
  delete c;
  --self->size;
  return iter;
}

namespace {

void *int_element(intptr_t i) { return reinterpret_cast<void *>(i); }

int compare_int_elements(void *a, void *b, void *) {
  const intptr_t x = reinterpret_cast<intptr_t>(a);
  const intptr_t y = reinterpret_cast<intptr_t>(b);
  // Yields -1, 0 or 1 without subtracting the values, which could overflow.
  return (x > y) - (x < y);
}

} // namespace

void Olist_test(StreamMgr *streams) {
  StreamMgr_print_output(streams, "TESTING Olist class : in process ....\n");
  Olist *list = Olist_create();
  for (intptr_t i = 5; i > 0; --i)
    Olist_append(list, int_element(i));
  Olist_prepend(list, int_element(0));
  Olist *copy = Olist_copy_reversed(list);
  Olist_sort(copy, compare_int_elements, nullptr);
  Olist_remove(copy, int_element(3));
  OlistIter it = Olist_first(copy);
  while (!OlistIter_is_end(it)) {
    it = reinterpret_cast<intptr_t>(OlistIter_element(it)) % 2 == 0
             ? Olist_delete(copy, it, nullptr)
             : OlistIter_next(it);
  }
  // The copy was sorted to 0 to 5, then lost 3 and the even values; 7 goes before the remaining 1
  // and 5.
  Olist_insert_before(copy, Olist_first(copy), int_element(7));
  Olist_move_to_end(copy, list);
  Olist_reverse(list);
  // The move emptied copy, which now gets its own cells for the nine elements of list, so both
  // lists can be destroyed separately.
  Olist_concat(copy, list);
  Olist_destroy(copy);
  Olist_destroy(list);
  StreamMgr_print_output(streams, "TESTING Olist class : DONE\n");
}

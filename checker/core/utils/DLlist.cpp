// DLlist: doubly linked list whose record holds its own head node.
#include "checker/core/utils/DLlist.h"

#include <cassert>
#include <cstdint>

#include "checker/core/utils/StreamMgr.h"

// Implements a doubly linked list on top of a head node embedded in the list record. Because a
// real node precedes every element, inserting and removing need no special case at the front; only
// the back has one, to keep the last pointer right. All insertions go through the insert-after
// operation and all single removals through the remove-at operation, which together maintain the
// links, the last position and the size. Nodes belong to the list, while elements stay with the
// caller.
DLlist *DLlist_create() {
  DLlist *self = new DLlist;
  self->head = DLnode{nullptr, nullptr, nullptr};
  self->last = &self->head;
  self->size = 0;
  return self;
}

void DLlist_destroy(DLlist *self) {
  if (self == nullptr)
    return;
  // The walk starts after the head, which is part of the record and must not be deleted on its
  // own.
  DLnode *n = self->head.next;
  while (n != nullptr) {
    // The link must be read before its node is deleted.
    DLnode *next = n->next;
    delete n;
    n = next;
  }
  delete self;
}

int DLlist_get_size(const DLlist *self) { return self->size; }
bool DLlist_is_empty(const DLlist *self) { return self->size == 0; }

// The position must belong to this list, because the size and last pointer of the given list are
// the ones updated.
DLiter DLlist_insert_after(DLlist *self, DLiter position, void *element) {
  assert(position != nullptr && "DLlist_insert_after: null position");
  // The new node takes over the old successor before the position is relinked; the other order
  // would lose the rest of the list.
  DLnode *node = new DLnode{element, position->next, position};
  if (position->next != nullptr) {
    position->next->prev = node;
  } else {
    self->last = node;
  }
  position->next = node;
  ++self->size;
  return node;
}

DLiter DLlist_insert_before(DLlist *self, DLiter node, void *element) {
  assert(node != nullptr && node->prev != nullptr && "DLlist_insert_before: not before the head");
  return DLlist_insert_after(self, node->prev, element);
}

DLiter DLlist_prepend(DLlist *self, void *element) {
  return DLlist_insert_after(self, &self->head, element);
}

DLiter DLlist_append(DLlist *self, void *element) {
  // In an empty list the last position is the head, so the first append needs no special case.
  return DLlist_insert_after(self, self->last, element);
}

// The returned position lets a loop go on after a removal: its next node is the one that followed
// the removed node. Iterators to the removed node become invalid.
DLiter DLlist_remove_at(DLlist *self, DLiter node, void **element) {
  assert(node != nullptr && node->prev != nullptr && "DLlist_remove_at: cannot remove the head");
  DLnode *before = node->prev;
  before->next = node->next;
  if (node->next != nullptr) {
    node->next->prev = before;
  } else {
    self->last = before;
  }
  if (element != nullptr)
    *element = node->element;
  delete node;
  --self->size;
  return before;
}

void *DLlist_remove_first(DLlist *self) {
  assert(self->size > 0 && "DLlist_remove_first: empty list");
  void *element = nullptr;
  DLlist_remove_at(self, self->head.next, &element);
  return element;
}

void *DLlist_remove_last(DLlist *self) {
  assert(self->size > 0 && "DLlist_remove_last: empty list");
  void *element = nullptr;
  DLlist_remove_at(self, self->last, &element);
  return element;
}

DLiter DLlist_get_head(DLlist *self) { return &self->head; }
DLiter DLlist_get_last(DLlist *self) { return self->last; }

// The nodes are new but the element pointers are shared with the source.
DLlist *DLlist_copy(const DLlist *self) {
  DLlist *copy = DLlist_create();
  for (DLnode *n = self->head.next; n != nullptr; n = n->next)
    DLlist_append(copy, n->element);
  return copy;
}

DLlist *DLlist_copy_reversed(const DLlist *self) {
  DLlist *copy = DLlist_create();
  // Prepending while walking forward turns 1, 2, 3 into 3, 2, 1.
  for (DLnode *n = self->head.next; n != nullptr; n = n->next)
    DLlist_prepend(copy, n->element);
  return copy;
}

// Turns the links round in place, so no node is allocated and iterators stay valid, though their
// neighbours swap.
void DLlist_reverse(DLlist *self) {
  DLnode *first = self->head.next;
  DLnode *reversed = nullptr;
  DLnode *n = first;
  while (n != nullptr) {
    DLnode *next = n->next;
    n->next = reversed;
    // A node's back link is set one step later, when its new predecessor is known. The final front
    // node has none in the loop and gets the head afterwards.
    if (reversed != nullptr)
      reversed->prev = n;
    reversed = n;
    n = next;
  }
  self->head.next = reversed;
  if (reversed != nullptr)
    reversed->prev = &self->head;
  // The old first node is now at the end; an empty list points back to its head.
  self->last = first != nullptr ? first : &self->head;
}

DLiter DLiter_get_next(DLiter position) { return position->next; }
DLiter DLiter_get_prev(DLiter position) { return position->prev; }
bool DLiter_is_head(DLiter position) { return position->prev == nullptr; }
bool DLiter_is_last(DLiter position) {
  // The head of an empty list has no successor either, but it is not an element, so it does not
  // count as last.
  return position->prev != nullptr && position->next == nullptr;
}
void *DLiter_get_element(DLiter node) { return node->element; }

void DLlist_test(StreamMgr *streams) {
  StreamMgr_print_output(streams, "TESTING DLlist class : in process ....\n");
  // Small integers serve as element pointers; they are stored but never dereferenced.
  auto element = [](intptr_t i) { return reinterpret_cast<void *>(i); };
  DLlist *list = DLlist_create();
  for (intptr_t i = 1; i <= 4; ++i)
    DLlist_append(list, element(i));
  DLlist_prepend(list, element(0));
  // The list holds 0, 1, 2, 3, 4 and this is the node of 1. The next three calls put 10 before it
  // and 11 after it and then remove it, leaving 0, 10, 11, 2, 3, 4.
  DLiter second = DLiter_get_next(DLiter_get_next(DLlist_get_head(list)));
  DLlist_insert_before(list, second, element(10));
  DLlist_insert_after(list, second, element(11));
  DLlist_remove_at(list, second, nullptr);
  DLlist *copy = DLlist_copy(list);
  DLlist *reversed = DLlist_copy_reversed(copy);
  DLlist_reverse(reversed);
  while (!DLlist_is_empty(reversed))
    DLlist_remove_last(reversed);
  while (!DLlist_is_empty(copy))
    DLlist_remove_first(copy);
  for (DLiter p = DLlist_get_last(list); !DLiter_is_head(p); p = DLiter_get_prev(p)) {
    (void)DLiter_get_element(p);
  }
  DLlist_destroy(reversed);
  DLlist_destroy(copy);
  DLlist_destroy(list);
  StreamMgr_print_output(streams, "TESTING DLlist class : DONE\n");
}

#pragma once
// DLlist: a doubly linked list used as a stack or a queue by the synthesis
// and abstraction code. Positions are nodes; the list's own head node stands
// before the first element (its element and previous are null), and the last
// position of an empty list is the head.
//   forward:  for (p = DLiter_get_next(DLlist_get_head(l)); p; p = DLiter_get_next(p))
//   backward: for (p = DLlist_get_last(l); !DLiter_is_head(p); p = DLiter_get_prev(p))
// A stack pushes with DLlist_prepend and pops with DLlist_remove_first; a queue
// pushes with DLlist_prepend and pops with DLlist_remove_last. Elements are
// never owned. Removing from an empty list and inserting before the head are
// caller errors.

class StreamMgr;

struct DLnode {
  void *element;
  DLnode *next; // null after the last node
  DLnode *prev; // the head for the first node; null for the head itself
};

struct DLlist {
  DLnode head;
  DLnode *last; // &head when empty
  int size;
};

typedef DLlist *DLlist_ptr;
typedef DLnode *DLiter;

DLlist *DLlist_create();
void DLlist_destroy(DLlist *self);
int DLlist_get_size(const DLlist *self);
bool DLlist_is_empty(const DLlist *self);
DLiter DLlist_prepend(DLlist *self, void *element);
DLiter DLlist_append(DLlist *self, void *element);
void *DLlist_remove_first(DLlist *self);
void *DLlist_remove_last(DLlist *self);
// A new node after the position (after the head means first).
DLiter DLlist_insert_after(DLlist *self, DLiter position, void *element);
// A new node before a node (not the head).
DLiter DLlist_insert_before(DLlist *self, DLiter node, void *element);
// Removes the node, stores its element when asked, and returns the position
// before it (the head when it was the first).
DLiter DLlist_remove_at(DLlist *self, DLiter node, void **element);
DLiter DLlist_get_head(DLlist *self);
DLiter DLlist_get_last(DLlist *self);
DLlist *DLlist_copy(const DLlist *self);
DLlist *DLlist_copy_reversed(const DLlist *self);
void DLlist_reverse(DLlist *self);

DLiter DLiter_get_next(DLiter position);
DLiter DLiter_get_prev(DLiter position);
bool DLiter_is_head(DLiter position);
bool DLiter_is_last(DLiter position);
void *DLiter_get_element(DLiter node);

// Self-test: runs every operation on small lists and prints its start and end
// lines on the output stream.
void DLlist_test(StreamMgr *streams);

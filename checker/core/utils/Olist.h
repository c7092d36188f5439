#pragma once
// Olist: the plain singly linked list of pointer-sized elements, for small
// ordered collections (the package table, command-line options, lists of
// names). Its iterators are the addresses of link slots (the list's first
// field or a cell's next field), so insertion and deletion happen at the
// iterator without searching for the previous cell:
//   - inserting at an iterator puts the new cell into the slot: the iterator
//     then designates the new element and the old one follows it;
//   - deleting at an iterator moves the following cell into the slot: the
//     iterator then designates the element after the deleted one.
// A loop that either deletes at the iterator or advances it visits every
// element once. The list owns its cells, never the elements.

#include <cstdio>

class MasterPrinter;
class StreamMgr;

struct OlistCell {
  void *element;
  OlistCell *next;
};

struct Olist {
  OlistCell *first;
  OlistCell *last;
  int size;
};

typedef Olist *Olist_ptr;
typedef OlistCell **OlistIter;

// comparison(a, b, argument) <= 0 when a may stay before b.
typedef int (*Olist_compare_fn)(void *a, void *b, void *arg);
typedef void (*Olist_foreach_fn)(void *element);

Olist *Olist_create();
void Olist_destroy(Olist *self);
void Olist_clear(Olist *self);
Olist *Olist_copy(const Olist *self);
Olist *Olist_copy_reversed(const Olist *self);
// A copy without the elements identical to `element`.
Olist *Olist_copy_without_element(const Olist *self, const void *element);
int Olist_get_size(const Olist *self);
bool Olist_is_empty(const Olist *self);
void Olist_append(Olist *self, void *element);
void Olist_prepend(Olist *self, void *element);
// Removes the first cell and returns its element; the list must not be empty.
void *Olist_delete_first(Olist *self);
bool Olist_contains(const Olist *self, const void *element);
// Removes every cell holding the element; true when one was removed.
bool Olist_remove(Olist *self, const void *element);
// Appends copies of other's cells; other must not be the list itself.
void Olist_concat(Olist *self, const Olist *other);
// Moves every cell of self into dest at iter (before iter's element, or at the
// end for the end iterator); self becomes empty.
void Olist_move(Olist *self, Olist *dest, OlistIter iter);
void Olist_move_to_end(Olist *self, Olist *dest);
void Olist_reverse(Olist *self);
// Stable bottom-up merge sort of the cells.
void Olist_sort(Olist *self, Olist_compare_fn compare, void *arg);
void Olist_foreach(Olist *self, Olist_foreach_fn fn);
// Prints each element (a node) with the master printer, separated by ", ".
void Olist_print_node(const Olist *self, MasterPrinter *printer, FILE *file);

OlistIter Olist_first(Olist *self);
OlistIter Olist_end(Olist *self);
OlistIter OlistIter_next(OlistIter iter);
bool OlistIter_is_end(OlistIter iter);
void *OlistIter_element(OlistIter iter);
void OlistIter_set_element(OlistIter iter, void *element);
bool OlistIter_equal(OlistIter a, OlistIter b);
bool OlistIter_is_last(const Olist *self, OlistIter iter);
// A new cell in iter's slot; returns iter, which designates the new element.
OlistIter Olist_insert_before(Olist *self, OlistIter iter, void *element);
// A new cell after iter's cell (iter not the end); returns its iterator.
OlistIter Olist_insert_after(Olist *self, OlistIter iter, void *element);
// Unlinks iter's cell, stores its element when asked and frees it; returns
// iter, which designates the following element.
OlistIter Olist_delete(Olist *self, OlistIter iter, void **element);

// Self-check of the operations; prints its start and end lines on the output
// stream.
void Olist_test(StreamMgr *streams);

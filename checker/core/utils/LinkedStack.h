// LinkedStack: a singly linked stack of pointer-sized elements that doubles as
// a simple list: walked from the top with iterators, searched, sorted (stable
// bottom-up merge sort), copied and printed. It owns its cells, never the
// elements.
#pragma once

#include <cstdio>

class MasterPrinter;
class LinkedStack;

struct LinkedStackCell {
  void* element;
  LinkedStackCell* next;  // towards the bottom
};
typedef LinkedStackCell* LinkedStackIter;

LinkedStack* LinkedStack_create();
void LinkedStack_destroy(LinkedStack* self);
// Calls free_fn on every element from the top down, then destroys the stack.
void LinkedStack_destroy_and_free_elements(LinkedStack* self, void (*free_fn)(void*));
void LinkedStack_clear(LinkedStack* self);
LinkedStack* LinkedStack_copy(const LinkedStack* self);
// The old bottom becomes the new top.
LinkedStack* LinkedStack_copy_reversed(const LinkedStack* self);

void LinkedStack_push(LinkedStack* self, void* element);
// Pushes other's elements in its top-to-bottom order (so they end up reversed
// on top); other is unchanged.
void LinkedStack_push_all(LinkedStack* self, const LinkedStack* other);
// Stack must not be empty.
void* LinkedStack_pop(LinkedStack* self);
void* LinkedStack_top(const LinkedStack* self);
int LinkedStack_get_size(const LinkedStack* self);
bool LinkedStack_is_empty(const LinkedStack* self);
void LinkedStack_reverse(LinkedStack* self);
bool LinkedStack_contains(const LinkedStack* self, const void* element);
// The topmost cell holding element, or the end iterator (null).
LinkedStackIter LinkedStack_find(const LinkedStack* self, const void* element);
// Removes every cell holding element; true when one was removed.
bool LinkedStack_remove(LinkedStack* self, const void* element);
bool LinkedStack_equals(const LinkedStack* a, const LinkedStack* b);
// Stable merge sort; afterwards the top holds the least element.
void LinkedStack_sort(LinkedStack* self, int (*cmp)(void* a, void* b, void* arg), void* arg);
// For each element from the top: print_fn(file, element, arg), or the node
// printed by the master printer when print_fn is null; then a newline.
void LinkedStack_print(const LinkedStack* self, MasterPrinter* printer,
                       void (*print_fn)(std::FILE* file, void* element, void* arg),
                       std::FILE* file, void* arg);

LinkedStackIter LinkedStack_first(const LinkedStack* self);
LinkedStackIter LinkedStackIter_next(LinkedStackIter iter);
bool LinkedStackIter_is_end(LinkedStackIter iter);
bool LinkedStackIter_is_last(LinkedStackIter iter);
void* LinkedStackIter_element(LinkedStackIter iter);

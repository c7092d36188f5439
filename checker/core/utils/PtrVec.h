#pragma once
// PtrVec: a growable vector of pointers with an in-place sort, used when fault
// trees are built from cut sets. The buffer is a malloc'ed array: a buffer
// handed out by PtrVec_release_buffer is freed by the caller with free(), and
// PtrVec_adopt takes such an array.

#include <cstdint>

struct PtrVec {
  void **buffer;
  uint32_t length;
  uint32_t capacity;
};
typedef PtrVec *PtrVec_ptr;

// compare(a, b, argument) < 0 when a goes before b.
typedef int (*PtrVec_compare_fn)(void *a, void *b, void *arg);

PtrVec *PtrVec_create(); // empty, no buffer
void PtrVec_destroy(PtrVec *self);
// Capacity becomes n when it is smaller.
void PtrVec_reserve(PtrVec *self, uint32_t n);
// Grows to n with null slots, or shrinks the length to n.
void PtrVec_resize(PtrVec *self, uint32_t n);
// Appends; a full vector doubles its capacity first (2 when it was 0).
void PtrVec_push(PtrVec *self, void *element);
void PtrVec_assign(PtrVec *self, void *const *array, uint32_t count);
// Appends a copy of the array, growing the capacity to exactly what is needed.
void PtrVec_append_array(PtrVec *self, void *const *array, uint32_t count);
// n = 0 clears; n below the length reallocates to exactly n; else nothing.
void PtrVec_truncate(PtrVec *self, uint32_t n);
void PtrVec_clear(PtrVec *self); // frees the buffer
// Frees the old buffer and takes the malloc'ed array.
void PtrVec_adopt(PtrVec *self, void **array, uint32_t count);
// Returns the buffer (the caller frees it) and leaves the vector empty.
void **PtrVec_release_buffer(PtrVec *self);
void PtrVec_pop(PtrVec *self); // drops the last element

uint32_t PtrVec_get_length(const PtrVec *self);
uint32_t PtrVec_get_capacity(const PtrVec *self);
void *PtrVec_get(const PtrVec *self, uint32_t i);
void PtrVec_set(PtrVec *self, uint32_t i, void *element);

// Sorts in place (not stable): Hoare partitioning around the middle element
// while more than 15 elements remain, selection sort below that.
void PtrVec_sort(PtrVec *self, PtrVec_compare_fn compare, void *arg);

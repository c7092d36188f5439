#pragma once
// Heap: a max-heap of (priority, data) entries with single-precision
// priorities, stored as an array (children of i at 2i+1 and 2i+2). The
// clustering of the transition relation takes candidate pairs from it in
// order of decreasing affinity. The heap owns its array, never the data.

#include <vector>

struct Heap {
  struct Entry {
    float priority;
    void *data;
  };
  std::size_t capacity = 31; // grows 31, 63, 127, ...
  std::vector<Entry> entries;
};

typedef Heap *heap;

Heap *Heap_create();
void Heap_destroy(Heap *self);
bool Heap_is_empty(const Heap *self);
void Heap_add(Heap *self, float priority, void *data);
// Removes the entry of greatest priority and returns its data; the heap must
// not be empty.
void *Heap_getmax(Heap *self);
// The number of entries the array holds before it grows.
int Heap_get_capacity(const Heap *self);

// Max-heap on an array: entries move up while strictly greater than their
// parent; the removal moves the last entry to the root and down towards the
// larger child (the left one on ties) while that child is strictly greater.
#include "checker/core/utils/Heap.h"

#include <cassert>
#include <utility>

Heap *Heap_create() {
  Heap *self = new Heap;
  self->entries.reserve(self->capacity);
  return self;
}

void Heap_destroy(Heap *self) { delete self; }

bool Heap_is_empty(const Heap *self) {
  assert(self != nullptr && "Heap_is_empty: null heap");
  return self->entries.empty();
}

int Heap_get_capacity(const Heap *self) { return static_cast<int>(self->capacity); }

void Heap_add(Heap *self, float priority, void *data) {
  assert(self != nullptr && "Heap_add: null heap");
  auto &e = self->entries;
  if (e.size() == self->capacity) {
    self->capacity = 2 * self->capacity + 1;
    e.reserve(self->capacity);
  }
  e.push_back({priority, data});
  std::size_t i = e.size() - 1;
  while (i > 0) {
    const std::size_t parent = (i - 1) / 2;
    if (!(e[i].priority > e[parent].priority))
      break;
    std::swap(e[i], e[parent]);
    i = parent;
  }
}

void *Heap_getmax(Heap *self) {
  assert(self != nullptr && !self->entries.empty() && "Heap_getmax: empty heap");
  auto &e = self->entries;
  void *result = e[0].data;
  e[0] = e.back();
  e.pop_back();
  std::size_t i = 0;
  const std::size_t n = e.size();
  for (;;) {
    const std::size_t left = 2 * i + 1;
    const std::size_t right = left + 1;
    if (left >= n)
      break;
    std::size_t child = left;
    if (right < n && e[right].priority > e[left].priority)
      child = right;
    if (!(e[child].priority > e[i].priority))
      break;
    std::swap(e[i], e[child]);
    i = child;
  }
  return result;
}

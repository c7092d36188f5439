// PtrVec: vector of pointers in a malloc'ed buffer, with the sort of the
// fault-tree builder: Hoare partitioning (pivot = middle element, recursion on
// the left part, loop on the right part) down to 15 elements, then selection
// sort.
#include "checker/core/utils/PtrVec.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "checker/core/utils/utils.h"

namespace {

// Changes the buffer and capacity but not the length, so a caller that shrinks the buffer must
// bring the length down too.
void reallocate(PtrVec *self, uint32_t capacity) {
  if (capacity == 0) {
    std::free(self->buffer);
    self->buffer = nullptr;
    self->capacity = 0;
    return;
  }
  self->buffer = static_cast<void **>(
      Utils_realloc(self->buffer, static_cast<size_t>(capacity) * sizeof(void *)));
  self->capacity = capacity;
}

void selection_sort(void **a, uint32_t n, PtrVec_compare_fn compare, void *arg) {
  // Written as i + 1 < n because n - 1 would wrap around for an unsigned n of 0.
  for (uint32_t i = 0; i + 1 < n; ++i) {
    uint32_t best = i;
    for (uint32_t j = i + 1; j < n; ++j) {
      if (compare(a[j], a[best], arg) < 0)
        best = j;
    }
    std::swap(a[i], a[best]);
  }
}

// The order must be consistent: the scans have no bounds test and rely on the pivot, or an element
// already swapped, to stop them.
void quick_sort(void **a, uint32_t n, PtrVec_compare_fn compare, void *arg) {
  while (n > 15) {
    // The pivot is kept by value, since the swaps may move it to another slot.
    void *pivot = a[n / 2];
    int64_t i = -1;
    int64_t j = n;
    for (;;) {
      do
        ++i;
      while (compare(a[i], pivot, arg) < 0);
      do
        --j;
      while (compare(pivot, a[j], arg) < 0);
      // Both scans also stop at elements equal to the pivot, which keeps the parts even. With 16
      // equal elements they swap 0 with 15, 1 with 14, up to 7 with 8, then meet at i = 8 and j =
      // 7, giving two parts of 8.
      if (i >= j)
        break;
      std::swap(a[i], a[j]);
    }
    // i lies from 1 to n - 1 here, so both parts are smaller than the whole and the loop ends.
    quick_sort(a, static_cast<uint32_t>(i), compare, arg);
    a += i;
    n -= static_cast<uint32_t>(i);
  }
  if (n > 1)
    selection_sort(a, n, compare, arg);
}

} // namespace

PtrVec *PtrVec_create() { return new PtrVec{nullptr, 0, 0}; }

void PtrVec_destroy(PtrVec *self) {
  if (self == nullptr)
    return;
  std::free(self->buffer);
  delete self;
}

void PtrVec_reserve(PtrVec *self, uint32_t n) {
  if (self->capacity < n)
    reallocate(self, n);
}

void PtrVec_resize(PtrVec *self, uint32_t n) {
  if (n > self->length) {
    PtrVec_reserve(self, n);
    for (uint32_t i = self->length; i < n; ++i)
      self->buffer[i] = nullptr;
  }
  // Shrinking keeps the buffer and its capacity, whereas PtrVec_truncate gives the memory back.
  self->length = n;
}

void PtrVec_push(PtrVec *self, void *element) {
  // Capacities go 0, 2, 4, 8 and so on, so the cost of copying is spread over many pushes.
  if (self->length == self->capacity)
    reallocate(self, self->capacity == 0 ? 2 : 2 * self->capacity);
  self->buffer[self->length++] = element;
}

void PtrVec_assign(PtrVec *self, void *const *array, uint32_t count) {
  // Only the length is reset, so the present buffer is reused when it is large enough.
  self->length = 0;
  PtrVec_append_array(self, array, count);
}

// The array must not lie inside this vector's own buffer, which may be replaced before the copy.
// With a count of 0 it may be null.
void PtrVec_append_array(PtrVec *self, void *const *array, uint32_t count) {
  if (count == 0)
    return;
  assert(array != nullptr && "PtrVec_append_array: null array");
  const uint32_t needed = self->length + count;
  if (needed > self->capacity)
    reallocate(self, needed);
  std::memcpy(self->buffer + self->length, array, static_cast<size_t>(count) * sizeof(void *));
  self->length = needed;
}

void PtrVec_truncate(PtrVec *self, uint32_t n) {
  if (n == 0) {
    PtrVec_clear(self);
    return;
  }
  if (n >= self->length)
    return;
  reallocate(self, n);
  self->length = n;
}

void PtrVec_clear(PtrVec *self) {
  std::free(self->buffer);
  self->buffer = nullptr;
  self->length = 0;
  self->capacity = 0;
}

// The capacity equals the count, so the next push has to grow the buffer. Elements of the old
// buffer are dropped without being freed.
void PtrVec_adopt(PtrVec *self, void **array, uint32_t count) {
  std::free(self->buffer);
  self->buffer = array;
  self->length = count;
  self->capacity = count;
}

// Returns null when the vector has no buffer. The length is lost with the call, so read it first
// if it is needed.
void **PtrVec_release_buffer(PtrVec *self) {
  void **buffer = self->buffer;
  self->buffer = nullptr;
  self->length = 0;
  self->capacity = 0;
  return buffer;
}

void PtrVec_pop(PtrVec *self) {
  assert(self->length > 0 && "PtrVec_pop: empty vector");
  --self->length;
}

uint32_t PtrVec_get_length(const PtrVec *self) { return self->length; }
uint32_t PtrVec_get_capacity(const PtrVec *self) { return self->capacity; }

void *PtrVec_get(const PtrVec *self, uint32_t i) {
  assert(i < self->length && "PtrVec_get: index out of range");
  return self->buffer[i];
}

void PtrVec_set(PtrVec *self, uint32_t i, void *element) {
  assert(i < self->length && "PtrVec_set: index out of range");
  self->buffer[i] = element;
}

// An empty vector may have a null buffer, which is never read because both sorting steps are
// skipped for a length of 0.
void PtrVec_sort(PtrVec *self, PtrVec_compare_fn compare, void *arg) {
  assert(compare != nullptr && "PtrVec_sort: no comparison");
  quick_sort(self->buffer, self->length, compare, arg);
}

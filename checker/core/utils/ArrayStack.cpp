// ArrayStack: a growable array used as a stack; doubles when full, halves on
// a pop that starts below a quarter of a capacity above 128.
#include "checker/core/utils/ArrayStack.h"

#include <cassert>
#include <vector>

namespace {
constexpr std::size_t kDefaultCapacity = 128;
}

class ArrayStack {
 public:
  explicit ArrayStack(std::size_t capacity) : capacity(capacity) { elements.reserve(capacity); }
  std::size_t capacity;
  std::vector<void*> elements;
};

ArrayStack* ArrayStack_create() { return new ArrayStack(kDefaultCapacity); }

ArrayStack* ArrayStack_create_with_capacity(std::size_t capacity) {
  return new ArrayStack(capacity == 0 ? 1 : capacity);
}

ArrayStack* ArrayStack_copy(const ArrayStack* self) {
  auto* copy = new ArrayStack(self->capacity);
  copy->elements = self->elements;
  copy->elements.reserve(self->capacity);
  return copy;
}

void ArrayStack_destroy(ArrayStack* self) { delete self; }

void ArrayStack_push(ArrayStack* self, void* element) {
  if (self->elements.size() == self->capacity) {
    self->capacity *= 2;
    self->elements.reserve(self->capacity);
  }
  self->elements.push_back(element);
}

void* ArrayStack_pop(ArrayStack* self) {
  assert(!self->elements.empty() && "ArrayStack_pop: the stack is empty");
  const std::size_t count = self->elements.size();
  if (self->capacity > kDefaultCapacity && count * 4 < self->capacity) {
    self->capacity /= 2;
    // Give the memory back: a stack that once grew large keeps at most four
    // times what it needs.
    std::vector<void*> shrunk;
    shrunk.reserve(self->capacity);
    shrunk.assign(self->elements.begin(), self->elements.end());
    self->elements.swap(shrunk);
  }
  void* top = self->elements.back();
  self->elements.pop_back();
  return top;
}

void* ArrayStack_top(const ArrayStack* self) {
  assert(!self->elements.empty() && "ArrayStack_top: the stack is empty");
  return self->elements.back();
}

std::size_t ArrayStack_get_size(const ArrayStack* self) { return self->elements.size(); }

bool ArrayStack_is_empty(const ArrayStack* self) { return self->elements.empty(); }

std::size_t ArrayStack_get_capacity(const ArrayStack* self) { return self->capacity; }

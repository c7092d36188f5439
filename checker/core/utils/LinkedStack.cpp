// LinkedStack: a singly linked stack of cells from the top down, with
// iteration, search, removal, copies and a stable bottom-up merge sort
// (runs of 1, 2, 4, ... cells merged pairwise from the top). The cells come
// from blocks the stack owns, each with room for twice the cells of the one
// before (up to a bound), after the few cells inside the stack's record; a
// cell let go waits on a spare list for the next push, and the blocks go
// with the stack.
#include "checker/core/utils/LinkedStack.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <vector>

class LinkedStack {
 public:
  LinkedStack() = default;
  LinkedStack(const LinkedStack&) = delete;  // the cells may live inside the record
  LinkedStack& operator=(const LinkedStack&) = delete;

  int size = 0;
  LinkedStackCell* top = nullptr;

  LinkedStackCell* new_cell(void* element, LinkedStackCell* next) {
    LinkedStackCell* cell = spare;
    if (cell != nullptr) {
      spare = cell->next;
    } else if (inline_used < kInlineCells) {
      cell = &inline_cells[inline_used++];
    } else {
      if (block_used == block_size) {
        block_size = block_size == 0 ? kFirstBlock : std::min(2 * block_size, kLastBlock);
        blocks.emplace_back(new LinkedStackCell[block_size]);
        block_used = 0;
      }
      cell = &blocks.back()[block_used++];
    }
    *cell = LinkedStackCell{element, next};
    return cell;
  }
  void release(LinkedStackCell* cell) {
    cell->next = spare;
    spare = cell;
  }

 private:
  // The first cells live in the record itself: a small stack makes no block.
  static constexpr std::size_t kInlineCells = 4;
  static constexpr std::size_t kFirstBlock = 8;
  static constexpr std::size_t kLastBlock = 1024;
  LinkedStackCell inline_cells[kInlineCells];
  std::size_t inline_used = 0;
  std::vector<std::unique_ptr<LinkedStackCell[]>> blocks;
  std::size_t block_size = 0;
  std::size_t block_used = 0;
  LinkedStackCell* spare = nullptr;
};

namespace {

// Merges two sorted chains; on ties the upper (first) chain's head comes
// first, which keeps the sort stable.
LinkedStackCell* merge(LinkedStackCell* upper, LinkedStackCell* lower,
                       int (*cmp)(void*, void*, void*), void* arg, LinkedStackCell** tail) {
  LinkedStackCell head{nullptr, nullptr};
  LinkedStackCell* last = &head;
  while (upper != nullptr && lower != nullptr) {
    if (cmp(upper->element, lower->element, arg) <= 0) {
      last->next = upper;
      upper = upper->next;
    } else {
      last->next = lower;
      lower = lower->next;
    }
    last = last->next;
  }
  last->next = upper != nullptr ? upper : lower;
  while (last->next != nullptr) last = last->next;
  *tail = last;
  return head.next;
}

// Detaches the first n cells of *chain and returns them; *chain moves on.
LinkedStackCell* take_run(LinkedStackCell** chain, int n) {
  LinkedStackCell* run = *chain;
  LinkedStackCell* c = run;
  for (int i = 1; c != nullptr && i < n; ++i) c = c->next;
  if (c == nullptr) {
    *chain = nullptr;
  } else {
    *chain = c->next;
    c->next = nullptr;
  }
  return run;
}
}  // namespace

LinkedStack* LinkedStack_create() { return new LinkedStack; }

void LinkedStack_destroy(LinkedStack* self) {
  delete self;  // the cells go with their blocks
}

void LinkedStack_destroy_and_free_elements(LinkedStack* self, void (*free_fn)(void*)) {
  for (LinkedStackCell* c = self->top; c != nullptr; c = c->next) free_fn(c->element);
  LinkedStack_destroy(self);
}

void LinkedStack_clear(LinkedStack* self) {
  while (self->top != nullptr) LinkedStack_pop(self);
}

LinkedStack* LinkedStack_copy(const LinkedStack* self) {
  auto* copy = new LinkedStack;
  LinkedStackCell** tail = &copy->top;
  for (const LinkedStackCell* c = self->top; c != nullptr; c = c->next) {
    *tail = copy->new_cell(c->element, nullptr);
    tail = &(*tail)->next;
  }
  copy->size = self->size;
  return copy;
}

LinkedStack* LinkedStack_copy_reversed(const LinkedStack* self) {
  auto* copy = new LinkedStack;
  for (const LinkedStackCell* c = self->top; c != nullptr; c = c->next) {
    LinkedStack_push(copy, c->element);
  }
  return copy;
}

void LinkedStack_push(LinkedStack* self, void* element) {
  self->top = self->new_cell(element, self->top);
  ++self->size;
}

void LinkedStack_push_all(LinkedStack* self, const LinkedStack* other) {
  // Collect first: other may be self.
  const LinkedStackCell* c = other->top;
  const int n = other->size;
  void** elements = new void*[n > 0 ? n : 1];
  for (int i = 0; i < n; ++i, c = c->next) elements[i] = c->element;
  for (int i = 0; i < n; ++i) LinkedStack_push(self, elements[i]);
  delete[] elements;
}

void* LinkedStack_pop(LinkedStack* self) {
  assert(self->top != nullptr && "LinkedStack_pop: the stack is empty");
  LinkedStackCell* cell = self->top;
  void* element = cell->element;
  self->top = cell->next;
  --self->size;
  self->release(cell);
  return element;
}

void* LinkedStack_top(const LinkedStack* self) {
  assert(self->top != nullptr && "LinkedStack_top: the stack is empty");
  return self->top->element;
}

int LinkedStack_get_size(const LinkedStack* self) { return self->size; }

bool LinkedStack_is_empty(const LinkedStack* self) { return self->top == nullptr; }

void LinkedStack_reverse(LinkedStack* self) {
  LinkedStackCell* reversed = nullptr;
  while (self->top != nullptr) {
    LinkedStackCell* c = self->top;
    self->top = c->next;
    c->next = reversed;
    reversed = c;
  }
  self->top = reversed;
}

bool LinkedStack_contains(const LinkedStack* self, const void* element) {
  return LinkedStack_find(self, element) != nullptr;
}

LinkedStackIter LinkedStack_find(const LinkedStack* self, const void* element) {
  for (LinkedStackCell* c = self->top; c != nullptr; c = c->next) {
    if (c->element == element) return c;
  }
  return nullptr;
}

bool LinkedStack_remove(LinkedStack* self, const void* element) {
  bool removed = false;
  LinkedStackCell** link = &self->top;
  while (*link != nullptr) {
    LinkedStackCell* c = *link;
    if (c->element != element) {
      link = &c->next;
      continue;
    }
    *link = c->next;
    self->release(c);
    --self->size;
    removed = true;
  }
  return removed;
}

bool LinkedStack_equals(const LinkedStack* a, const LinkedStack* b) {
  if (a == b) return true;
  if (a->size != b->size) return false;
  const LinkedStackCell* x = a->top;
  const LinkedStackCell* y = b->top;
  for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
    if (x->element != y->element) return false;
  }
  return x == nullptr && y == nullptr;
}

void LinkedStack_sort(LinkedStack* self, int (*cmp)(void* a, void* b, void* arg), void* arg) {
  if (self->size < 2) return;
  for (int run = 1; run < self->size; run *= 2) {
    LinkedStackCell* rest = self->top;
    LinkedStackCell head{nullptr, nullptr};
    LinkedStackCell* tail = &head;
    while (rest != nullptr) {
      LinkedStackCell* upper = take_run(&rest, run);
      LinkedStackCell* lower = take_run(&rest, run);
      LinkedStackCell* merged_tail = nullptr;
      tail->next = merge(upper, lower, cmp, arg, &merged_tail);
      tail = merged_tail;
    }
    self->top = head.next;
  }
}

LinkedStackIter LinkedStack_first(const LinkedStack* self) { return self->top; }
LinkedStackIter LinkedStackIter_next(LinkedStackIter iter) { return iter->next; }
bool LinkedStackIter_is_end(LinkedStackIter iter) { return iter == nullptr; }
bool LinkedStackIter_is_last(LinkedStackIter iter) {
  return iter != nullptr && iter->next == nullptr;
}
void* LinkedStackIter_element(LinkedStackIter iter) { return iter->element; }

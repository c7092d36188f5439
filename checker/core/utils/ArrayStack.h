// ArrayStack: a growable array of pointer-sized elements used as a stack.
// The capacity doubles when a push finds it full and halves on a pop that
// starts with less than a quarter in use, never below 128 (the default).
// The stack never owns its elements.
#pragma once

#include <cstddef>

class ArrayStack;

ArrayStack* ArrayStack_create();
ArrayStack* ArrayStack_create_with_capacity(std::size_t capacity);
ArrayStack* ArrayStack_copy(const ArrayStack* self);
void ArrayStack_destroy(ArrayStack* self);

void ArrayStack_push(ArrayStack* self, void* element);
// Removes and returns the top element; the stack must not be empty.
void* ArrayStack_pop(ArrayStack* self);
// The top element; the stack must not be empty.
void* ArrayStack_top(const ArrayStack* self);
std::size_t ArrayStack_get_size(const ArrayStack* self);
bool ArrayStack_is_empty(const ArrayStack* self);
inline std::size_t ArrayStack_size(const ArrayStack* self) { return ArrayStack_get_size(self); }
// Current capacity in elements.
std::size_t ArrayStack_get_capacity(const ArrayStack* self);

// ADD arrays: creation, copy, release, element access, conjunction and
// disjunction of all elements, word constants, bitwise maps and the
// bitwise if-then-else.
#include "checker/core/enc/utils/AddArray.h"

#include <cassert>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/wff/ExprMgr.h"

// Manages arrays of decision diagrams and the references they hold. A created array starts empty
// with room reserved, and the builders append one element per bit in index order, so position and
// bit number agree. Reading an element lends it out, while appending hands a reference to the
// array, which AddArray_destroy later releases. The bitwise maps therefore need operations that
// return a reference of their own.
AddArray* AddArray_create(int number_of_elements) {
  assert(number_of_elements >= 0 && "AddArray_create: negative size");
  return array_alloc(add_ptr, number_of_elements);
}

// Stores the reference without add_dup, so the caller must not free add afterwards.
AddArray* AddArray_create_from_add(add_ptr add) {
  AddArray* self = AddArray_create(1);
  array_insert_last(add_ptr, self, add);
  return self;
}

// Each element gets its own reference through add_dup, so the copy and the original can be
// destroyed independently and in either order.
AddArray* AddArray_duplicate(AddArray* self) {
  const int n = AddArray_get_size(self);
  AddArray* copy = AddArray_create(n);
  for (int i = 0; i < n; ++i) array_insert_last(add_ptr, copy, add_dup(AddArray_get_n(self, i)));
  return copy;
}

// Accepts null, and skips null slots. The elements are released before the array, which holds the
// only pointers to them.
void AddArray_destroy(DDMgr* dd, AddArray* self) {
  if (self == nullptr) return;
  for (int i = 0; i < array_n(self); ++i) {
    add_ptr a = array_fetch(add_ptr, self, i);
    if (a != nullptr) add_free(dd, a);
  }
  array_free(self);
}

int AddArray_get_size(AddArray* self) {
  assert(self != nullptr && "AddArray_get_size: self is null");
  return array_n(self);
}

array_t* AddArray_get_array(AddArray* self) { return self; }

add_ptr AddArray_get_n(AddArray* self, int index) { return array_fetch(add_ptr, self, index); }

// To replace an element, release the old one first, or its reference is lost.
void AddArray_set_n(AddArray* self, int index, add_ptr add) {
  array_insert(add_ptr, self, index, add);
}

// Meant for scalars; on a word it gives just the least significant bit. The element is borrowed.
add_ptr AddArray_get_add(AddArray* self) { return array_fetch(add_ptr, self, 0); }

// Sums the sizes one by one, so nodes shared between elements are counted once for each element
// that uses them.
int AddArray_get_add_size(DDMgr* dd, AddArray* self) {
  int size = 0;
  for (int i = 0; i < AddArray_get_size(self); ++i) size += add_size(dd, AddArray_get_n(self, i));
  return size;
}

// An empty array gives true. The result is a reference for the caller to free; the elements stay
// with the array.
add_ptr AddArray_make_conjunction(DDMgr* dd, AddArray* self) {
  add_ptr acc = add_true(dd);
  for (int i = AddArray_get_size(self) - 1; i >= 0; --i)
    add_and_accumulate(dd, &acc, AddArray_get_n(self, i));
  return acc;
}

// The dual of the conjunction: an empty array gives false.
add_ptr AddArray_make_disjunction(DDMgr* dd, AddArray* self) {
  add_ptr acc = add_false(dd);
  for (int i = AddArray_get_size(self) - 1; i >= 0; --i)
    add_or_accumulate(dd, &acc, AddArray_get_n(self, i));
  return acc;
}

AddArray* AddArray_from_word_number(DDMgr* dd, WordNumber* value) {
  assert(value != nullptr && "AddArray_from_word_number: value is null");
  auto* exprs = PellumEnv_get<ExprMgr>(DDMgr_get_environment(dd), ENV_EXPR_MANAGER);
  const int width = WordNumber_get_width(value);
  AddArray* self = AddArray_create(width);
  // The value 5 in 4 bits gives the leaves TRUE, FALSE, TRUE, FALSE, from index 0 up.
  for (int i = 0; i < width; ++i) {
    Node* bit = WordNumber_get_bit(value, i) ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
    array_insert_last(add_ptr, self, add_leaf(dd, bit));
  }
  return self;
}

// The left operand sets the width, so right needs at least as many elements.
AddArray* AddArray_word_apply_binary(DDMgr* dd, AddArray* left, AddArray* right,
                                     AddArrayBinaryOp op) {
  const int n = AddArray_get_size(left);
  AddArray* self = AddArray_create(n);
  for (int i = 0; i < n; ++i)
    array_insert_last(add_ptr, self, op(dd, AddArray_get_n(left, i), AddArray_get_n(right, i)));
  return self;
}

AddArray* AddArray_word_apply_unary(DDMgr* dd, AddArray* operand, AddArrayUnaryOp op) {
  const int n = AddArray_get_size(operand);
  AddArray* self = AddArray_create(n);
  for (int i = 0; i < n; ++i) array_insert_last(add_ptr, self, op(dd, AddArray_get_n(operand, i)));
  return self;
}

// The condition is a single diagram applied to each bit, and then_arr sets the width of the
// result.
AddArray* AddArray_word_ite(DDMgr* dd, AddArray* cond, AddArray* then_arr, AddArray* else_arr) {
  add_ptr c = AddArray_get_add(cond);
  const int n = AddArray_get_size(then_arr);
  // A one-element else branch is reused for all bits: with 8 bits in then_arr, element 0 serves
  // for i = 0 to 7. Otherwise else_arr needs at least n elements.
  const bool scalar_else = AddArray_get_size(else_arr) == 1;
  AddArray* self = AddArray_create(n);
  for (int i = 0; i < n; ++i) {
    add_ptr e = AddArray_get_n(else_arr, scalar_else ? 0 : i);
    array_insert_last(add_ptr, self, add_ifthenelse(dd, c, AddArray_get_n(then_arr, i), e));
  }
  return self;
}

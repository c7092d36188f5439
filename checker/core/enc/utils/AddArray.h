// ADD arrays: the value of an evaluated expression in the BDD encoding.
//
// A scalar (boolean, enumerated, integer) is an array of one ADD whose
// leaves are its possible values; a word is an array of 0-1 ADDs, one per
// bit, index 0 the least significant bit (the last one is the sign bit of a
// signed word). An array owns one reference to each of its ADDs.
//
// The word operators below build circuits bit by bit over 0-1 ADDs (ripple
// adders, a shift-and-add multiplier, restoring dividers, comparison by the
// carry of an adder, multiplexer chains for shifts and rotations). Errors
// that depend on the values of variables (division by zero, shift and
// rotation amounts out of range) are not raised: they become FAILURE leaves
// in exactly the assignments that produce them, with the line of the
// expression under evaluation (the error manager's context expression).
// Every operation returns a new array owned by the caller and leaves its
// operands unchanged.
#pragma once

#include "checker/core/dd/DDMgr.h"
#include "checker/core/utils/array.h"

class WordNumber;

using AddArray = array_t;
using AddArray_ptr = AddArray*;

// ---- basic operations ----
AddArray* AddArray_create(int number_of_elements);
// Takes over the caller's reference.
AddArray* AddArray_create_from_add(add_ptr add);
AddArray* AddArray_duplicate(AddArray* self);
void AddArray_destroy(DDMgr* dd, AddArray* self);
int AddArray_get_size(AddArray* self);
array_t* AddArray_get_array(AddArray* self);
// Borrowed element.
add_ptr AddArray_get_n(AddArray* self, int index);
// Stores add (taking over the caller's reference) without releasing what
// was in the slot.
void AddArray_set_n(AddArray* self, int index, add_ptr add);
add_ptr AddArray_get_add(AddArray* self);
int AddArray_get_add_size(DDMgr* dd, AddArray* self);
add_ptr AddArray_make_conjunction(DDMgr* dd, AddArray* self);
add_ptr AddArray_make_disjunction(DDMgr* dd, AddArray* self);
AddArray* AddArray_from_word_number(DDMgr* dd, WordNumber* value);

using AddArrayBinaryOp = add_ptr (*)(DDMgr*, add_ptr, add_ptr);
using AddArrayUnaryOp = add_ptr (*)(DDMgr*, add_ptr);
AddArray* AddArray_word_apply_binary(DDMgr* dd, AddArray* left, AddArray* right,
                                     AddArrayBinaryOp op);
AddArray* AddArray_word_apply_unary(DDMgr* dd, AddArray* operand, AddArrayUnaryOp op);
AddArray* AddArray_word_ite(DDMgr* dd, AddArray* cond, AddArray* then_arr, AddArray* else_arr);

// ---- word operators (all (dd, left, right) -> new array) ----
AddArray* AddArray_word_plus(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_minus(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_unary_minus(DDMgr* dd, AddArray* a);
AddArray* AddArray_word_times(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_unsigned_divide(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_unsigned_mod(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_signed_divide(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_signed_mod(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_equal(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_notequal(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_unsigned_less(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_unsigned_less_equal(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_unsigned_greater(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_unsigned_greater_equal(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_signed_less(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_signed_less_equal(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_signed_greater(DDMgr* dd, AddArray* a, AddArray* b);
AddArray* AddArray_word_signed_greater_equal(DDMgr* dd, AddArray* a, AddArray* b);
// The amount is a word, or an array of one ADD with NUMBER leaves.
AddArray* AddArray_word_left_shift(DDMgr* dd, AddArray* w, AddArray* amount);
AddArray* AddArray_word_unsigned_right_shift(DDMgr* dd, AddArray* w, AddArray* amount);
AddArray* AddArray_word_signed_right_shift(DDMgr* dd, AddArray* w, AddArray* amount);
AddArray* AddArray_word_left_rotate(DDMgr* dd, AddArray* w, AddArray* amount);
AddArray* AddArray_word_right_rotate(DDMgr* dd, AddArray* w, AddArray* amount);
// The second operand is one ADD whose leaf is a NUMBER (extension amount,
// new width) or a pair (NUMBER high, NUMBER low) for the bit selection.
AddArray* AddArray_word_unsigned_extend(DDMgr* dd, AddArray* w, AddArray* amount);
AddArray* AddArray_word_signed_extend(DDMgr* dd, AddArray* w, AddArray* amount);
AddArray* AddArray_word_unsigned_resize(DDMgr* dd, AddArray* w, AddArray* width);
AddArray* AddArray_word_signed_resize(DDMgr* dd, AddArray* w, AddArray* width);
AddArray* AddArray_word_bit_selection(DDMgr* dd, AddArray* w, AddArray* range);
AddArray* AddArray_word_concatenation(DDMgr* dd, AddArray* left, AddArray* right);

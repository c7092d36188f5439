// Operators that the encoders apply to already evaluated pieces of
// expressions.
//
// Leaf operators act on constant leaves (NUMBERs, TRUE and FALSE, FAILURE
// nodes and CONS lists of constants standing for value sets): they receive two
// leaves and answer the leaf of the result. FAILURE operands propagate, and
// an integer division by zero yields a "Division by zero" FAILURE leaf instead
// of an error. Operands of the wrong kind are user errors ("not suitable
// constants for operator ...").
//
// Bit-level word operators act on bit-encoded words: UNSIGNED_WORD or
// SIGNED_WORD nodes whose left child is the list of bit expressions, most
// significant first, and whose right child is the NUMBER of the width. They
// build boolean circuits through the simplifying constructors of the
// expression manager, so constant bits fold as the circuits are built. Every
// operator that answers a word answers an UNSIGNED_WORD node; signedness is
// chosen by the operator (signed or unsigned comparison, division,
// extension). Binary operators expect words of equal width.
//
// All functions take the environment last.
#pragma once

#include <cstdint>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"
#include "checker/core/utils/array.h"

class WordNumber;

// ---------------------------------------------------------------------------
// Leaf operators (unary ones ignore b)
Node *node_equal(Node *a, Node *b, PellumEnv *env);
Node *node_not_equal(Node *a, Node *b, PellumEnv *env);
Node *node_setin(Node *a, Node *b, PellumEnv *env);
Node *node_union(Node *a, Node *b, PellumEnv *env);
Node *node_bit_range(Node *a, Node *b, PellumEnv *env);
Node *node_times(Node *a, Node *b, PellumEnv *env);
Node *node_minus(Node *a, Node *b, PellumEnv *env);
Node *node_plus(Node *a, Node *b, PellumEnv *env);
Node *node_ge(Node *a, Node *b, PellumEnv *env);
Node *node_le(Node *a, Node *b, PellumEnv *env);
Node *node_gt(Node *a, Node *b, PellumEnv *env);
Node *node_lt(Node *a, Node *b, PellumEnv *env);
Node *node_implies(Node *a, Node *b, PellumEnv *env);
Node *node_xor(Node *a, Node *b, PellumEnv *env);
Node *node_iff(Node *a, Node *b, PellumEnv *env);
Node *node_or(Node *a, Node *b, PellumEnv *env);
Node *node_and(Node *a, Node *b, PellumEnv *env);
Node *node_mod(Node *a, Node *b, PellumEnv *env);
Node *node_divide(Node *a, Node *b, PellumEnv *env);
Node *node_unary_minus(Node *a, Node *b, PellumEnv *env);
Node *node_not(Node *a, Node *b, PellumEnv *env);

// ---------------------------------------------------------------------------
// Bit-level words: construction and access
Node *node_word_create(Node *bits, int width, PellumEnv *env);
// bits: array of Node*, index 0 the least significant bit.
Node *node_word_create_from_array(array_t *bits, PellumEnv *env);
Node *node_word_create_filled(Node *bit, int width, PellumEnv *env);
Node *node_word_create_from_wordnumber(WordNumber *value, PellumEnv *env);
Node *node_word_create_from_integer(uint64_t value, int width, PellumEnv *env);
int node_word_get_width(Node *w);
Node *node_word_msb(Node *w);
// A new array of Node* (index 0 the least significant bit); array_free it.
array_t *node_word_to_array(Node *w);

// Bitwise
Node *node_word_apply_binary(Node *w, Node *v, int op, PellumEnv *env);
Node *node_word_and(Node *w, Node *v, PellumEnv *env);
Node *node_word_or(Node *w, Node *v, PellumEnv *env);
Node *node_word_xor(Node *w, Node *v, PellumEnv *env);
Node *node_word_xnor(Node *w, Node *v, PellumEnv *env);
Node *node_word_implies(Node *w, Node *v, PellumEnv *env);
Node *node_word_iff(Node *w, Node *v, PellumEnv *env);
Node *node_word_apply_unary(Node *w, int op, PellumEnv *env);
Node *node_word_not(Node *w, PellumEnv *env);
Node *node_word_and_bits(Node *w, PellumEnv *env);
Node *node_word_or_bits(Node *w, PellumEnv *env);

// Comparison (one boolean expression each)
Node *node_word_equal(Node *w, Node *v, PellumEnv *env);
Node *node_word_notequal(Node *w, Node *v, PellumEnv *env);
Node *node_word_unsigned_lt(Node *w, Node *v, PellumEnv *env);
Node *node_word_unsigned_le(Node *w, Node *v, PellumEnv *env);
Node *node_word_unsigned_gt(Node *w, Node *v, PellumEnv *env);
Node *node_word_unsigned_ge(Node *w, Node *v, PellumEnv *env);
// The signed form of an unsigned comparison u of w and v.
Node *node_word_signed_op(Node *w, Node *v, Node *(*unsigned_op)(Node *, Node *, PellumEnv *),
                          PellumEnv *env);
Node *node_word_signed_lt(Node *w, Node *v, PellumEnv *env);
Node *node_word_signed_le(Node *w, Node *v, PellumEnv *env);
Node *node_word_signed_gt(Node *w, Node *v, PellumEnv *env);
Node *node_word_signed_ge(Node *w, Node *v, PellumEnv *env);

// Arithmetic (words of the first operand's width)
Node *node_word_full_adder(Node *a, Node *b, Node *carry_in, Node **carry_out, PellumEnv *env);
Node *node_word_adder(Node *w, Node *v, Node *carry_in, Node **carry_out, PellumEnv *env);
Node *node_word_plus(Node *w, Node *v, PellumEnv *env);
Node *node_word_minus(Node *w, Node *v, PellumEnv *env);
Node *node_word_unary_minus(Node *w, PellumEnv *env);
Node *node_word_times(Node *w, Node *v, PellumEnv *env);
Node *node_word_unsigned_divide_reminder(Node *w, Node *v, Node **remainder, PellumEnv *env);
Node *node_word_signed_divide_reminder_simple(Node *w, Node *v, Node **remainder, PellumEnv *env);
Node *node_word_unsigned_divide(Node *w, Node *v, PellumEnv *env);
Node *node_word_unsigned_mod(Node *w, Node *v, PellumEnv *env);
Node *node_word_signed_divide(Node *w, Node *v, PellumEnv *env);
Node *node_word_signed_mod(Node *w, Node *v, PellumEnv *env);

// Structure
Node *node_word_extend(Node *w, Node *n, bool is_signed, PellumEnv *env);
Node *node_word_concat(Node *w, Node *v, PellumEnv *env);
// r is COLON(high, low) of NUMBERs.
Node *node_word_bit_select(Node *w, Node *r, PellumEnv *env);
Node *node_word_at_time(Node *w, int time, PellumEnv *env);

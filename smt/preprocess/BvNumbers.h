#pragma once
// Integer utilities on Number values shared by the bit-vector simplifiers
// and the generated rewrite rules: bit-vector residues, comparisons with
// machine integers, bitwise operations and shifts of non-negative values.
#include "smt/utils/Number.h"

namespace qsol {

// v when v >= 0, else v + 2^w (the values -2^w .. 2^w-1 map to 0 .. 2^w-1).
Number to_unsigned_bv_value(const Number &v, unsigned w);
bool number_equals_int(const Number &v, long k);
bool int_less_than_number(long k, const Number &v);

using MachineBitOp = long (*)(long, long);
using BigBitOp = void (*)(mpz_ptr, mpz_srcptr, mpz_srcptr);
// The bitwise operation of two non-negative integers: the machine operation
// when both are machine words, else the big one.
Number number_bitwise_op(const Number &a, const Number &b, MachineBitOp machine, BigBitOp big);
long bitwise_and_int(long a, long b);
long bitwise_or_int(long a, long b);
long bitwise_xor_int(long a, long b);
Number number_bv_and(const Number &a, const Number &b);
Number number_bv_or(const Number &a, const Number &b);
Number number_bv_xor(const Number &a, const Number &b);

Number number_shift_left(const Number &v, unsigned long k);
// floor(v / 2^k), for non-negative v.
Number number_shift_right(const Number &v, unsigned long k);

// Integer helpers on exact rationals.
Number number_floor(const Number &v);
Number number_denominator(const Number &v);
Number number_abs(const Number &v);
Number number_gcd(const Number &a, const Number &b);
Number number_lcm(const Number &a, const Number &b);
// Remainder of the truncating division of integers (sign of a).
Number number_trunc_rem(const Number &a, const Number &b);
bool number_divides(const Number &m, const Number &v);
// a mod 2^w for a non-negative integer a.
Number number_mod_pow2(const Number &a, unsigned w);
// The all-ones value 2^w - 1.
Number number_all_ones(unsigned w);

} // namespace qsol

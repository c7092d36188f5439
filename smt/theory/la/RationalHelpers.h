#pragma once
// Small functions over exact rationals used by the linear combinations, the
// Diophantine tableau, the integer solver and the interpolator. The free
// functions return a new Number and leave their arguments unchanged.
#include "smt/utils/Number.h"

namespace qsol::la {

Number negate(const Number &x);
void negate_in_place(Number &x);
bool is_int(const Number &x);
bool equals_int(const Number &x, long k);
Number abs(const Number &x);
// gcd and lcm of two integers (never negative); gcd(0, x) = |x|.
Number gcd(const Number &a, const Number &b);
Number lcm(const Number &a, const Number &b);
Number numerator(const Number &x);
Number denominator(const Number &x);
Number reciprocal(const Number &x);
Number int_div(long k, const Number &x);
Number mul(const Number &x, const Number &y);
Number div(const Number &x, const Number &y);
// True when the integer g (non-zero) divides the integer x.
bool divides(const Number &g, const Number &x);
// Rounding towards minus and plus infinity.
Number floor(const Number &x);
Number ceil(const Number &x);

} // namespace qsol::la

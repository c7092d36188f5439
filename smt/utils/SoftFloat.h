#pragma once
// Software IEEE 754 arithmetic on binary32 and binary64 machine words, so
// that results never depend on the host's floating-point unit or its
// rounding state. Each rounding kernel takes its rounding code:
//   0 to nearest, ties to even   1 toward -infinity
//   2 toward +infinity           3 toward zero
// Exceptions are OR-ed into one flag byte per thread (invalid 1,
// divide-by-zero 4, overflow 8, underflow 16, inexact 32) that the kernels
// never clear; solvers running in other threads never see each other's.
// Tininess is detected after rounding. An invalid operation returns the
// library's one NaN (sign 1, exponent all ones, fraction 1); an operand NaN
// is propagated (quieted).
//
// One generic implementation serves both formats: operands are unpacked
// into integer significands and exponents, combined exactly in 128-bit
// integers (an operand far below the other becomes a sticky bit), and one
// round-and-pack routine rounds, detects overflow and underflow, and packs.
#include <cstdint>

namespace qsol {

extern thread_local std::uint8_t sf_exception_flags;
extern thread_local std::uint8_t sf_tininess_before_rounding;

enum SfFlag : std::uint8_t {
    SF_INVALID = 1,
    SF_DIVBYZERO = 4,
    SF_OVERFLOW = 8,
    SF_UNDERFLOW = 16,
    SF_INEXACT = 32,
};

void sf_raise(std::uint8_t flags);

using f32 = std::uint32_t;
using f64 = std::uint64_t;

f32 f32_add(f32 a, f32 b, int mode);
f32 f32_sub(f32 a, f32 b, int mode);
f32 f32_mul(f32 a, f32 b, int mode);
f32 f32_div(f32 a, f32 b, int mode);
f32 f32_rem(f32 a, f32 b, int mode);
f32 f32_sqrt(f32 a, int mode);
f32 f32_round_to_int(f32 a, int mode);
bool f32_eq(f32 a, f32 b);
bool f32_eq_signaling(f32 a, f32 b);
bool f32_le(f32 a, f32 b);
bool f32_lt(f32 a, f32 b);
bool f32_le_quiet(f32 a, f32 b);
bool f32_lt_quiet(f32 a, f32 b);
f64 f32_to_f64(f32 a);

f64 f64_add(f64 a, f64 b, int mode);
f64 f64_sub(f64 a, f64 b, int mode);
f64 f64_mul(f64 a, f64 b, int mode);
f64 f64_div(f64 a, f64 b, int mode);
f64 f64_rem(f64 a, f64 b, int mode);
f64 f64_sqrt(f64 a, int mode);
f64 f64_round_to_int(f64 a, int mode);
bool f64_eq(f64 a, f64 b);
bool f64_eq_signaling(f64 a, f64 b);
bool f64_le(f64 a, f64 b);
bool f64_lt(f64 a, f64 b);
bool f64_le_quiet(f64 a, f64 b);
bool f64_lt_quiet(f64 a, f64 b);
f32 f64_to_f32(f64 a, int mode);

bool f32_is_nan(f32 a);
bool f32_is_signaling_nan(f32 a);
bool f32_is_inf(f32 a);
bool f32_is_zero(f32 a);
bool f32_is_subnormal(f32 a);
f32 f32_propagate_nan(f32 a, f32 b);
f32 f32_default_nan();
f32 f32_infinity();
f32 f32_negate(f32 a);
bool f32_sign(f32 a);
f32 f32_set_sign(f32 a, bool negative);

bool f64_is_nan(f64 a);
bool f64_is_signaling_nan(f64 a);
bool f64_is_inf(f64 a);
bool f64_is_zero(f64 a);
bool f64_is_subnormal(f64 a);
f64 f64_propagate_nan(f64 a, f64 b);
f64 f64_default_nan();
f64 f64_infinity();
f64 f64_negate(f64 a);
bool f64_sign(f64 a);
f64 f64_set_sign(f64 a, bool negative);

} // namespace qsol

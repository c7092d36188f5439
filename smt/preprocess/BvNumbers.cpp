// Integer utilities on Number values for bit-vector folding and rewriting.
// Machine-word fast paths where the Number is held inline; GMP integers
// otherwise.
#include "smt/preprocess/BvNumbers.h"

#include <climits>

namespace qsol {

namespace {

// RAII wrapper of a GMP integer holding the numerator of an integer Number.
struct Z {
    // Provides exact integer arithmetic on Number: bitwise operations, shifts, rounding,
    // divisibility and reduction to a bit width. Where a machine-word path exists it is tried
    // first; otherwise operands pass through Z into GMP and the result comes back through
    // number(). Z keeps only the numerator, so functions that convert with it expect integers
    // unless they deal with the denominator themselves.
    mpz_t z;
    Z() { mpz_init(z); }
    explicit Z(const Number &n)
    {
        mpz_init(z);
        mpq_t q;
        mpq_init(q);
        n.to_mpq(q);
        // The numerator lives inside q, so it has to be copied before q is cleared.
        mpz_set(z, mpq_numref(q));
        mpq_clear(q);
    }
    ~Z() { mpz_clear(z); }
    // A member-wise copy would share the GMP storage, and both destructors would free it.
    Z(const Z &) = delete;
    Z &operator=(const Z &) = delete;
    Number number() const
    {
        mpq_t q;
        mpq_init(q);
        mpq_set_z(q, z);
        Number n(q);
        mpq_clear(q);
        return n;
    }
};

} // namespace

// Adds 2^w to a negative value, so -1 at width 8 becomes 255. v must be at least -2^w, and a
// non-negative value is returned unreduced even when it exceeds the width.
Number to_unsigned_bv_value(const Number &v, unsigned w)
{
    if (v.sign() >= 0) {
        return v;
    }
    Number r = Number::power_of_two(w);
    r += v;
    return r;
}

bool number_equals_int(const Number &v, long k) { return v.equals(Number(k)); }

bool int_less_than_number(long k, const Number &v) { return Number(k) < v; }

long bitwise_and_int(long a, long b) { return a & b; }
long bitwise_or_int(long a, long b) { return a | b; }
long bitwise_xor_int(long a, long b) { return a ^ b; }

// machine and big must compute the same operation. GMP treats negative operands as two's
// complement of unlimited length, so both paths agree on them.
Number number_bitwise_op(const Number &a, const Number &b, MachineBitOp machine, BigBitOp big)
{
    long x = 0, y = 0;
    if (!a.is_big() && !b.is_big() && a.get_int(x) && b.get_int(y)) {
        return Number(machine(x, y));
    }
    Z za(a), zb(b), r;
    big(r.z, za.z, zb.z);
    return r.number();
}

Number number_bv_and(const Number &a, const Number &b) { return number_bitwise_op(a, b, bitwise_and_int, mpz_and); }
Number number_bv_or(const Number &a, const Number &b) { return number_bitwise_op(a, b, bitwise_or_int, mpz_ior); }
Number number_bv_xor(const Number &a, const Number &b) { return number_bitwise_op(a, b, bitwise_xor_int, mpz_xor); }

// The result is not cut to a width: 200 shifted by 1 gives 400, which number_mod_pow2 at width 8
// reduces to 144.
Number number_shift_left(const Number &v, unsigned long k)
{
    if (k == 0) {
        return v;
    }
    Z z(v), r;
    mpz_mul_2exp(r.z, z.z, k);
    return r.number();
}

Number number_shift_right(const Number &v, unsigned long k)
{
    if (k == 0) {
        return v;
    }
    Z z(v), r;
    // Rounds towards minus infinity like an arithmetic shift: -5 shifted by 1 gives -3, not -2.
    mpz_fdiv_q_2exp(r.z, z.z, k);
    return r.number();
}

Number number_floor(const Number &v)
{
    mpq_t q;
    mpq_init(q);
    v.to_mpq(q);
    Z r;
    // Floor division matters for negative fractions: -7/2 gives -4, where truncation would give
    // -3.
    mpz_fdiv_q(r.z, mpq_numref(q), mpq_denref(q));
    mpq_clear(q);
    return r.number();
}

Number number_denominator(const Number &v)
{
    if (long d; v.get_inline_denominator(d)) {
        return Number(d);
    }
    mpq_t q;
    mpq_init(q);
    v.to_mpq(q);
    Z r;
    mpz_set(r.z, mpq_denref(q));
    mpq_clear(q);
    return r.number();
}

Number number_abs(const Number &v)
{
    if (v.sign() >= 0) {
        return v;
    }
    Number r;
    r -= v;
    return r;
}

Number number_gcd(const Number &a, const Number &b)
{
    long x, y, d;
    if (a.get_inline_denominator(d) && b.get_inline_denominator(d) && a.get_int(x) && b.get_int(y)) {
        return Number(Number::gcd(x, y)); // of the numerators, like the big form
    }
    Z za(a), zb(b), r;
    mpz_gcd(r.z, za.z, zb.z);
    return r.number();
}

Number number_lcm(const Number &a, const Number &b)
{
    long x, y, d;
    if (a.get_inline_denominator(d) && b.get_inline_denominator(d) && a.get_int(x) && b.get_int(y)) {
        // Leaving early on zero also keeps the division below from meeting a gcd of zero.
        if (x == 0 || y == 0) {
            return Number(0L);
        }
        // |x / gcd * y|, when it fits a word (neither operand is the most
        // negative word, so the absolute values exist)
        const long g = Number::gcd(x, y);
        long m;
        // Dividing first keeps the product small: 6 and 4 give 3 * 4 = 12. An overflow, or a
        // product whose negation would overflow, falls through to GMP.
        if (!__builtin_mul_overflow(x / g, y, &m) && m != LONG_MIN) {
            return Number(m < 0 ? -m : m);
        }
    }
    Z za(a), zb(b), r;
    mpz_lcm(r.z, za.z, zb.z);
    return r.number();
}

// The remainder takes the sign of a, so -7 and 3 give -1. b must not be zero, as GMP treats that
// as a division error.
Number number_trunc_rem(const Number &a, const Number &b)
{
    Z za(a), zb(b), r;
    mpz_tdiv_r(r.z, za.z, zb.z);
    return r.number();
}

bool number_divides(const Number &m, const Number &v)
{
    // Without this test 3/2 would pass as divisible by 3, since Z sees only the numerator.
    if (!v.is_integer()) {
        return false;
    }
    Z zm(m), zv(v);
    return mpz_divisible_p(zv.z, zm.z) != 0;
}

Number number_mod_pow2(const Number &a, unsigned w)
{
    Z z(a), r;
    // Floor remainder lies in 0 to 2^w - 1 for negative input too: -1 at width 8 gives 255, and
    // -257 does as well.
    mpz_fdiv_r_2exp(r.z, z.z, w);
    return r.number();
}

Number number_all_ones(unsigned w)
{
    Number r = Number::power_of_two(w);
    r -= 1L;
    return r;
}

} // namespace qsol

// Classification, comparison and arithmetic of IEEE floats. Finite values
// are decoded into exact rationals; a result is computed exactly and rounded
// once with from_rational. NaN operands give the canonical NaN; infinities
// and signed zeros follow IEEE 754 (x - x is +0 except toward -inf, where it
// is -0; 0 * inf and inf - inf are NaN).
#include "smt/theory/fp/IEEEFloat.h"

#include <gmp.h>

namespace qsol {

namespace {

// Each predicate splits the bit pattern through one decoder, and the arithmetic methods first ask
// those predicates about NaN, infinity and zero. Operands that survive go through value() into
// exact rationals, and set_rounded() writes the result back into the pattern. That order matters
// because value() gives 0 for NaN and infinity, so a special case that slipped through would be
// computed as zero. The comparisons and to_integer() follow the same path but leave the float
// unchanged.
struct Z {
    mpz_t z;
    explicit Z(const Number &n)
    {
        mpz_init(z);
        mpq_t q;
        mpq_init(q);
        n.to_mpq(q);
        // Only the numerator is kept, so n must be an integer; the denominator of a fraction would
        // be dropped silently.
        mpz_set(z, mpq_numref(q));
        mpq_clear(q);
    }
    ~Z() { mpz_clear(z); }
    // The destructor frees the GMP integer, so a copied struct would free the same limbs twice.
    Z(const Z &) = delete;
    Z &operator=(const Z &) = delete;
};

// Exponent field and significand field of a pattern.
void fields(const Number &bits, unsigned e, unsigned s, unsigned long &exp, Number &frac, bool &all_ones)
{
    Z b(bits);
    mpz_t t;
    mpz_init(t);
    mpz_fdiv_q_2exp(t, b.z, s);
    mpz_fdiv_r_2exp(t, t, e);
    mpz_t ones;
    mpz_init_set_ui(ones, 1);
    mpz_mul_2exp(ones, ones, e);
    mpz_sub_ui(ones, ones, 1);
    all_ones = mpz_cmp(t, ones) == 0;
    // An all-ones exponent is reported as 0, the same as for zeros and subnormals, so callers must
    // test all_ones before they read exp.
    exp = all_ones ? 0 : mpz_get_ui(t);
    mpz_fdiv_r_2exp(t, b.z, s);
    mpq_t q;
    mpq_init(q);
    mpq_set_z(q, t);
    frac = Number(q);
    mpq_clear(q);
    mpz_clear(ones);
    mpz_clear(t);
}

Number floor_of(const Number &v)
{
    mpq_t q;
    mpq_init(q);
    v.to_mpq(q);
    mpz_t f;
    mpz_init(f);
    // Floor division rounds toward minus infinity, so -5/2 gives -3 and not -2; to_integer()
    // relies on this for negative values.
    mpz_fdiv_q(f, mpq_numref(q), mpq_denref(q));
    mpq_set_z(q, f);
    Number r(q);
    mpz_clear(f);
    mpq_clear(q);
    return r;
}

} // namespace

// Reads the raw sign bit, so it is also true for -0 and for a NaN whose top bit is set.
bool IEEEFloat::is_negative() const { return bits_.test_bit(e_ + s_); }

bool IEEEFloat::is_nan() const
{
    unsigned long exp;
    Number frac;
    bool ones;
    fields(bits_, e_, s_, exp, frac, ones);
    return ones && !frac.is_zero();
}

bool IEEEFloat::is_inf() const
{
    unsigned long exp;
    Number frac;
    bool ones;
    fields(bits_, e_, s_, exp, frac, ones);
    return ones && frac.is_zero();
}

bool IEEEFloat::is_zero() const
{
    unsigned long exp;
    Number frac;
    bool ones;
    fields(bits_, e_, s_, exp, frac, ones);
    return !ones && exp == 0 && frac.is_zero();
}

bool IEEEFloat::is_subnormal() const
{
    unsigned long exp;
    Number frac;
    bool ones;
    fields(bits_, e_, s_, exp, frac, ones);
    return !ones && exp == 0 && !frac.is_zero();
}

Number IEEEFloat::value() const
{
    unsigned long exp;
    Number frac;
    bool ones;
    fields(bits_, e_, s_, exp, frac, ones);
    if (ones) {
        return Number(0L);
    }
    long bias = (1L << (e_ - 1)) - 1;
    // Subnormals use the scale of exponent field 1 without the hidden bit. For (8, 23) that is 1 -
    // 127 - 23 = -149, so fraction 1 is 2^-149.
    long scale = 1 - bias - static_cast<long>(s_);
    Number v = frac;
    if (exp != 0) {
        // Normal numbers regain their hidden leading bit. For 1.0 in (8, 23), exp is 127 and frac
        // 0, so v is 2^23 and scale is -23, which gives 1.
        v += Number::power_of_two(s_);
        scale = static_cast<long>(exp) - bias - static_cast<long>(s_);
    }
    if (scale >= 0) {
        v *= Number::power_of_two(static_cast<unsigned>(scale));
    } else {
        v /= Number::power_of_two(static_cast<unsigned>(-scale));
    }
    if (is_negative()) {
        v *= Number(-1L);
    }
    return v;
}

void IEEEFloat::set_zero(bool negative)
{
    bits_ = negative ? Number::power_of_two(e_ + s_) : Number(0L);
}

void IEEEFloat::set_rounded(const Number &q, bool zero_negative)
{
    // A rational zero carries no sign, so the caller supplies the one IEEE rules require.
    if (q.is_zero()) {
        set_zero(zero_negative);
        return;
    }
    // Only the pattern is taken over, which leaves this float's own rounding mode in place.
    bits_ = from_rational(q, e_, s_, rounding_).bits_;
}

IEEEFloat IEEEFloat::from_integer(const Number &n, unsigned e, unsigned s, int rounding)
{
    IEEEFloat f = from_rational(n, e, s, rounding);
    f.rounding_ = rounding;
    return f;
}

void IEEEFloat::negate()
{
    if (!is_nan()) {
        bits_.set_bit(e_ + s_, !is_negative());
    }
}

int IEEEFloat::compare(const IEEEFloat &o) const
{
    if (is_nan() || o.is_nan()) {
        return 2;
    }
    auto rank = [](const IEEEFloat &f) { return f.is_inf() ? (f.is_negative() ? -1 : 1) : 0; };
    int ra = rank(*this), rb = rank(o);
    // Infinities must be settled by rank, since value() would turn them into 0. For -inf against 5
    // the ranks are -1 and 0, giving less; two equal infinities give 0.
    if (ra != 0 || rb != 0) {
        return ra < rb ? -1 : (ra > rb ? 1 : 0);
    }
    return value().compare(o.value());
}

bool IEEEFloat::fp_eq(const IEEEFloat &o) const { return compare(o) == 0; }
bool IEEEFloat::fp_lt(const IEEEFloat &o) const { return compare(o) == -1; }
bool IEEEFloat::fp_le(const IEEEFloat &o) const
{
    int c = compare(o);
    return c == -1 || c == 0;
}

void IEEEFloat::add(const IEEEFloat &o)
{
    if (is_nan() || o.is_nan()) {
        set_nan();
        return;
    }
    if (is_inf() || o.is_inf()) {
        if (is_inf() && o.is_inf() && is_negative() != o.is_negative()) {
            set_nan();
        } else if (!is_inf()) {
            bits_ = o.bits_;
        }
        return;
    }
    if (is_zero() && o.is_zero()) {
        // Zeros of the same sign keep it; +0 plus -0 is -0 only when rounding toward -inf.
        set_zero(is_negative() == o.is_negative() ? is_negative() : rounding_ == 3);
        return;
    }
    Number sum = value();
    sum += o.value();
    // The sign argument matters only when nonzero operands cancel exactly, as in 1 + -1.
    set_rounded(sum, rounding_ == 3);
}

void IEEEFloat::subtract(const IEEEFloat &o)
{
    IEEEFloat neg = o;
    neg.negate();
    add(neg);
}

void IEEEFloat::multiply(const IEEEFloat &o)
{
    bool sign = is_negative() != o.is_negative();
    if (is_nan() || o.is_nan() || (is_inf() && o.is_zero()) || (is_zero() && o.is_inf())) {
        set_nan();
        return;
    }
    if (is_inf() || o.is_inf()) {
        set_inf(sign);
        return;
    }
    Number p = value();
    p *= o.value();
    set_rounded(p, sign);
}

void IEEEFloat::divide(const IEEEFloat &o)
{
    bool sign = is_negative() != o.is_negative();
    if (is_nan() || o.is_nan() || (is_inf() && o.is_inf()) || (is_zero() && o.is_zero())) {
        set_nan();
        return;
    }
    // inf/inf and 0/0 are already gone, so this covers inf/x and x/0. It also guarantees a nonzero
    // divisor for the exact division below.
    if (is_inf() || o.is_zero()) {
        set_inf(sign);
        return;
    }
    if (o.is_inf() || is_zero()) {
        set_zero(sign);
        return;
    }
    Number q = value();
    q /= o.value();
    set_rounded(q, sign);
}

void IEEEFloat::convert_format(unsigned e, unsigned s)
{
    IEEEFloat r(e, s, static_cast<unsigned>(rounding_));
    if (is_nan()) {
        r.set_nan();
    } else if (is_inf()) {
        r.set_inf(is_negative());
    } else if (is_zero()) {
        r.set_zero(is_negative());
    } else {
        r.set_rounded(value(), is_negative());
    }
    *this = r;
}

bool IEEEFloat::to_integer(unsigned width, Number &out) const
{
    if (is_nan() || is_inf()) {
        return false;
    }
    Number q = value();
    Number f = floor_of(q);
    Number c = f;
    c += 1L;
    Number r = f;
    if (!f.equals(q)) {
        switch (rounding_) {
        case 1:
            r = q.sign() < 0 ? c : f;
            break;
        case 2:
            r = c;
            break;
        case 3:
            r = f;
            break;
        default: {
            // Twice the fractional part is compared with 1 to find the nearer neighbour, and a tie
            // goes to the even one: 2.5 gives 2, 3.5 gives 4.
            Number twice = q;
            twice -= f;
            twice *= Number(2L);
            int cmp = twice.compare(Number(1L));
            bool f_even = !f.test_bit(0);
            r = cmp < 0 || (cmp == 0 && f_even) ? f : c;
            break;
        }
        }
    }
    Number limit = Number::power_of_two(width), low;
    low -= limit;
    // The range is checked after rounding: with width 8, 255.5 rounded toward +inf becomes 256 and
    // is rejected. On failure out is left untouched.
    if (!(r < limit) || r < low) {
        return false;
    }
    out = r;
    return true;
}

} // namespace qsol

// Rational-number helpers (see RationalHelpers.h). Machine-form operands take
// word arithmetic; anything else goes through GMP.
#include "smt/theory/la/RationalHelpers.h"

namespace qsol::la {

namespace {
// RAII holder of a GMP rational initialised from a Number.
struct Q {
    mpq_t q;
    explicit Q(const Number &x)
    {
        mpq_init(q);
        x.to_mpq(q);
    }
    ~Q() { mpq_clear(q); }
    // Copying is disabled because two holders of the same GMP storage would both clear it.
    Q(const Q &) = delete;
    Q &operator=(const Q &) = delete;
};
struct Z {
    mpz_t z;
    Z() { mpz_init(z); }
    ~Z() { mpz_clear(z); }
    Z(const Z &) = delete;
    Z &operator=(const Z &) = delete;
};
// Goes through the fraction v/1, as set_fraction takes a numerator and a denominator.
Number from_mpz(const mpz_t v)
{
    Z one;
    mpz_set_ui(one.z, 1);
    Number r;
    r.set_fraction(v, one.z);
    return r;
}
} // namespace

Number negate(const Number &x)
{
    Number r(0L);
    r -= x;
    return r;
}

void negate_in_place(Number &x) { x = negate(x); }

bool is_int(const Number &x) { return x.is_integer(); }

bool equals_int(const Number &x, long k) { return x.equals(Number(k)); }

Number abs(const Number &x) { return x.sign() < 0 ? negate(x) : x; }

Number numerator(const Number &x)
{
    if (x.is_integer()) {
        return x;
    }
    Q q(x);
    return from_mpz(mpq_numref(q.q));
}

Number denominator(const Number &x)
{
    if (x.is_integer()) {
        return Number(1L);
    }
    Q q(x);
    return from_mpz(mpq_denref(q.q));
}

// Both arguments must be integers: the GMP path reads the numerators and ignores the denominators.
Number gcd(const Number &a, const Number &b)
{
    long x, y;
    if (!a.is_big() && !b.is_big() && a.get_int(x) && b.get_int(y)) {
        return Number(Number::gcd(x, y));
    }
    Q qa(a), qb(b);
    Z g;
    mpz_gcd(g.z, mpq_numref(qa.q), mpq_numref(qb.q));
    return from_mpz(g.z);
}

Number lcm(const Number &a, const Number &b)
{
    long x, y;
    if (!a.is_big() && !b.is_big() && a.get_int(x) && b.get_int(y)) {
        // |x / gcd * y| when it fits a word (lcm(0, y) is 0, as GMP's)
        const long g = Number::gcd(x, y);
        long r;
        // The gcd is 0 just when both arguments are 0, and dividing by it below must be avoided.
        if (g == 0) {
            return Number(0L);
        }
        // Dividing first keeps the product small: for 6 and 4, 6 / 2 * 4 = 12. The smallest long
        // is excluded since its negation doesn't fit; that case and overflow fall through to GMP.
        if (!__builtin_mul_overflow(x / g, y, &r) && r != -__LONG_MAX__ - 1L) {
            return Number(r < 0 ? -r : r);
        }
    }
    Q qa(a), qb(b);
    Z l;
    mpz_lcm(l.z, mpq_numref(qa.q), mpq_numref(qb.q));
    return from_mpz(l.z);
}

Number reciprocal(const Number &x)
{
    Number r(1L);
    r /= x;
    return r;
}

// The quotient is exact and not truncated: int_div(3, 2) is 3/2. x must not be zero.
Number int_div(long k, const Number &x)
{
    Number r(k);
    r /= x;
    return r;
}

Number mul(const Number &x, const Number &y)
{
    Number r(x);
    r *= y;
    return r;
}

Number div(const Number &x, const Number &y)
{
    Number r(x);
    r /= y;
    return r;
}

bool divides(const Number &g, const Number &x)
{
    long a, b;
    if (!g.is_big() && !x.is_big() && g.get_int(a) && x.get_int(b)) {
        return b % a == 0;
    }
    Q qg(g), qx(x);
    // GMP takes the dividend first, so x precedes g here.
    return mpz_divisible_p(mpq_numref(qx.q), mpq_numref(qg.q)) != 0;
}

namespace {
// x rounded towards minus (up false) or plus infinity.
Number round_to_integer(const Number &x, bool up)
{
    if (x.is_integer()) {
        return x;
    }
    // The two GMP divisions differ on negatives as well as positives: -7/2 floors to -4 and ceils
    // to -3, where plain truncation would give -3 for both.
    Q q(x);
    Z r;
    (up ? mpz_cdiv_q : mpz_fdiv_q)(r.z, mpq_numref(q.q), mpq_denref(q.q));
    return from_mpz(r.z);
}
} // namespace

Number floor(const Number &x) { return round_to_integer(x, false); }

Number ceil(const Number &x) { return round_to_integer(x, true); }

} // namespace qsol::la

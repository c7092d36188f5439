#pragma once
// Exact values of IEEE floats as big integers, and the one rounding routine
// behind every IEEEFloat operation. A finite value is (sign, m, x): the
// magnitude is m * 2^x with m a nonnegative integer. A "sticky" value is one
// whose last bit stands for "strictly between m and m + 1 units": callers
// append such a bit after a division or square root that left a remainder,
// or when an operand far below the other is replaced by a token tiny value.
#include "smt/utils/Number.h"

#include <gmp.h>

namespace qsol::fpcore {

struct Z {
    mpz_t z;
    Z() { mpz_init(z); }
    explicit Z(unsigned long v) { mpz_init_set_ui(z, v); }
    ~Z() { mpz_clear(z); }
    Z(const Z &o) { mpz_init_set(z, o.z); }
    Z &operator=(const Z &o)
    {
        mpz_set(z, o.z);
        return *this;
    }
};

void to_z(const Number &n, Z &out); // n must be an integer
Number from_z(const Z &z);

// A finite value: magnitude m * 2^x.
struct Exact {
    bool sign = false;
    Z m;
    long x = 0;
};

// Rounds the exact value into an (e, s) pattern by a rounding code 0-4;
// a zero magnitude gives the zero of the value's sign.
void round_exact(unsigned e, unsigned s, int mode, const Exact &v, Number &out);

// The sum of two exact values; when one lies far below the other it is
// replaced by a tiny value of the same sign that rounds the same way. The
// result's precision must not be finer than s + 1 bits for this to hold.
void add_exact(const Exact &a, const Exact &b, unsigned s, Exact &out);

// Rounds v to an integer (x >= 0 afterwards) by a rounding code; the sign
// is kept even when the result is 0.
void round_to_int(const Exact &v, int mode, Exact &out);

// Whether a rounding code increments a truncated magnitude: q is the
// truncated value's parity bit, rbit the first dropped bit, sticky any
// further dropped bit.
bool round_up(int mode, bool sign, bool lsb, bool rbit, bool sticky);

} // namespace qsol::fpcore

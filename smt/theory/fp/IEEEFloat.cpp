// Bit patterns of IEEE floats and exact rounding of rationals into them.
//
// from_rational scales |q| by a power of two so that its integer part has
// s + 1 bits (or is placed at the subnormal exponent), rounds the quotient
// with the remainder under the requested mode, renormalises on a carry and
// maps overflow to infinity or the largest finite value as the mode says.
#include "smt/theory/fp/IEEEFloat.h"

#include <gmp.h>

namespace qsol {

IEEEFloat::error::~error() = default;

namespace {

struct Mpz {
    mpz_t z;
    Mpz() { mpz_init(z); }
    ~Mpz() { mpz_clear(z); }
    Mpz(const Mpz &) = delete;
    Mpz &operator=(const Mpz &) = delete;
};

Number from_mpz(mpz_srcptr z)
{
    mpq_t q;
    mpq_init(q);
    mpz_set(mpq_numref(q), z);
    Number n(q);
    mpq_clear(q);
    return n;
}

} // namespace

IEEEFloat::IEEEFloat(unsigned e, unsigned s, unsigned flags) : e_(e), s_(s), bits_(0L), rounding_(static_cast<int>(flags)) {}

void IEEEFloat::set_nan()
{
    Mpz b;
    mpz_set_ui(b.z, 1);
    mpz_mul_2exp(b.z, b.z, e_);
    mpz_sub_ui(b.z, b.z, 1);
    mpz_mul_2exp(b.z, b.z, s_);
    if (s_ > 0) {
        mpz_setbit(b.z, s_ - 1);
    }
    bits_ = from_mpz(b.z);
}

void IEEEFloat::set_inf(bool negative)
{
    Mpz b;
    mpz_set_ui(b.z, 1);
    mpz_mul_2exp(b.z, b.z, e_);
    mpz_sub_ui(b.z, b.z, 1);
    mpz_mul_2exp(b.z, b.z, s_);
    if (negative) {
        mpz_setbit(b.z, e_ + s_);
    }
    bits_ = from_mpz(b.z);
}

IEEEFloat IEEEFloat::from_bits(const Number &bits, unsigned e, unsigned s)
{
    if (!bits.is_integer() || bits.sign() < 0 || !bits.fits_bits(e + s + 1)) {
        throw error("invalid bit pattern for IEEEFloat: " + bits.to_str());
    }
    IEEEFloat f(e, s);
    f.bits_ = bits;
    return f;
}

IEEEFloat IEEEFloat::from_rational(const Number &q, unsigned e, unsigned s, int rounding)
{
    IEEEFloat f(e, s);
    int sign = q.sign();
    bool negative = sign < 0;
    Mpz sign_bit;
    if (negative) {
        mpz_setbit(sign_bit.z, e + s);
    }
    if (sign == 0) {
        f.bits_ = 0L;
        return f;
    }
    mpq_t v;
    mpq_init(v);
    q.to_mpq(v);
    mpq_abs(v, v);
    Mpz num, den;
    mpz_set(num.z, mpq_numref(v));
    mpz_set(den.z, mpq_denref(v));
    mpq_clear(v);

    const long bias = (1L << (e - 1)) - 1;
    const long emin = 1 - bias;
    // exponent E with 2^E <= |q| < 2^(E+1)
    long E = static_cast<long>(mpz_sizeinbase(num.z, 2)) - static_cast<long>(mpz_sizeinbase(den.z, 2));
    {
        Mpz l, r;
        mpz_set(l.z, num.z);
        mpz_set(r.z, den.z);
        if (E >= 0) {
            mpz_mul_2exp(r.z, r.z, static_cast<unsigned long>(E));
        } else {
            mpz_mul_2exp(l.z, l.z, static_cast<unsigned long>(-E));
        }
        if (mpz_cmp(l.z, r.z) < 0) {
            --E;
        }
    }
    bool subnormal = E < emin;
    long scale = (subnormal ? emin : E) - static_cast<long>(s); // value = m * 2^scale
    Mpz n2, d2, quo, rem;
    mpz_set(n2.z, num.z);
    mpz_set(d2.z, den.z);
    if (scale >= 0) {
        mpz_mul_2exp(d2.z, d2.z, static_cast<unsigned long>(scale));
    } else {
        mpz_mul_2exp(n2.z, n2.z, static_cast<unsigned long>(-scale));
    }
    mpz_tdiv_qr(quo.z, rem.z, n2.z, d2.z);
    bool up = false;
    if (mpz_sgn(rem.z) != 0) {
        switch (rounding) {
        case 0: {
            Mpz twice;
            mpz_mul_2exp(twice.z, rem.z, 1);
            int c = mpz_cmp(twice.z, d2.z);
            up = c > 0 || (c == 0 && mpz_odd_p(quo.z));
            break;
        }
        case 2:
            up = !negative;
            break;
        case 3:
            up = negative;
            break;
        default:
            up = false;
            break;
        }
    }
    if (up) {
        mpz_add_ui(quo.z, quo.z, 1);
    }
    long biased;
    if (subnormal) {
        // quo < 2^s is subnormal; quo == 2^s has become the smallest normal.
        biased = mpz_sizeinbase(quo.z, 2) > s ? 1 : 0;
        if (biased == 1) {
            mpz_clrbit(quo.z, s);
        }
    } else {
        if (mpz_sizeinbase(quo.z, 2) > s + 1) {
            mpz_fdiv_q_2exp(quo.z, quo.z, 1);
            ++E;
        }
        biased = E + bias;
        mpz_clrbit(quo.z, s);
    }
    const long max_biased = (1L << e) - 1;
    Mpz bits;
    if (biased >= max_biased) {
        bool to_inf = rounding == 0 || (rounding == 2 && !negative) || (rounding == 3 && negative);
        if (to_inf) {
            f.set_inf(negative);
            return f;
        }
        // the largest finite value
        mpz_set_ui(bits.z, static_cast<unsigned long>(max_biased - 1));
        mpz_mul_2exp(bits.z, bits.z, s);
        Mpz ones;
        mpz_set_ui(ones.z, 1);
        mpz_mul_2exp(ones.z, ones.z, s);
        mpz_sub_ui(ones.z, ones.z, 1);
        mpz_ior(bits.z, bits.z, ones.z);
    } else {
        mpz_set_ui(bits.z, static_cast<unsigned long>(biased));
        mpz_mul_2exp(bits.z, bits.z, s);
        mpz_ior(bits.z, bits.z, quo.z);
    }
    mpz_ior(bits.z, bits.z, sign_bit.z);
    f.bits_ = from_mpz(bits.z);
    return f;
}

} // namespace qsol

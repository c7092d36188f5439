// Bit patterns, classification, comparisons and single steps of IEEE floats,
// and the one rounding routine (round_exact) behind every operation: the
// exact magnitude m * 2^x is cut at the last place of the target format
// (the subnormal place when the value is below the normal range), the
// dropped bits decide the increment by the rounding code, a carry out of
// the significand moves to the next binade, and a biased exponent that
// reaches the all-ones field overflows to infinity or the largest finite
// value as the mode says.
#include "smt/utils/IEEEFloat.h"

#include "smt/utils/FloatCore.h"

#include <climits>

namespace qsol {

IEEEFloat::error::~error() = default;

namespace fpcore {

void to_z(const Number &n, Z &out)
{
    mpq_t q;
    mpq_init(q);
    n.to_mpq(q);
    mpz_set(out.z, mpq_numref(q));
    mpq_clear(q);
}

Number from_z(const Z &z)
{
    mpq_t q;
    mpq_init(q);
    mpq_set_z(q, z.z);
    Number n(q);
    mpq_clear(q);
    return n;
}

bool round_up(int mode, bool sign, bool lsb, bool rbit, bool sticky)
{
    switch (mode) {
    case IEEEFloat::RNE:
        return rbit && (sticky || lsb);
    case IEEEFloat::RNA:
        return rbit;
    case IEEEFloat::RTZ:
        return false;
    case IEEEFloat::RTP:
        return !sign && (rbit || sticky);
    case IEEEFloat::RTN:
        return sign && (rbit || sticky);
    default:
        throw IEEEFloat::error("bad rounding mode: " + std::to_string(mode));
    }
}

namespace {

long bit_length(const Z &m) { return mpz_sgn(m.z) == 0 ? 0 : static_cast<long>(mpz_sizeinbase(m.z, 2)); }

// Cuts m * 2^x at the place 2^lsb (lsb > x): m becomes the truncated
// quotient, and the function tells the first dropped bit and the rest.
void cut(Z &m, long x, long lsb, bool &rbit, bool &sticky)
{
    unsigned long d = static_cast<unsigned long>(lsb - x);
    rbit = mpz_tstbit(m.z, d - 1) != 0;
    sticky = d >= 2 && mpz_scan1(m.z, 0) < d - 1;
    mpz_fdiv_q_2exp(m.z, m.z, d);
}

void check_limit(long v)
{
    if (v > INT_MAX / 2 || v < INT_MIN / 2) {
        throw IEEEFloat::error("reached limit on float precision");
    }
}

} // namespace

void round_exact(unsigned e, unsigned s, int mode, const Exact &v, Number &out)
{
    if (mpz_sgn(v.m.z) == 0) {
        out = v.sign ? Number::power_of_two(e + s) : Number(0L);
        return;
    }
    const long bias = (1L << (e - 1)) - 1;
    const long emin = 1 - bias;
    Z m = v.m;
    long msb = v.x + bit_length(m) - 1;
    long lsb = (msb < emin ? emin : msb) - static_cast<long>(s);
    if (lsb > v.x) {
        bool rbit = false, sticky = false;
        cut(m, v.x, lsb, rbit, sticky);
        if (round_up(mode, v.sign, mpz_odd_p(m.z) != 0, rbit, sticky)) {
            mpz_add_ui(m.z, m.z, 1);
            if (bit_length(m) > static_cast<long>(s) + 1) {
                mpz_fdiv_q_2exp(m.z, m.z, 1);
                ++lsb;
            }
        }
    } else {
        check_limit(v.x - lsb);
        mpz_mul_2exp(m.z, m.z, static_cast<unsigned long>(v.x - lsb));
    }
    long biased = 0;
    if (mpz_tstbit(m.z, s)) {
        biased = lsb + static_cast<long>(s) + bias;
        mpz_clrbit(m.z, s);
    }
    const long max_field = (1L << e) - 1;
    Z bits;
    if (biased >= max_field) {
        bool to_inf = mode == IEEEFloat::RNE || mode == IEEEFloat::RNA || (mode == IEEEFloat::RTP && !v.sign) ||
                      (mode == IEEEFloat::RTN && v.sign);
        mpz_set_ui(bits.z, 1);
        mpz_mul_2exp(bits.z, bits.z, e);
        mpz_sub_ui(bits.z, bits.z, 1);
        mpz_mul_2exp(bits.z, bits.z, s);
        if (!to_inf) {
            mpz_sub_ui(bits.z, bits.z, 1);
        }
    } else if (mpz_sgn(m.z) == 0 && biased == 0) {
        mpz_set_ui(bits.z, 0); // rounded to zero
    } else {
        mpz_set_ui(bits.z, static_cast<unsigned long>(biased));
        mpz_mul_2exp(bits.z, bits.z, s);
        mpz_ior(bits.z, bits.z, m.z);
    }
    if (v.sign) {
        mpz_setbit(bits.z, e + s);
    }
    out = from_z(bits);
}

void add_exact(const Exact &a0, const Exact &b0, unsigned s, Exact &out)
{
    const Exact *a = &a0, *b = &b0;
    if (mpz_sgn(a->m.z) == 0) {
        out = *b;
        return;
    }
    if (mpz_sgn(b->m.z) == 0) {
        out = *a;
        return;
    }
    long msb_a = a->x + bit_length(a->m) - 1, msb_b = b->x + bit_length(b->m) - 1;
    if (msb_b > msb_a) {
        std::swap(a, b);
        std::swap(msb_a, msb_b);
    }
    // a is the bigger: give it at least s + 3 bits so that its last place
    // is finer than half an ulp of any result near it.
    Exact big = *a;
    long need = static_cast<long>(s) + 3 - bit_length(big.m);
    if (need > 0) {
        mpz_mul_2exp(big.m.z, big.m.z, static_cast<unsigned long>(need));
        big.x -= need;
    }
    Exact small = *b;
    if (msb_b <= big.x - 3) {
        mpz_set_ui(small.m.z, 1);
        small.x = big.x - 3;
    }
    long x = big.x < small.x ? big.x : small.x;
    check_limit(big.x - x);
    check_limit(small.x - x);
    Z l = big.m, r = small.m;
    mpz_mul_2exp(l.z, l.z, static_cast<unsigned long>(big.x - x));
    mpz_mul_2exp(r.z, r.z, static_cast<unsigned long>(small.x - x));
    if (big.sign) {
        mpz_neg(l.z, l.z);
    }
    if (small.sign) {
        mpz_neg(r.z, r.z);
    }
    mpz_add(out.m.z, l.z, r.z);
    out.sign = mpz_sgn(out.m.z) < 0;
    mpz_abs(out.m.z, out.m.z);
    out.x = x;
}

void round_to_int(const Exact &v, int mode, Exact &out)
{
    out = v;
    if (v.x >= 0) {
        return;
    }
    if (mpz_sgn(v.m.z) == 0) {
        out.x = 0;
        return;
    }
    long len = bit_length(v.m);
    bool rbit = false, sticky = false;
    if (-v.x > len + 1) {
        // far below 1/2: only the sticky part remains
        mpz_set_ui(out.m.z, 0);
        sticky = true;
    } else {
        cut(out.m, v.x, 0, rbit, sticky);
    }
    out.x = 0;
    if (round_up(mode, v.sign, mpz_odd_p(out.m.z) != 0, rbit, sticky)) {
        mpz_add_ui(out.m.z, out.m.z, 1);
    }
}

} // namespace fpcore

using namespace fpcore;

// ---- formats and patterns ------------------------------------------------------

IEEEFloat::IEEEFloat(unsigned exp_width, unsigned sig_width, int rounding_mode)
    : e_(exp_width), s_(sig_width), rounding_(rounding_mode), bits_(0L)
{
}

Number IEEEFloat::exponent_bias(unsigned e)
{
    Number b = Number::power_of_two(e - 1);
    b -= 1L;
    return b;
}

Number IEEEFloat::max_exponent_field(unsigned e)
{
    Number b = Number::power_of_two(e);
    b -= 1L;
    return b;
}

Number IEEEFloat::significand_mask(unsigned s)
{
    Number b = Number::power_of_two(s);
    b -= 1L;
    return b;
}

void IEEEFloat::inf_bits(unsigned e, unsigned s, bool negative, Number &out)
{
    Z b(1);
    mpz_mul_2exp(b.z, b.z, e);
    mpz_sub_ui(b.z, b.z, 1);
    mpz_mul_2exp(b.z, b.z, s);
    if (negative) {
        mpz_setbit(b.z, e + s);
    }
    out = from_z(b);
}

void IEEEFloat::nan_bits(unsigned e, unsigned s, Number &out)
{
    inf_bits(e, s, true, out);
    out += 1L;
}

void IEEEFloat::unpack(unsigned e, unsigned s, const Number &pattern, bool &sign, Number &exponent, Number &fraction)
{
    Z p, t;
    to_z(pattern, p);
    sign = mpz_tstbit(p.z, e + s) != 0;
    mpz_fdiv_q_2exp(t.z, p.z, s);
    mpz_fdiv_r_2exp(t.z, t.z, e);
    exponent = from_z(t);
    mpz_fdiv_r_2exp(t.z, p.z, s);
    fraction = from_z(t);
}

void IEEEFloat::pack(unsigned e, unsigned s, bool sign, const Number &exponent, const Number &fraction, Number &out)
{
    Z x, f;
    to_z(exponent, x);
    to_z(fraction, f);
    mpz_mul_2exp(x.z, x.z, s);
    mpz_ior(x.z, x.z, f.z);
    if (sign) {
        mpz_setbit(x.z, e + s);
    }
    out = from_z(x);
}

// ---- classification ---------------------------------------------------------------

namespace {

// Fields of a pattern: the exponent field is all ones, zero, and the
// fraction is zero.
struct Fields {
    bool sign, ones, zero_exp, zero_frac;
};

Fields fields_of(const Number &bits, unsigned e, unsigned s)
{
    if (e + s + 1 <= 64 && e > 0) {
        // patterns of at most 64 bits: read the word in place
        unsigned long w = bits.low_word();
        unsigned long frac = s == 0 ? 0UL : (w & ((1UL << s) - 1));
        unsigned long exp = (w >> s) & ((1UL << e) - 1);
        Fields f{};
        f.sign = ((w >> (e + s)) & 1UL) != 0;
        f.zero_frac = frac == 0;
        f.zero_exp = exp == 0;
        f.ones = exp == (1UL << e) - 1;
        return f;
    }
    Z p;
    to_z(bits, p);
    Fields f{};
    f.sign = mpz_tstbit(p.z, e + s) != 0;
    mpz_clrbit(p.z, e + s);
    unsigned long low = mpz_scan1(p.z, 0);
    f.zero_frac = low >= s; // no bit below s (also for p = 0)
    f.zero_exp = mpz_sgn(p.z) == 0 || mpz_sizeinbase(p.z, 2) <= s;
    f.ones = mpz_sgn(p.z) != 0 && mpz_scan0(p.z, s) >= e + s;
    return f;
}

} // namespace

Number IEEEFloat::canonical_bits(const Number &pattern, unsigned e, unsigned s)
{
    Fields f = fields_of(pattern, e, s);
    if (f.ones && !f.zero_frac) {
        Number n;
        nan_bits(e, s, n);
        return n;
    }
    return pattern;
}

IEEEFloat IEEEFloat::from_bits(const Number &pattern, unsigned e, unsigned s)
{
    if (!pattern.is_integer() || pattern.sign() < 0 || !pattern.fits_bits(e + s + 1)) {
        throw error("invalid bit pattern for IEEEFloat: " + pattern.to_str());
    }
    IEEEFloat f(e, s);
    f.bits_ = pattern;
    if (f.is_nan()) {
        Number canonical;
        nan_bits(e, s, canonical);
        if (!canonical.equals(pattern)) {
            throw error("invalid bit pattern for IEEEFloat: " + pattern.to_str());
        }
    }
    return f;
}

bool IEEEFloat::is_negative() const { return bits_.test_bit(e_ + s_); }

bool IEEEFloat::is_inf() const
{
    Fields f = fields_of(bits_, e_, s_);
    return f.ones && f.zero_frac;
}

bool IEEEFloat::is_nan() const
{
    Fields f = fields_of(bits_, e_, s_);
    return f.ones && !f.zero_frac;
}

bool IEEEFloat::is_zero() const
{
    Fields f = fields_of(bits_, e_, s_);
    return f.zero_exp && f.zero_frac;
}

bool IEEEFloat::is_subnormal() const
{
    Fields f = fields_of(bits_, e_, s_);
    return f.zero_exp && !f.zero_frac;
}

// ---- sign and special values ----------------------------------------------------

void IEEEFloat::set_sign(bool negative) { bits_.set_bit(e_ + s_, negative); }

void IEEEFloat::negate()
{
    if (!is_nan()) {
        set_sign(!is_negative());
    }
}

void IEEEFloat::set_zero(bool negative)
{
    bits_ = 0L;
    if (negative) {
        set_sign(true);
    }
}

void IEEEFloat::set_inf(bool negative) { inf_bits(e_, s_, negative, bits_); }

void IEEEFloat::set_nan() { nan_bits(e_, s_, bits_); }

// ---- comparisons --------------------------------------------------------------------

int IEEEFloat::compare(const IEEEFloat &o) const
{
    if (is_nan() || o.is_nan()) {
        return -2;
    }
    bool za = is_zero(), zb = o.is_zero();
    if (za && zb) {
        return 0;
    }
    bool na = is_negative() && !za, nb = o.is_negative() && !zb;
    if (na != nb) {
        return na ? -1 : 1;
    }
    // same sign (zeros count as positive against a positive, negative
    // against a negative): compare magnitudes as patterns
    Number ma = bits_, mb = o.bits_;
    ma.set_bit(e_ + s_, false);
    mb.set_bit(e_ + s_, false);
    int c = ma.compare(mb);
    return na ? -c : c;
}

bool IEEEFloat::equal(const IEEEFloat &o) const { return compare(o) == 0; }
bool IEEEFloat::less(const IEEEFloat &o) const { return compare(o) == -1; }
bool IEEEFloat::less_equal(const IEEEFloat &o) const
{
    int c = compare(o);
    return c == -1 || c == 0;
}

// ---- single steps ----------------------------------------------------------------------

void IEEEFloat::next_value(bool up)
{
    if (is_nan()) {
        return;
    }
    if (is_zero()) {
        bits_ = 1L;
        set_sign(!up);
        return;
    }
    bool neg = is_negative();
    if (is_inf()) {
        if (up != neg) {
            return; // away from zero: stays
        }
        inf_bits(e_, s_, false, bits_);
        bits_ -= 1L;
        set_sign(neg);
        return;
    }
    set_sign(false);
    if (up != neg) {
        bits_ += 1L;
    } else {
        bits_ -= 1L;
    }
    set_sign(neg);
}

void IEEEFloat::adjacent_value(bool up)
{
    if (is_zero() && is_negative() == up) {
        set_zero(false);
        set_sign(!up);
        return;
    }
    bool neg = is_negative();
    set_sign(false);
    if (up == neg) {
        bits_ -= 1L; // toward zero
    } else {
        bits_ += 1L;
    }
    set_sign(neg);
}

} // namespace qsol

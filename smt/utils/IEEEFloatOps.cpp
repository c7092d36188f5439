// Arithmetic, conversions and text of IEEE floats. Special operands (NaN,
// infinities, zeros) are settled first as IEEE 754 says; finite operands are
// unpacked into exact values (FloatCore.h), combined exactly or with enough
// extra bits and a sticky bit, and rounded once. The shortest decimal text
// generates digits of the exact value until the text lies strictly inside
// the interval of reals that round back to the float.
#include "smt/utils/FloatCore.h"
#include "smt/utils/IEEEFloat.h"
#include "smt/utils/SoftFloat.h"

#include <climits>

namespace qsol {

using namespace fpcore;

namespace {

// Each operation treats its own float as both left operand and destination, and returns a
// reference to it. Add, multiply and divide first offer the operands to native_binary. If that
// declines, special operands are answered directly, and finite ones go through exact_of to
// integers with a power of two, then through set_exact, which rounds by the float's own mode.
// Subtraction reuses addition. The conversions and the text functions start from the same exact
// form, so all of them depend on the bit layout that exact_of decodes.
long bias_of(unsigned e) { return (1L << (e - 1)) - 1; }

// The upper limit keeps the shift in bias_of and the exponent sums inside a long. The lower limit
// on s guarantees that there is at least one fraction bit.
void check_format(unsigned e, unsigned s)
{
    if (e < 2 || e > 60 || s < 1) {
        throw IEEEFloat::error("reached limit on float precision");
    }
}

// The exact value of a finite float.
Exact exact_of(const IEEEFloat &f)
{
    // The result means m * 2^x, with the sign kept apart. The caller must have excluded NaN and
    // infinity, because their all-ones exponent field would be decoded here as an ordinary large
    // exponent.
    unsigned e = f.exp_width(), s = f.sig_width();
    check_format(e, s);
    Z p;
    to_z(f.get_bits(), p);
    Exact v;
    // From the top, the layout is one sign bit at position e + s, then e exponent bits, then s
    // fraction bits.
    v.sign = mpz_tstbit(p.z, e + s) != 0;
    Z field;
    mpz_fdiv_q_2exp(field.z, p.z, s);
    mpz_fdiv_r_2exp(field.z, field.z, e);
    mpz_fdiv_r_2exp(v.m.z, p.z, s);
    long E = static_cast<long>(mpz_get_ui(field.z));
    // A nonzero exponent field means a normal number, whose leading 1 is implied and has to be put
    // back at bit s. A zero field means zero or a subnormal, which has no such bit.
    if (E != 0) {
        mpz_setbit(v.m.z, s);
    }
    // Subnormals share the exponent of field 1, hence the 1 in place of 0. Subtracting s makes m
    // an integer: with e = 8 and s = 23, the float 1.0 has field 127 and m = 2^23, so x = 127 -
    // 127 - 23 = -23.
    v.x = (E == 0 ? 1 : E) - bias_of(e) - static_cast<long>(s);
    return v;
}

// The callers pass the target's own bits_ as scratch. That works because r is built completely
// from scratch before f is overwritten. The mode is copied over since from_bits receives only the
// bits and the widths.
void set_exact(IEEEFloat &f, const Exact &v, Number &scratch)
{
    round_exact(f.exp_width(), f.sig_width(), f.rounding_mode(), v, scratch);
    IEEEFloat r = IEEEFloat::from_bits(scratch, f.exp_width(), f.sig_width());
    r.set_rounding_mode(f.rounding_mode());
    f = r;
}

// Zero needs its own case because mpz_sizeinbase reports 1 for it.
long bit_length(const Z &m) { return mpz_sgn(m.z) == 0 ? 0 : static_cast<long>(mpz_sizeinbase(m.z, 2)); }

// Appends a sticky bit for a nonzero remainder: m := 2m + (rem != 0).
void append_sticky(Exact &v, bool inexact)
{
    mpz_mul_2exp(v.m.z, v.m.z, 1);
    if (inexact) {
        mpz_setbit(v.m.z, 0);
    }
    v.x -= 1;
}

// The machine words of the two native formats go to the soft-float
// kernels; they give the exact path's results without big integers.
std::uint64_t word_of(const Number &bits)
{
    long v = 0;
    if (bits.get_int(v)) {
        return static_cast<std::uint64_t>(v);
    }
    // get_int fails once bit 63 is set, as it is for every negative binary64, since such a value
    // exceeds the signed range. The bit is cleared in a copy, the other 63 bits are read, and the
    // bit is put back in the unsigned word.
    Number low = bits;
    low.set_bit(63, false);
    low.get_int(v);
    return static_cast<std::uint64_t>(v) | (std::uint64_t(1) << 63);
}

Number number_of(std::uint64_t w)
{
    // Number is built from a signed long, so the word is passed in two 32-bit halves, each of them
    // nonnegative: w = high * 2^32 + low.
    Number n(static_cast<long>(w >> 32));
    n *= Number::power_of_two(32);
    n += Number(static_cast<long>(w & 0xffffffffu));
    return n;
}

// The kernel code of a rounding code (-1 for ties-away, which has none).
int kernel_mode(int code)
{
    // Codes 0 and 2 keep their value while 1 and 3 change places.
    static const int map[4] = {0, 3, 2, 1};
    return code >= 0 && code < 4 ? map[code] : -1;
}

// Runs a binary kernel when the float is binary32 or binary64 and the mode
// has a kernel code; false otherwise.
bool native_binary(IEEEFloat &f, const IEEEFloat &o, Number &bits, int op)
{
    const int mode = kernel_mode(f.rounding_mode());
    const bool single = f.exp_width() == 8 && f.sig_width() == 23, dbl = f.exp_width() == 11 && f.sig_width() == 52;
    if (mode < 0 || !(single || dbl)) {
        return false;
    }
    std::uint64_t a = word_of(f.get_bits()), b = word_of(o.get_bits()), r;
    if (single) {
        using K = f32 (*)(f32, f32, int);
        static const K ops[4] = {f32_add, f32_sub, f32_mul, f32_div};
        f32 x = ops[op](static_cast<f32>(a), static_cast<f32>(b), mode);
        // Every NaN result is replaced by the one default pattern, so its bits do not depend on
        // which operand or kernel produced it.
        r = f32_is_nan(x) ? f32_default_nan() : x;
    } else {
        using K = f64 (*)(f64, f64, int);
        static const K ops[4] = {f64_add, f64_sub, f64_mul, f64_div};
        f64 x = ops[op](a, b, mode);
        r = f64_is_nan(x) ? f64_default_nan() : x;
    }
    // The kernels' status flags are global state that this code does not use. They are cleared so
    // that nothing accumulates from one call to the next.
    sf_exception_flags = 0;
    bits = number_of(r);
    return true;
}

// The sign of an exact zero sum: -0 under rounding toward -infinity, +0
// otherwise, unless both operands were zeros of the same sign.
bool zero_sum_sign(int mode) { return mode == IEEEFloat::RTN; }

} // namespace

IEEEFloat &IEEEFloat::add(const IEEEFloat &o)
{
    if (native_binary(*this, o, bits_, 0)) {
        return *this;
    }
    if (is_nan() || o.is_nan()) {
        set_nan();
        return *this;
    }
    if (is_inf() || o.is_inf()) {
        // Infinities of opposite sign have no sum. In the other cases the result is whichever
        // operand is infinite, and it is already in place if that is this float.
        if (is_inf() && o.is_inf() && is_negative() != o.is_negative()) {
            set_nan();
        } else if (!is_inf()) {
            bits_ = o.bits_;
        }
        return *this;
    }
    // Only a pair of zeros is settled here. A single zero is simply an exact value with m = 0 and
    // goes through the general path.
    if (is_zero() && o.is_zero()) {
        set_zero(is_negative() == o.is_negative() ? is_negative() : zero_sum_sign(rounding_));
        return *this;
    }
    Exact sum;
    add_exact(exact_of(*this), exact_of(o), s_, sum);
    // Nonzero operands that cancel exactly, as in 1 + (-1), leave no sign of their own, so the
    // rounding mode supplies it.
    if (mpz_sgn(sum.m.z) == 0) {
        set_zero(zero_sum_sign(rounding_));
        return *this;
    }
    set_exact(*this, sum, bits_);
    return *this;
}

IEEEFloat &IEEEFloat::sub(const IEEEFloat &o)
{
    // The negation is done on a copy because o is const. Signs of zero come out right through add:
    // 0 - 0 becomes 0 + (-0), which is -0 only when rounding toward -infinity.
    IEEEFloat n = o;
    n.negate();
    return add(n);
}

IEEEFloat &IEEEFloat::mul(const IEEEFloat &o)
{
    if (native_binary(*this, o, bits_, 2)) {
        return *this;
    }
    // The sign is taken before any branch, because the setters below overwrite the operand it is
    // read from.
    bool sign = is_negative() != o.is_negative();
    if (is_nan() || o.is_nan() || (is_inf() && o.is_zero()) || (is_zero() && o.is_inf())) {
        set_nan();
        return *this;
    }
    if (is_inf() || o.is_inf()) {
        set_inf(sign);
        return *this;
    }
    // The product of two integers is exact, so the only rounding is in set_exact. A zero factor is
    // not singled out: p.m is then 0 and p.sign still carries the combined sign.
    Exact a = exact_of(*this), b = exact_of(o), p;
    mpz_mul(p.m.z, a.m.z, b.m.z);
    p.x = a.x + b.x;
    p.sign = sign;
    set_exact(*this, p, bits_);
    return *this;
}

IEEEFloat &IEEEFloat::div(const IEEEFloat &o)
{
    if (native_binary(*this, o, bits_, 3)) {
        return *this;
    }
    bool sign = is_negative() != o.is_negative();
    if (is_nan() || o.is_nan() || (is_inf() && o.is_inf()) || (is_zero() && o.is_zero())) {
        set_nan();
        return *this;
    }
    // The NaN cases are already gone, so what remains is infinity over something finite, or a
    // nonzero value over zero. Both give a signed infinity.
    if (is_inf() || o.is_zero()) {
        set_inf(sign);
        return *this;
    }
    if (o.is_inf() || is_zero()) {
        set_zero(sign);
        return *this;
    }
    Exact a = exact_of(*this), b = exact_of(o), q;
    // enough quotient bits: s + 3 beyond the leading one
    long k = static_cast<long>(s_) + 3 + bit_length(b.m) - bit_length(a.m) + 1;
    if (k < 0) {
        k = 0;
    }
    Z num = a.m, r;
    mpz_mul_2exp(num.z, num.z, static_cast<unsigned long>(k));
    mpz_tdiv_qr(q.m.z, r.z, num.z, b.m.z);
    q.x = a.x - b.x - k;
    q.sign = sign;
    // The remainder is folded into one last bit. In the 1/3 example 10922 * 2^-15 becomes 21845 *
    // 2^-16, so the rounding cannot mistake the quotient for an exact value.
    append_sticky(q, mpz_sgn(r.z) != 0);
    set_exact(*this, q, bits_);
    return *this;
}

IEEEFloat &IEEEFloat::sqrt()
{
    // These operands are their own roots; -0 stays -0. The next test then catches every remaining
    // negative value, including -infinity.
    if (is_nan() || is_zero() || (is_inf() && !is_negative())) {
        return *this;
    }
    if (is_negative()) {
        set_nan();
        return *this;
    }
    Exact a = exact_of(*this), r;
    // scale so that the exponent is even and the root has s + 3 bits
    long want = 2 * (static_cast<long>(s_) + 4);
    long shift = want - bit_length(a.m);
    if (shift < 0) {
        shift = 0;
    }
    // The exponent is halved below, so it has to be even. Comparing with 0 matters because % gives
    // -1 for a negative odd number. For 2.0 with s = 10: m = 1024, x = -9, shift = 17, exponent
    // -26, root 11585 * 2^-13, about 1.4142.
    if ((a.x - shift) % 2 != 0) {
        ++shift;
    }
    Z m = a.m, rem;
    mpz_mul_2exp(m.z, m.z, static_cast<unsigned long>(shift));
    mpz_sqrtrem(r.m.z, rem.z, m.z);
    r.x = (a.x - shift) / 2;
    append_sticky(r, mpz_sgn(rem.z) != 0);
    set_exact(*this, r, bits_);
    return *this;
}

IEEEFloat &IEEEFloat::fma(const IEEEFloat &a, const IEEEFloat &b)
{
    // Computes this * a + b with a single rounding. The order of the tests matters: an infinity
    // times zero must become NaN before either infinity branch can return an infinite result.
    if (is_nan() || a.is_nan() || b.is_nan()) {
        set_nan();
        return *this;
    }
    bool psign = is_negative() != a.is_negative();
    if ((is_inf() && a.is_zero()) || (is_zero() && a.is_inf())) {
        set_nan();
        return *this;
    }
    if (is_inf() || a.is_inf()) {
        // The product is infinite here. Only an infinite b of the opposite sign spoils it; every
        // other b is absorbed.
        if (b.is_inf() && b.is_negative() != psign) {
            set_nan();
        } else {
            set_inf(psign);
        }
        return *this;
    }
    if (b.is_inf()) {
        bits_ = b.bits_;
        return *this;
    }
    Exact x = exact_of(*this), y = exact_of(a), c = exact_of(b), p, sum;
    mpz_mul(p.m.z, x.m.z, y.m.z);
    p.x = x.x + y.x;
    p.sign = psign;
    bool pzero = mpz_sgn(p.m.z) == 0;
    // Only an exact zero product plus a zero b follows the rule for two signed zeros. A zero
    // product with a nonzero b goes on to add_exact, and that sum is b.
    if (pzero && b.is_zero()) {
        set_zero(psign == b.is_negative() ? psign : zero_sum_sign(rounding_));
        return *this;
    }
    add_exact(p, c, s_, sum);
    if (mpz_sgn(sum.m.z) == 0) {
        set_zero(zero_sum_sign(rounding_));
        return *this;
    }
    set_exact(*this, sum, bits_);
    return *this;
}

IEEEFloat &IEEEFloat::rem(const IEEEFloat &o)
{
    if (is_nan() || o.is_nan() || is_inf() || o.is_zero()) {
        set_nan();
        return *this;
    }
    if (o.is_inf() || is_zero()) {
        return *this;
    }
    Exact a = exact_of(*this), b = exact_of(o);
    bool sign = is_negative();
    // |a| is below 2^(a.x + bit_length(a.m)), while |b| is at least 2^b.x, which proves the half
    // bound. The test also limits b.x - x to bit_length(a.m) + 1, so the shift of Y below stays
    // small.
    if (a.x < b.x - bit_length(a.m) - 1) {
        return *this; // |a| < |b| / 2: a itself
    }
    // X = a.m * 2^(a.x - x), Y = b.m * 2^(b.x - x) with x the smaller exponent;
    // R2 = X mod 2Y, computed by modular powers when X is far larger.
    long x = a.x < b.x ? a.x : b.x;
    Z Y = b.m, twoY, R2, t;
    mpz_mul_2exp(Y.z, Y.z, static_cast<unsigned long>(b.x - x));
    // Reducing by 2Y rather than Y keeps the parity of the quotient, which is needed to break
    // ties. R2 >= Y means that the truncated quotient is odd.
    mpz_mul_2exp(twoY.z, Y.z, 1);
    Z two(2);
    // The power is taken modulo 2Y, so even a gap of millions between the exponents creates no
    // number much longer than Y.
    mpz_powm_ui(t.z, two.z, static_cast<unsigned long>(a.x - x), twoY.z);
    mpz_mul(R2.z, a.m.z, t.z);
    mpz_mod(R2.z, R2.z, twoY.z);
    bool odd = mpz_cmp(R2.z, Y.z) >= 0;
    Z R = R2;
    if (odd) {
        mpz_sub(R.z, R.z, Y.z);
    }
    // r = R or R - Y: nearest, ties to the even quotient
    Z twoR;
    mpz_mul_2exp(twoR.z, R.z, 1);
    int c = mpz_cmp(twoR.z, Y.z);
    Exact res;
    res.x = x;
    res.sign = sign;
    // Rounding the quotient up turns the remainder into R - Y, stored as the magnitude Y - R with
    // the sign flipped. For 5 rem 3: R2 = 5 mod 6 = 5, odd, R = 2, and 4 > 3 gives -1. For 3 rem 2
    // there is a tie with an odd quotient, so the result is -1 as well.
    if (c > 0 || (c == 0 && odd)) {
        mpz_sub(res.m.z, Y.z, R.z);
        res.sign = !sign;
    } else {
        res.m = R;
    }
    // A zero remainder takes the sign of the dividend, not that of the divisor.
    if (mpz_sgn(res.m.z) == 0) {
        set_zero(sign);
        return *this;
    }
    set_exact(*this, res, bits_);
    return *this;
}

IEEEFloat &IEEEFloat::round_to_integral()
{
    if (is_nan() || is_inf() || is_zero()) {
        return *this;
    }
    Exact v = exact_of(*this), r;
    round_to_int(v, rounding_, r);
    // A value that rounds to zero keeps its sign, so -0.25 rounded to nearest becomes -0.
    if (mpz_sgn(r.m.z) == 0) {
        set_zero(is_negative());
        return *this;
    }
    set_exact(*this, r, bits_);
    return *this;
}

IEEEFloat &IEEEFloat::min(const IEEEFloat &o)
{
    // A NaN in this float yields to o, and a NaN in o is ignored, so NaN survives only if both are
    // NaN. The last clause makes -0 the smaller zero, since an ordinary comparison treats the two
    // zeros as equal.
    if (is_nan() || (!o.is_nan() && o.less(*this)) || (is_zero() && o.is_zero() && o.is_negative())) {
        bits_ = o.bits_;
    }
    return *this;
}

IEEEFloat &IEEEFloat::max(const IEEEFloat &o)
{
    // The mirror of min: of two zeros the positive one wins, and a lone NaN loses.
    if (is_nan() || (!o.is_nan() && less(o)) || (is_zero() && o.is_zero() && !o.is_negative())) {
        bits_ = o.bits_;
    }
    return *this;
}

void IEEEFloat::convert(unsigned e, unsigned s)
{
    if (e == e_ && s == s_) {
        return;
    }
    // The result is built in a separate float because exact_of still needs the old widths and
    // bits. The rounding mode goes along, and special values are recreated in the new format
    // without passing through the rounding.
    IEEEFloat r(e, s, rounding_);
    if (is_nan()) {
        r.set_nan();
    } else if (is_inf()) {
        r.set_inf(is_negative());
    } else if (is_zero()) {
        r.set_zero(is_negative());
    } else {
        check_format(e, s);
        set_exact(r, exact_of(*this), r.bits_);
    }
    *this = r;
}

IEEEFloat IEEEFloat::from_number(const Number &value, unsigned e, unsigned s, int rounding_mode)
{
    check_format(e, s);
    IEEEFloat f(e, s, rounding_mode);
    if (value.is_zero()) {
        return f;
    }
    mpq_t q;
    mpq_init(q);
    value.to_mpq(q);
    Exact v;
    v.sign = mpq_sgn(q) < 0;
    Z num, den;
    mpz_abs(num.z, mpq_numref(q));
    mpz_set(den.z, mpq_denref(q));
    mpq_clear(q);
    // An integer needs no division and is already exact, however long it is; set_exact rounds it.
    if (mpz_cmp_ui(den.z, 1) == 0) {
        v.m = num;
    } else {
        // q = num / den: enough quotient bits plus a sticky bit
        long k = static_cast<long>(s) + 3 + static_cast<long>(mpz_sizeinbase(den.z, 2)) -
                 static_cast<long>(mpz_sizeinbase(num.z, 2)) + 1;
        long bias = bias_of(e);
        long sub_k = bias + static_cast<long>(s) + 3; // subnormal places
        if (k < sub_k &&
            k + static_cast<long>(mpz_sizeinbase(num.z, 2)) - 1 - static_cast<long>(mpz_sizeinbase(den.z, 2)) < -bias) {
            k = sub_k;
        }
        // A numerator far longer than the denominator would ask for a negative shift. Without any
        // shift the quotient merely has more bits than needed: 2^100 / 3 with s = 10 would give k
        // = -85.
        if (k < 0) {
            k = 0;
        }
        Z n = num, r;
        mpz_mul_2exp(n.z, n.z, static_cast<unsigned long>(k));
        mpz_tdiv_qr(v.m.z, r.z, n.z, den.z);
        v.x = -k;
        append_sticky(v, mpz_sgn(r.z) != 0);
    }
    set_exact(f, v, f.bits_);
    return f;
}

Number IEEEFloat::to_number() const
{
    if (is_nan()) {
        throw error("can't convert NaN to a Number");
    }
    if (is_inf()) {
        throw error("can't convert infinity to a Number");
    }
    // Both zeros map to the one rational zero, so the sign of -0 is lost.
    if (is_zero()) {
        return Number(0L);
    }
    Exact v = exact_of(*this);
    // The power of two is written out in full, so the exponent has to stay in a range that fits
    // the unsigned argument of power_of_two.
    if (v.x > INT_MAX / 2 || v.x < INT_MIN / 2) {
        throw error("reached limit on float precision");
    }
    Number r = from_z(v.m);
    if (v.x >= 0) {
        r *= Number::power_of_two(static_cast<unsigned>(v.x));
    } else {
        r /= Number::power_of_two(static_cast<unsigned>(-v.x));
    }
    if (v.sign) {
        r *= Number(-1L);
    }
    return r;
}

Number IEEEFloat::to_integer(unsigned width) const
{
    if (is_nan() || is_inf() || is_zero()) {
        return Number(0L);
    }
    Exact v = exact_of(*this), r;
    // Width 0 means a plain integer, truncated toward zero. Any other width rounds by the float's
    // own mode and keeps only the low bits.
    round_to_int(v, width == 0 ? static_cast<int>(RTZ) : rounding_, r);
    if (width > 0) {
        // The integer is then a multiple of 2^width, so its low bits are all zero. Returning early
        // also avoids an enormous shift.
        if (r.x >= static_cast<long>(width)) {
            return Number(0L);
        }
        mpz_mul_2exp(r.m.z, r.m.z, static_cast<unsigned long>(r.x));
        mpz_fdiv_r_2exp(r.m.z, r.m.z, width);
    } else {
        if (r.x > INT_MAX / 2) {
            throw error("reached limit on float precision");
        }
        mpz_mul_2exp(r.m.z, r.m.z, static_cast<unsigned long>(r.x));
    }
    // The reduction worked on the magnitude and the sign is applied after it. With width 8, 300
    // gives 44 and -300 gives -44.
    if (r.sign) {
        mpz_neg(r.m.z, r.m.z);
    }
    return from_z(r.m);
}

std::string IEEEFloat::to_decimal_string() const
{
    if (e_ == 0) {
        return "0";
    }
    if (is_nan()) {
        throw error("can't convert NaN to float str");
    }
    if (is_inf()) {
        throw error("can't convert Infinity to float str");
    }
    if (is_zero()) {
        return is_negative() ? "-0" : "0";
    }
    Exact ex = exact_of(*this);
    if (ex.x > INT_MAX / 2 || ex.x < INT_MIN / 2) {
        throw error("reached limit on float precision");
    }
    // v and the half-way points to its neighbours, as exact rationals
    auto pow2 = [](long k) {
        Number p = Number::power_of_two(static_cast<unsigned>(k < 0 ? -k : k));
        if (k < 0) {
            Number one(1L);
            one /= p;
            return one;
        }
        return p;
    };
    Number v = from_z(ex.m);
    v *= pow2(ex.x);
    // u is the distance to the next float up, one unit in the last place of m.
    Number u = pow2(ex.x);
    Number high = v;
    high += u;
    Number low = v;
    {
        // the predecessor lies in the binade below when the fraction is 0
        bool frac_zero = mpz_scan1(ex.m.z, 0) >= s_;
        bool normal = mpz_tstbit(ex.m.z, s_) != 0;
        // For the smallest normal exponent the predecessor is a subnormal with the same spacing,
        // so the gap below is halved only above that exponent.
        bool above_min = ex.x + static_cast<long>(s_) > 1 - bias_of(e_);
        Number d = u;
        if (frac_zero && normal && above_min) {
            d /= Number(2L);
        }
        low -= d;
    }
    Number lo_mid = low;
    lo_mid += v;
    lo_mid /= Number(2L);
    Number hi_mid = high;
    hi_mid += v;
    hi_mid /= Number(2L);
    Number T(1L);
    long c = 0;
    // T becomes the smallest power of ten, from 1 up, that is not below hi_mid. v / T is then
    // below 1, and c counts the digits before the decimal point.
    while (T < hi_mid) {
        T *= Number(10L);
        ++c;
    }
    std::string digits;
    Number f = v;
    f /= T;
    Number D(10L), A(0L);
    bool increment = false;
    while (true) {
        // Each turn moves one decimal digit of v / T in front of the point and removes it from f,
        // all in exact arithmetic.
        f *= Number(10L);
        mpq_t qq;
        mpq_init(qq);
        f.to_mpq(qq);
        Z fl;
        mpz_fdiv_q(fl.z, mpq_numref(qq), mpq_denref(qq));
        mpq_clear(qq);
        long digit = static_cast<long>(mpz_get_ui(fl.z));
        f -= Number(digit);
        digits.push_back(static_cast<char>('0' + digit));
        // step is the place value of the current digit. A becomes the digits so far read as a
        // number and U is that number plus one step, so A <= v < U holds in each turn.
        Number step = T;
        step /= D;
        Number U = step;
        U *= Number(digit + 1);
        U += A;
        Number add = step;
        add *= Number(digit);
        A += add;
        // The comparisons are strict, so a text exactly half-way between two floats is never
        // accepted and reading it back cannot depend on a tie rule. The loop ends at the latest
        // when A reaches v itself.
        if (lo_mid < A) {
            if (U < hi_mid) {
                // of two admissible candidates the one farther from v; A
                // at equal distance
                Number da = v;
                da -= A;
                Number du = U;
                du -= v;
                increment = da < du;
            }
            break;
        }
        // For 0.1 with e = 5 and s = 10, v is about 0.0999756 and hi_mid about 0.1000061. The
        // first digit is 0 and U = 0.1 is already inside, so the digit goes up to 1 and the text
        // is 0.1.
        if (U < hi_mid) {
            increment = true;
            break;
        }
        D *= Number(10L);
    }
    if (increment) {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') {
            digits[i - 1] = '0';
            --i;
        }
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            ++c;
        } else {
            ++digits[i - 1];
        }
    }
    std::string out = is_negative() ? "-" : "";
    // The digits may stop before the decimal point is reached, and zeros fill the missing places:
    // 100 yields the single digit 1 with c = 3, hence "100".
    if (static_cast<long>(digits.size()) <= c) {
        out += digits;
        out.append(static_cast<std::size_t>(c) - digits.size(), '0');
        return out;
    }
    out += c == 0 ? "0" : digits.substr(0, static_cast<std::size_t>(c));
    out += ".";
    out += digits.substr(static_cast<std::size_t>(c));
    return out;
}

std::string IEEEFloat::to_string() const
{
    std::string out = "[" + std::to_string(e_) + ":" + std::to_string(s_) + "]";
    if (e_ == 0) {
        return out + "+0{0}";
    }
    if (is_nan()) {
        out += "NaN";
    } else if (is_inf()) {
        out += is_negative() ? "-Inf" : "+Inf";
    } else {
        std::string d = to_decimal_string();
        if (d[0] != '-') {
            out += "+";
        }
        out += d;
    }
    out += "{";
    // The bits are printed from the sign down, with an underscore before the exponent and before
    // the fraction. With e = 8 and s = 23, 1.0 prints as [8:23]+1{0_01111111_ followed by 23 zeros
    // and a closing brace.
    for (unsigned i = e_ + s_ + 1; i-- > 0;) {
        if (i == e_ + s_ - 1 || (i == s_ - 1 && s_ > 0)) {
            out += "_";
        }
        out += bits_.test_bit(i) ? "1" : "0";
    }
    return out + "}";
}

void IEEEFloat::round_and_pack(unsigned e, unsigned s, int mode, bool sign, const Number &exponent,
                               const Number &significand, Number &out)
{
    Exact v;
    v.sign = sign;
    Number m = significand;
    // A negative significand is folded into the sign, so a set sign flag together with a negative
    // significand gives a positive value.
    if (m.sign() < 0) {
        v.sign = !v.sign;
        m *= Number(-1L);
    }
    to_z(m, v.m);
    long x = 0;
    if (!exponent.get_int(x) || x > INT_MAX / 2 || x < INT_MIN / 2) {
        throw error("reached limit on float precision");
    }
    // The significand counts units of 2^-s: with s = 23, significand 2^23 and exponent 0 pack to
    // 1.0.
    v.x = x - static_cast<long>(s);
    round_exact(e, s, mode, v, out);
}

} // namespace qsol

// The binary32 and binary64 kernels: one template over the format.
#include "smt/utils/SoftFloat.h"

#include <utility>

namespace qsol {

thread_local std::uint8_t sf_exception_flags = 0;
thread_local std::uint8_t sf_tininess_before_rounding = 0;

void sf_raise(std::uint8_t flags) { sf_exception_flags |= flags; }

namespace {

using u128 = unsigned __int128;

int bit_length(u128 m)
{
    int n = 0;
    while (m) {
        ++n;
        m >>= 1;
    }
    return n;
}

// Floor square root, bit by bit.
u128 isqrt(u128 n)
{
    u128 r = 0, bit = u128(1) << 126;
    while (bit > n) {
        bit >>= 2;
    }
    while (bit) {
        if (n >= r + bit) {
            n -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return r;
}

// Kernel codes: 0 nearest-even, 1 toward -inf, 2 toward +inf, 3 toward zero.
bool round_up(int mode, bool sign, bool lsb, bool rbit, bool sticky)
{
    switch (mode) {
    case 0:
        return rbit && (sticky || lsb);
    case 1:
        return sign && (rbit || sticky);
    case 2:
        return !sign && (rbit || sticky);
    default:
        return false;
    }
}

template <unsigned E, unsigned S, typename U> struct Kernel {
    static constexpr int BIAS = (1 << (E - 1)) - 1;
    static constexpr int EMIN = 1 - BIAS;
    static constexpr U SIGN = U(1) << (E + S);
    static constexpr U EXP = ((U(1) << E) - 1) << S;
    static constexpr U FRAC = (U(1) << S) - 1;
    static constexpr U QUIET = U(1) << (S - 1);

    // A finite value: m * 2^x.
    struct V {
        bool sign;
        u128 m;
        int x;
    };

    static bool sign(U a) { return (a & SIGN) != 0; }
    static bool is_nan(U a) { return (a & EXP) == EXP && (a & FRAC) != 0; }
    static bool is_snan(U a) { return is_nan(a) && !(a & QUIET); }
    static bool is_inf(U a) { return (a & ~SIGN) == EXP; }
    static bool is_zero(U a) { return (a & ~SIGN) == 0; }
    static bool is_subnormal(U a) { return (a & EXP) == 0 && !is_zero(a); }
    static U inf(bool neg) { return EXP | (neg ? SIGN : 0); }
    static U zero(bool neg) { return neg ? SIGN : 0; }
    static U default_nan() { return SIGN | EXP | 1; }

    static V unpack(U a)
    {
        unsigned field = static_cast<unsigned>((a & EXP) >> S);
        V v{sign(a), a & FRAC, (field ? static_cast<int>(field) : 1) - BIAS - static_cast<int>(S)};
        if (field) {
            v.m |= u128(1) << S;
        }
        return v;
    }

    static U propagate(U a, U b)
    {
        U qa = a | QUIET, qb = b | QUIET;
        if (is_snan(a) || is_snan(b)) {
            sf_raise(SF_INVALID);
        }
        auto larger = [&]() {
            U ma = qa & ~SIGN, mb = qb & ~SIGN;
            if (ma != mb) {
                return ma > mb ? qa : qb;
            }
            return sign(qa) ? qb : qa;
        };
        if (is_snan(a)) {
            return !is_nan(b) ? qa : is_snan(b) ? larger() : qb;
        }
        if (is_nan(a)) {
            return is_nan(b) && !is_snan(b) ? larger() : qa;
        }
        return qb;
    }

    // Cuts m * 2^x (plus a sticky part below 2^x) at the place 2^lsb.
    static void cut(u128 m, int x, bool sticky, int lsb, u128 &q, bool &rbit, bool &st)
    {
        if (lsb <= x) {
            q = m << (x - lsb);
            rbit = false;
            st = sticky;
            return;
        }
        int d = lsb - x;
        q = d >= 128 ? 0 : m >> d;
        rbit = d - 1 < 128 && ((m >> (d - 1)) & 1);
        u128 low = d - 1 >= 128 ? m : (m & ((u128(1) << (d - 1)) - 1));
        st = sticky || low != 0;
    }

    // Rounds (m + a sticky part below its last bit) * 2^x and packs it.
    static U round_pack(bool neg, u128 m, int x, bool sticky, int mode)
    {
        if (m == 0 && !sticky) {
            return zero(neg);
        }
        int msb = x + bit_length(m) - 1;
        int lsb = (msb < EMIN ? EMIN : msb) - static_cast<int>(S);
        u128 q;
        bool rbit, st;
        cut(m, x, sticky, lsb, q, rbit, st);
        bool inexact = rbit || st;
        bool tiny = false;
        if (msb < EMIN) {
            if (sf_tininess_before_rounding) {
                tiny = true;
            } else {
                // tiny unless rounding with an unbounded exponent reaches 2^EMIN
                u128 qu;
                bool ru, su;
                cut(m, x, sticky, msb - static_cast<int>(S), qu, ru, su);
                qu += round_up(mode, neg, qu & 1, ru, su) ? 1 : 0;
                tiny = !(msb == EMIN - 1 && (qu >> (S + 1)));
            }
        }
        if (round_up(mode, neg, q & 1, rbit, st)) {
            ++q;
            if (q >> (S + 1)) {
                q >>= 1;
                ++lsb;
            }
        }
        long biased = (q >> S) ? static_cast<long>(lsb) + S + BIAS : 0;
        if (biased >= (1L << E) - 1) {
            sf_raise(SF_OVERFLOW | SF_INEXACT);
            bool to_inf = mode == 0 || (mode == 2 && !neg) || (mode == 1 && neg);
            return to_inf ? inf(neg) : (inf(neg) - 1);
        }
        if (inexact) {
            sf_raise(SF_INEXACT | (tiny ? SF_UNDERFLOW : 0));
        }
        return zero(neg) | (static_cast<U>(biased) << S) | (static_cast<U>(q) & FRAC);
    }

    // Shifts m so that its top bit is bit 63.
    static void normalise(V &v)
    {
        int shift = 64 - bit_length(v.m);
        v.m <<= shift;
        v.x -= shift;
    }

    static U add(U a, U b, int mode, bool subtract)
    {
        if (is_nan(a) || is_nan(b)) {
            return propagate(a, b);
        }
        bool bs = sign(b) != subtract;
        if (is_inf(a)) {
            if (is_inf(b) && sign(a) != bs) {
                sf_raise(SF_INVALID);
                return default_nan();
            }
            return a;
        }
        if (is_inf(b)) {
            return inf(bs);
        }
        V va = unpack(a), vb = unpack(b);
        vb.sign = bs;
        if (va.m == 0 && vb.m == 0) {
            return zero(va.sign == vb.sign ? va.sign : mode == 1);
        }
        if (va.m == 0) {
            return (b & ~SIGN) | zero(bs);
        }
        if (vb.m == 0) {
            return a;
        }
        normalise(va);
        normalise(vb);
        if (vb.x > va.x || (vb.x == va.x && vb.m > va.m)) {
            std::swap(va, vb);
        }
        bool same = va.sign == vb.sign;
        if (va.x - vb.x > static_cast<int>(S) + 3) {
            // the small operand only decides the direction of the rounding
            u128 m = (va.m << 3) - (same ? 0 : 1);
            return round_pack(va.sign, m, va.x - 3, true, mode);
        }
        u128 big = va.m << (va.x - vb.x);
        u128 sum = same ? big + vb.m : big - vb.m;
        if (sum == 0) {
            return zero(mode == 1);
        }
        return round_pack(va.sign, sum, vb.x, false, mode);
    }

    static U mul(U a, U b, int mode)
    {
        if (is_nan(a) || is_nan(b)) {
            return propagate(a, b);
        }
        bool neg = sign(a) != sign(b);
        if ((is_inf(a) && is_zero(b)) || (is_zero(a) && is_inf(b))) {
            sf_raise(SF_INVALID);
            return default_nan();
        }
        if (is_inf(a) || is_inf(b)) {
            return inf(neg);
        }
        V va = unpack(a), vb = unpack(b);
        return round_pack(neg, va.m * vb.m, va.x + vb.x, false, mode);
    }

    static U div(U a, U b, int mode)
    {
        if (is_nan(a) || is_nan(b)) {
            return propagate(a, b);
        }
        bool neg = sign(a) != sign(b);
        if ((is_inf(a) && is_inf(b)) || (is_zero(a) && is_zero(b))) {
            sf_raise(SF_INVALID);
            return default_nan();
        }
        if (is_inf(a)) {
            return inf(neg);
        }
        if (is_zero(b)) {
            sf_raise(SF_DIVBYZERO);
            return inf(neg);
        }
        if (is_inf(b) || is_zero(a)) {
            return zero(neg);
        }
        V va = unpack(a), vb = unpack(b);
        normalise(va);
        normalise(vb);
        const int k = 60; // quotient bits beyond the leading one: plenty
        u128 num = va.m << k;
        u128 q = num / vb.m, r = num % vb.m;
        return round_pack(neg, q, va.x - vb.x - k, r != 0, mode);
    }

    static U sqrt(U a, int mode)
    {
        if (is_nan(a)) {
            return propagate(a, a);
        }
        if (is_zero(a) || (is_inf(a) && !sign(a))) {
            return a;
        }
        if (sign(a)) {
            sf_raise(SF_INVALID);
            return default_nan();
        }
        V v = unpack(a);
        int shift = 120 - bit_length(v.m);
        if ((v.x - shift) % 2 != 0) {
            --shift;
        }
        u128 m = v.m << shift;
        u128 r = isqrt(m);
        return round_pack(false, r, (v.x - shift) / 2, r * r != m, mode);
    }

    static U rem(U a, U b, int mode)
    {
        if (is_nan(a) || is_nan(b)) {
            return propagate(a, b);
        }
        if (is_inf(a) || is_zero(b)) {
            sf_raise(SF_INVALID);
            return default_nan();
        }
        if (is_inf(b) || is_zero(a)) {
            return a;
        }
        V va = unpack(a), vb = unpack(b);
        u128 Y, R2;
        int x;
        if (va.x >= vb.x) {
            Y = vb.m;
            R2 = va.m % (2 * Y);
            for (int i = 0; i < va.x - vb.x; ++i) {
                R2 <<= 1;
                if (R2 >= 2 * Y) {
                    R2 -= 2 * Y;
                }
            }
            x = vb.x;
        } else {
            int msb_a = va.x + bit_length(va.m) - 1, msb_b = vb.x + bit_length(vb.m) - 1;
            if (msb_a < msb_b - 1) {
                return a; // below half of b
            }
            Y = vb.m << (vb.x - va.x);
            R2 = va.m % (2 * Y);
            x = va.x;
        }
        bool odd = R2 >= Y;
        u128 R = odd ? R2 - Y : R2;
        bool neg = va.sign;
        u128 res = R;
        if (2 * R > Y || (2 * R == Y && odd)) {
            res = Y - R;
            neg = !neg;
        }
        if (res == 0) {
            return zero(va.sign);
        }
        return round_pack(neg, res, x, false, mode);
    }

    static U round_to_int(U a, int mode)
    {
        if (is_nan(a)) {
            return propagate(a, a);
        }
        if (is_inf(a) || is_zero(a)) {
            return a;
        }
        V v = unpack(a);
        if (v.x >= 0) {
            return a;
        }
        u128 q;
        bool rbit, st;
        cut(v.m, v.x, false, 0, q, rbit, st);
        if (rbit || st) {
            sf_raise(SF_INEXACT);
        }
        q += round_up(mode, v.sign, q & 1, rbit, st) ? 1 : 0;
        std::uint8_t saved = sf_exception_flags;
        U r = round_pack(v.sign, q, 0, false, mode);
        sf_exception_flags = saved;
        return r;
    }

    // -1 less, 0 equal, 1 greater, 2 unordered (raising invalid as asked).
    static int compare(U a, U b, bool signaling)
    {
        if (is_nan(a) || is_nan(b)) {
            if (signaling || is_snan(a) || is_snan(b)) {
                sf_raise(SF_INVALID);
            }
            return 2;
        }
        if (is_zero(a) && is_zero(b)) {
            return 0;
        }
        if (a == b) {
            return 0;
        }
        if (sign(a) != sign(b)) {
            return sign(a) ? -1 : 1;
        }
        bool less = sign(a) ? (a & ~SIGN) > (b & ~SIGN) : a < b;
        return less ? -1 : 1;
    }
};

using K32 = Kernel<8, 23, std::uint32_t>;
using K64 = Kernel<11, 52, std::uint64_t>;

} // namespace

f32 f32_add(f32 a, f32 b, int mode) { return K32::add(a, b, mode, false); }
f32 f32_sub(f32 a, f32 b, int mode) { return K32::add(a, b, mode, true); }
f32 f32_mul(f32 a, f32 b, int mode) { return K32::mul(a, b, mode); }
f32 f32_div(f32 a, f32 b, int mode) { return K32::div(a, b, mode); }
f32 f32_rem(f32 a, f32 b, int mode) { return K32::rem(a, b, mode); }
f32 f32_sqrt(f32 a, int mode) { return K32::sqrt(a, mode); }
f32 f32_round_to_int(f32 a, int mode) { return K32::round_to_int(a, mode); }
bool f32_eq(f32 a, f32 b) { return K32::compare(a, b, false) == 0; }
bool f32_eq_signaling(f32 a, f32 b) { return K32::compare(a, b, true) == 0; }
bool f32_le(f32 a, f32 b)
{
    int c = K32::compare(a, b, true);
    return c == -1 || c == 0;
}
bool f32_lt(f32 a, f32 b) { return K32::compare(a, b, true) == -1; }
bool f32_le_quiet(f32 a, f32 b)
{
    int c = K32::compare(a, b, false);
    return c == -1 || c == 0;
}
bool f32_lt_quiet(f32 a, f32 b) { return K32::compare(a, b, false) == -1; }

f64 f64_add(f64 a, f64 b, int mode) { return K64::add(a, b, mode, false); }
f64 f64_sub(f64 a, f64 b, int mode) { return K64::add(a, b, mode, true); }
f64 f64_mul(f64 a, f64 b, int mode) { return K64::mul(a, b, mode); }
f64 f64_div(f64 a, f64 b, int mode) { return K64::div(a, b, mode); }
f64 f64_rem(f64 a, f64 b, int mode) { return K64::rem(a, b, mode); }
f64 f64_sqrt(f64 a, int mode) { return K64::sqrt(a, mode); }
f64 f64_round_to_int(f64 a, int mode) { return K64::round_to_int(a, mode); }
bool f64_eq(f64 a, f64 b) { return K64::compare(a, b, false) == 0; }
bool f64_eq_signaling(f64 a, f64 b) { return K64::compare(a, b, true) == 0; }
bool f64_le(f64 a, f64 b)
{
    int c = K64::compare(a, b, true);
    return c == -1 || c == 0;
}
bool f64_lt(f64 a, f64 b) { return K64::compare(a, b, true) == -1; }
bool f64_le_quiet(f64 a, f64 b)
{
    int c = K64::compare(a, b, false);
    return c == -1 || c == 0;
}
bool f64_lt_quiet(f64 a, f64 b) { return K64::compare(a, b, false) == -1; }

f64 f32_to_f64(f32 a)
{
    if (K32::is_nan(a)) {
        if (K32::is_snan(a)) {
            sf_raise(SF_INVALID);
        }
        return (K32::sign(a) ? K64::SIGN : 0) | K64::EXP | K64::QUIET | (f64(a & K32::FRAC) << 29);
    }
    if (K32::is_inf(a)) {
        return K64::inf(K32::sign(a));
    }
    if (K32::is_zero(a)) {
        return K64::zero(K32::sign(a));
    }
    K32::V v = K32::unpack(a);
    return K64::round_pack(v.sign, v.m, v.x, false, 0);
}

f32 f64_to_f32(f64 a, int mode)
{
    if (K64::is_nan(a)) {
        if (K64::is_snan(a)) {
            sf_raise(SF_INVALID);
        }
        return (K64::sign(a) ? K32::SIGN : 0) | K32::EXP | K32::QUIET | static_cast<f32>((a & K64::FRAC) >> 29);
    }
    if (K64::is_inf(a)) {
        return K32::inf(K64::sign(a));
    }
    if (K64::is_zero(a)) {
        return K32::zero(K64::sign(a));
    }
    K64::V v = K64::unpack(a);
    return K32::round_pack(v.sign, v.m, v.x, false, mode);
}

bool f32_is_nan(f32 a) { return K32::is_nan(a); }
bool f32_is_signaling_nan(f32 a) { return K32::is_snan(a); }
bool f32_is_inf(f32 a) { return K32::is_inf(a); }
bool f32_is_zero(f32 a) { return K32::is_zero(a); }
bool f32_is_subnormal(f32 a) { return K32::is_subnormal(a); }
f32 f32_propagate_nan(f32 a, f32 b) { return K32::propagate(a, b); }
f32 f32_default_nan() { return K32::default_nan(); }
f32 f32_infinity() { return K32::inf(false); }
f32 f32_negate(f32 a) { return a ^ K32::SIGN; }
bool f32_sign(f32 a) { return K32::sign(a); }
f32 f32_set_sign(f32 a, bool negative) { return (a & ~K32::SIGN) | (negative ? K32::SIGN : 0); }

bool f64_is_nan(f64 a) { return K64::is_nan(a); }
bool f64_is_signaling_nan(f64 a) { return K64::is_snan(a); }
bool f64_is_inf(f64 a) { return K64::is_inf(a); }
bool f64_is_zero(f64 a) { return K64::is_zero(a); }
bool f64_is_subnormal(f64 a) { return K64::is_subnormal(a); }
f64 f64_propagate_nan(f64 a, f64 b) { return K64::propagate(a, b); }
f64 f64_default_nan() { return K64::default_nan(); }
f64 f64_infinity() { return K64::inf(false); }
f64 f64_negate(f64 a) { return a ^ K64::SIGN; }
bool f64_sign(f64 a) { return K64::sign(a); }
f64 f64_set_sign(f64 a, bool negative) { return (a & ~K64::SIGN) | (negative ? K64::SIGN : 0); }

} // namespace qsol

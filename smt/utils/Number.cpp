// Exact rationals with a machine-word fast path and a GMP big form.
//
// Machine-form arithmetic works in double width (a 128-bit integer on 64-bit
// builds) and checks every result against MIN+1 .. MAX; on overflow the
// target switches to the big form and the operation is redone with GMP.
// Cross-reduction by gcds before multiplying keeps results canonical without
// a final gcd; the big form's sums and products go through GMP's rational
// operations, which reduce the same way (by the gcd of the denominators, by
// the cross gcds) instead of taking the gcd of the full result. The big form
// is never folded back by arithmetic.
#include "smt/utils/Number.h"

#include "smt/utils/Exception.h"

#include <climits>
#include <new>
#include <cstring>
#include <ostream>
#include <type_traits>

namespace qsol {

namespace {

using Wide = std::conditional_t<sizeof(long) == 8, __int128, long long>;

// A value is held either in two words, a_ over b_, or as a heap-allocated GMP rational whose
// pointer sits in a_ while b_ is 0. Arithmetic tries the words first and turns to the big form
// when a result does not fit; a target that is already big stays big, apart from a few paths that
// rebuild or release it. Both forms are kept canonical, with a positive denominator and no common
// factor, which comparison and hashing rely on. The big-form helpers share static scratch
// integers, so nested calls must use different slots.
constexpr long MINW = LONG_MIN;
constexpr long MAXW = LONG_MAX;

// MIN itself is excluded, so every value in machine form can be negated without overflow.
bool fits_word(Wide v) { return v > static_cast<Wide>(MINW) && v <= static_cast<Wide>(MAXW); }

// Three scratch integers for big-form temporaries, alive for the whole process.
struct Scratch {
    mpz_t z[3];
    Scratch()
    {
        for (auto &x : z) {
            mpz_init(x);
        }
    }
    ~Scratch()
    {
        for (auto &x : z) {
            mpz_clear(x);
        }
    }
};

// The slots belong to whichever function is running. canonicalize and power_of_two use slot 0 and
// less_slow uses all three, while the bit operations keep their values in 1 and 2, because
// building the result may call canonicalize. A new caller must respect this split.
mpz_ptr scratch(int i)
{
    static Scratch s;
    return s.z[i];
}

// A machine-form value n/d (canonical) as a GMP rational, for the big-form
// arithmetic's other operand: valid until the next call.
mpq_srcptr small_mpq(long n, long d)
{
    static struct Holder {
        mpq_t q;
        Holder() { mpq_init(q); }
        ~Holder() { mpq_clear(q); }
    } h;
    // GMP's rational functions expect canonical operands, so n and d are stored as they are, and
    // the caller must have reduced them.
    mpz_set_si(mpq_numref(h.q), n);
    mpz_set_si(mpq_denref(h.q), d);
    return h.q;
}

bool fits_machine_mpz(mpz_srcptr z) { return mpz_fits_slong_p(z) && mpz_cmp_si(z, MINW) != 0; }

} // namespace

// ---- construction and assignment --------------------------------------------

Number::Number(long v) : a_(v), b_(1)
{
    if (v == MINW) {
        set_big_from_words(v, 1);
    }
}

Number::Number(const mpq_t q) : a_(0), b_(1)
{
    if (fits_machine_mpz(mpq_numref(q)) && fits_machine_mpz(mpq_denref(q))) {
        a_ = mpz_get_si(mpq_numref(q));
        b_ = mpz_get_si(mpq_denref(q));
        // A denominator of 0 in the words would mark the big form and turn a_ into a pointer, so
        // it is replaced by 1.
        if (b_ == 0) {
            b_ = 1;
        }
    } else {
        assign_mpz_pair(mpq_numref(q), mpq_denref(q));
    }
    canonicalize();
}

void Number::copy_big(const Number &o)
{
    // The target must not own a big form, since assign_mpz_pair overwrites a_ without freeing
    // anything.
    b_ = 1;
    assign_mpz_pair(o.bnum(), o.bden());
}

Number &Number::assign_slow(const Number &o)
{
    if (this == &o) {
        return *this;
    }
    if (!o.is_big()) {
        if (!is_big()) {
            a_ = o.a_;
            b_ = o.b_;
        } else {
            // A big target keeps its form and reuses its GMP storage, even for a small value.
            mpz_set_si(bnum(), o.a_);
            mpz_set_si(bden(), o.b_);
        }
        return *this;
    }
    if (!is_big()) {
        assign_mpz_pair(o.bnum(), o.bden());
    } else {
        mpz_set(bnum(), o.bnum());
        mpz_set(bden(), o.bden());
    }
    return *this;
}

Number &Number::operator=(long v)
{
    if (is_big()) {
        mpz_set_si(bnum(), v);
        mpz_set_ui(bden(), 1);
    } else if (v == MINW) {
        // MIN cannot be held in the words and gets a big form instead.
        set_big_from_words(v, 1);
    } else {
        a_ = v;
        b_ = 1;
    }
    return *this;
}


void Number::release_big()
{
    if (is_big()) {
        mpq_ptr q = big();
        mpq_clear(q);
        delete q;
        // The number is left as a valid machine-form 0, so it can be used or assigned again at
        // once.
        a_ = 0;
        b_ = 1;
    }
}

// Switches a machine-form number to a fresh big form holding n/d.
void Number::set_big_from_words(long n, long d)
{
    // n and d are passed by value, so make_big can hand over a_ and b_ although both are
    // overwritten here. An existing big form is not released.
    mpq_ptr q = new __mpq_struct;
    mpz_init_set_si(mpq_numref(q), n);
    mpz_init_set_si(mpq_denref(q), d);
    a_ = reinterpret_cast<long>(q);
    b_ = 0;
}

// Makes this (machine form) a big form with copies of n and d.
void Number::assign_mpz_pair(mpz_srcptr n, mpz_srcptr d)
{
    mpq_ptr q = new __mpq_struct;
    mpz_init_set(mpq_numref(q), n);
    mpz_init_set(mpq_denref(q), d);
    a_ = reinterpret_cast<long>(q);
    b_ = 0;
}

void Number::set_fraction(const mpz_t num, const mpz_t den)
{
    // The old form is freed first, so num and den must not point into this number.
    release_big();
    assign_mpz_pair(num, den);
    canonicalize();
}

void Number::make_big()
{
    if (!is_big()) {
        set_big_from_words(a_, b_);
    }
}

bool Number::normalize_overflow()
{
    // Used after the words were changed directly: a MIN in either of them moves the number to the
    // big form, and the result tells whether that happened.
    if (!is_big() && (a_ == MINW || b_ == MINW)) {
        make_big();
        return true;
    }
    return false;
}

void Number::canonicalize()
{
    if (!is_big()) {
        if (a_ == 0) {
            b_ = 1;
            return;
        }
        // The gcd is never negative, so dividing keeps both signs, and a negative denominator is
        // then turned round: 6/-4 becomes 3/-2 and then -3/2.
        long g = gcd(a_, b_);
        if (g > 1) {
            a_ /= g;
            b_ /= g;
        }
        if (b_ < 0) {
            a_ = -a_;
            b_ = -b_;
        }
        return;
    }
    if (mpz_sgn(bnum()) == 0) {
        mpz_set_ui(bden(), 1);
        return;
    }
    // With a denominator of 1 or -1 there is nothing to divide out, which saves a gcd for
    // integers.
    if (mpz_cmpabs_ui(bden(), 1) != 0) {
        mpz_ptr g = scratch(0);
        mpz_gcd(g, bnum(), bden());
        mpz_divexact(bnum(), bnum(), g);
        mpz_divexact(bden(), bden(), g);
    }
    if (mpz_sgn(bden()) < 0) {
        mpz_neg(bnum(), bnum());
        mpz_neg(bden(), bden());
    }
}

// ---- parsing ------------------------------------------------------------------

Number Number::from_str(const std::string &text)
{
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        i = 1;
    }
    const unsigned long limit = static_cast<unsigned long>(MAXW) / 10;
    // MAX ends in 7 and the magnitude of MIN in 8, so the last digit allowed at the limit depends
    // on the sign.
    const unsigned long last = negative ? 8 : 7;
    unsigned long value = 0;
    std::size_t j = i;
    for (; j < text.size(); ++j) {
        char c = text[j];
        if (c < '0' || c > '9') {
            break;
        }
        unsigned long d = static_cast<unsigned long>(c - '0');
        // Testing before the multiplication keeps value * 10 + d inside the range. A digit that
        // would pass it ends the loop, and the whole text is read again by GMP.
        if (value < limit || (value == limit && d <= last)) {
            value = value * 10 + d;
        } else {
            break;
        }
    }
    if (j == text.size()) {
        if (negative) {
            // The magnitude of MIN does not fit a long, so it cannot be converted and then negated
            // like the others.
            if (value == static_cast<unsigned long>(MAXW) + 1) {
                return Number(MINW);
            }
            return Number(-static_cast<long>(value));
        }
        return Number(static_cast<long>(value));
    }
    std::string slow = text;
    std::size_t dot = text.find('.');
    if (dot != std::string::npos) {
        std::string after = text.substr(dot + 1);
        // A decimal becomes a fraction over a power of ten: "1.25" turns into "125/100", which
        // canonicalizes to 5/4.
        slow = text.substr(0, dot) + after + "/1" + std::string(after.size(), '0');
    }
    mpq_t q;
    mpq_init(q);
    // The denominator is checked before mpq_canonicalize, which would otherwise divide by zero.
    bool ok = mpq_set_str(q, slow.c_str(), 10) == 0 && mpz_sgn(mpq_denref(q)) != 0;
    if (!ok) {
        mpq_clear(q);
        throw Exception("invalid argument to Number::from_str: " + text);
    }
    mpq_canonicalize(q);
    Number r(q);
    mpq_clear(q);
    return r;
}

// ---- gcd and powers ---------------------------------------------------------------

long Number::gcd(long a, long b)
{
    // Binary gcd: shifts and subtractions only.
    unsigned long x = a < 0 ? 0ul - static_cast<unsigned long>(a) : static_cast<unsigned long>(a);
    // Negating in unsigned arithmetic gives the right magnitude even for MIN, where a signed
    // negation would overflow.
    unsigned long y = b < 0 ? 0ul - static_cast<unsigned long>(b) : static_cast<unsigned long>(b);
    // The gcd with 0 is the other operand's magnitude, and that of two zeros is 0.
    if (x == 0 || y == 0) {
        return static_cast<long>(x | y);
    }
    // The common factors of two are set aside and restored at the end. For 12 and 18: shift = 1, x
    // = 3, y = 9; the differences 6 and then 0 leave x = 3, and 3 << 1 = 6.
    const int shift = __builtin_ctzl(x | y);
    x >>= __builtin_ctzl(x);
    do {
        y >>= __builtin_ctzl(y);
        if (x > y) {
            const unsigned long t = x;
            x = y;
            y = t;
        }
        // Both are odd here, so the difference is even and the next turn can shift at least one
        // bit away.
        y -= x;
    } while (y != 0);
    return static_cast<long>(x << shift);
}

Number Number::power_of_two(unsigned k)
{
    if (k < W - 2) {
        return Number(1L << k);
    }
    mpz_ptr z = scratch(0);
    mpz_set_ui(z, 1);
    mpz_mul_2exp(z, z, k);
    Number r;
    // Larger powers are built in GMP and still return to the words when they fit. The mpz_set
    // happens before slot 0 can be used for anything else.
    if (fits_machine_mpz(z)) {
        r.a_ = mpz_get_si(z);
    } else {
        r.set_big_from_words(0, 1);
        mpz_set(r.bnum(), z);
    }
    return r;
}

void Number::set_power_of_two(unsigned k) { *this = power_of_two(k); }

// ---- arithmetic ---------------------------------------------------------------------

void Number::add_sub(const Number &o, bool subtract)
{
    if (!is_big() && !o.is_big()) {
        // The words are copied first, so the operation also works when o is this same number.
        long p = a_, q = b_, r = o.a_, s = o.b_;
        if (q == 1 && s == 1) {
            Wide t = subtract ? static_cast<Wide>(p) - r : static_cast<Wide>(p) + r;
            if (fits_word(t)) {
                a_ = static_cast<long>(t);
                return;
            }
        } else {
            // With g the gcd of the denominators, only g can still share a factor with the new
            // numerator. For 1/6 + 1/10: g = 2, t = 1 * 5 + 1 * 3 = 8, g2 = 2, and the result is 4
            // over 3 * 5, or 4/15.
            long g = q == 1 ? 1 : gcd(q, s);
            long q1 = q / g, s1 = s / g;
            // Each product stays below 2^126 with 64-bit words, so even their sum fits the wide
            // type.
            Wide t = subtract ? static_cast<Wide>(p) * s1 - static_cast<Wide>(r) * q1
                              : static_cast<Wide>(p) * s1 + static_cast<Wide>(r) * q1;
            if (fits_word(t)) {
                long tw = static_cast<long>(t);
                long g2 = gcd(tw, g);
                if (g2 == 0) {
                    g2 = 1;
                }
                Wide den = static_cast<Wide>(q1) * (s / g2);
                if (fits_word(den)) {
                    a_ = tw / g2;
                    b_ = static_cast<long>(den);
                    // Zero has to be stored as 0/1, because equality compares the words directly.
                    if (a_ == 0) {
                        b_ = 1;
                    }
                    return;
                }
            }
        }
    }
    // Reached when o is already big or a machine result did not fit. The words are still unchanged
    // at this point, so the operation starts again from the original value.
    make_big();
    big_add_sub(o, subtract);
}

void Number::big_add_sub(const Number &o, bool subtract)
{
    if (!o.is_big() && o.b_ == 1 && mpz_cmp_ui(bden(), 1) == 0) {
        // GMP's small-operand calls take an unsigned value, so a negative o swaps addition and
        // subtraction and passes its magnitude.
        if (o.a_ >= 0) {
            (subtract ? mpz_sub_ui : mpz_add_ui)(bnum(), bnum(), static_cast<unsigned long>(o.a_));
        } else {
            (subtract ? mpz_add_ui : mpz_sub_ui)(bnum(), bnum(), 0ul - static_cast<unsigned long>(o.a_));
        }
        return;
    }
    // The library's sum reduces by the gcd of the denominators first, so
    // its gcds work on numbers of the operands' size, not of their product.
    mpq_srcptr other = o.is_big() ? o.big() : small_mpq(o.a_, o.b_);
    if (subtract) {
        mpq_sub(big(), big(), other);
    } else {
        mpq_add(big(), big(), other);
    }
}

Number &Number::operator+=(long v) { return *this += Number(v); }
Number &Number::operator-=(long v) { return *this -= Number(v); }

Number Number::operator-(long v) const
{
    Number r(*this);
    r -= v;
    return r;
}

Number &Number::multiply(const Number &o)
{
    if (!is_big() && !o.is_big()) {
        long p = a_, q = b_, r = o.a_, s = o.b_;
        if (q == 1 && s == 1) {
            Wide t = static_cast<Wide>(p) * r;
            if (fits_word(t)) {
                a_ = static_cast<long>(t);
                return *this;
            }
        } else {
            // Each numerator is reduced against the other denominator. For 4/9 * 3/8: g1 = 4 and
            // g2 = 3 leave 1/3 * 1/2 = 1/6, with no common factor left and smaller products to
            // check.
            long g1 = gcd(p, s), g2 = gcd(r, q);
            if (g1 == 0) {
                g1 = 1;
            }
            if (g2 == 0) {
                g2 = 1;
            }
            Wide n = static_cast<Wide>(p / g1) * (r / g2);
            Wide d = static_cast<Wide>(q / g2) * (s / g1);
            if (fits_word(n) && fits_word(d)) {
                a_ = static_cast<long>(n);
                b_ = static_cast<long>(d);
                // A zero numerator can come with another denominator, and canonical zero needs 1.
                if (a_ == 0) {
                    b_ = 1;
                }
                return *this;
            }
        }
    }
    make_big();
    big_mul(o);
    return *this;
}

void Number::big_mul(const Number &o)
{
    if (!o.is_big() && o.a_ == 0) {
        if (mpz_cmp_ui(bden(), 1) == 0) {
            mpz_set_ui(bnum(), 0);
        } else {
            // Multiplying a fraction by zero simply frees the big form, which leaves a
            // machine-form 0.
            release_big();
        }
        return;
    }
    if (!o.is_big() && o.b_ == 1 && mpz_cmp_ui(bden(), 1) == 0) {
        mpz_mul_si(bnum(), bnum(), o.a_);
        return;
    }
    // The library's product divides out the cross gcds (numerator against
    // the other denominator) before multiplying.
    mpq_mul(big(), big(), o.is_big() ? o.big() : small_mpq(o.a_, o.b_));
}

Number &Number::operator/=(const Number &o)
{
    // Division multiplies by the inverse, built in a separate number so that o may be this same
    // number. o must be nonzero, because its numerator becomes the denominator. canonicalize then
    // moves a negative sign upward: dividing by -2/3 multiplies by -3/2.
    Number inv;
    if (!o.is_big()) {
        inv.a_ = o.b_;
        inv.b_ = o.a_;
        inv.normalize_overflow();
    } else {
        inv.assign_mpz_pair(o.bden(), o.bnum());
    }
    inv.canonicalize();
    return *this *= inv;
}

Number &Number::multiply_int(long v) { return *this *= Number(v); }

// ---- comparison ---------------------------------------------------------------------

int Number::big_sign() const { return mpz_sgn(bnum()); }

bool Number::big_is_integer() const { return mpz_cmp_ui(bden(), 1) == 0; }

bool Number::less_slow(const Number &o) const
{
    int s1 = sign(), s2 = o.sign();
    // Signs decide most cases without multiplying. After these two tests either both numbers are
    // negative, or o is positive and this one is not negative.
    if (s1 < 0 && s2 >= 0) {
        return true;
    }
    if (s1 >= 0 && s2 <= 0) {
        return false;
    }
    if (!is_big() && !o.is_big()) {
        if (b_ == 1 && o.b_ == 1) {
            return a_ < o.a_;
        }
        // Denominators are positive, so a/b < c/d is the same as a * d < c * b, and the wide
        // products cannot overflow.
        return static_cast<Wide>(a_) * o.b_ < static_cast<Wide>(o.a_) * b_;
    }
    mpz_ptr l = scratch(0);
    mpz_ptr r = scratch(1);
    mpz_ptr t = scratch(2);
    // l = p * s, r = r * q
    if (is_big()) {
        mpz_set(l, bnum());
    } else {
        mpz_set_si(l, a_);
    }
    if (o.is_big()) {
        mpz_mul(l, l, o.bden());
        mpz_set(r, o.bnum());
    } else {
        mpz_mul_si(l, l, o.b_);
        mpz_set_si(r, o.a_);
    }
    if (is_big()) {
        mpz_mul(r, r, bden());
    } else {
        mpz_set_si(t, b_);
        mpz_mul(r, r, t);
    }
    return mpz_cmp(l, r) < 0;
}

bool Number::equals_slow(const Number &o) const
{
    if (!is_big() && !o.is_big()) {
        // Equal values have equal parts because both are canonical, so no cross multiplication is
        // needed.
        return a_ == o.a_ && b_ == o.b_;
    }
    if (is_big() && o.is_big()) {
        return mpz_cmp(bnum(), o.bnum()) == 0 && mpz_cmp(bden(), o.bden()) == 0;
    }
    // A big form may hold a small value, so operands of different form still have to be compared
    // by content.
    const Number &bg = is_big() ? *this : o;
    const Number &sm = is_big() ? o : *this;
    return mpz_cmp_si(bg.bnum(), sm.a_) == 0 && mpz_cmp_si(bg.bden(), sm.b_) == 0;
}

// ---- bit operations -----------------------------------------------------------------

bool Number::test_bit(unsigned long k) const
{
    if (!is_big()) {
        // bits above the word are copies of the sign, as in the big form
        return k < W ? ((a_ >> k) & 1) != 0 : a_ < 0;
    }
    return mpz_tstbit(bnum(), k) != 0;
}

unsigned long Number::low_word() const
{
    if (!is_big()) {
        return static_cast<unsigned long>(a_);
    }
    static_assert(sizeof(mp_limb_t) == sizeof(unsigned long), "64-bit limbs");
    return mpz_size(bnum()) == 0 ? 0UL : static_cast<unsigned long>(mpz_getlimbn(bnum(), 0));
}

bool Number::get_int(long &out) const
{
    // Only the numerator is read, so the value should be an integer. A big form passes too if its
    // numerator fits a long, MIN included.
    if (!is_big()) {
        out = a_;
        return true;
    }
    if (!mpz_fits_slong_p(bnum())) {
        return false;
    }
    out = mpz_get_si(bnum());
    return true;
}

void Number::set_bit(unsigned long k, bool value)
{
    if (!is_big()) {
        if (k <= W - 2) {
            if (value) {
                a_ |= 1L << k;
            } else {
                a_ &= ~(1L << k);
            }
            // Clearing bits of a negative number can produce MIN, as clearing bit 0 of MIN + 1
            // does.
            normalize_overflow();
            return;
        }
        if (!value) {
            return;
        }
        // The sign bit and the positions above it cannot be set in the word as plain value bits.
        make_big();
    }
    if (value) {
        mpz_setbit(bnum(), k);
    } else {
        mpz_clrbit(bnum(), k);
    }
}

bool Number::fits_bits(unsigned long k) const
{
    if (!is_big()) {
        // 5 fits in 3 bits since 5 >> 3 is 0, but not in 2. A negative word never shifts to 0, so
        // it does not fit for a k below the word width.
        return k >= W || (a_ >> k) == 0;
    }
    return k >= mpz_sizeinbase(bnum(), 2);
}

unsigned long Number::leading_zeros(unsigned long k) const
{
    unsigned long len;
    if (!is_big()) {
        len = a_ == 0 ? 0 : (a_ < 0 ? W : W - static_cast<unsigned long>(__builtin_clzl(static_cast<unsigned long>(a_))));
    } else {
        len = mpz_sgn(bnum()) == 0 ? 0 : mpz_sizeinbase(bnum(), 2);
    }
    // Counts the zeros in a field of k bits: 5 has 3 significant bits, so k = 8 gives 5. A value
    // longer than the field gives 0.
    return len > k ? 0 : k - len;
}

unsigned long Number::scan1(unsigned long k) const
{
    if (!is_big()) {
        if (k >= W || a_ == 0) {
            return (k >= W && a_ < 0) ? k : ULONG_MAX; // a negative number has ones above its word
        }
        // The word is shifted as unsigned, so no copies of the sign come in from above and the
        // trailing zero count gives the distance from k.
        unsigned long x = static_cast<unsigned long>(a_) >> k;
        return x == 0 ? ULONG_MAX : k + static_cast<unsigned long>(__builtin_ctzl(x));
    }
    return mpz_scan1(bnum(), k);
}

unsigned long Number::scan0(unsigned long k) const
{
    if (!is_big()) {
        if (k >= W || a_ == -1) {
            return ULONG_MAX;
        }
        // Inverting the word turns the search for a zero into a search for a one: for 11, binary
        // 1011, starting at 0, the answer is 2.
        unsigned long x = ~static_cast<unsigned long>(a_) >> k;
        return x == 0 ? ULONG_MAX : k + static_cast<unsigned long>(__builtin_ctzl(x));
    }
    return mpz_scan0(bnum(), k);
}

namespace {
// result := the integer z, in the machine form when it fits.
void set_integer(Number &result, mpz_srcptr z)
{
    if (fits_machine_mpz(z)) {
        Number fresh(mpz_get_si(z));
        // The result is destroyed and rebuilt in place rather than assigned, because a big target
        // would stay big under assignment. This is how bit operations return to the machine form.
        result.~Number();
        new (&result) Number(fresh);
        return;
    }
    mpq_t q;
    mpq_init(q);
    mpz_set(mpq_numref(q), z);
    Number fresh(q);
    mpq_clear(q);
    result.~Number();
    new (&result) Number(fresh);
}
} // namespace

void Number::bit_and(const Number &o, Number &result) const
{
    if (!is_big() && !o.is_big()) {
        // The new value is complete before result is destroyed, since result may be one of the
        // operands.
        Number fresh(a_ & o.a_);
        result.~Number();
        new (&result) Number(fresh);
        return;
    }
    mpz_ptr x = scratch(1);
    mpz_ptr y = scratch(2);
    if (is_big()) {
        mpz_set(x, bnum());
    } else {
        mpz_set_si(x, a_);
    }
    if (o.is_big()) {
        mpz_set(y, o.bnum());
    } else {
        mpz_set_si(y, o.a_);
    }
    mpz_and(x, x, y);
    set_integer(result, x);
}

void Number::shift_left(unsigned long k, Number &result) const
{
    if (k == 0) {
        result = *this;
        return;
    }
    // Shifting the numerator alone could leave a common factor with the denominator, so a fraction
    // is multiplied by the power of two and reduced there: 3/4 shifted by 1 gives 3/2.
    if (!is_integer()) {
        Number r(*this);
        r *= power_of_two(static_cast<unsigned>(k));
        result = r;
        return;
    }
    // The limit on k keeps the product of a full word and the power of two inside the wide type.
    if (!is_big() && k <= W - 3) {
        Wide v = static_cast<Wide>(a_) * (static_cast<Wide>(1) << k);
        if (fits_word(v)) {
            Number fresh(static_cast<long>(v));
            result.~Number();
            new (&result) Number(fresh);
            return;
        }
    }
    mpz_ptr x = scratch(1);
    if (is_big()) {
        mpz_set(x, bnum());
    } else {
        mpz_set_si(x, a_);
    }
    mpz_mul_2exp(x, x, k);
    set_integer(result, x);
}

void Number::shift_right(unsigned long k, Number &result) const
{
    if (k == 0) {
        result = *this;
        return;
    }
    if (!is_big()) {
        // the floor: a negative number shifted out completely gives -1
        Number fresh(k < W ? (a_ >> k) : (a_ < 0 ? -1L : 0L));
        result.~Number();
        new (&result) Number(fresh);
        return;
    }
    mpz_ptr x = scratch(1);
    // This also rounds toward minus infinity, so both forms agree on negative numbers: -5 shifted
    // right by 1 gives -3 in either.
    mpz_fdiv_q_2exp(x, bnum(), k);
    set_integer(result, x);
}

void Number::truncate_bits(unsigned long k)
{
    if (fits_bits(k)) {
        return;
    }
    if (!is_big()) {
        // k is below the word width here, because fits_bits accepts anything wider. Masking a
        // negative word gives its residue: -1 with k = 4 becomes 15.
        a_ &= (1L << k) - 1;
        return;
    }
    mpz_fdiv_r_2exp(bnum(), bnum(), k);
}

void number_negate_modulo(unsigned long k, const Number &x, Number &out)
{
    // Zero is its own negation, while the formula below would give 2^k, one past the largest k-bit
    // value.
    if (x.is_zero()) {
        out = Number();
        out = 0L;
        return;
    }
    // x is expected to lie in 0 .. 2^k - 1: for k = 8 and x = 1 the result is 255. The work is
    // done in r, so out may be x itself.
    Number r = Number::power_of_two(static_cast<unsigned>(k));
    r -= x;
    out = r;
}

// ---- text and hashing ---------------------------------------------------------------

std::string Number::to_str() const
{
    if (!is_big()) {
        std::string s = std::to_string(a_);
        if (b_ != 1) {
            s += '/';
            s += std::to_string(b_);
        }
        return s;
    }
    char *n = mpz_get_str(nullptr, 10, bnum());
    std::string s(n);
    void (*freefunc)(void *, size_t);
    // GMP allocated the text with its own allocator, which a program can replace, so it has to be
    // returned through the matching free function together with its full size.
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(n, std::strlen(n) + 1);
    if (mpz_cmp_ui(bden(), 1) != 0) {
        char *d = mpz_get_str(nullptr, 10, bden());
        s += '/';
        s += d;
        freefunc(d, std::strlen(d) + 1);
    }
    return s;
}

std::ostream &Number::print(std::ostream &os) const { return os << to_str(); }

std::ostream &operator<<(std::ostream &os, const Number &n) { return n.print(os); }

namespace {
std::size_t machine_hash(long num, long den)
{
    constexpr unsigned W = sizeof(long) * 8;
    constexpr unsigned half = W / 2;
    unsigned long n = static_cast<unsigned long>(num);
    // Rotating the numerator by half a word moves its low bits away from those of the denominator,
    // so small fractions do not pile up on the same sums.
    unsigned long rot = (n << half) | (n >> (W - half));
    return static_cast<std::size_t>(2ul * static_cast<unsigned long>(den) + rot);
}
} // namespace

std::size_t Number::hash() const
{
    if (!is_big()) {
        return machine_hash(a_, b_);
    }
    // Equal values must hash alike whatever their form: a big-form value that
    // the machine form could hold hashes as the machine form does.
    if (fits_machine_mpz(bnum()) && fits_machine_mpz(bden())) {
        return machine_hash(mpz_get_si(bnum()), mpz_get_si(bden()));
    }
    std::size_t h = 0;
    for (mpz_srcptr z : {static_cast<mpz_srcptr>(bnum()), static_cast<mpz_srcptr>(bden())}) {
        std::size_t n = mpz_size(z);
        for (std::size_t i = 0; i < n; ++i) {
            // Each limb is mixed with the hash so far, so the order of the limbs counts. Limbs
            // hold magnitudes only: a large x and -x get the same hash, and equality tells them
            // apart.
            h ^= (h >> 2) + (h << 6) + static_cast<std::size_t>(mpz_getlimbn(z, static_cast<mp_size_t>(i)));
        }
    }
    return h;
}

void Number::to_mpq(mpq_t out) const
{
    // out must already be initialized by the caller. It receives a copy in either form, already
    // canonical.
    if (!is_big()) {
        mpz_set_si(mpq_numref(out), a_);
        mpz_set_si(mpq_denref(out), b_);
        return;
    }
    mpq_set(out, big());
}

} // namespace qsol

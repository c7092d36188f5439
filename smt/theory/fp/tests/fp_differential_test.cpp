// The floating-point solvers against a checker of this test's own: every
// value the solvers print is compared with the value the operation has in
// exact arithmetic (GMP rationals, rounded by the five rounding modes, with
// NaN, infinities, signed zeros and subnormals), in the small formats (3,5),
// (4,4) and Float16, in all three solver modes.
// - Operations: z = op(r, x, y) asserted once, then x, y and r fixed by
//   assumptions to values drawn from the special values and random
//   patterns; the printed z must be the exact result.
// - Word conversions: signed and unsigned words to floats and back, under
//   assumptions, against exact rounding.
// - Formulas: random comparisons and classifications of random terms; a sat
//   answer's printed x, y and r must satisfy the formula in exact
//   arithmetic, and no two modes may answer sat and unsat.
// - Split problems: random conjunctions in two parts get interpolants and
//   unsat cores in every mode, checked by the eager solver.
// Fixed seeds keep the runs reproducible and quick.
#include "smt/parser/SmtLib2Script.h"

#include <gtest/gtest.h>

#include <gmp.h>

#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace qsol {
namespace {

// ---- exact rationals

class Rat {
public:
    // The other constructors delegate here, so q_ is initialised (to 0/1) before it is set, and
    // the destructor has exactly one value to clear.
    Rat() { mpq_init(q_); }
    explicit Rat(long v) : Rat() { mpq_set_si(q_, v, 1); }
    Rat(const Rat &o) : Rat() { mpq_set(q_, o.q_); }
    Rat &operator=(const Rat &o)
    {
        mpq_set(q_, o.q_);
        return *this;
    }
    ~Rat() { mpq_clear(q_); }

    // 2 to the power k for either sign of k. Shifting one side of 1/1 leaves the other side at 1,
    // so the fraction stays in lowest terms and needs no mpq_canonicalize. Scaling by pow2 is how
    // the code below moves between a value and its count of units in the last place.
    static Rat pow2(long k)
    {
        Rat r(1);
        if (k >= 0) {
            mpz_mul_2exp(mpq_numref(r.q_), mpq_numref(r.q_), static_cast<mp_bitcnt_t>(k));
        } else {
            mpz_mul_2exp(mpq_denref(r.q_), mpq_denref(r.q_), static_cast<mp_bitcnt_t>(-k));
        }
        return r;
    }
    Rat operator+(const Rat &o) const { return op(o, mpq_add); }
    Rat operator-(const Rat &o) const { return op(o, mpq_sub); }
    Rat operator*(const Rat &o) const { return op(o, mpq_mul); }
    // The divisor must not be zero, because GMP treats that as a fatal error. div() below sorts
    // out zero divisors before it gets here.
    Rat operator/(const Rat &o) const { return op(o, mpq_div); }
    int cmp(const Rat &o) const { return mpq_cmp(q_, o.q_); }
    int sign() const { return mpq_sgn(q_); }
    Rat abs() const
    {
        Rat r(*this);
        mpq_abs(r.q_, r.q_);
        return r;
    }
    // floor of a non-negative rational, and whether the rest is 0, below,
    // at or above one half (0, -1, 0 with exact, 1)
    void split(mpz_t n, int &half, bool &exact) const
    {
        // The caller initialises and clears n; the quotient is written into it. The remainder
        // stays private to this call.
        mpz_t rest;
        mpz_init(rest);
        mpz_fdiv_qr(n, rest, mpq_numref(q_), mpq_denref(q_));
        exact = mpz_sgn(rest) == 0;
        mpz_mul_2exp(rest, rest, 1);
        // Comparing twice the remainder with the denominator avoids a division. For 11/4 the
        // quotient is 2 and the remainder 3, and 6 > 4 means above one half. GMP promises just the
        // sign of the result, so callers test the sign. An exact value has remainder 0 and gives a
        // negative half, so a test such as half >= 0 cannot round it up.
        half = mpz_cmp(rest, mpq_denref(q_));
        mpz_clear(rest);
    }
    // floor(log2) of a positive rational
    long log2() const
    {
        // A numerator of a bits over a denominator of b bits lies strictly between 2^(a-b-1) and
        // 2^(a-b+1). The difference of the lengths is therefore the answer or one too large, and a
        // single comparison settles it. For 4/7 both lengths are 3, the guess is 0, and since 4/7
        // < 1 the result is -1. Zero has no logarithm, so callers must exclude it.
        long e = static_cast<long>(mpz_sizeinbase(mpq_numref(q_), 2)) -
                 static_cast<long>(mpz_sizeinbase(mpq_denref(q_), 2));
        if (cmp(pow2(e)) < 0) {
            --e;
        }
        return e;
    }
    // Public because the functions below fill it directly with GMP calls. Whatever they store must
    // be in lowest terms with a positive denominator, which mpq_cmp and split rely on. They store
    // integers, which meet this.
    mpq_t q_;

private:
    // Runs a three-operand GMP function into a fresh result, so neither operand is changed and x +
    // x is fine.
    Rat op(const Rat &o, void (*f)(mpq_ptr, mpq_srcptr, mpq_srcptr)) const
    {
        Rat r;
        f(r.q_, q_, o.q_);
        return r;
    }
};

// ---- exact floating-point values

struct Format {
    // For (3,5) this gives emax 3, emin -2 and a width of 8: the hidden bit is counted in sb but
    // not stored, and the sign bit takes its place in the sum.
    unsigned eb, sb; // exponent bits, significand bits with the hidden one
    long emax() const { return (1L << (eb - 1)) - 1; }
    long emin() const { return 1 - emax(); }
    unsigned width() const { return eb + sb; }
};

enum class Kind { NaN, Inf, Finite };
// The numbering is shared with mode_names, and random draws are cast straight into it, so the
// order of the two lists must match and the values must stay 0 to 4.
enum Mode { RNE, RNA, RTP, RTN, RTZ };
const char *const mode_names[] = {"RNE", "RNA", "RTP", "RTN", "RTZ"};

// A default-made value is NaN, for which neg and mag carry no meaning. Infinities use neg but not
// mag. The sign is kept apart from the magnitude because a rational has no negative zero.
struct XFloat {
    Kind kind = Kind::NaN;
    bool neg = false;
    Rat mag; // for finite values, >= 0

    bool is_zero() const { return kind == Kind::Finite && mag.sign() == 0; }
    // Meaningful for finite values alone: an infinity has magnitude 0 here and would read as the
    // number 0. Both zeros give the same rational, so code that cares about the sign of a zero has
    // to look at neg.
    Rat value() const { return neg ? Rat(0) - mag : mag; }
    // Identity of values in the sense of SMT-LIB's =, not of fp.eq: NaN is the same as NaN, and +0
    // differs from -0. A printed zero with the wrong sign therefore counts as a wrong result.
    bool same(const XFloat &o) const
    {
        if (kind != o.kind) {
            return false;
        }
        return kind == Kind::NaN || (neg == o.neg && (kind == Kind::Inf || mag.cmp(o.mag) == 0));
    }
};

XFloat nan_value() { return XFloat{}; }
XFloat inf_value(bool neg) { return XFloat{Kind::Inf, neg, Rat()}; }
XFloat finite(bool neg, const Rat &mag) { return XFloat{Kind::Finite, neg, mag}; }

// All sb significand bits set, at the largest exponent. For (3,5) this is (32 - 1) * 2^(3 - 5 + 1)
// = 31/2 = 15.5.
Rat max_finite(const Format &f) { return (Rat::pow2(f.sb) - Rat(1)) * Rat::pow2(f.emax() - f.sb + 1); }

// The value of a bit pattern (sign, exponent field, fraction).
XFloat decode(const Format &f, const Rat &bits_value)
{
    mpz_t b;
    mpz_init(b);
    // The pattern arrives as an integral rational, so its numerator is the whole number.
    mpz_set(b, mpq_numref(bits_value.q_));
    const unsigned frac_bits = f.sb - 1;
    const bool neg = mpz_tstbit(b, f.width() - 1) != 0;
    mpz_t field, frac;
    mpz_inits(field, frac, nullptr);
    mpz_fdiv_r_2exp(frac, b, frac_bits);
    mpz_fdiv_q_2exp(field, b, frac_bits);
    // The shifted number still has the sign bit on top of the exponent field; keeping eb bits
    // drops it.
    mpz_fdiv_r_2exp(field, field, f.eb);
    const unsigned long e = mpz_get_ui(field);
    Rat fr;
    mpq_set_z(fr.q_, frac);
    mpz_clears(b, field, frac, nullptr);
    // A field of all ones is reserved: with a zero fraction it is an infinity, otherwise NaN. All
    // NaN patterns collapse into one value, as in SMT-LIB.
    if (e == (1UL << f.eb) - 1) {
        return fr.sign() == 0 ? inf_value(neg) : nan_value();
    }
    // Subnormals have no hidden bit and share the exponent emin with the smallest normals. In
    // (3,5) the pattern 1 is 1 * 2^(-2 - 4) = 1/64.
    if (e == 0) {
        return finite(neg, fr * Rat::pow2(f.emin() - static_cast<long>(frac_bits)));
    }
    // Put the hidden bit back and remove the bias, which equals emax. In (3,5) the pattern 48 has
    // field 3 and fraction 0, giving 16 * 2^(3 - 3 - 4) = 1.
    Rat sig = Rat::pow2(frac_bits) + fr;
    return finite(neg, sig * Rat::pow2(static_cast<long>(e) - f.emax() - static_cast<long>(frac_bits)));
}

// The exact rational v rounded into the format.
XFloat round_value(const Format &f, Mode m, const Rat &v)
{
    // The magnitude is rounded as an integer count of units in the last place, and the sign comes
    // back at the end. Take 1/3 in (3,5): the exponent is -2, the unit 1/64 and the scaled value
    // 64/3, so n is 21. RNE gives 21/64 and RTP 22/64.
    const bool neg = v.sign() < 0;
    // An exact zero has no sign to pass on and becomes +0. Operations whose zero results may be
    // negative handle them before calling this. The early return also keeps zero away from log2.
    if (v.sign() == 0) {
        return finite(false, Rat());
    }
    Rat a = v.abs();
    // Below emin the unit stops shrinking, which is gradual underflow: in (3,5) it stays at 1/64
    // for every value under 1/4. Without the bound, small results would keep more bits than the
    // format has.
    long e = std::max(a.log2(), f.emin());
    long quantum = e - static_cast<long>(f.sb) + 1;
    Rat scaled = a * Rat::pow2(-quantum);
    mpz_t n;
    mpz_init(n);
    int half = 0;
    bool exact = false;
    scaled.split(n, half, exact);
    bool up = false;
    switch (m) {
    case RNE:
        // A tie goes to the even neighbour: 16.5 units become 16, and 17.5 become 18.
        up = half > 0 || (half == 0 && mpz_odd_p(n));
        break;
    case RNA:
        up = half >= 0;
        break;
    case RTP:
        // The directed modes act on the signed value while n counts magnitude, so going up means a
        // larger magnitude for positive values and a smaller one for negative values. An exact
        // value must stay put, hence the test of exact, which the two nearest modes do not need.
        up = !exact && !neg;
        break;
    case RTN:
        up = !exact && neg;
        break;
    case RTZ:
        break;
    }
    // The increment may carry out of the significand, as from 31 to 32 units in (3,5). The product
    // with the unit is then the next power of two, so nothing has to be renormalised.
    if (up) {
        mpz_add_ui(n, n, 1);
    }
    Rat r;
    mpq_set_z(r.q_, n);
    mpz_clear(n);
    r = r * Rat::pow2(quantum);
    // Overflow is judged after rounding, as if the exponent had no upper bound. In (3,5), where
    // the maximum is 15.5, the value 15.6 is 31.2 units and rounds back to 15.5 under RNE, but
    // 15.75 is a tie at 31.5 units, goes to 16 and becomes infinity.
    if (r.cmp(max_finite(f)) > 0) {
        // The modes that round away from the maximum give infinity; the ones that round towards
        // zero for this sign stop at the largest finite value. So 100 in (3,5) gives infinity
        // under RTP and 15.5 under RTN or RTZ.
        const bool to_inf = m == RNE || m == RNA || (m == RTP && !neg) || (m == RTN && neg);
        return to_inf ? inf_value(neg) : finite(neg, max_finite(f));
    }
    return finite(neg, r);
}

// An exact sum, product or quotient of numbers that is zero.
XFloat zero(bool neg) { return finite(neg, Rat()); }

XFloat add(const Format &f, Mode m, const XFloat &x, const XFloat &y)
{
    if (x.kind == Kind::NaN || y.kind == Kind::NaN) {
        return nan_value();
    }
    if (x.kind == Kind::Inf || y.kind == Kind::Inf) {
        // Infinities of opposite signs cancel to NaN. In the other cases an infinite operand
        // decides the result, whatever the rounding mode.
        if (x.kind == Kind::Inf && y.kind == Kind::Inf && x.neg != y.neg) {
            return nan_value();
        }
        return inf_value(x.kind == Kind::Inf ? x.neg : y.neg);
    }
    Rat s = x.value() + y.value();
    // The sign of a zero sum is a matter of rules, not of rounding: two zeros of one sign keep it,
    // and any other cancellation, such as 1 + (-1) or +0 + -0, gives +0 except under RTN, where it
    // is -0.
    if (s.sign() == 0) {
        if (x.is_zero() && y.is_zero() && x.neg == y.neg) {
            return zero(x.neg);
        }
        return zero(m == RTN);
    }
    return round_value(f, m, s);
}

XFloat negate(XFloat x)
{
    // Subtraction is tested as add(x, negate(y)), so a zero y must flip its sign too: +0 - (+0)
    // becomes +0 + (-0), which is +0 outside RTN.
    if (x.kind != Kind::NaN) {
        x.neg = !x.neg;
    }
    return x;
}

XFloat mul(const Format &f, Mode m, const XFloat &x, const XFloat &y)
{
    if (x.kind == Kind::NaN || y.kind == Kind::NaN) {
        return nan_value();
    }
    const bool neg = x.neg != y.neg;
    // Infinities have to be gone before value() is used, since it would read them as 0. Infinity
    // times zero is NaN, and the check covers either order of the operands.
    if (x.kind == Kind::Inf || y.kind == Kind::Inf) {
        return x.is_zero() || y.is_zero() ? nan_value() : inf_value(neg);
    }
    // The sign rule also holds for zeros, so -0 times 2 is -0. Sending the product to round_value
    // would lose that sign.
    if (x.is_zero() || y.is_zero()) {
        return zero(neg);
    }
    XFloat r = round_value(f, m, x.value() * y.value());
    if (r.is_zero()) {
        r.neg = neg;
    }
    return r;
}

XFloat div(const Format &f, Mode m, const XFloat &x, const XFloat &y)
{
    if (x.kind == Kind::NaN || y.kind == Kind::NaN) {
        return nan_value();
    }
    const bool neg = x.neg != y.neg;
    // The order of the cases matters. Infinite operands are settled first, so the zero tests below
    // see finite operands. A zero divisor must then return before the rational division, giving
    // NaN for 0/0 and a signed infinity for the rest.
    if (x.kind == Kind::Inf) {
        return y.kind == Kind::Inf ? nan_value() : inf_value(neg);
    }
    if (y.kind == Kind::Inf) {
        return zero(neg);
    }
    if (y.is_zero()) {
        return x.is_zero() ? nan_value() : inf_value(neg);
    }
    if (x.is_zero()) {
        return zero(neg);
    }
    XFloat r = round_value(f, m, x.value() / y.value());
    if (r.is_zero()) {
        r.neg = neg;
    }
    return r;
}

XFloat convert(const Format &to, Mode m, const XFloat &x)
{
    // NaN and infinities have no magnitude to round, and a zero must keep its sign, so these pass
    // through as they are. This works because XFloat does not record a format.
    if (x.kind != Kind::Finite || x.is_zero()) {
        return x;
    }
    return round_value(to, m, x.value());
}

// IEEE order of numbers: -1, 0, 1; 2 when unordered (a NaN).
int ieee_compare(const XFloat &x, const XFloat &y)
{
    if (x.kind == Kind::NaN || y.kind == Kind::NaN) {
        return 2;
    }
    // Infinities are ordered by rank and need no rational: -oo is -1, finite values 0, +oo 1. Two
    // infinities of the same sign have equal nonzero rank and compare as 0. Finite values go on to
    // value(), where +0 and -0 are equal.
    auto rank = [](const XFloat &v) { return v.kind == Kind::Inf ? (v.neg ? -1 : 1) : 0; };
    if (rank(x) != rank(y) || rank(x) != 0) {
        return (rank(x) > rank(y)) - (rank(x) < rank(y));
    }
    return x.value().cmp(y.value()) < 0 ? -1 : x.value().cmp(y.value()) > 0 ? 1 : 0;
}

// min and max: the number when the other is NaN; either zero for +0, -0
bool min_max_ok(bool is_max, const XFloat &x, const XFloat &y, const XFloat &r)
{
    // Two NaN operands also end here, since y is then NaN and the result has to be NaN as well.
    if (x.kind == Kind::NaN) {
        return r.same(y);
    }
    if (y.kind == Kind::NaN) {
        return r.same(x);
    }
    int c = ieee_compare(x, y);
    if (c == 0) {
        return r.same(x) || r.same(y);
    }
    // x is right when it is the smaller one and min was asked, or the larger one and max was
    // asked. With x = 1, y = 2 and max, c < 0 and is_max are both true, so y is wanted.
    return r.same((c < 0) != is_max ? x : y);
}

// ---- reading the solvers' values

struct Printed {
    // Stays false when the text has none of the known forms, so that unreadable output fails the
    // test instead of being taken for the NaN that value starts with.
    bool ok = false;
    XFloat value;
};

Printed parse_value(const Format &f, const std::string &text)
{
    Printed p;
    p.ok = true;
    // A fresh XFloat is already NaN, so nothing needs to be stored. In the infinity and zero forms
    // below, the character at index 3 is the sign.
    if (text.find("(_ NaN") == 0) {
        return p;
    }
    if (text.find("(_ +oo") == 0 || text.find("(_ -oo") == 0) {
        p.value = inf_value(text[3] == '-');
        return p;
    }
    if (text.find("(_ +zero") == 0 || text.find("(_ -zero") == 0) {
        p.value = zero(text[3] == '-');
        return p;
    }
    // Finite values are read from their bit pattern, printed as a decimal number with a width. The
    // width must be that of the format; otherwise the sign and exponent would be taken from the
    // wrong bits.
    static const std::regex bv(R"(\(_ bv([0-9]+) ([0-9]+)\))");
    std::smatch m;
    if (!std::regex_search(text, m, bv) || std::stoul(m[2].str()) != f.width()) {
        p.ok = false;
        return p;
    }
    Rat bits;
    mpq_set_str(bits.q_, m[1].str().c_str(), 10);
    p.value = decode(f, bits);
    return p;
}

// The value texts of a get-value answer, in order: "((t1 v1)\n (t2 v2))".
std::vector<std::string> value_texts(const std::string &answer)
{
    std::vector<std::string> out;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < answer.size(); ++i) {
        char c = answer[i];
        if (c == '(') {
            ++depth;
            // Depth 1 is the whole answer and depth 2 one (term value) pair. Deeper parentheses
            // belong to the term or the value and are stepped over.
            if (depth == 2) {
                start = i;
            }
        } else if (c == ')') {
            if (depth == 2) {
                // (term value): the value is the last element
                std::string pair = answer.substr(start + 1, i - start - 1);
                int d = 0;
                std::size_t j = 0;
                for (; j < pair.size(); ++j) {
                    d += pair[j] == '(' ? 1 : pair[j] == ')' ? -1 : 0;
                    // The first space outside all parentheses ends the term. In "z (_ NaN 3 5)" it
                    // is at index 1, leaving "(_ NaN 3 5)", while the spaces inside a term like
                    // "((_ to_fp 3 5) r b)" are at a deeper level and do not count.
                    if (d == 0 && pair[j] == ' ') {
                        break;
                    }
                }
                out.push_back(pair.substr(j + 1));
            }
            --depth;
        }
    }
    return out;
}

std::string run_script(int mode, const std::string &script)
{
    // Each call builds its own environment, so no terms or solver state pass from one script to
    // the next. Model generation is on because the scripts ask for values.
    Configuration config;
    config.model_generation = true;
    config.theory.fp.mode = mode;
    Environment env(config);
    std::ostringstream out;
    SmtLib2Script runner(env, out);
    std::istringstream in(script);
    runner.run(in);
    return out.str();
}

std::string sort_text(const Format &f)
{
    return "(_ FloatingPoint " + std::to_string(f.eb) + " " + std::to_string(f.sb) + ")";
}

// A constant of the format as an (fp sign exponent fraction) literal.
std::string literal(const Format &f, unsigned long bits)
{
    std::string s = "(fp #b" + std::to_string((bits >> (f.width() - 1)) & 1) + " #b";
    // The decrement sits in the condition, so i runs from width - 2 down to sb - 1, just below the
    // sign bit. In (3,5) those are bits 6 to 4 and the next loop takes 3 to 0, so 48 is written
    // (fp #b0 #b011 #b0000).
    for (unsigned i = f.width() - 1; i-- > f.sb - 1;) {
        s += (bits >> i) & 1 ? '1' : '0';
    }
    s += " #b";
    for (unsigned i = f.sb - 1; i-- > 0;) {
        s += (bits >> i) & 1 ? '1' : '0';
    }
    return s + ")";
}

XFloat value_of(const Format &f, unsigned long bits)
{
    Rat b(static_cast<long>(bits));
    return decode(f, b);
}

// Patterns that matter: zeros, the smallest and largest subnormals and
// normals, one, infinities and NaN, both signs; then random patterns.
std::vector<unsigned long> interesting(const Format &f, std::mt19937 &rng, unsigned randoms)
{
    // In (3,5): the largest subnormal is 15, the smallest normal 16, one is 48, the largest finite
    // value inf - 1 = 111, infinity 112 and a NaN 113. These neighbours are where the exponent
    // field changes its meaning.
    const unsigned long frac = (1UL << (f.sb - 1)) - 1, exp_one = 1UL << (f.sb - 1);
    const unsigned long inf = ((1UL << f.eb) - 1) << (f.sb - 1);
    const unsigned long one = static_cast<unsigned long>(f.emax()) << (f.sb - 1);
    std::vector<unsigned long> mags = {0, 1, frac, exp_one, one, inf - 1, inf, inf + 1};
    std::vector<unsigned long> out;
    // Eight magnitudes with both signs make sixteen patterns, which come before the random ones.
    // random_term picks with rng() % 16, so a change to the list must be matched there.
    for (unsigned long m : mags) {
        out.push_back(m);
        out.push_back(m | (1UL << (f.width() - 1)));
    }
    for (unsigned i = 0; i < randoms; ++i) {
        out.push_back(rng() & ((1UL << f.width()) - 1));
    }
    return out;
}

const Format formats[] = {{3, 5}, {4, 4}, {5, 11}};

bool is_nan_pattern(const Format &f, unsigned long bits) { return value_of(f, bits).kind == Kind::NaN; }

class FpDifferential : public ::testing::TestWithParam<int> {};

TEST_P(FpDifferential, OperationsAreExact)
{
    // The seed does not depend on the mode, so the three modes get the same queries and their
    // failures can be compared directly.
    const int mode = GetParam();
    std::mt19937 rng(20261219);
    const char *const ops[] = {"fp.add", "fp.sub", "fp.mul", "fp.div", "fp.min", "fp.max", "cast"};
    for (const Format &f : formats) {
        // Has one exponent bit and two significand bits more than f, so a cast meets ties,
        // overflow and underflow: (3,5) is read from (4,7).
        const Format wide{f.eb + 1, f.sb + 2};
        std::vector<unsigned long> values = interesting(f, rng, 8);
        for (const char *op : ops) {
            const bool cast = std::string(op) == "cast";
            SCOPED_TRACE(std::string(op) + " in " + sort_text(f) + ", mode " + std::to_string(mode));
            // a cast reads a wider format and rounds it into f
            const Format &from = cast ? wide : f;
            std::string script = "(set-logic QF_FP)(declare-const r RoundingMode)(declare-const x " + sort_text(from) +
                                 ")(declare-const y " + sort_text(f) + ")(declare-const z " + sort_text(f) + ")";
            // fp.min and fp.max take no rounding mode. Their common prefix "fp.m" also fits
            // fp.mul, which does take one and is therefore excluded by name.
            std::string term = cast ? "((_ to_fp " + std::to_string(f.eb) + " " + std::to_string(f.sb) + ") r x)"
                               : std::string(op).rfind("fp.m", 0) == 0 && std::string(op) != "fp.mul"
                                   ? "(" + std::string(op) + " x y)"
                                   : "(" + std::string(op) + " r x y)";
            // The operation is asserted once and the 24 queries are run in the same session, so a
            // result also depends on the solver dropping the assumptions of the query before.
            script += "(assert (= z " + term + "))";
            struct Query {
                unsigned long x, y;
                Mode m;
            };
            std::vector<Query> queries;
            std::vector<unsigned long> xs = cast ? interesting(from, rng, 24) : values;
            for (int k = 0; k < 24; ++k) {
                unsigned long x = xs[rng() % xs.size()], y = values[rng() % values.size()];
                Query q{x, y, static_cast<Mode>(rng() % 5)};
                queries.push_back(q);
                // The inputs are fixed with = and not fp.eq: fp.eq is false for NaN and would let
                // a solver swap +0 and -0, so the expected result would not be determined.
                script += "(check-sat-assuming ((= x " + literal(from, q.x) + ") (= y " + literal(f, q.y) +
                          ") (= r " + mode_names[q.m] + ")))(get-value (z))";
            }
            const std::string out = run_script(mode, script);
            std::istringstream lines(out);
            std::string line;
            for (const Query &q : queries) {
                ASSERT_TRUE(std::getline(lines, line));
                // Each operation has a value for every input, so with z free the query has to be
                // satisfiable. An unsat answer here is an error in itself.
                ASSERT_EQ(line, "sat") << out;
                ASSERT_TRUE(std::getline(lines, line));
                std::vector<std::string> v = value_texts(line);
                ASSERT_EQ(v.size(), 1u) << line;
                Printed z = parse_value(f, v[0]);
                ASSERT_TRUE(z.ok) << line;
                XFloat x = value_of(from, q.x), y = value_of(f, q.y);
                const std::string o = op;
                bool right = false;
                // min and max need their own check because for zeros of opposite sign two results
                // are allowed. The other operations have exactly one right value.
                if (o == "fp.min" || o == "fp.max") {
                    right = min_max_ok(o == "fp.max", x, y, z.value);
                } else {
                    XFloat want = o == "fp.add"   ? add(f, q.m, x, y)
                                  : o == "fp.sub" ? add(f, q.m, x, negate(y))
                                  : o == "fp.mul" ? mul(f, q.m, x, y)
                                  : o == "fp.div" ? div(f, q.m, x, y)
                                                  : convert(f, q.m, x);
                    right = z.value.same(want);
                }
                EXPECT_TRUE(right) << literal(from, q.x) << " " << literal(f, q.y) << " " << mode_names[q.m]
                                   << " gave " << v[0];
            }
        }
    }
}

// ---- conversions between words and floats

// A value rounded to an integer in a rounding mode.
Rat round_integral(Mode m, const XFloat &x)
{
    mpz_t n;
    mpz_init(n);
    int half = 0;
    bool exact = false;
    // Takes a finite x; the caller skips the others. The magnitude is rounded and the sign put
    // back, so -2.5 gives -2 under RNE and RTP and -3 under RNA and RTN. A negative value that
    // rounds to 0 gives plain 0, as the result stands for a word.
    x.mag.split(n, half, exact);
    bool up = false;
    if (!exact) {
        switch (m) {
        case RNE:
            up = half > 0 || (half == 0 && mpz_odd_p(n));
            break;
        case RNA:
            up = half >= 0;
            break;
        case RTP:
            up = !x.neg;
            break;
        case RTN:
            up = x.neg;
            break;
        case RTZ:
            break;
        }
    }
    if (up) {
        mpz_add_ui(n, n, 1);
    }
    Rat r;
    mpq_set_z(r.q_, n);
    mpz_clear(n);
    return x.neg ? Rat(0) - r : r;
}

// The number a printed word stands for ((_ bvN w), #b..., #x...), or false.
bool parse_word(const std::string &text, unsigned width, unsigned long &out)
{
    static const std::regex bv(R"(\(_ bv([0-9]+) ([0-9]+)\))");
    std::smatch m;
    if (std::regex_search(text, m, bv)) {
        out = std::stoul(m[1].str());
        return std::stoul(m[2].str()) == width;
    }
    if (text.size() == width + 2 && text.rfind("#b", 0) == 0) {
        out = std::stoul(text.substr(2), nullptr, 2);
        return true;
    }
    // One hexadecimal digit holds four bits, so a word of width w has w/4 digits after the
    // two-character prefix: for width 8, 4 characters times 4 equals 8 + 8.
    if (text.size() * 4 == width + 8 && text.rfind("#x", 0) == 0) {
        out = std::stoul(text.substr(2), nullptr, 16);
        return true;
    }
    return false;
}

std::string word_literal(unsigned width, unsigned long v)
{
    return "(_ bv" + std::to_string(v) + " " + std::to_string(width) + ")";
}

// Signed and unsigned words to floats, and floats to signed and unsigned
// words, under assumptions fixing the word, the float and the rounding mode;
// a float whose integral value does not fit the word converts to any word.
TEST_P(FpDifferential, WordConversionsAreExact)
{
    const int mode = GetParam();
    std::mt19937 rng(20261220);
    for (const Format &f : formats) {
        // Four-bit words overflow easily from each format, and words as wide as the float have
        // more bits than its significand, so converting them has to round.
        for (unsigned w : {4u, f.width()}) {
            SCOPED_TRACE(sort_text(f) + " and words of " + std::to_string(w) + " bits, mode " + std::to_string(mode));
            const std::string fs = std::to_string(f.eb) + " " + std::to_string(f.sb);
            const std::string ws = std::to_string(w);
            std::string script = "(set-logic QF_BVFP)(declare-const r RoundingMode)(declare-const b (_ BitVec " + ws +
                                 "))(declare-const x " + sort_text(f) + ")";
            // A term equals itself, so this restricts nothing and each query stays satisfiable.
            // The conversions are checked by evaluating the four terms of get-value in the model
            // that the assumptions fix.
            script += "(assert (= ((_ to_fp " + fs + ") r b) ((_ to_fp " + fs + ") r b)))";
            const std::string terms = "((_ to_fp " + fs + ") r b) ((_ to_fp_unsigned " + fs + ") r b) ((_ fp.to_sbv " +
                                      ws + ") r x) ((_ fp.to_ubv " + ws + ") r x)";
            struct Query {
                unsigned long b;
                std::string x_text;
                XFloat x;
                Mode m;
            };
            // special and random patterns, and integral values about the
            // word's range, both signs
            std::vector<std::pair<std::string, XFloat>> xs;
            for (unsigned long bits : interesting(f, rng, 16)) {
                xs.emplace_back(literal(f, bits), value_of(f, bits));
            }
            // The values sit at the edges of the four-bit ranges: 7 and 8 for signed words, 15 and
            // 16 for unsigned ones. Not all are exact in the small formats, so the expected x is
            // rounded like the script's: 100 becomes 96 in (4,4) and infinity in (3,5).
            for (long v : {1L, 2L, 3L, 7L, 8L, 15L, 16L, 100L}) {
                for (long sgn : {1L, -1L}) {
                    xs.emplace_back("((_ to_fp " + fs + ") RNE " + (sgn < 0 ? "(- " : "") + std::to_string(v) + ".0" +
                                        (sgn < 0 ? ")" : "") + ")",
                                    round_value(f, RNE, Rat(sgn * v)));
                }
            }
            std::vector<Query> queries;
            for (int k = 0; k < 20; ++k) {
                const auto &[x_text, x] = xs[rng() % xs.size()];
                Query q{rng() & ((1UL << w) - 1), x_text, x, static_cast<Mode>(rng() % 5)};
                queries.push_back(q);
                script += "(check-sat-assuming ((= b " + word_literal(w, q.b) + ") (= x " + q.x_text + ") (= r " +
                          mode_names[q.m] + ")))(get-value (" + terms + "))";
            }
            const std::string out = run_script(mode, script);
            std::istringstream lines(out);
            std::string line;
            for (const Query &q : queries) {
                ASSERT_TRUE(std::getline(lines, line));
                ASSERT_EQ(line, "sat") << out;
                std::string answer;
                // The answer holds four pairs and may spread over several lines, so lines are
                // gathered until the parentheses balance. Stopping early would leave the rest to
                // be read as the next query's status.
                for (int depth = 0; std::getline(lines, line);) {
                    answer += line + "\n";
                    for (char c : line) {
                        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
                    }
                    if (depth <= 0) {
                        break;
                    }
                }
                std::vector<std::string> v = value_texts(answer);
                ASSERT_EQ(v.size(), 4u) << answer;
                // Reads the pattern as two's complement: with w = 4, the word 13 has its top bit
                // set and stands for 13 - 16 = -3.
                const long sb = static_cast<long>(q.b) - ((q.b >> (w - 1)) & 1 ? (1L << w) : 0L);
                Printed from_signed = parse_value(f, v[0]), from_unsigned = parse_value(f, v[1]);
                ASSERT_TRUE(from_signed.ok && from_unsigned.ok) << answer;
                EXPECT_TRUE(from_signed.value.same(round_value(f, q.m, Rat(sb))))
                    << "signed " << sb << " " << mode_names[q.m] << " gave " << v[0];
                EXPECT_TRUE(from_unsigned.value.same(round_value(f, q.m, Rat(static_cast<long>(q.b)))))
                    << "unsigned " << q.b << " " << mode_names[q.m] << " gave " << v[1];
                const XFloat &x = q.x;
                // NaN and the infinities have no integral value, so no particular word can be
                // demanded. The word-to-float half of the query has been checked by now.
                if (x.kind != Kind::Finite) {
                    continue;
                }
                const Rat i = round_integral(q.m, x);
                unsigned long word = 0;
                // The range is tested after rounding, since that decides whether the value fits.
                // With w = 4 the range is -8 to 7: 7.5 gives 7 under RTZ and is checked, but 8
                // under RNE and is left open.
                if (i.cmp(Rat(-(1L << (w - 1)))) >= 0 && i.cmp(Rat((1L << (w - 1)) - 1)) <= 0) {
                    ASSERT_TRUE(parse_word(v[2], w, word)) << v[2];
                    Rat got(static_cast<long>(word) - ((word >> (w - 1)) & 1 ? (1L << w) : 0L));
                    EXPECT_EQ(got.cmp(i), 0) << q.x_text << " " << mode_names[q.m] << " to signed gave " << v[2];
                }
                // A slightly negative x can still belong here: -0.25 rounds to 0 under RNE and
                // must give the word 0, while under RTN it becomes -1 and is out of range.
                if (i.sign() >= 0 && i.cmp(Rat((1L << w) - 1)) <= 0) {
                    ASSERT_TRUE(parse_word(v[3], w, word)) << v[3];
                    EXPECT_EQ(Rat(static_cast<long>(word)).cmp(i), 0)
                        << q.x_text << " " << mode_names[q.m] << " to unsigned gave " << v[3];
                }
            }
        }
    }
}

// ---- random formulas

struct Assignment {
    // Carried along so that the evaluation closures know which format to round into.
    Format f;
    XFloat x, y;
    Mode r;
};

// A random term and its exact evaluation (null evaluation: not computed).
struct RTerm {
    // text and eval are built side by side and must describe the same term; the test has no other
    // link between what the solver reads and what is computed here.
    std::string text;
    std::function<XFloat(const Assignment &)> eval;
};

RTerm random_term(std::mt19937 &rng, const Format &f, int depth)
{
    const unsigned k = rng() % 10;
    // Operations occur at depths 0 and 1 and depth 2 is a leaf, which keeps the terms small. When
    // a leaf is forced, k still spans 0 to 9, so constants come up four times in ten, and x and y
    // three times each.
    if (depth > 1 || k < 3) {
        if (k % 3 == 0) {
            // Asking for no random patterns draws nothing from rng and gives exactly the sixteen
            // special ones.
            unsigned long bits = interesting(f, rng, 0)[rng() % 16];
            if (is_nan_pattern(f, bits)) {
                return {"(_ NaN " + std::to_string(f.eb) + " " + std::to_string(f.sb) + ")",
                        [](const Assignment &) { return nan_value(); }};
            }
            return {literal(f, bits), [f, bits](const Assignment &) { return value_of(f, bits); }};
        }
        if (k % 3 == 1) {
            return {"x", [](const Assignment &e) { return e.x; }};
        }
        return {"y", [](const Assignment &e) { return e.y; }};
    }
    RTerm a = random_term(rng, f, depth + 1), b = random_term(rng, f, depth + 1);
    // The closures capture copies of the operand functions, because a and b are gone once the term
    // is returned.
    auto ea = a.eval, eb = b.eval;
    switch (rng() % 6) {
    case 0:
        return {"(fp.add r " + a.text + " " + b.text + ")",
                [ea, eb](const Assignment &e) { return add(e.f, e.r, ea(e), eb(e)); }};
    case 1:
        return {"(fp.sub r " + a.text + " " + b.text + ")",
                [ea, eb](const Assignment &e) { return add(e.f, e.r, ea(e), negate(eb(e))); }};
    case 2:
        return {"(fp.mul r " + a.text + " " + b.text + ")",
                [ea, eb](const Assignment &e) { return mul(e.f, e.r, ea(e), eb(e)); }};
    case 3:
        return {"(fp.div r " + a.text + " " + b.text + ")",
                [ea, eb](const Assignment &e) { return div(e.f, e.r, ea(e), eb(e)); }};
    case 4:
        return {"(fp.neg " + a.text + ")", [ea](const Assignment &e) { return negate(ea(e)); }};
    default:
        return {"(fp.abs " + a.text + ")", [ea](const Assignment &e) {
                    XFloat v = ea(e);
                    if (v.kind != Kind::NaN) {
                        v.neg = false;
                    }
                    return v;
                }};
    }
}

struct RAtom {
    std::string text;
    std::function<bool(const Assignment &)> eval;
};

RAtom random_atom(std::mt19937 &rng, const Format &f)
{
    RTerm a = random_term(rng, f, 0), b = random_term(rng, f, 0);
    auto ea = a.eval, eb = b.eval;
    // Subnormal means a nonzero magnitude below 2^emin, so the test works on the value and needs
    // no bit pattern.
    const Rat smallest_normal = Rat::pow2(f.emin());
    switch (rng() % 7) {
    case 0:
        // With a NaN operand ieee_compare returns 2, which makes lt, leq and eq all false. The =
        // atom uses same() instead: it is true for two NaNs and false for +0 and -0, where fp.eq
        // says the opposite.
        return {"(fp.lt " + a.text + " " + b.text + ")", [ea, eb](const Assignment &e) { return ieee_compare(ea(e), eb(e)) == -1; }};
    case 1:
        return {"(fp.leq " + a.text + " " + b.text + ")", [ea, eb](const Assignment &e) {
                    int c = ieee_compare(ea(e), eb(e));
                    return c == -1 || c == 0;
                }};
    case 2:
        return {"(fp.eq " + a.text + " " + b.text + ")", [ea, eb](const Assignment &e) { return ieee_compare(ea(e), eb(e)) == 0; }};
    case 3:
        return {"(= " + a.text + " " + b.text + ")", [ea, eb](const Assignment &e) { return ea(e).same(eb(e)); }};
    case 4:
        return {"(fp.isNaN " + a.text + ")", [ea](const Assignment &e) { return ea(e).kind == Kind::NaN; }};
    case 5:
        return {"(fp.isSubnormal " + a.text + ")", [ea, smallest_normal](const Assignment &e) {
                    XFloat v = ea(e);
                    return v.kind == Kind::Finite && !v.is_zero() && v.mag.cmp(smallest_normal) < 0;
                }};
    default:
        return {"(fp.isZero " + a.text + ")", [ea](const Assignment &e) { return ea(e).is_zero(); }};
    }
}

TEST(FpFormulas, RandomFormulasAgreeWithExactArithmetic)
{
    std::mt19937 rng(1912);
    for (const Format &f : formats) {
        for (int round = 0; round < 12; ++round) {
            RAtom a1 = random_atom(rng, f), a2 = random_atom(rng, f);
            const bool second_negated = rng() % 2;
            const std::string formula = second_negated ? "(and " + a1.text + " (not " + a2.text + "))"
                                                       : "(and " + a1.text + " " + a2.text + ")";
            const std::string script = "(set-logic QF_FP)(declare-const r RoundingMode)(declare-const x " +
                                       sort_text(f) + ")(declare-const y " + sort_text(f) + ")(assert " + formula +
                                       ")(check-sat)(get-value (x y r))";
            SCOPED_TRACE(script);
            std::vector<std::string> answers;
            for (int mode : {0, 1, 2}) {
                const std::string out = run_script(mode, script);
                const std::string answer = out.substr(0, out.find('\n'));
                answers.push_back(answer);
                // Without a model there is nothing to evaluate. An unsat answer is tested further
                // down, where it must not meet a sat answer from another mode.
                if (answer != "sat") {
                    continue;
                }
                std::vector<std::string> v = value_texts(out.substr(out.find('\n') + 1));
                ASSERT_EQ(v.size(), 3u) << out;
                Printed x = parse_value(f, v[0]), y = parse_value(f, v[1]);
                ASSERT_TRUE(x.ok && y.ok) << out;
                Assignment e{f, x.value, y.value, RNE};
                // Turns the printed name of r into a Mode through mode_names.
                for (int m = 0; m < 5; ++m) {
                    if (v[2] == mode_names[m]) {
                        e.r = static_cast<Mode>(m);
                    }
                }
                // != binds tighter than &&, so this reads: the first atom holds, and the truth of
                // the second differs from whether it was negated.
                const bool holds = a1.eval(e) && a2.eval(e) != second_negated;
                EXPECT_TRUE(holds) << "mode " << mode << ": " << out;
            }
            // Just the pair sat and unsat counts as a contradiction; an answer that is neither
            // does not clash with the others.
            for (const std::string &a : answers) {
                for (const std::string &b : answers) {
                    EXPECT_FALSE(a == "sat" && b == "unsat") << "modes disagree";
                }
            }
        }
    }
}

// ---- random problems split in two parts: interpolants and unsat cores

// A random atom over the named variables of the format (3,5), the bit-vector
// variable b when given, converted into the format.
std::string split_atom(std::mt19937 &rng, const std::vector<std::string> &vars, bool with_bits)
{
    // The constants are 1, -3, +0, -oo and 15.5, the largest finite value of (3,5), so that sums
    // and products soon reach overflow, signed zeros and NaN.
    const char *constants[] = {"(fp #b0 #b011 #b0000)", "(fp #b1 #b100 #b1000)", "(_ +zero 3 5)", "(_ -oo 3 5)",
                               "(fp #b0 #b110 #b1111)"};
    // A std::function held by reference lets the lambda call itself. It is used up only inside
    // this call, so the captured references stay valid.
    std::function<std::string(int)> term = [&](int depth) -> std::string {
        const unsigned k = rng() % 10;
        if (depth > 1 || k < 4) {
            if (k == 0) {
                return constants[rng() % 5];
            }
            if (k == 1 && with_bits) {
                // Without a rounding mode, to_fp takes the word as a bit pattern instead of
                // converting its number, so b must have exactly 3 + 5 = 8 bits.
                return "((_ to_fp 3 5) b)";
            }
            return vars[rng() % vars.size()];
        }
        const std::string a = term(depth + 1), b = term(depth + 1);
        switch (rng() % 4) {
        case 0:
            return "(fp.add RNE " + a + " " + b + ")";
        case 1:
            return "(fp.mul RTZ " + a + " " + b + ")";
        case 2:
            return "(fp.neg " + a + ")";
        default:
            return "(fp.abs " + a + ")";
        }
    };
    const std::string a = term(0), b = term(0);
    std::string atom;
    // The seventh case, a bound on b, can be drawn only with with_bits, so b is not mentioned in
    // scripts that do not declare it.
    switch (rng() % (with_bits ? 7 : 6)) {
    case 0:
        atom = "(fp.lt " + a + " " + b + ")";
        break;
    case 1:
        atom = "(fp.leq " + a + " " + b + ")";
        break;
    case 2:
        atom = "(fp.eq " + a + " " + b + ")";
        break;
    case 3:
        atom = "(= " + a + " " + b + ")";
        break;
    case 4:
        atom = "(fp.isNaN " + a + ")";
        break;
    case 5:
        atom = "(fp.isZero " + a + ")";
        break;
    default:
        atom = "(bvult b #x" + std::string(1, "0123456789abcdef"[rng() % 16]) + "0)";
    }
    return rng() % 10 < 3 ? "(not " + atom + ")" : atom;
}

std::string run_with(Configuration &config, const std::string &script)
{
    // Unlike run_script this leaves all options to the caller, since interpolation and unsat cores
    // are switched on by separate configurations.
    Environment env(config);
    std::ostringstream out;
    SmtLib2Script runner(env, out);
    std::istringstream in(script);
    runner.run(in);
    return out.str();
}

std::string assertions(const std::vector<std::string> &fs, const std::string &annotation = "")
{
    std::string s;
    for (std::size_t i = 0; i < fs.size(); ++i) {
        // The index is glued to the annotation, so ":named n" gives n0, n1 and so on. The core
        // check depends on this to get from a name back to its formula.
        s += annotation.empty() ? "(assert " + fs[i] + ")"
                                : "(assert (! " + fs[i] + " " + annotation + std::to_string(i) + "))";
    }
    return s;
}

// What the eager solver answers for a conjunction.
std::string eager_answer(const std::string &decls, const std::vector<std::string> &fs)
{
    return run_script(1, decls + assertions(fs) + "(check-sat)");
}

// A's atoms speak of x, y and z, B's of z, w and x: an interpolant may use x
// and z only (and b when both parts use it). Every unsat problem gets an interpolant and an unsat core in
// each mode (the interpolant under each propositional system in turn), checked by the eager solver: A and not I unsat, I and B
// unsat, the core's assertions unsat on their own. The problems with the
// bit-vector b (read as a float and bounded as a word) go to the lazy
// bit-blasting solver in mode 2: the interval search takes no part in the
// combination with words.
TEST(FpSplitProblems, InterpolantsAndCoresCheckedByTheEagerSolver)
{
    std::mt19937 rng(77);
    const std::string fp_decls = "(declare-const x (_ FloatingPoint 3 5))(declare-const y (_ FloatingPoint 3 5))"
                                 "(declare-const z (_ FloatingPoint 3 5))(declare-const w (_ FloatingPoint 3 5))";
    int checked = 0;
    for (int round = 0; round < 60; ++round) {
        const bool with_bits = round % 3 == 2;
        const std::string decls = fp_decls + (with_bits ? "(declare-const b (_ BitVec 8))" : "");
        std::vector<std::string> a, b;
        for (unsigned i = 0, n = 1 + rng() % 3; i < n; ++i) {
            a.push_back(split_atom(rng, {"x", "y", "z"}, with_bits));
        }
        // b is A-local when B does not use it
        const bool shared_bits = with_bits && rng() % 2 == 0;
        for (unsigned i = 0, n = 1 + rng() % 3; i < n; ++i) {
            b.push_back(split_atom(rng, {"z", "w", "x"}, shared_bits));
        }
        // The word boundaries keep the single letters from matching inside longer text: the b of
        // "#b011" or of "bvult" is followed by a word character. b counts as local only in rounds
        // where B's atoms cannot use it.
        const std::regex local(shared_bits || !with_bits ? "\\b[yw]\\b" : "\\b[ywb]\\b");
        std::vector<std::string> all = a;
        all.insert(all.end(), b.begin(), b.end());
        // A problem needs to be unsat to have an interpolant or a core, so the eager solver
        // filters the random ones first.
        if (eager_answer(decls, all) != "unsat\n") {
            continue;
        }
        ++checked;
        for (int mode : {0, 1, 2}) {
            // the propositional systems take turns
            const int system = (round + mode) % 3;
            SCOPED_TRACE(decls + assertions(all) + ", mode " + std::to_string(mode) + ", system " +
                         std::to_string(system));
            {
                Configuration config;
                config.interpolation = true;
                config.theory.fp.mode = mode;
                config.dpll.interpolation_mode = system;
                std::string script = decls;
                for (const std::string &f : a) {
                    script += "(assert (! " + f + " :interpolation-group ga))";
                }
                for (const std::string &f : b) {
                    script += "(assert (! " + f + " :interpolation-group gb))";
                }
                const std::string out = run_with(config, script + "(check-sat)(get-interpolant (ga))");
                ASSERT_EQ(out.substr(0, 6), "unsat\n") << out;
                // Strips the six characters of "unsat\n" in front and the final newline, seven in
                // all, leaving the bare formula to be placed into new scripts.
                const std::string itp = out.substr(6, out.size() - 7);
                ASSERT_EQ(itp.find("error"), std::string::npos) << itp;
                EXPECT_FALSE(std::regex_search(itp, local)) << "local symbol in " << itp;
                std::vector<std::string> a_not_i = a, i_and_b = b;
                a_not_i.push_back("(not " + itp + ")");
                i_and_b.push_back(itp);
                EXPECT_EQ(eager_answer(decls, a_not_i), "unsat\n") << "A does not imply " << itp;
                EXPECT_EQ(eager_answer(decls, i_and_b), "unsat\n") << itp << " is consistent with B";
            }
            for (int cores : {1, 2}) {
                Configuration config;
                config.unsat_core_generation = cores;
                config.theory.fp.mode = mode;
                const std::string out = run_with(config, decls + assertions(all, ":named n") + "(check-sat)(get-unsat-core)");
                ASSERT_EQ(out.substr(0, 6), "unsat\n") << out;
                // The output looks like "unsat\n(n0 n2)\n": seven characters go in front,
                // including the parenthesis, and two at the end, so "n0 n2" is left to split at
                // the space.
                std::istringstream names(out.substr(7, out.size() - 9));
                std::vector<std::string> core;
                for (std::string n; names >> n;) {
                    ASSERT_EQ(n[0], 'n') << out;
                    // at() throws for an index beyond the assertions, so a name that was not given
                    // out cannot go unnoticed.
                    core.push_back(all.at(std::stoul(n.substr(1))));
                }
                EXPECT_EQ(eager_answer(decls, core), "unsat\n") << "core " << out;
            }
        }
    }
    // The checks above run on unsat problems alone. Should the generator stop producing them, the
    // loop would pass without testing anything, so at least eleven are required.
    EXPECT_GT(checked, 10);
}

// Runs each TEST_P above once per solver mode. The formula and split tests are plain TESTs because
// they compare or combine modes within one problem and loop over them themselves.
INSTANTIATE_TEST_SUITE_P(Modes, FpDifferential, ::testing::Values(0, 1, 2));

} // namespace
} // namespace qsol

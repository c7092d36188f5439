#pragma once
// Exact rational numbers. Values whose numerator and denominator fit signed
// machine words (never the most negative one) live inline and are computed
// with overflow-checked machine arithmetic; any other value lives in a GMP
// rational on the heap. Both forms always hold the canonical fraction.
// Big-form temporaries use four process-wide scratch integers (the library
// is single-threaded).
#include <cstddef>
#include <gmp.h>
#include <iosfwd>
#include <string>

namespace qsol {

class Number {
public:
    Number() : a_(0), b_(1) {}
    Number(long v);
    explicit Number(const mpq_t q);
    Number(const Number &o) : a_(o.a_), b_(o.b_)
    {
        if (b_ == 0) {
            copy_big(o);
        }
    }
    Number(Number &&o) noexcept : a_(o.a_), b_(o.b_)
    {
        o.a_ = 0;
        o.b_ = 1;
    }
    Number &operator=(const Number &o)
    {
        if (b_ != 0 && o.b_ != 0) {
            a_ = o.a_;
            b_ = o.b_;
            return *this;
        }
        return assign_slow(o);
    }
    // A big target keeps its form (its value is set in place).
    Number &operator=(Number &&o) noexcept
    {
        if (b_ == 0) {
            return assign_slow(o);
        }
        if (this != &o) {
            a_ = o.a_;
            b_ = o.b_;
            o.a_ = 0;
            o.b_ = 1;
        }
        return *this;
    }
    Number &operator=(long v);
    ~Number()
    {
        if (b_ == 0) {
            release_big();
        }
    }

    static Number from_str(const std::string &text);
    static Number power_of_two(unsigned k);
    static long gcd(long a, long b);

    // Floor division of the numerators (non-negative dividend, positive
    // divisor); remainder may be the dividend object itself.
    static void int_divmod(const Number &dividend, const Number &divisor, Number &quotient, Number &remainder);
    // x + k, exactly.
    static Number add_int(const Number &x, long k);

    void set_fraction(const mpz_t num, const mpz_t den);
    void set_power_of_two(unsigned k);

    bool is_big() const { return b_ == 0; }
    void make_big();
    bool normalize_overflow();
    void canonicalize();

    // Integers of machine size take the inline path; everything else the
    // general one.
    Number &operator+=(const Number &o)
    {
        long r;
        if (b_ == 1 && o.b_ == 1 && !__builtin_add_overflow(a_, o.a_, &r) && r != MIN_WORD) {
            a_ = r;
            return *this;
        }
        add_sub(o, false);
        return *this;
    }
    Number &operator-=(const Number &o)
    {
        long r;
        if (b_ == 1 && o.b_ == 1 && !__builtin_sub_overflow(a_, o.a_, &r) && r != MIN_WORD) {
            a_ = r;
            return *this;
        }
        add_sub(o, true);
        return *this;
    }
    Number &operator*=(const Number &o)
    {
        long r;
        if (b_ == 1 && o.b_ == 1 && !__builtin_mul_overflow(a_, o.a_, &r) && r != MIN_WORD) {
            a_ = r;
            return *this;
        }
        return multiply(o);
    }
    Number &operator/=(const Number &o);
    Number &operator+=(long v);
    Number &operator-=(long v);
    Number operator-(long v) const;
    Number &multiply_int(long v);

    bool operator<(const Number &o) const
    {
        if (b_ == 1 && o.b_ == 1) {
            return a_ < o.a_;
        }
        return less_slow(o);
    }
    bool equals(const Number &o) const
    {
        if (b_ != 0 && o.b_ != 0) {
            return a_ == o.a_ && b_ == o.b_;
        }
        return equals_slow(o);
    }
    bool operator==(const Number &o) const { return equals(o); }
    bool operator!=(const Number &o) const { return !equals(o); }
    bool greater_or_equal(const Number &o) const { return equals(o) || o < *this; }
    int compare(const Number &o) const
    {
        if (b_ == 1 && o.b_ == 1) {
            return (a_ > o.a_) - (a_ < o.a_);
        }
        return *this < o ? -1 : (equals(o) ? 0 : 1);
    }

    bool is_integer() const { return b_ == 1 || (b_ == 0 && big_is_integer()); }
    int sign() const { return b_ != 0 ? (a_ > 0) - (a_ < 0) : big_sign(); }
    bool is_zero() const { return b_ != 0 ? a_ == 0 : big_sign() == 0; }

    // Integer and bit operations on the numerator (two's complement).
    bool test_bit(unsigned long k) const;
    bool get_int(long &out) const;
    // The value of an integer held inline in a machine word (false for
    // fractions and the big form): the hot loops sum such values directly.
    bool inline_integer(long &out) const
    {
        if (b_ != 1) {
            return false;
        }
        out = a_;
        return true;
    }
    // The denominator of a value held inline (false for the big form).
    bool get_inline_denominator(long &out) const
    {
        if (b_ == 0) {
            return false;
        }
        out = b_;
        return true;
    }
    // The lowest 64 bits of a non-negative integer (floating-point bit
    // patterns read without a copy).
    unsigned long low_word() const;
    void set_bit(unsigned long k, bool value);
    bool fits_bits(unsigned long k) const;
    unsigned long leading_zeros(unsigned long k) const;
    unsigned long scan1(unsigned long k) const;
    unsigned long scan0(unsigned long k) const;
    void bit_and(const Number &o, Number &result) const;
    void shift_left(unsigned long k, Number &result) const;
    void shift_right(unsigned long k, Number &result) const;
    void truncate_bits(unsigned long k);

    std::string to_str() const;
    std::ostream &print(std::ostream &os) const;
    std::size_t hash() const;

    // Copies the value into an initialised GMP rational.
    void to_mpq(mpq_t out) const;
    // The same, for callers of the flat interface that read numeric
    // constants.
    void to_gmp_rational(mpq_t out) const { to_mpq(out); }

private:
    static constexpr unsigned W = sizeof(long) * 8;
    static constexpr long MIN_WORD = -__LONG_MAX__ - 1L;
    void copy_big(const Number &o);
    Number &assign_slow(const Number &o);
    Number &multiply(const Number &o);
    bool less_slow(const Number &o) const;
    bool equals_slow(const Number &o) const;
    bool big_is_integer() const;
    int big_sign() const;
    mpq_ptr big() const { return reinterpret_cast<mpq_ptr>(a_); }
    mpz_ptr bnum() const { return mpq_numref(big()); }
    mpz_ptr bden() const { return mpq_denref(big()); }
    void release_big();
    void set_big_from_words(long n, long d);
    void assign_mpz_pair(mpz_srcptr n, mpz_srcptr d);
    void add_sub(const Number &o, bool subtract);
    void big_add_sub(const Number &o, bool subtract);
    void big_mul(const Number &o);

    long a_; // numerator, or the address of the GMP rational
    long b_; // denominator, or 0 in the big form
};

std::ostream &operator<<(std::ostream &os, const Number &n);

// out = 2^k - x when x is not 0, else 0.
void number_negate_modulo(unsigned long k, const Number &x, Number &out);

} // namespace qsol

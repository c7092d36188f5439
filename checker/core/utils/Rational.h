#pragma once
// Rational: an exact rational number that lives in two machine words while it
// is small and moves to a pair of GMP integers when it outgrows them.
//
// Machine form (denominator word non-zero): the first word is the numerator,
// the second the denominator. Neither word ever holds LONG_MIN, so negation
// and the overflow tests never meet it: any result outside -LONG_MAX..LONG_MAX
// counts as an overflow and the number switches to the GMP form.
// GMP form (denominator word 0): the first word points to a record of two GMP
// integers (numerator, denominator), owned by the number. The form says nothing
// about magnitude: comparisons and tests always look at values.
//
// Canonical form: positive denominator, numerator and denominator coprime, and
// zero is 0/1. The word numbers use the type for non-negative integers of any
// size; the rational operations exist for the rest of the system.

#include <gmp.h>

#include <cstdint>
#include <string>

class Rational {
public:
  Rational() : num_(0), den_(1) {}
  explicit Rational(long n);
  // n/d canonicalised; d must not be 0.
  Rational(long n, long d);
  // From GMP integers: machine form when both fit, else GMP form; canonical.
  Rational(const mpz_t num, const mpz_t den);
  explicit Rational(const mpq_t q);
  Rational(const Rational &other);
  Rational(Rational &&other) noexcept;
  Rational &operator=(const Rational &other);
  Rational &operator=(Rational &&other) noexcept;
  ~Rational();

  static Rational from_uint64(uint64_t value);
  static Rational pow2(unsigned long n);           // 2^n
  static Rational pow2_minus_one(unsigned long n); // 2^n - 1
  // Reads digits in a base (letters in either case above 10). False, leaving
  // the number unchanged, when a digit is not valid in the base.
  static bool from_string(const char *digits, int base, Rational *out);

  // Queries.
  bool is_gmp() const { return den_ == 0; }
  bool is_integer() const;
  int sign() const;
  bool test_bit(unsigned long i) const;
  // Whether 0 <= value < 2^n (meaningful for non-negative integers).
  bool fits_bits(unsigned long n) const;
  // False when the number is in GMP form with a numerator beyond a long.
  bool to_long(long *out) const;
  // Machine form: the numerator sign-extended; GMP form: saturates at 2^64-1.
  uint64_t to_uint64() const;
  // Digits of the numerator in a base, letters upper case.
  std::string to_string(int base) const;
  // Number of binary digits of |numerator| (1 for 0).
  size_t bit_length() const;

  // Arithmetic in place and copying forms.
  Rational &operator+=(const Rational &b);
  Rational &operator-=(const Rational &b);
  Rational &operator*=(const Rational &b);
  Rational &operator/=(const Rational &b); // b must not be 0
  void negate();
  friend Rational operator+(Rational a, const Rational &b) { return a += b; }
  friend Rational operator-(Rational a, const Rational &b) { return a -= b; }
  friend Rational operator*(Rational a, const Rational &b) { return a *= b; }
  friend Rational operator/(Rational a, const Rational &b) { return a /= b; }
  Rational operator-() const {
    Rational r(*this);
    r.negate();
    return r;
  }

  // Integer operations (denominators ignored).
  // Both machine: truncated quotient, remainder with the dividend's sign;
  // otherwise GMP floor division. b must not be 0.
  static void divmod(const Rational &a, const Rational &b, Rational *quotient, Rational *remainder);
  Rational shift_left(unsigned long k) const;
  Rational shift_right(unsigned long k) const; // floor(a / 2^k)
  // Remainder of the floor division by 2^k (the low k bits, non-negative).
  Rational mod_pow2(unsigned long k) const;
  Rational complement() const; // -a - 1
  Rational bit_and(const Rational &b) const;
  Rational bit_or(const Rational &b) const;
  Rational bit_xor(const Rational &b) const;
  void set_bit(unsigned long i, bool value);
  static long gcd(long a, long b); // Euclid on absolute values; gcd(0,0)=0

  // Comparisons by value.
  bool operator==(const Rational &b) const;
  bool operator!=(const Rational &b) const { return !(*this == b); }
  bool operator<(const Rational &b) const;
  bool operator>(const Rational &b) const { return b < *this; }
  bool operator<=(const Rational &b) const { return *this == b || *this < b; }
  bool operator>=(const Rational &b) const { return *this == b || b < *this; }
  int compare(const Rational &b) const; // -1, 0, 1

  // Further rational services (not used by the word numbers).
  Rational abs() const;
  Rational inverse() const; // value must not be 0
  Rational floor() const;
  Rational numerator() const;
  Rational denominator() const;
  static Rational gcd(const Rational &a, const Rational &b); // integers
  bool divides(const Rational &b) const;                     // integers: this divides b
  // Index of the lowest set bit at or above `from`, or -1 when there is none.
  long lowest_set_bit(unsigned long from) const;
  bool is_power_of_two(unsigned long *exponent) const;
  void add_product(const Rational &a, const Rational &b); // this += a * b

private:
  struct Big {
    mpz_t num;
    mpz_t den;
  };

  // Writes the value into two initialised GMP integers.
  void load(mpz_t num, mpz_t den) const;
  // Canonicalises (num, den) in place and stores it, in machine form when
  // `prefer_machine` and both fit, else in GMP form.
  void store(mpz_t num, mpz_t den, bool prefer_machine);
  void store_integer(const mpz_t num, bool prefer_machine);
  void release();
  Rational bitwise(const Rational &b, int op_code) const;
  void set_machine(long n, long d); // canonicalises; switches on LONG_MIN

  union {
    long num_;
    Big *big_;
  };
  long den_;
};

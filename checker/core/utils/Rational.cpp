// Rational: exact numbers in two machine words with a GMP fallback.
//
// Every machine-form operation is checked: a result outside
// -LONG_MAX..LONG_MAX (LONG_MIN included) is an overflow, and the operation is
// redone on GMP integers created for its duration. The left operand of an
// in-place addition, subtraction or multiplication that overflows or meets a
// GMP operand is left in GMP form; constructors, shifts and text reading pick
// the machine form whenever the exact result fits.
#include "checker/core/utils/Rational.h"

#include <cassert>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <utility>

namespace {

// Computes exact fractions by trying word arithmetic first and falling back to temporary GMP
// integers filled by load. New values mostly enter a number through set_machine or store, which
// free the old GMP record and reduce the fraction, and equality relies on that reduced form. Since
// num_ and big_ share one word, den_ has to be tested through is_gmp before either is read. The
// bound below is used with both signs, which keeps the machine range symmetric.
constexpr long kMax = LONG_MAX;

bool in_machine_range(__int128 v) { return v <= kMax && v >= -kMax; }

// The sum is formed in 128 bits, where two longs cannot overflow, and then tested. On false, *out
// is not written, so callers must not read it.
bool checked_add(long a, long b, long *out) {
  const __int128 r = static_cast<__int128>(a) + b;
  if (!in_machine_range(r))
    return false;
  *out = static_cast<long>(r);
  return true;
}

bool checked_sub(long a, long b, long *out) {
  const __int128 r = static_cast<__int128>(a) - b;
  if (!in_machine_range(r))
    return false;
  *out = static_cast<long>(r);
  return true;
}

// Two 64-bit factors give a product that fits in 128 bits, so the range test sees the exact value.
bool checked_mul(long a, long b, long *out) {
  const __int128 r = static_cast<__int128>(a) * b;
  if (!in_machine_range(r))
    return false;
  *out = static_cast<long>(r);
  return true;
}

// mpz_fits_slong_p accepts LONG_MIN, which the machine form excludes, hence the second test.
bool mpz_fits_machine(const mpz_t z) { return mpz_fits_slong_p(z) && mpz_cmp_si(z, LONG_MIN) != 0; }

// Temporary GMP integers that clear themselves.
struct Mpz {
  mpz_t z;
  Mpz() { mpz_init(z); }
  ~Mpz() { mpz_clear(z); }
  // A copied mpz_t would share its limbs with the source and both destructors would clear them.
  Mpz(const Mpz &) = delete;
  Mpz &operator=(const Mpz &) = delete;
};

// Reduces in place, so callers pass integers they may lose. For 6/-4 the gcd 2 gives 3/-2, and the
// sign step then gives -3/2. A zero numerator takes denominator 1 whatever the denominator was.
void canonicalise(mpz_t num, mpz_t den) {
  assert(mpz_sgn(den) != 0 && "Rational: zero denominator");
  if (mpz_sgn(num) == 0) {
    mpz_set_ui(den, 1);
    return;
  }
  // With a denominator of 1 or -1 there is nothing to divide out, so integers skip the gcd; the
  // sign step below still handles -1.
  if (mpz_cmpabs_ui(den, 1) != 0) {
    Mpz g;
    mpz_gcd(g.z, num, den);
    mpz_divexact(num, num, g.z);
    mpz_divexact(den, den, g.z);
  }
  if (mpz_sgn(den) < 0) {
    mpz_neg(num, num);
    mpz_neg(den, den);
  }
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and form changes

Rational::Rational(long n) : num_(0), den_(1) { set_machine(n, 1); }

// The members start as 0/1 because set_machine calls release, which reads den_ to decide whether
// there is a record to free.
Rational::Rational(long n, long d) : num_(0), den_(1) {
  assert(d != 0 && "Rational: zero denominator");
  set_machine(n, d);
}

Rational::Rational(const mpz_t num, const mpz_t den) : num_(0), den_(1) {
  // store reduces its arguments in place, so the caller's constant integers are copied first.
  Mpz n, d;
  mpz_set(n.z, num);
  mpz_set(d.z, den);
  store(n.z, d.z, true);
}

Rational::Rational(const mpq_t q) : Rational(mpq_numref(q), mpq_denref(q)) {}

Rational::Rational(const Rational &other) : num_(other.num_), den_(other.den_) {
  if (!other.is_gmp())
    return;
  // The initialiser copied the other number's pointer; it is replaced here by a record of its own,
  // otherwise both destructors would free the same one.
  big_ = new Big;
  mpz_init_set(big_->num, other.big_->num);
  mpz_init_set(big_->den, other.big_->den);
}

// Copying the first word moves either the numerator or the record pointer, as they share storage.
// Resetting the source to 0/1 takes ownership away from it, so its destructor frees nothing.
Rational::Rational(Rational &&other) noexcept : num_(other.num_), den_(other.den_) {
  other.num_ = 0;
  other.den_ = 1;
}

Rational &Rational::operator=(const Rational &other) {
  if (this == &other)
    return *this;
  // The copy is complete before this number is touched, so an exception while allocating the
  // record leaves the old value in place.
  Rational copy(other);
  return *this = std::move(copy);
}

Rational &Rational::operator=(Rational &&other) noexcept {
  // Without this test, self-assignment would release the record and then lose the value.
  if (this == &other)
    return *this;
  release();
  num_ = other.num_;
  den_ = other.den_;
  other.num_ = 0;
  other.den_ = 1;
  return *this;
}

Rational::~Rational() { release(); }

// Frees the GMP record and leaves a valid 0/1; a machine number keeps its value. It has to run
// before num_ or big_ is overwritten, or the record would leak.
void Rational::release() {
  if (!is_gmp())
    return;
  mpz_clear(big_->num);
  mpz_clear(big_->den);
  delete big_;
  num_ = 0;
  den_ = 1;
}

// The arguments are passed by value, so callers may hand in this number's own words although
// release runs first. d must not be 0.
void Rational::set_machine(long n, long d) {
  release();
  // LONG_MIN has no positive counterpart in a long, so the negation below would overflow; GMP does
  // the reduction instead.
  if (n == LONG_MIN || d == LONG_MIN) {
    Mpz bn, bd;
    mpz_set_si(bn.z, n);
    mpz_set_si(bd.z, d);
    store(bn.z, bd.z, false);
    return;
  }
  if (n == 0) {
    num_ = 0;
    den_ = 1;
    return;
  }
  // n and d are both non-zero here, so g is at least 1. For 6/-4, g is 2, giving 3/-2 and then
  // -3/2.
  const long g = gcd(n, d);
  n /= g;
  d /= g;
  if (d < 0) {
    n = -n;
    d = -d;
  }
  num_ = n;
  den_ = d;
}

// num and den must not be this number's own record, since release clears it before they are read
// again; callers pass temporaries. With prefer_machine false the result is in GMP form even when
// it is small.
void Rational::store(mpz_t num, mpz_t den, bool prefer_machine) {
  canonicalise(num, den);
  release();
  if (prefer_machine && mpz_fits_machine(num) && mpz_fits_machine(den)) {
    num_ = mpz_get_si(num);
    den_ = mpz_get_si(den);
    return;
  }
  Big *big = new Big;
  mpz_init_set(big->num, num);
  mpz_init_set(big->den, den);
  big_ = big;
  // A zero denominator word is what marks the GMP form, so it is set together with big_.
  den_ = 0;
}

// Copies num before calling store, so the argument may belong to a record and stays unchanged.
void Rational::store_integer(const mpz_t num, bool prefer_machine) {
  Mpz n, d;
  mpz_set(n.z, num);
  mpz_set_ui(d.z, 1);
  store(n.z, d.z, prefer_machine);
}

void Rational::load(mpz_t num, mpz_t den) const {
  if (is_gmp()) {
    mpz_set(num, big_->num);
    mpz_set(den, big_->den);
    return;
  }
  mpz_set_si(num, num_);
  mpz_set_si(den, den_);
}

Rational Rational::from_uint64(uint64_t value) {
  if (value <= static_cast<uint64_t>(kMax))
    return Rational(static_cast<long>(value));
  Mpz n;
  mpz_set_ui(n.z, 0);
  // Imports the value as a single word of 8 bytes in native byte order, which does not depend on
  // the width of long.
  mpz_import(n.z, 1, 1, sizeof(value), 0, 0, &value);
  Rational r;
  r.store_integer(n.z, false);
  return r;
}

Rational Rational::pow2(unsigned long n) {
  // With a 64-bit long, n up to 62 can be shifted; 2^63 already exceeds LONG_MAX and takes the GMP
  // path.
  if (n < sizeof(long) * CHAR_BIT - 1)
    return Rational(1L << n);
  Mpz p;
  mpz_setbit(p.z, n);
  Rational r;
  r.store_integer(p.z, true);
  return r;
}

Rational Rational::pow2_minus_one(unsigned long n) {
  // For n = 63 and a 64-bit long, pow2 returns a GMP number, and the subtraction keeps that form
  // although 2^63 - 1 would fit in a long.
  Rational r = pow2(n);
  r -= Rational(1L);
  return r;
}

bool Rational::from_string(const char *digits, int base, Rational *out) {
  assert(out != nullptr && "Rational::from_string: no result");
  if (digits == nullptr || *digits == '\0')
    return false;
  for (const char *p = digits; *p != '\0'; ++p) {
    // GMP skips white space and accepts a sign; digits only here.
    if (!std::isalnum(static_cast<unsigned char>(*p)))
      return false;
  }
  Mpz n;
  // The text is parsed into a temporary, so *out keeps its value when a digit does not belong to
  // the base.
  if (mpz_set_str(n.z, digits, base) != 0)
    return false;
  out->store_integer(n.z, true);
  return true;
}

// ---------------------------------------------------------------------------
// Queries

bool Rational::is_integer() const { return is_gmp() ? mpz_cmp_ui(big_->den, 1) == 0 : den_ == 1; }

int Rational::sign() const {
  if (is_gmp())
    return mpz_sgn(big_->num);
  return (num_ > 0) - (num_ < 0);
}

bool Rational::test_bit(unsigned long i) const {
  if (is_gmp())
    return mpz_tstbit(big_->num, i) != 0;
  // Shifting by the full width of the type or more is undefined, so such indices are answered
  // before the shift.
  if (i >= sizeof(long) * CHAR_BIT)
    return false;
  return ((static_cast<unsigned long>(num_) >> i) & 1UL) != 0;
}

bool Rational::fits_bits(unsigned long n) const {
  if (is_gmp()) {
    if (mpz_sgn(big_->num) < 0)
      return false;
    // mpz_sizeinbase reports one digit for 0, which would wrongly deny that 0 fits in zero bits.
    if (mpz_sgn(big_->num) == 0)
      return true;
    return n >= mpz_sizeinbase(big_->num, 2);
  }
  if (n >= sizeof(long) * CHAR_BIT)
    return true;
  return (static_cast<unsigned long>(num_) >> n) == 0;
}

bool Rational::to_long(long *out) const {
  assert(out != nullptr && "Rational::to_long: no result");
  if (!is_gmp()) {
    *out = num_;
    return true;
  }
  // LONG_MIN passes this test, so a caller can receive it from a GMP number although the machine
  // form never holds it.
  if (!mpz_fits_slong_p(big_->num))
    return false;
  *out = mpz_get_si(big_->num);
  return true;
}

uint64_t Rational::to_uint64() const {
  if (!is_gmp())
    return static_cast<uint64_t>(static_cast<int64_t>(num_));
  const mpz_srcptr n = big_->num;
  // The size is that of the absolute value, so a large negative number saturates as well.
  if (mpz_sizeinbase(n, 2) > 64)
    return UINT64_MAX;
  uint64_t v = 0;
  size_t count = 0;
  // mpz_export writes the magnitude and ignores the sign, which the return statement applies: -5
  // in GMP form gives 2^64 - 5.
  mpz_export(&v, &count, 1, sizeof(v), 0, 0, n);
  if (count == 0)
    v = 0;
  // Reading a negative text as unsigned wraps around, as strtoull does.
  return mpz_sgn(n) < 0 ? static_cast<uint64_t>(0) - v : v;
}

std::string Rational::to_string(int base) const {
  assert(base >= 2 && base <= 36 && "Rational::to_string: bad base");
  std::string text;
  if (!is_gmp()) {
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    unsigned long v = num_ < 0 ? static_cast<unsigned long>(-num_) : num_;
    // Digits come out lowest first and are reversed on return. The do loop runs once even for 0,
    // which yields "0".
    do {
      text.push_back(kDigits[v % base]);
      v /= base;
    } while (v != 0);
    if (num_ < 0)
      text.push_back('-');
    return std::string(text.rbegin(), text.rend());
  }
  // Two extra characters leave room for a minus sign and the terminator. mpz_sizeinbase may
  // overestimate by one digit, so the text is cut at its terminator afterwards.
  text.resize(mpz_sizeinbase(big_->num, base) + 2);
  mpz_get_str(text.data(), base, big_->num);
  text.resize(std::char_traits<char>::length(text.c_str()));
  for (char &c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

size_t Rational::bit_length() const {
  if (is_gmp())
    return mpz_sizeinbase(big_->num, 2);
  unsigned long v = num_ < 0 ? static_cast<unsigned long>(-num_) : num_;
  // Starting at 1 gives 0 one digit, matching mpz_sizeinbase. For 5 the value goes 5, 2, 1 and the
  // count ends at 3.
  size_t bits = 1;
  while (v > 1) {
    v >>= 1;
    ++bits;
  }
  return bits;
}

// ---------------------------------------------------------------------------
// Arithmetic

Rational &Rational::operator+=(const Rational &b) {
  if (!is_gmp() && !b.is_gmp()) {
    long r;
    if (den_ == 1 && b.den_ == 1) {
      if (checked_add(num_, b.num_, &r)) {
        num_ = r;
        return *this;
      }
    } else {
      // Dividing by the gcd of the denominators first keeps the intermediate products small. For
      // 1/6 + 1/10, g is 2, so n = 1*5 + 1*3 = 8; g2 = gcd(8, 2) = 2 and d = 3 * (10/2) = 15,
      // giving 4/15.
      const long g = gcd(den_, b.den_);
      const long b1 = den_ / g;
      const long d1 = b.den_ / g;
      long x, y, n, d;
      if (checked_mul(num_, d1, &x) && checked_mul(b.num_, b1, &y) && checked_add(x, y, &n)) {
        const long g2 = n == 0 ? g : gcd(n, g);
        if (checked_mul(b1, b.den_ / g2, &d)) {
          set_machine(n / g2, d);
          return *this;
        }
      }
    }
  }
  // Reached when an operand is in GMP form or a word step overflowed. This number is still
  // unmodified then, and both operands are loaded before store, so b may be this same number.
  Mpz an, ad, bn, bd;
  load(an.z, ad.z);
  b.load(bn.z, bd.z);
  mpz_mul(an.z, an.z, bd.z);
  mpz_addmul(an.z, bn.z, ad.z);
  mpz_mul(ad.z, ad.z, bd.z);
  store(an.z, ad.z, false);
  return *this;
}

Rational &Rational::operator-=(const Rational &b) {
  if (!is_gmp() && !b.is_gmp() && den_ == 1 && b.den_ == 1) {
    long r;
    if (checked_sub(num_, b.num_, &r)) {
      num_ = r;
      return *this;
    }
  }
  // Covers fractions, overflow and GMP operands. Negating a copy of b cannot overflow, because no
  // machine word holds LONG_MIN.
  return *this += -b;
}

Rational &Rational::operator*=(const Rational &b) {
  if (!is_gmp() && !b.is_gmp()) {
    long n, d;
    if (den_ == 1 && b.den_ == 1) {
      if (checked_mul(num_, b.num_, &n)) {
        num_ = n;
        return *this;
      }
    } else {
      // Cancelling crosswise before multiplying avoids needless overflow. For 4/9 * 3/8, g1 =
      // gcd(4, 8) = 4 and g2 = gcd(3, 9) = 3, so n = 1*1 and d = 3*2, giving 1/6.
      const long g1 = gcd(num_, b.den_);
      const long g2 = gcd(b.num_, den_);
      if (checked_mul(num_ / g1, b.num_ / g2, &n) && checked_mul(den_ / g2, b.den_ / g1, &d)) {
        set_machine(n, d);
        return *this;
      }
    }
  }
  // Multiplying a GMP number by a machine zero returns to the machine form without any GMP
  // product.
  if (b.sign() == 0 && !b.is_gmp()) {
    set_machine(0, 1);
    return *this;
  }
  Mpz an, ad, bn, bd;
  load(an.z, ad.z);
  b.load(bn.z, bd.z);
  mpz_mul(an.z, an.z, bn.z);
  mpz_mul(ad.z, ad.z, bd.z);
  store(an.z, ad.z, false);
  return *this;
}

Rational &Rational::operator/=(const Rational &b) {
  assert(b.sign() != 0 && "Rational: division by zero");
  return *this *= b.inverse();
}

void Rational::negate() {
  if (is_gmp()) {
    mpz_neg(big_->num, big_->num);
    return;
  }
  num_ = -num_; // never LONG_MIN, so never overflows
}

// ---------------------------------------------------------------------------
// Integer operations

void Rational::divmod(const Rational &a, const Rational &b, Rational *quotient,
                      Rational *remainder) {
  assert(b.sign() != 0 && "Rational::divmod: division by zero");
  assert(quotient != nullptr && remainder != nullptr && "Rational::divmod: no result");
  if (!a.is_gmp() && !b.is_gmp()) {
    // Both results are computed before either is written, so quotient or remainder may be a or b.
    // In this branch -7 by 2 gives -3 and -1; the GMP branch below gives -4 and 1.
    const long q = a.num_ / b.num_; // LONG_MIN never occurs, so no overflow
    const long r = a.num_ % b.num_;
    quotient->set_machine(q, 1);
    remainder->set_machine(r, 1);
    return;
  }
  Mpz an, ad, bn, bd, q, r;
  a.load(an.z, ad.z);
  b.load(bn.z, bd.z);
  mpz_fdiv_qr(q.z, r.z, an.z, bn.z);
  quotient->store_integer(q.z, false);
  remainder->store_integer(r.z, false);
}

Rational Rational::shift_left(unsigned long k) const {
  Mpz n, d;
  load(n.z, d.z);
  mpz_mul_2exp(n.z, n.z, k);
  Rational r;
  r.store_integer(n.z, true);
  return r;
}

Rational Rational::shift_right(unsigned long k) const {
  if (!is_gmp()) {
    // A shift by the whole width is undefined in C++; the floor of the exact quotient is -1 for a
    // negative number and 0 otherwise.
    if (k >= sizeof(long) * CHAR_BIT)
      return Rational(num_ < 0 ? -1L : 0L);
    return Rational(num_ >> k);
  }
  Mpz n;
  mpz_fdiv_q_2exp(n.z, big_->num, k);
  Rational r;
  r.store_integer(n.z, false);
  return r;
}

Rational Rational::mod_pow2(unsigned long k) const {
  // fits_bits is meant for non-negative values, so the sign is tested first. A negative number has
  // to be reduced: -5 with k = 3 gives 3.
  if (sign() >= 0 && fits_bits(k))
    return *this;
  Mpz n, d;
  load(n.z, d.z);
  mpz_fdiv_r_2exp(n.z, n.z, k);
  Rational r;
  r.store_integer(n.z, true);
  return r;
}

Rational Rational::complement() const {
  // Complementing LONG_MAX yields LONG_MIN, the one word value the constructor moves to GMP.
  if (!is_gmp())
    return Rational(~num_); // LONG_MIN goes to the GMP form
  Mpz n;
  mpz_com(n.z, big_->num);
  Rational r;
  r.store_integer(n.z, false);
  return r;
}

namespace {

enum class BitOp { And, Or, Xor };

long machine_bitop(long a, long b, BitOp op) {
  switch (op) {
  case BitOp::And:
    return a & b;
  case BitOp::Or:
    return a | b;
  case BitOp::Xor:
    return a ^ b;
  }
  return 0;
}

// GMP treats negative operands as two's complement with endless sign bits, so the results agree
// with those of machine_bitop.
void gmp_bitop(mpz_t r, const mpz_t a, const mpz_t b, BitOp op) {
  switch (op) {
  case BitOp::And:
    mpz_and(r, a, b);
    return;
  case BitOp::Or:
    mpz_ior(r, a, b);
    return;
  case BitOp::Xor:
    mpz_xor(r, a, b);
    return;
  }
}

} // namespace

// op_code is a BitOp passed as an int, since that enum is local to the source file; bit_and,
// bit_or and bit_xor supply it.
Rational Rational::bitwise(const Rational &b, int op_code) const {
  const BitOp op = static_cast<BitOp>(op_code);
  // LONG_MIN as a result goes to the GMP form through the constructor.
  if (!is_gmp() && !b.is_gmp())
    return Rational(machine_bitop(num_, b.num_, op));
  Mpz x, xd, y, yd, r;
  load(x.z, xd.z);
  b.load(y.z, yd.z);
  gmp_bitop(r.z, x.z, y.z, op);
  Rational out;
  out.store_integer(r.z, false);
  return out;
}

Rational Rational::bit_and(const Rational &b) const {
  return bitwise(b, static_cast<int>(BitOp::And));
}

Rational Rational::bit_or(const Rational &b) const {
  return bitwise(b, static_cast<int>(BitOp::Or));
}

Rational Rational::bit_xor(const Rational &b) const {
  return bitwise(b, static_cast<int>(BitOp::Xor));
}

void Rational::set_bit(unsigned long i, bool value) {
  // The highest index whose mask is a positive long, 62 for a 64-bit long; the next bit is the
  // sign.
  const unsigned long top = sizeof(long) * CHAR_BIT - 2;
  if (!is_gmp()) {
    if (i <= top) {
      const long mask = 1L << i;
      // Clearing a bit of a negative number can produce LONG_MIN, so the result goes through
      // set_machine and is not written directly.
      set_machine(value ? (num_ | mask) : (num_ & ~mask), den_);
      return;
    }
    if (!value)
      return; // a high bit of a non-negative machine number is 0
    Mpz n, d;
    load(n.z, d.z);
    // Forces the GMP form even though the value still fits, because the code below writes to
    // big_->num.
    store(n.z, d.z, false);
  }
  if (value) {
    mpz_setbit(big_->num, i);
  } else {
    mpz_clrbit(big_->num, i);
  }
}

long Rational::gcd(long a, long b) {
  // Negating as unsigned is defined even for LONG_MIN, whose absolute value does not fit in a
  // long.
  unsigned long x = a < 0 ? 0UL - static_cast<unsigned long>(a) : a;
  unsigned long y = b < 0 ? 0UL - static_cast<unsigned long>(b) : b;
  while (y != 0) {
    const unsigned long t = x % y;
    x = y;
    y = t;
  }
  return static_cast<long>(x);
}

// ---------------------------------------------------------------------------
// Comparisons

bool Rational::operator==(const Rational &b) const {
  // Comparing words is enough because both fractions are reduced with positive denominators. Mixed
  // forms are loaded below, since equal values may be stored differently.
  if (!is_gmp() && !b.is_gmp())
    return num_ == b.num_ && den_ == b.den_;
  Mpz an, ad, bn, bd;
  load(an.z, ad.z);
  b.load(bn.z, bd.z);
  return mpz_cmp(an.z, bn.z) == 0 && mpz_cmp(ad.z, bd.z) == 0;
}

bool Rational::operator<(const Rational &b) const {
  const int sa = sign();
  const int sb = b.sign();
  // After these two sign tests b is non-zero, so g1 below cannot be 0, and neither can g2, as
  // denominators are positive.
  if (sa < 0 && sb >= 0)
    return true;
  if (sa >= 0 && sb <= 0)
    return false;
  if (!is_gmp() && !b.is_gmp()) {
    if (den_ == 1 && b.den_ == 1)
      return num_ < b.num_;
    const long g1 = gcd(num_, b.num_);
    const long g2 = gcd(b.den_, den_);
    // Cross-multiplies in 128 bits, which holds any product of two longs. For 4/9 < 2/3, g1 = 2
    // and g2 = 3, so left = 2*1 and right = 1*3, and 2 < 3 holds.
    const __int128 left = static_cast<__int128>(num_ / g1) * (b.den_ / g2);
    const __int128 right = static_cast<__int128>(b.num_ / g1) * (den_ / g2);
    return left < right;
  }
  Mpz an, ad, bn, bd;
  load(an.z, ad.z);
  b.load(bn.z, bd.z);
  mpz_mul(an.z, an.z, bd.z);
  mpz_mul(bn.z, bn.z, ad.z);
  return mpz_cmp(an.z, bn.z) < 0;
}

int Rational::compare(const Rational &b) const {
  if (*this == b)
    return 0;
  return *this < b ? -1 : 1;
}

// ---------------------------------------------------------------------------
// Further rational services

Rational Rational::abs() const {
  Rational r(*this);
  if (r.sign() < 0)
    r.negate();
  return r;
}

Rational Rational::inverse() const {
  assert(sign() != 0 && "Rational::inverse: zero");
  Mpz n, d;
  load(n.z, d.z);
  Rational r;
  // Swapping the parts can put the sign in the denominator; store moves it back, so -2/3 becomes
  // 3/-2 and then -3/2.
  r.store(d.z, n.z, true);
  return r;
}

Rational Rational::floor() const {
  if (!is_gmp()) {
    long q = num_ / den_;
    // C++ division truncates towards zero, so a negative number with a remainder is lowered by
    // one: -7/2 gives -3, then -4. A remainder implies a denominator of at least 2, so the
    // decrement cannot overflow.
    if (num_ % den_ != 0 && num_ < 0)
      --q;
    return Rational(q);
  }
  Mpz q;
  mpz_fdiv_q(q.z, big_->num, big_->den);
  Rational r;
  r.store_integer(q.z, true);
  return r;
}

Rational Rational::numerator() const {
  if (!is_gmp())
    return Rational(num_);
  Rational r;
  r.store_integer(big_->num, true);
  return r;
}

Rational Rational::denominator() const {
  if (!is_gmp())
    return Rational(den_);
  Rational r;
  r.store_integer(big_->den, true);
  return r;
}

Rational Rational::gcd(const Rational &a, const Rational &b) {
  if (!a.is_gmp() && !b.is_gmp())
    return Rational(gcd(a.num_, b.num_));
  Mpz an, ad, bn, bd, g;
  a.load(an.z, ad.z);
  b.load(bn.z, bd.z);
  mpz_gcd(g.z, an.z, bn.z);
  Rational r;
  r.store_integer(g.z, true);
  return r;
}

bool Rational::divides(const Rational &b) const {
  // Zero divides only zero; answering here also keeps a zero divisor away from the % below.
  if (sign() == 0)
    return b.sign() == 0;
  if (!is_gmp() && !b.is_gmp())
    return b.num_ % num_ == 0;
  Mpz an, ad, bn, bd;
  load(an.z, ad.z);
  b.load(bn.z, bd.z);
  return mpz_divisible_p(bn.z, an.z) != 0;
}

long Rational::lowest_set_bit(unsigned long from) const {
  Mpz n, d;
  load(n.z, d.z);
  const mp_bitcnt_t bit = mpz_scan1(n.z, from);
  // mpz_scan1 returns the largest bit count when no set bit remains. For 12, from = 3 gives 3 and
  // from = 4 gives -1.
  if (bit == ~static_cast<mp_bitcnt_t>(0))
    return -1;
  return static_cast<long>(bit);
}

bool Rational::is_power_of_two(unsigned long *exponent) const {
  if (!is_integer() || sign() <= 0)
    return false;
  Mpz n, d;
  load(n.z, d.z);
  const mp_bitcnt_t low = mpz_scan1(n.z, 0);
  // A power of two has its lowest set bit as its highest one. For 8, low is 3 and the size 4,
  // which match; for 12, low is 2 but the size is 4.
  if (mpz_sizeinbase(n.z, 2) != low + 1)
    return false;
  if (exponent != nullptr)
    *exponent = low;
  return true;
}

// The product is a separate temporary finished before the addition, so a or b may be this number.
void Rational::add_product(const Rational &a, const Rational &b) { *this += a * b; }

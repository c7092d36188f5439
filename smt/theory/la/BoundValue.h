#pragma once
// Values of bounds and assignments of the simplex: c + k*delta with exact
// rationals c, k and a positive infinitesimal delta, or one of the two
// infinities. A strict bound x < b is held as x <= b - delta, x > b as
// x >= b + delta; an absent bound is -INF or +INF. Finite values are ordered
// lexicographically by (c, k), which is the order of c + k*delta.
#include "smt/utils/Number.h"

#include <iosfwd>
#include <string>

namespace qsol::la {

class BoundValue {
public:
    BoundValue() = default; // ZERO
    static BoundValue make(const Number &c, const Number &k);
    static BoundValue make(const Number &c, long k) { return make(c, Number(k)); }
    // c + k*delta from machine integers.
    static BoundValue make_int(long c, long k) { return BoundValue(c, k, 0); }

    static const BoundValue MINUS_INF;
    static const BoundValue PLUS_INF;
    static const BoundValue ZERO;

    bool is_infinite() const { return inf_ != 0; }
    bool is_plus_inf() const { return inf_ > 0; }
    bool is_minus_inf() const { return inf_ < 0; }
    const Number &c() const { return c_; }
    const Number &k() const { return k_; }

    // -1, 0 or +1; with may_be_infinite clear both operands must be finite.
    static int compare(const BoundValue &a, const BoundValue &b, bool may_be_infinite = true)
    {
        if (may_be_infinite || a.inf_ || b.inf_) {
            if (a.inf_ != b.inf_) {
                return a.inf_ < b.inf_ ? -1 : 1;
            }
            if (a.inf_) {
                return 0;
            }
        }
        const int r = a.c_.compare(b.c_);
        return r != 0 ? r : a.k_.compare(b.k_);
    }
    // a += b; an infinite a stays, an infinite b wins.
    static void add_to(BoundValue &a, const BoundValue &b);
    static BoundValue sum(const BoundValue &a, const BoundValue &b);
    static BoundValue difference(const BoundValue &a, const BoundValue &b);
    static BoundValue scaled(const BoundValue &a, const Number &n);
    static std::string to_string(const BoundValue &a);

    // this += n * v for a finite v (the hot step of value updates and bound
    // sums); the coefficients 1 and -1 of difference rows take the inline
    // path.
    void add_scaled(const BoundValue &v, const Number &n)
    {
        // (a factor in the big form takes the general road: exact for any value)
        if (!inf_ && !v.inf_ && !n.is_big()) {
            if (n.equals(kUnit)) {
                c_ += v.c_;
                if (!v.k_.is_zero()) {
                    k_ += v.k_;
                }
                return;
            }
            if (n.equals(kMinusUnit)) {
                c_ -= v.c_;
                if (!v.k_.is_zero()) {
                    k_ -= v.k_;
                }
                return;
            }
        }
        add_scaled_general(v, n);
    }

    bool operator<(const BoundValue &o) const { return compare(*this, o) < 0; }
    bool operator>(const BoundValue &o) const { return compare(*this, o) > 0; }
    bool operator==(const BoundValue &o) const { return compare(*this, o) == 0; }
    bool operator!=(const BoundValue &o) const { return compare(*this, o) != 0; }
    bool operator<=(const BoundValue &o) const { return compare(*this, o) <= 0; }
    bool operator>=(const BoundValue &o) const { return compare(*this, o) >= 0; }

private:
    inline static const Number kUnit{1L};
    inline static const Number kMinusUnit{-1L};
    void add_scaled_general(const BoundValue &v, const Number &n);
    BoundValue(long c, long k, int inf) : c_(c), k_(k), inf_(inf) {}
    Number c_;
    Number k_;
    int inf_ = 0; // -1: -INF, +1: +INF
};

std::ostream &operator<<(std::ostream &os, const BoundValue &a);

} // namespace qsol::la

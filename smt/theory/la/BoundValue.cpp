// Bound values c + k*delta with infinities (see BoundValue.h).
#include "smt/theory/la/BoundValue.h"

#include <ostream>

namespace qsol::la {

// For the infinities only the sign in inf_ counts: compare decides on it before it looks at c_ or
// k_.
const BoundValue BoundValue::MINUS_INF(0, 0, -1);
const BoundValue BoundValue::PLUS_INF(1, 0, 1);
const BoundValue BoundValue::ZERO;

BoundValue BoundValue::make(const Number &c, const Number &k)
{
    BoundValue v;
    v.c_ = c;
    v.k_ = k;
    return v;
}

// The order of the tests matters when both are infinite: a is checked first, so -INF plus +INF
// stays -INF.
void BoundValue::add_to(BoundValue &a, const BoundValue &b)
{
    if (a.inf_) {
        return;
    }
    if (b.inf_) {
        a = b;
        return;
    }
    a.c_ += b.c_;
    a.k_ += b.k_;
}

BoundValue BoundValue::sum(const BoundValue &a, const BoundValue &b)
{
    BoundValue r = a;
    add_to(r, b);
    return r;
}

BoundValue BoundValue::difference(const BoundValue &a, const BoundValue &b)
{
    if (a.inf_) {
        return a;
    }
    if (b.inf_) {
        return b;
    }
    // Finite parts subtract separately: <3,0> minus <1,-1> is <2,1>.
    BoundValue r = a;
    r.c_ -= b.c_;
    r.k_ -= b.k_;
    return r;
}

BoundValue BoundValue::scaled(const BoundValue &a, const Number &n)
{
    if (a.inf_) {
        return a;
    }
    // The factor applies to both parts, so <3,-1> times -2 gives <-6,2>.
    BoundValue r = a;
    r.c_ *= n;
    r.k_ *= n;
    return r;
}

// Takes what the inline path of add_scaled leaves over: infinities, big factors and factors other
// than 1 and -1. Zero parts of v skip their multiplication.
void BoundValue::add_scaled_general(const BoundValue &v, const Number &n)
{
    if (inf_ || v.inf_) {
        add_to(*this, scaled(v, n));
        return;
    }
    if (!v.c_.is_zero()) {
        Number t = v.c_;
        t *= n;
        c_ += t;
    }
    if (!v.k_.is_zero()) {
        Number t = v.k_;
        t *= n;
        k_ += t;
    }
}

// A finite value prints as a pair, so 3 - delta becomes "<3,-1>".
std::string BoundValue::to_string(const BoundValue &a)
{
    if (a.inf_) {
        return a.inf_ > 0 ? "+INF" : "-INF";
    }
    std::string s(1, '<');
    s += a.c_.to_str();
    s += ',';
    s += a.k_.to_str();
    s += '>';
    return s;
}

std::ostream &operator<<(std::ostream &os, const BoundValue &a)
{
    return os << BoundValue::to_string(a);
}

} // namespace qsol::la

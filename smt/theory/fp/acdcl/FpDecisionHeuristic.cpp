// Decisions and split points of the interval search.
#include "smt/theory/fp/acdcl/FpDecisionHeuristic.h"

#include "smt/theory/fp/FpIntervalPropagator.h"
#include "smt/theory/fp/acdcl/FpDeducer.h"

namespace qsol::fp {

IEEEFloat largest_finite(unsigned e, unsigned s)
{
    Number bits = Number::power_of_two(e + s);
    bits -= 1L;
    bits -= Number::power_of_two(s);
    return IEEEFloat::from_bits(bits, e, s);
}

Number ordinal(const IEEEFloat &v)
{
    Number sign = Number::power_of_two(v.exp_width() + v.sig_width());
    const Number &bits = v.get_bits();
    if (bits < sign) {
        return bits;
    }
    Number r(-1L);
    r += sign;
    r -= bits;
    return r;
}

Number ordinal_pattern(const Number &o, unsigned e, unsigned s)
{
    if (!(o < Number(0L))) {
        return o;
    }
    Number bits = Number::power_of_two(e + s);
    bits -= 1L;
    bits -= o; // sign + (-1 - o)
    return bits;
}

namespace {

IEEEFloat from_ordinal(const Number &o, const IEEEFloat &like)
{
    unsigned e = like.exp_width(), s = like.sig_width();
    return IEEEFloat::from_bits(ordinal_pattern(o, e, s), e, s);
}

} // namespace

IEEEFloat ordinal_midpoint(const IEEEFloat &a, const IEEEFloat &b)
{
    Number oa = ordinal(a), ob = ordinal(b);
    bool b_first = ob < oa;
    Number diff = b_first ? oa : ob;
    diff -= b_first ? ob : oa;
    Number half;
    diff.shift_right(1, half);
    Number mid = b_first ? ob : oa;
    if (!b_first && half == Number(0L)) {
        half = Number(1L); // differs from a even when a = b
    }
    mid += half;
    return from_ordinal(mid, a);
}

IEEEFloat split_point(const IEEEFloat &lo, const IEEEFloat &hi)
{
    if (lo.is_nan() || hi.is_nan()) {
        return ordinal_midpoint(lo, hi);
    }
    IEEEFloat a = lo, b = hi;
    if (a.less(b)) {
        std::swap(a, b);
    }
    unsigned e = a.exp_width(), s = a.sig_width();
    if (a.is_inf() && b.is_inf()) {
        return IEEEFloat(e, s);
    }
    if (a.is_inf()) {
        a = largest_finite(e, s);
    }
    a.set_rounding_mode(IEEEFloat::RTN);
    if (b.is_inf()) {
        b = largest_finite(e, s);
        b.negate();
    }
    a.sub(b);
    if (a.is_inf()) {
        return IEEEFloat(e, s);
    }
    IEEEFloat two = IEEEFloat::from_number(Number(2L), e, s, IEEEFloat::RNE);
    a.div(two);
    a.add(b);
    return a;
}

FpDecisionHeuristic::FpDecisionHeuristic(BoundElementManager *manager, FpValueDomain *domain,
                                         FpIntervalPropagator *propagator)
    : manager_(manager), domain_(domain), propagator_(propagator)
{
}

std::uint64_t FpDecisionHeuristic::step()
{
    rng_state_ = (rng_state_ * 0x5DEECE66DULL + 0xBULL) & 0xFFFDFFFFFFFFFFFFULL;
    return rng_state_;
}

bool FpDecisionHeuristic::is_fixed(Term *t)
{
    FpVarInterval &iv = domain_->interval(t);
    return iv.initialized() && fp_total_equal(iv.lo(), iv.hi());
}

// The middle of the interval's values: the midpoint of their positions in
// the total order, so that each bisection halves the number of values and a
// term is fixed after as many decisions as its format has bits. (The middle
// of the magnitudes took about forty halvings of a half-precision interval
// to reach the values near zero, and the search refuted boxes of large
// values one by one where the models needed small ones.)
IEEEFloat FpDecisionHeuristic::split_value(Term *t)
{
    FpVarInterval &iv = domain_->interval(t);
    return ordinal_midpoint(iv.lo(), iv.hi());
}

FpBoundElement *FpDecisionHeuristic::bisect(Term *t, int side)
{
    FpVarInterval &iv = domain_->interval(t);
    IEEEFloat v = split_value(t);
    // a decision must narrow: at an end, bound the other side
    if (fp_total_equal(v, iv.lo())) {
        side = FpBoundElement::UPPER;
    } else if (fp_total_equal(v, iv.hi())) {
        side = FpBoundElement::LOWER;
    }
    FpBoundElement *d = manager_->make_bound(side, t, v);
    last_literal_ = d->literal;
    last_value_ = d->value;
    return d;
}

FpBoundElement *FpDecisionHeuristic::split(Term *t, int side)
{
    if (domain_->interval(t).empty() || is_fixed(t)) {
        return nullptr;
    }
    return bisect(t, side);
}

FpBoundElement *FpDecisionHeuristic::decide()
{
    candidates_.clear();
    const std::vector<Term *> &order = propagator_->order();
    std::size_t mark = propagator_->mark();
    for (std::size_t i = 0; i < mark; ++i) {
        if (!is_fixed(order[i])) {
            candidates_.push_back(order[i]);
        }
    }
    if (candidates_.empty()) {
        for (std::size_t i = mark; i < order.size(); ++i) {
            if (!is_fixed(order[i])) {
                candidates_.push_back(order[i]);
            }
        }
    }
    if (candidates_.empty()) {
        return &manager_->true_bound;
    }
    FpBoundElement *d = nullptr;
    for (Term *t : candidates_) {
        FpVarInterval &iv = domain_->interval(t);
        if (iv.empty()) {
            continue;
        }
        if (iv.hi().is_nan() || iv.lo().is_nan()) {
            // The side is drawn as for bisections: deciding "not NaN" every
            // time, a problem whose models need a NaN operand (a maximum
            // under a division) was refuted value by value on the other side.
            if (iv.lo().is_nan() && !iv.hi().is_nan() && ((step() >> 16) & 1)) {
                d = manager_->make_bound(FpBoundElement::UPPER, t, iv.lo());
            } else {
                d = manager_->make_bound(FpBoundElement::LOWER, t, fp_special(iv.lo(), SK_NINF));
            }
            break;
        }
    }
    for (std::size_t i = 0; !d && i < candidates_.size(); ++i) {
        Term *t = candidates_[i];
        FpVarInterval &iv = domain_->interval(t);
        if (iv.empty()) {
            continue;
        }
        if (iv.lo().is_inf()) {
            IEEEFloat v = iv.lo();
            v.adjacent_value(true);
            d = manager_->make_bound(FpBoundElement::LOWER, t, v);
        } else if (iv.hi().is_inf()) {
            IEEEFloat v = iv.hi();
            v.adjacent_value(false);
            d = manager_->make_bound(FpBoundElement::UPPER, t, v);
        }
    }
    if (!d) {
        std::size_t n = candidates_.size(), index = n;
        Term *last = reinterpret_cast<Term *>(last_literal_ & ~std::uintptr_t(1));
        if (last) {
            for (std::size_t i = 0; i < n; ++i) {
                if (candidates_[i] == last) {
                    index = (i + 1) % n;
                    break;
                }
            }
        }
        if (index == n) {
            index = static_cast<std::size_t>(static_cast<std::uint32_t>(step() >> 16) % n);
        }
        return bisect(candidates_[index], static_cast<int>((step() >> 16) & 1));
    }
    last_literal_ = d->literal;
    last_value_ = d->value;
    return d;
}

} // namespace qsol::fp

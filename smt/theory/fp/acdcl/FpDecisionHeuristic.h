#pragma once
// The decisions of the interval search: among the terms not yet fixed to a
// single value (those without a definition first), the first that may still
// be NaN is decided NaN or not NaN (the side drawn by the generator), then
// the first with an infinite end is decided
// finite on that end, and otherwise one term is split in the middle of its
// interval's values (the midpoint of their bit patterns in the total order),
// the term chosen round robin after the last decided one and the
// side by a fixed-seed generator, so that every run decides alike.
#include "smt/theory/fp/acdcl/FpValueDomain.h"

namespace qsol::fp {

class FpIntervalPropagator;

class FpDecisionHeuristic {
public:
    FpDecisionHeuristic(BoundElementManager *manager, FpValueDomain *domain, FpIntervalPropagator *propagator);
    // The next decision, or the manager's true_bound when every candidate
    // is fixed.
    FpBoundElement *decide();
    // A split of t at the middle of its values, on the given side unless the
    // middle is an end of t's interval; null when t is fixed or empty.
    FpBoundElement *split(Term *t, int side);
    bool is_fixed(Term *t);
    IEEEFloat split_value(Term *t);

private:
    std::uint64_t step();
    // The bound at the middle of t's values on that side, or on the other
    // where the middle is an end of the interval (the last decision).
    FpBoundElement *bisect(Term *t, int side);

    BoundElementManager *manager_;
    FpValueDomain *domain_;
    FpIntervalPropagator *propagator_;
    std::uint64_t rng_state_ = 42;
    std::vector<Term *> candidates_;
    std::uintptr_t last_literal_ = 0;
    IEEEFloat last_value_;
};

// A value between lo and hi (same format): the arithmetic midpoint rounded
// toward -infinity, or the pattern midpoint where a NaN is involved.
IEEEFloat split_point(const IEEEFloat &lo, const IEEEFloat &hi);
// The position of a value in the total order: a pattern with the sign bit
// clear is its own position, one with magnitude m and the sign bit set sits
// at -1 - m (so -0 is -1 and NaN, the negative pattern of largest
// magnitude, is lowest).
Number ordinal(const IEEEFloat &v);
// The bit pattern at a position of that order, in the format (e, s).
Number ordinal_pattern(const Number &o, unsigned e, unsigned s);
// The midpoint of the bit patterns in the total order.
IEEEFloat ordinal_midpoint(const IEEEFloat &a, const IEEEFloat &b);
IEEEFloat largest_finite(unsigned e, unsigned s);

} // namespace qsol::fp

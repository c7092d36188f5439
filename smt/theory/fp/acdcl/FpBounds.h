#pragma once
// The literals and constraints of the interval search over floating-point
// values. A bound element says term >= value (a lower bound) or
// term <= value (an upper bound) in the total order of floating-point values
// (NaN below -infinity, -0 just below +0); an input constraint wraps one
// assumed floating-point theory literal, and a learnt constraint is a
// disjunction of bound elements. The bound element manager hands elements
// out of a free list, recycles them on backtracking, and owns the two
// sentinels that stand for "always true" and "always false".
#include "smt/terms/TermManager.h"
#include "smt/theory/TheorySolver.h"
#include "smt/utils/IEEEFloat.h"

#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace qsol::fp {

class IntervalProofRecorder;

// Strict total order of values of one format: NaN < -inf < negative values
// < -0 < +0 < positive values < +inf.
bool fp_total_less(const IEEEFloat &a, const IEEEFloat &b);
inline bool fp_total_less_equal(const IEEEFloat &a, const IEEEFloat &b) { return !fp_total_less(b, a); }
// Identity of the bit patterns.
inline bool fp_total_equal(const IEEEFloat &a, const IEEEFloat &b)
{
    return a.exp_width() == b.exp_width() && a.sig_width() == b.sig_width() && a.get_bits() == b.get_bits();
}

struct FpBoundElement {
    // The term's address with bit 0 set for a lower bound.
    std::uintptr_t literal = 0;
    IEEEFloat value;

    static constexpr int LOWER = 1;
    static constexpr int UPPER = 0;
    Term *term() const { return reinterpret_cast<Term *>(literal & ~std::uintptr_t(1)); }
    bool is_lower() const { return (literal & 1) != 0; }
    int side() const { return static_cast<int>(literal & 1); }
    // "MI(" term " >= " or " <= " value ")".
    std::string to_string() const;
};

class FpBoundsConstraint;

class FpConstraint {
public:
    virtual ~FpConstraint();
    virtual std::ostream &print(std::ostream &os) const = 0;
    // The constraint as a learnt disjunction of bounds, or null for an
    // input literal (the kind test of every examination).
    virtual const FpBoundsConstraint *as_bounds() const { return nullptr; }
    std::string to_string() const;
};

// One assumed floating-point literal (atom address, bit 0 set when negated).
class FpTLitConstraint : public FpConstraint {
public:
    explicit FpTLitConstraint(TheoryLit l) : literal(l) {}
    std::ostream &print(std::ostream &os) const override;
    TheoryLit literal;
};

// A learnt disjunction of bound elements, held by value in the given order.
class FpBoundsConstraint : public FpConstraint, public std::vector<FpBoundElement> {
public:
    static FpBoundsConstraint *create(const std::vector<FpBoundElement *> &elements);
    std::ostream &print(std::ostream &os) const override;
    const FpBoundsConstraint *as_bounds() const override { return this; }
};

inline const FpBoundsConstraint *as_bounds(const FpConstraint *c) { return c ? c->as_bounds() : nullptr; }

class BoundElementManager {
public:
    explicit BoundElementManager(TermManager *tm);
    BoundElementManager(const BoundElementManager &) = delete;
    BoundElementManager &operator=(const BoundElementManager &) = delete;

    TermManager *term_manager() const { return tm_; }
    // side 1: term >= value; side 0: term <= value.
    FpBoundElement *make_bound(int side, Term *t, const IEEEFloat &value);
    // Gives an element back (the sentinels are kept).
    void release_bound(FpBoundElement *e);
    // Whether a is at least as strong as b.
    bool entails(const FpBoundElement *a, const FpBoundElement *b) const;
    // Keeps, per term and side, only the weakest elements of a disjunction;
    // each dropped step is reported to the recorder when there is one.
    void merge_disjunction(std::vector<FpBoundElement *> &elements, IntervalProofRecorder *recorder);

    FpBoundElement true_bound;
    FpBoundElement false_bound;

private:
    TermManager *tm_;
    std::deque<FpBoundElement> store_;
    std::vector<FpBoundElement *> free_;
};

// The negation of a bound element, in place: the side flips and the value
// steps one bit pattern towards the new side.
void negate_bound(FpBoundElement &e);

} // namespace qsol::fp

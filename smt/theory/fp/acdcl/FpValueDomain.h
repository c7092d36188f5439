#pragma once
// The intervals of the interval search over floating-point values. Every
// term the search touches has an interval [lo, hi] in the total order of
// values, kept as two stacks of bounds with one side bit per push, so that
// narrowing is taken back in reverse order. The value domain of one search
// holds the intervals and the trail of applied bound elements with one undo
// mark per element, and for each bound literal the trail positions it was
// appended at, kept along the trail so that readers of one literal's past
// need not scan the whole trail.
#include "smt/theory/fp/acdcl/FpBounds.h"

#include <unordered_map>
#include <vector>

namespace qsol::fp {

struct FpVarInterval {
    std::vector<IEEEFloat> lower, upper;
    std::vector<bool> sides;

    bool initialized() const { return !sides.empty(); }
    const IEEEFloat &lo() const { return lower.back(); }
    const IEEEFloat &hi() const { return upper.back(); }
    IEEEFloat &lo() { return lower.back(); }
    IEEEFloat &hi() { return upper.back(); }
    bool empty() const { return fp_total_less(hi(), lo()); }
    bool is_point() const { return initialized() && fp_total_equal(lo(), hi()); }
    // [NaN, +inf] of the format.
    void initialize_full(unsigned e, unsigned s);
    // The full range of the term's format, or [v, v] for a numeral v.
    void initialize(TermManager &tm, Term *t);
    void push(bool lower_side, const IEEEFloat &v);
    void pop();
    // "[" lo ":" hi "]" and the number of side bits; "[EMPTY]" uninitialised.
    std::string to_string() const;
};

struct TermIdHash {
    std::size_t operator()(const Term *t) const { return t->get_id(); }
};

class FpIntervalMap : public std::unordered_map<Term *, FpVarInterval, TermIdHash> {
public:
    // The term's record, initialised when new.
    FpVarInterval &get(TermManager &tm, Term *t)
    {
        FpVarInterval &iv = (*this)[t];
        if (!iv.initialized()) {
            iv.initialize(tm, t);
        }
        return iv;
    }
    std::string to_string() const;
};

// The widths of a floating-point term's format (0, 0 for other sorts).
void fp_term_format(TermManager &tm, Term *t, unsigned &e, unsigned &s);

// The terms the interval abstraction treats as its variables: constants
// (numerals too unless skip_internal), if-then-else terms, array reads,
// conversions from words and applications of user functions.
bool is_fp_leaf(TermManager &tm, Term *t, bool skip_internal);

class FpValueDomain {
public:
    explicit FpValueDomain(BoundElementManager *manager);

    // Appends an element to the trail and applies it.
    void append(FpBoundElement *e);
    // Takes the last element back and gives it to the manager.
    void pop_last();
    FpVarInterval &interval(Term *t) { return intervals.get(*terms, t); }
    // The trail positions (in increasing order) the literal was appended at
    // and still holds, or null; a slot whose element was taken out of the
    // trail in place keeps its position here until it is popped.
    const std::vector<unsigned> *positions_of(std::uintptr_t literal) const;

    BoundElementManager *manager;
    TermManager *terms;
    FpIntervalMap intervals;
    std::vector<int> undo_marks;
    std::vector<Term *> changed;
    Term *conflict = nullptr;
    std::vector<FpBoundElement *> trail;

private:
    void apply_last();

    std::vector<std::uintptr_t> trail_literals_; // the literal of each trail slot when it was appended
    std::unordered_map<std::uintptr_t, std::vector<unsigned>> positions_;
};

} // namespace qsol::fp

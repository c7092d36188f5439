#pragma once
// Records the polarity in which each Boolean subterm of the asserted
// formulas occurs (1 negative only, 2 positive only, 3 both; 0 not seen),
// looking through conjunction, disjunction, negation and equivalence, with an
// undo trail so that backtrack points can be pushed and popped.
#include "smt/terms/TermManager.h"
#include "smt/utils/Exception.h"
#include "smt/utils/HashMap.h"

#include <utility>
#include <vector>

namespace qsol {

class PolarityChecker {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    explicit PolarityChecker(TermManager &tm) : tm_(tm) {}

    // The formula counts as positive.
    void add_formula(Term *formula);
    // Adds one polarity to one term, without looking below it.
    void set_polarity(Term *t, bool negated);
    int get_polarity(Term *t) const;
    void push_backtrack_point();
    void pop_backtrack_point();

private:
    enum TrailKind { MARKER = 0, ADDED = 1, WAS_POSITIVE = 2, WAS_NEGATIVE = 3 };
    int code_of(Term *t) const;
    // Merges a code into t's entry; true when t's code changed.
    bool merge(Term *t, int code);

    TermManager &tm_;
    HashMap<Term *, int> table_;
    std::vector<std::pair<int, Term *>> trail_;
    std::vector<std::pair<Term *, int>> worklist_;
};

} // namespace qsol

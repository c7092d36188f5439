#pragma once
// The order in which the interval search decides on floating-point terms:
// the variable terms of every told atom, those that no equality defines
// first (by term id), then the defined ones, each after the terms its
// asserted definitions use.
#include "smt/theory/TheorySolver.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qsol::fp {

class FpIntervalPropagator {
public:
    explicit FpIntervalPropagator(TermManager *tm) : terms_(tm) {}
    void add_atom(Term *atom);
    void order_terms();
    bool depends(Term *p, Term *q) const;
    void collect_variables(Term *t, std::unordered_set<Term *> &set) const;

    const std::vector<Term *> &order() const { return order_; }
    std::size_t mark() const { return mark_; }
    // The floating-point literals asserted in the current check.
    std::unordered_set<TheoryLit> asserted;

private:
    bool is_variable(Term *t) const;

    TermManager *terms_;
    // v -> (defining atom -> variables of the definition)
    std::unordered_map<Term *, std::unordered_map<Term *, std::unordered_set<Term *>>> definitions_;
    std::unordered_set<Term *> fp_terms_;
    std::vector<Term *> order_;
    std::size_t mark_ = 0;
};

} // namespace qsol::fp

#pragma once
// Interpolation by equality substitution, without a proof. A conflict is
// given as two lists of literals, one per side. One side's equalities are
// closed under congruence in an e-graph whose class representatives are
// chosen among the terms both sides share; every local constant or
// if-then-else term of a class is then replaced by its shared
// representative, and when every literal of the side reads over the shared
// vocabulary that way, the conjunction of the shared equalities of each
// class and of the rewritten literals is implied by the side and, with the
// substitutions, equivalent to it. For the A side it is an interpolant
// itself; for the B side its negation is. Rewriting can produce new
// equalities between shared terms; they join the e-graph and the
// projection runs again until nothing new appears.
//
// Literals are terms with bit 0 set for a negated one (TheoryLit).
#include "smt/itp/TermClassifier.h"
#include "smt/theory/TheorySolver.h"

#include <vector>

namespace qsol::itp {

class EqSubstInterpolator {
public:
    // word_ites: whether if-then-else terms of words are leaves of the
    // conflicts (the bit-vector solver's, whose atoms tie them to their
    // branches) or read through their conditions (the floating-point
    // solvers compute them as multiplexers), and so no term to replace.
    EqSubstInterpolator(TermManager &tm, TermClassifier &classifier, bool word_ites = true)
        : tm_(tm), classifier_(classifier), word_ites_(word_ites)
    {
    }

    // The projection of the A literals; else the negation of the projection
    // of the B literals; else null (this method found no interpolant).
    Term *interpolate(const std::vector<TheoryLit> &a, const std::vector<TheoryLit> &b);
    // The literals' conjunction rewritten over shared terms, or null when
    // some literal cannot be expressed so; false when their equalities are
    // inconsistent.
    Term *project(const std::vector<TheoryLit> &lits);
    // A user constant or an if-then-else term (of words only when they are
    // leaves): what may be replaced.
    bool is_substitutable(Term *t) const;

private:
    bool shared(Term *t) const;

    TermManager &tm_;
    TermClassifier &classifier_;
    bool word_ites_;
};

} // namespace qsol::itp

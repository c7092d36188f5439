#pragma once
// The canonical equality of two terms, the one way in which the theory layer
// builds equalities it exchanges or adds: the same pair always gives the
// same term (same argument order), an equality of a term with itself or of
// two numerals folds to true or false, and no other simplifier of the term
// manager takes part.
#include "smt/terms/TermManager.h"
#include "smt/theory/TheorySolver.h"

namespace qsol {

class InterfaceEqSimplifier : public TermSimplifier {
public:
    explicit InterfaceEqSimplifier(TermManager &tm) : tm_(tm) {}
    ~InterfaceEqSimplifier() override;
    Term *simplify(Decl *d, std::vector<Term *> &args) override;

private:
    TermManager &tm_;
};

Term *make_equal_with_hook(TermManager &tm, Term *a, Term *b);

// An equality that stands for itself: the equalities a proof split puts in
// place of a mixed one. No theory derived it, so it has no explanation.
class PlainTheoryEq : public TheoryEq {
public:
    PlainTheoryEq(Term *a, Term *b) : TheoryEq(a, b) {}
    ~PlainTheoryEq() override;
    TheoryEq *clone() const override { return new PlainTheoryEq(lhs(), rhs()); }
};

} // namespace qsol

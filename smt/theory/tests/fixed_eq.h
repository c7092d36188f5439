#pragma once
// An interface equality as another theory hands it to the arithmetic solver
// in the tests: derived from one literal, which is its whole explanation.
#include "smt/theory/TheorySolver.h"

#include <vector>

namespace qsol::testing_la {

class FixedEq : public TheoryEq {
public:
    FixedEq(Term *a, Term *b, TheoryLit why) : TheoryEq(a, b), why_(why) {}
    void explain(std::vector<TheoryLit> &out) const override { out.push_back(why_); }
    TheoryEq *clone() const override { return new FixedEq(*this); }

private:
    TheoryLit why_;
};

} // namespace qsol::testing_la

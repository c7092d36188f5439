#pragma once
// An interface equality as another theory hands it to the arithmetic solver
// in the tests: derived from one literal, which is its whole explanation.
#include "smt/theory/TheorySolver.h"

#include <vector>

namespace qsol::testing_la {

class FixedEq : public TheoryEq {
public:
    FixedEq(Term *a, Term *b, TheoryLit why) : TheoryEq(a, b), why_(why) {}
    bool explain(std::vector<TheoryLit> &out, proof::Proof ** = nullptr) const override
    {
        out.assign(1, why_);
        return true;
    }
    TheoryEq *clone() const override { return new FixedEq(*this); }

private:
    TheoryLit why_;
};

} // namespace qsol::testing_la

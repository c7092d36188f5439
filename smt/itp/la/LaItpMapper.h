#pragma once
// Interpolants of the LA interpolator as terms of the term manager: every
// LA variable goes back to its term through the linear term mapper, an atom
// "lc >= 0" becomes "-k <= sum" and "lc > 0" becomes "not (sum <= -k)"
// (k the constant of lc), with integer coefficients over integer variables.
#include "smt/itp/la/Interpolator.h"
#include "smt/terms/TermManager.h"
#include "smt/theory/la/LinearTermMapper.h"

namespace qsol::la {

class LaItpMapper {
public:
    LaItpMapper(TermManager &tm, const LinearTermMapper &mapper) : tm_(tm), mapper_(mapper) {}

    // Throws Interpolator::error for a variable without a term.
    Term *to_term(const Interpolant &itp) const;

private:
    Term *atom_term(const Interpolant &atom) const;

    TermManager &tm_;
    const LinearTermMapper &mapper_;
};

} // namespace qsol::la

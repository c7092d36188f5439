#pragma once
// Reduction of a formula by interpolation: atoms on which the formula's
// truth does not depend once the others are fixed are found by
// satisfiability checks against a primed copy of the formula, and an
// equivalent formula without them is computed as a propositional
// interpolant between the formula and its negation (the theory relations
// between atoms come along as the theory lemmas of the checks).
#include "smt/existelim/FormulaPasses.h"
#include "smt/utils/LogStream.h"

namespace qsol::existelim {

class ItpReducer {
public:
    ItpReducer(TermManager &tm, LogStream &log, BoolSimplifier *simplifier)
        : tm_(tm), log_(log), simplifier_(simplifier)
    {
    }

    // An equivalent formula over a subset of the formula's atoms.
    Term *reduce(Term *formula);

private:
    void log_line(const std::string &text);

    TermManager &tm_;
    LogStream &log_;
    BoolSimplifier *simplifier_;
};

} // namespace qsol::existelim

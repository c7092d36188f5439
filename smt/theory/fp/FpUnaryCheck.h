#pragma once
// The literals that constrain one compound floating-point term alone (a
// classification of it, or a comparison or equality of it with a constant),
// checked together before the interval search. The search keeps intervals
// for leaf terms only, so a compound term that is a zero by one literal and
// neither +0 nor -0 by two others is refuted there one value of its leaves
// at a time; here each literal is the set of values it admits, as ranges in
// the total order of values (NaN, -inf, negatives, -0, +0, positives,
// +inf), and an empty intersection is a conflict.
#include "smt/terms/TermManager.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/fp/FpOrderCheck.h"

#include <vector>

namespace qsol::fp {

// True when, for every compound term, the literals over it alone (and the
// facts of the ordering check, with their reasons) admit some value;
// otherwise false with `conflict` set to a subset of the literals and
// reasons that admits none, no literal of it removable. A term that only
// NaN is left for (not t <= c and not c < t, say) gets the fact that it is
// NaN in `nan_facts`, when given: the search's projections of negated
// comparisons do nothing while a term may be NaN. A literal over op(u, c)
// (c a numeral, u compound) also restricts u to the values op maps into its
// set. An operation of an operand and itself or its negation (x / x, x - x,
// x * -x...) takes few values at all; when the literals leave one number of
// them, `nan_facts` gets the fact that the term equals it (x / -x is -1 for
// every finite nonzero x, which no interval of x tells before x is split).
bool check_fp_unary(TermManager &tm, const std::vector<TheoryLit> &literals, const std::vector<FpOrderFact> &facts,
                    std::vector<TheoryLit> &conflict, std::vector<FpOrderFact> *nan_facts = nullptr);

} // namespace qsol::fp

#pragma once
// Equalities shared by the disjuncts of a top-level disjunction. When every
// disjunct of an asserted disjunction is a conjunction whose equalities put
// two terms into one class (by transitivity), the disjunction implies their
// equality; conjoining it to the formula lets top-level propagation
// substitute one term by the other. This answers chains of "diamonds"
// ((a = b1 and b1 = c) or (a = b2 and b2 = c)) without a search over their
// paths. Only implied facts are added: models and later formulas are
// unaffected.
#include "smt/terms/TermManager.h"

namespace qsol {

// f with the shared equalities of its top-level disjunctions conjoined (f
// itself when there are none).
Term *add_disjunction_equalities(TermManager &tm, Term *f);

} // namespace qsol

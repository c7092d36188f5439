#pragma once
// The defining clauses of term-level if-then-else: for every ite(c, t, e)
// below a formula, (not c or ite(c, t, e) = t) and (c or ite(c, t, e) = e).
// The equalities are canonical equalities: the standard simplifier, which
// would fold them back into the condition, takes no part.
#include "smt/terms/TermManager.h"

#include <vector>

namespace qsol {

void collect_term_ite_axioms(TermManager &tm, Term *formula, std::vector<Term *> &out);

} // namespace qsol

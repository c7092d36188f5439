/*
 * Builds the clause that rules out the pending literals together while a fresh Boolean, registered
 * with the engine and preferred as true, holds.
 */
#include "smt/theory/fp/FpGuardLemma.h"

#include "smt/dpll/DpllSolver.h"

namespace qsol::fp {

LemmaDescriptor guard_lemma(TermManager &tm, DpllSolver &dpll, std::vector<TheoryLit> &pending,
                            std::vector<TheoryLit> &out)
{
    Term *g = tm.make_constant(tm.make_fresh_symbol(".fp_guard_", tm.get_bool_type()));
    int v = -1;
    dpll.var_of_term(g, v);
    dpll.set_user_polarity(v, l_True);
    dpll.add_preferred_var(v);
    out.push_back(make_theory_lit(g, true));
    // Each sign is flipped: pending a and not b append not a and b.
    for (TheoryLit l : pending) {
        out.push_back(make_theory_lit(theory_lit_atom(l), !theory_lit_negated(l)));
    }
    pending.clear();
    LemmaDescriptor d;
    d.handle = -1;
    d.flags = LEMMA_GHOST;
    return d;
}

} // namespace qsol::fp

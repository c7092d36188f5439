// Defining clauses of the term-level if-then-else operators of a formula.
#include "smt/theory/TermIteAxioms.h"

#include "smt/theory/InterfaceEq.h"

#include <vector>

namespace qsol {

// Walks the subterms of the formula with an explicit stack and gathers the if-then-else
// applications first. The clauses are built in a second pass, so the terms made for them are not
// walked. out is appended to, not cleared.
void collect_term_ite_axioms(TermManager &tm, Term *formula, std::vector<Term *> &out)
{
    if (formula->get_arity() == 0) {
        return;
    }
    // constants hold no if-then-else: only the applications are walked
    TermSet seen;
    std::vector<Term *> stack{formula};
    std::vector<Term *> ites;
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        // Subterms can be shared, so a term may be pushed more than once; the set keeps each
        // if-then-else to one pair of clauses.
        if (!seen.insert(t).inserted) {
            continue;
        }
        if (tm.is_term_ite_decl(t->get_decl())) {
            ites.push_back(t);
        }
        for (Term *a : *t) {
            if (a->get_arity() > 0) {
                stack.push_back(a);
            }
        }
    }
    if (ites.empty()) {
        return;
    }
    for (Term *ite : ites) {
        Term *c = ite->get_arg(0);
        Term *then_eq = make_equal_with_hook(tm, ite, ite->get_arg(1));
        Term *else_eq = make_equal_with_hook(tm, ite, ite->get_arg(2));
        out.push_back(tm.make_or(tm.make_not(c), then_eq));
        out.push_back(tm.make_or(c, else_eq));
    }
}

} // namespace qsol

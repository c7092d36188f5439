// Interpolants of array lemmas. An array lemma is a valid clause C, an
// instance of the array axioms; its negation splits into the literals the
// interpolation gives to A (LA) and those it gives to B (LB), and the
// interpolant I must follow from LA, contradict LB and speak only of shared
// symbols. When the atoms of LB have no symbol of B's own, I is the
// disjunction of C's literals on B's side (LA contradicts LB, so it implies
// their negation); when the atoms of LA have no symbol of A's own, I is the
// conjunction of LA itself. A lemma with symbols of A's own and of B's own on
// the two sides (or in one atom) would need an interpolation of the array
// axioms: it is refused. An extensionality lemma names a fresh index that
// holds only as the witness of its array equality: the index belongs to the
// side of that equality (see LocalWitness.h), so the lemma is local to it.
#include "smt/itp/SymbolClass.h"
#include "smt/itp/TermClassifier.h"
#include "smt/theory/arr/ArrSolverInterface.h"

namespace qsol {

Term *ArrSolverInterface::interpolate(itp::TermClassifier &classifier, proof::Proof *p)
{
    auto *lemma = dynamic_cast<arr::ArrLemmaProof *>(p);
    if (!lemma || lemma->clause().empty()) {
        return TheorySolver::interpolate(classifier, p);
    }
    TermManager &tm = *term_manager;
    // the lemma's literals by side, and whether each side speaks of shared
    // symbols only
    Term *b_side = tm.make_false(), *a_side = tm.make_true();
    bool b_shared = true, a_shared = true;
    for (TheoryLit l : lemma->clause()) {
        Term *atom = theory_lit_atom(l);
        Term *lit = theory_lit_negated(l) ? tm.make_not(atom) : atom;
        const itp::TermClass symbols = itp::symbol_class(classifier, atom);
        itp::TermClass side = classifier.classify(atom);
        if (side == itp::UNKNOWN) {
            side = symbols;
        }
        if (symbols == itp::AB_MIXED || symbols == itp::UNKNOWN || side == itp::AB_MIXED) {
            return TheorySolver::interpolate(classifier, p);
        }
        if (itp::TermClassifier::is_in_b(side)) {
            b_side = tm.make_or(b_side, lit);
            b_shared = b_shared && symbols == itp::AB_COMMON;
        } else {
            a_side = tm.make_and(a_side, tm.make_not(lit));
            a_shared = a_shared && symbols == itp::AB_COMMON;
        }
    }
    if (b_shared) {
        return b_side;
    }
    if (a_shared) {
        return a_side;
    }
    return TheorySolver::interpolate(classifier, p);
}

} // namespace qsol

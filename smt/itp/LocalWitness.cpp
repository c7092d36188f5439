// The sides of lemmas' fresh witnesses: one walk over the refutation's
// theory lemmas, each witness placed once, by its owner atom.
#include "smt/itp/LocalWitness.h"

#include "smt/dpll/DpllProof.h"
#include "smt/dpll/ProofWalk.h"

#include <unordered_set>

namespace qsol::itp {

void place_witnesses(proof::Proof *root, DpllSolver &dpll, AtomClassifier &atoms, TermClassifier &terms)
{
    std::unordered_set<Term *> placed;
    proof::for_each_node(root, [&](proof::Proof *p) {
        auto *lemma = dynamic_cast<dpll::proof::TheoryLemma *>(p);
        proof::Proof *inner = lemma ? lemma->get_proof() : nullptr;
        // a theory's proof comes wrapped with the solver that made it
        if (auto *t = dynamic_cast<dpll::proof::TheoryProof *>(inner)) {
            inner = t->get_proof();
        }
        auto *w = dynamic_cast<LocalWitnessProof *>(inner);
        if (!w || !w->witness() || !w->witness_owner() || !placed.insert(w->witness()).second) {
            return;
        }
        Term *owner = w->witness_owner();
        const int v = dpll.find_var_of_term(owner);
        bool b_side;
        if (v != -1 && (atoms.is_var_in_a(v) || atoms.is_var_in_b(v))) {
            b_side = atoms.is_var_in_b(v);
        } else if (atoms.is_b_expressible(owner) || atoms.is_a_expressible(owner)) {
            b_side = atoms.is_b_expressible(owner);
        } else {
            return;
        }
        atoms.add_to_vocabulary(w->witness()->get_decl(), !b_side);
        if (b_side) {
            terms.add_formula_to_b(w->witness());
        } else {
            terms.add_formula_to_a(w->witness());
        }
    });
}

} // namespace qsol::itp

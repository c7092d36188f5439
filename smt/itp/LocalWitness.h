#pragma once
// Fresh symbols of theory lemmas. A theory proof may name a fresh symbol of
// its own: the index at which two arrays differ when they are not equal,
// say. The symbol stands for a witness of its owner atom only, so for one
// interpolation query it belongs to the side that holds the owner (B when
// both do) and never enters an interpolant; the lemmas that name it are
// then local to that side, and their interpolants follow as for any other
// symbol of it.
#include "smt/itp/AtomClassifier.h"
#include "smt/itp/TermClassifier.h"
#include "smt/proof/Proof.h"

namespace qsol::itp {

class LocalWitnessProof {
public:
    virtual ~LocalWitnessProof() = default;
    // The fresh constant (null for none) and the atom it witnesses.
    virtual Term *witness() const = 0;
    virtual Term *witness_owner() const = 0;
};

// Every witness that the theory lemmas of the refutation `root` name joins
// its owner's side: the side whose groups hold the owner's variable (B when
// both do), else the side that can express the owner; an owner of neither
// leaves its witness out (the lemmas naming it are refused). The witness
// enters that side's vocabulary in the atom classifier (for the current
// partition) and its symbol sets in the term classifier.
void place_witnesses(proof::Proof *root, DpllSolver &dpll, AtomClassifier &atoms, TermClassifier &terms);

} // namespace qsol::itp

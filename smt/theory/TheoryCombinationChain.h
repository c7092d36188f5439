#pragma once
// The proof of a theory lemma or conflict that one theory derived with the
// help of equalities between interface terms that other theories derived:
// the deriving theory's proof (the head) and, for every equality it used,
// the equality and the proof of it, in the order they were added. The chain
// owns all of them: it disposes the equalities and releases the proofs when
// it dies.
#include "smt/proof/Proof.h"
#include "smt/theory/TheorySolver.h"

#include <utility>
#include <vector>

namespace qsol::proof {

class TheoryCombinationChain : public Proof {
public:
    using Step = std::pair<TheoryEq *, Proof *>;

    // Takes over the caller's reference of head (which may be null).
    explicit TheoryCombinationChain(Proof *head) : head_(head) {}
    ~TheoryCombinationChain() override;

    // Takes over the equality and one reference of its proof.
    void add_step(TheoryEq *eq, Proof *proof) { steps_.emplace_back(eq, proof); }
    Proof *head() const { return head_; }
    const std::vector<Step> &steps() const { return steps_; }

private:
    Proof *head_;
    std::vector<Step> steps_;
};

} // namespace qsol::proof

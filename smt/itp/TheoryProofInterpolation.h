#pragma once
// What the interpolator of a refutation asks of the theories: the
// interpolant of a theory lemma's proof, and the split of a lemma's proof
// around its AB-mixed equalities into an A part and a B part. The theory
// manager implements it, so interpolation does not depend on the theories
// it combines. Proofs handed out carry one reference for the caller.
#include "smt/itp/EqSubstMap.h"
#include "smt/itp/TermClassifier.h"
#include "smt/proof/Proof.h"

#include <utility>

namespace qsol::itp {

class TheoryProofInterpolation {
public:
    virtual ~TheoryProofInterpolation() = default;
    virtual Term *interpolate_theory_proof(TermClassifier &classifier, proof::Proof *p) = 0;
    virtual std::pair<proof::Proof *, proof::Proof *> split_theory_proof(TermClassifier &classifier, proof::Proof *p,
                                                                         EqSubstMap &map) = 0;
};

} // namespace qsol::itp

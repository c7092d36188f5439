#pragma once
// Splitting a floating-point conflict that refutes an equality between a
// term of each side of an interpolation query (an interface equality of the
// theory combination: a = b with a only in the A vocabulary, b only in the
// B one). Such a lemma derives a = b from literals of both sides; its split
// goes through a middle term m that both sides share: A's literals imply
// a = m, B's imply b = m. m is looked for among the value the literals give
// a (a constant, e.g. NaN when both sides say their float is NaN) and the
// shared terms of the conflict of a's sort; each candidate is confirmed by
// two refutations of a fresh solver. The two parts (A's literals with
// a != m, B's with b != m) become proofs of the lazy solver's kind, and the
// split map records (a, b, m) under the equality.
#include "smt/itp/EqSubstMap.h"
#include "smt/itp/TermClassifier.h"
#include "smt/theory/fp/FpLazyBvInterpolator.h"

#include <utility>
#include <vector>

namespace qsol::fp {

// Null parts when the conflict refutes no equality that mixes both
// vocabularies; throws FpLazyBvInterpolator::error when it refutes one but
// no middle term is found (or another literal mixes the vocabularies).
std::pair<FpBvProof *, FpBvProof *> split_at_middle_term(TermManager &tm, itp::TermClassifier &classifier,
                                                         const std::vector<TheoryLit> &conflict, EqSubstMap &map);

// A conflict's literals with each equality the split map holds replaced by
// its two halves (a = m, m = b). A negated such equality is left as it is
// and reported in `negated`; `divided` tells whether any was replaced.
struct SplitHalves {
    std::vector<TheoryLit> literals;
    bool divided = false, negated = false;
};
SplitHalves replace_split_equalities(TermManager &tm, const std::vector<TheoryLit> &conflict, const EqSubstMap &map);

// The literals of a proof of the interval search's conflict: its
// hypotheses and the literals its ordering and rounding-mode conflicts name.
std::vector<TheoryLit> interval_proof_literals(proof::Proof *p);

} // namespace qsol::fp

#pragma once
// The guard lemma of a lazy float check that gave up on a conjunction:
// "not g or not l1 ... or not ln" over a fresh variable g that the engine
// decides true before any other, so the literals that could not be made
// to hold together are not assumed together again; g never occurs
// positively, so a refutation cannot rest on the lemma.
#include "smt/theory/TheorySolver.h"

#include <vector>

namespace qsol {
class DpllSolver;
}

namespace qsol::fp {

// Appends the lemma over `pending`'s literals to `out` and empties
// `pending`.
LemmaDescriptor guard_lemma(TermManager &tm, DpllSolver &dpll, std::vector<TheoryLit> &pending,
                            std::vector<TheoryLit> &out);

} // namespace qsol::fp

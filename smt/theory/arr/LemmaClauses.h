#pragma once
// Array lemmas as clauses. A lemma is a disjunction of parts: a literal, or
// the equality (negated: the difference) of two terms. Equalities between
// Booleans are not terms of the library: such a part is an equivalence that
// the lemma's clauses spell out by distribution, and constants fold. Both
// array engines build their lemmas this way, so that arrays over Booleans
// (as indices or as elements) are decided like any other.
#include "smt/terms/TermManager.h"
#include "smt/theory/TheorySolver.h"

#include <vector>

namespace qsol::arr {

struct LemmaPart {
    Term *x, *y; // y null: the literal x (negated when neg)
    bool neg;
};

// The part (x = y), or its negation: a literal over an equality term, or an
// equivalence when x and y are Boolean.
LemmaPart equality_part(TermManager &tm, Term *x, Term *y, bool neg);
inline LemmaPart literal_part(TheoryLit l) { return {theory_lit_atom(l), nullptr, theory_lit_negated(l)}; }

// The clauses of the disjunction of the parts, constants folded: none when
// the disjunction is true. A false disjunction is the one clause naming the
// negated true constant.
std::vector<std::vector<TheoryLit>> lemma_clauses(TermManager &tm, const std::vector<LemmaPart> &parts);

} // namespace qsol::arr

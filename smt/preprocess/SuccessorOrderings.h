#pragma once
// Strict word orderings against a successor or from a predecessor, written
// as orderings of the word itself with the end of its range excluded:
//   a < s + 1  iff  s is not the largest word and not s < a,
//   s - 1 < b  iff  s is not the smallest word and not b < s
// (unsigned and signed alike), so that x < y and y < x + 1 meet as one atom
// and its negation at any width, where a bit-blasted search would compare
// the words bit by bit. Applied to asserted formulas before they are
// encoded (an assumption stays the literal it was given as).
#include "smt/terms/TermManager.h"

namespace qsol {

// The rewritten form of the strict ordering a < b, or null when neither
// side is a successor or predecessor.
Term *successor_free_ordering(TermManager &tm, bool is_signed, Term *a, Term *b);

// f with every strict ordering against a successor or from a predecessor
// rewritten (f itself when there is none).
Term *rewrite_successor_orderings(TermManager &tm, Term *f);

} // namespace qsol

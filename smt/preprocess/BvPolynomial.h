#pragma once
// The ring normal form of bit-vector word arithmetic: a term built from
// bvadd, bvsub, bvneg, bvmul, bvnot, left shifts by numerals and numerals
// is a polynomial modulo 2^w over its other subterms (its atoms), with the
// monomials kept as sorted lists of atoms and every coefficient a residue.
// Two words whose polynomials agree are equal for every value of the atoms,
// however their sums and products are ordered or grouped; two whose
// difference is a nonzero constant always differ.
#include "smt/terms/TermManager.h"

namespace qsol::termsimpl {

enum class WordRelation { EQUAL, DIFFERENT, OPEN };

// How a and b (bit-vectors of one width) relate as polynomials. OPEN when
// the difference depends on the atoms, and also when the expansion would
// pass its bounds (distinct subterms read, monomials of a polynomial), which
// keep the cost of one call small.
WordRelation compare_word_polynomials(TermManager &tm, Term *a, Term *b);

// True when t is an application that the normal form rewrites (a sum,
// difference, negation or product).
bool is_word_ring_term(const TermManager &tm, const Term *t);

} // namespace qsol::termsimpl

#pragma once
// The ring normal form of bit-vector word arithmetic: a term built from
// bvadd, bvsub, bvneg, bvmul, bvnot, left shifts by numerals and numerals
// is a polynomial modulo 2^w over its other subterms (its atoms), with the
// monomials kept as sorted lists of atoms and every coefficient a residue.
// Two words whose polynomials agree are equal for every value of the atoms,
// however their sums and products are ordered or grouped; two whose
// difference is a nonzero constant always differ. When the polynomials
// alone leave the relation open, it is decided case by case over a few
// conditions (those of if-then-else terms, down to the one-bit words they
// compare, and the signs that right shifts and sign extensions spread): in
// each case the bits that it fixes are followed through slices,
// concatenations, extensions, shifts and bitwise operators, fixed words are
// constants, a decided if-then-else is its branch, and the low slice of a
// wider word is that word's polynomial read modulo 2^w. A relation that
// holds in every case holds.
#include "smt/terms/TermManager.h"

namespace qsol::termsimpl {

enum class WordRelation { EQUAL, DIFFERENT, OPEN };

// How a and b (bit-vectors of one width) relate as polynomials. OPEN when
// the difference depends on the atoms, and also when the expansion would
// pass its bounds (distinct subterms read, monomials of a polynomial), which
// keep the cost of one call small.
// With `solved`: when OPEN because a - b is c * t + k for one atom t and an
// odd c, the equivalent equality t = -k/c there (else null), so that an
// equality of two sums that differ in one word becomes a substitution.
WordRelation compare_word_polynomials(TermManager &tm, Term *a, Term *b, Term **solved = nullptr);

// True when t is an application that the normal form rewrites (a sum,
// difference, negation or product).
bool is_word_ring_term(const TermManager &tm, const Term *t);

// True when the normal form may see more in t than an atom: a ring term,
// or an if-then-else, bitwise operation, shift, extension, concatenation or
// low slice, whose value the cases of a split may fix.
bool is_word_case_term(const TermManager &tm, const Term *t);

} // namespace qsol::termsimpl

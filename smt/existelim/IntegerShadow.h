#pragma once
// Whether projecting a conjunction of linear literals over the rationals
// also projects it over the integers.
//
// The parameter-region manager projects cubes and path formulas by
// Fourier-Motzkin elimination, which treats integer variables as reals.
// Over the integers that can answer too much: 2x = p with x eliminated
// gives true, though only even p have an integer x. This check runs the
// same elimination over the same constraints (those the projection reads,
// integer strict bounds already tightened), and proves each integer step
// exact: an equality is substituted only through a variable it holds with
// coefficient +-1 and integer rest; an inequality elimination of an integer
// x is exact when all its lower bounds, or all its upper bounds, are
// non-strict with coefficient +-1 on x and integer rest (the other side's
// best bound then meets an integer). Real variables are eliminated exactly.
// A step it cannot prove names the integer variables to fix before
// projecting; an empty answer means the rational projection is exact at
// every integer value of the kept integer variables.
#include "smt/terms/TermManager.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace qsol::ic3 {

// An atom and whether the literal negates it.
using ShadowLiteral = std::pair<Term *, bool>;

// The eliminated integer variables whose elimination may be inexact, to be
// fixed before projecting (one at a time where that suffices: fix them and
// ask again); empty when the projection of the literals is exact. Literals
// that are not linear (in)equalities between numbers are ignored; a
// disequality counts as both of its strict sides. Integer variables inside
// an opaque term (an if-then-else) are always named; a product of variables
// is left to the projection, which refuses it. Above
// row_limit intermediate constraints every eliminated integer variable left
// is named.
std::vector<Term *> inexact_integer_variables(TermManager &tm, const std::vector<ShadowLiteral> &literals,
                                              const std::unordered_set<Term *> &eliminated,
                                              std::size_t row_limit = 2000);

} // namespace qsol::ic3

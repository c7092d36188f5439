#pragma once
// Copies of a conjunction's floating-point literals in which leaves that a
// positive equality literal makes equal to another term are replaced by
// that term (an IEEE equality with a number other than a zero counts as
// one: that number is the only value equal to it). The interval search treats every leaf (a variable, an
// if-then-else standing for a minimum, maximum or absolute value, an
// uninterpreted application) as a variable of its own, tied to what it
// equals only through the intervals: `m = x` and `m <= c` bound x one step
// per examination, and `z = v - 1`, `v = z` walks z value by value. The copy
// `z = z - 1` (or `x <= c`) names the relation in one literal, where the
// ordering check and the search's projections see it. Negations move to
// one argument of each pair (-y = x is y = -x when x has the smaller id,
// -x < y stays), so that the ordering check compares the same terms.
#include "smt/terms/TermManager.h"
#include "smt/theory/TheorySolver.h"

#include <vector>

namespace qsol::fp {

// A literal that the literals `why` imply (the literal it was copied from,
// then the equalities whose leaves it replaces).
struct FpDerivedLiteral {
    TheoryLit literal;
    std::vector<TheoryLit> why;
};

// Appends to `out` the copy of every literal that a replacement or a moved
// negation changes,
// unless it holds trivially (an equality of a term with itself, or over
// constants alone). A copy over constants that is false makes the result
// false, with `conflict` set to the literals it comes from. A leaf is
// replaced only by a term it does not occur in (no cycles); an if-then-else
// leaf before a declared variable, and by a constant before anything else.
// Leaves are not looked into.
bool substitute_equal_leaves(TermManager &tm, const std::vector<TheoryLit> &literals,
                             std::vector<FpDerivedLiteral> &out, std::vector<TheoryLit> &conflict);

// Copies of the comparisons (fp.lt, fp.leq, fp.eq, asserted or denied) in
// which an argument that a positive IEEE equality `x == e` makes equal to a
// compound term e (x a leaf that e does not contain) is replaced by e; a
// copy's reasons are its literal and the equality. The comparisons read
// only the value, a zero of either sign alike, and neither x nor e is a NaN
// where the equality holds, so the copy holds exactly when its literal
// does: `x0 <= x1` with `x1 == x0 - c` is `x0 <= x0 - c`, which the search
// refutes at once, where the intervals of x0 and x1 move one value per
// step.
void substitute_ieee_equal_arguments(TermManager &tm, const std::vector<TheoryLit> &literals,
                                     std::vector<FpDerivedLiteral> &out);

// Copies of the literals in which each compound term that a fact `t = c`
// pins to a number c is replaced by c; a copy's reasons are its literal's
// and the fact's. Copies that hold trivially are dropped; a false one makes
// the result false with `conflict` set to its reasons.
bool substitute_pinned_terms(TermManager &tm, const std::vector<TheoryLit> &literals,
                             const std::vector<FpDerivedLiteral> &pinned, std::vector<FpDerivedLiteral> &out,
                             std::vector<TheoryLit> &conflict);

// Copies of the literals with each term replaced by a simpler one of the
// same value: a conversion to the same format is its argument, an exact
// widening of a term other than a number ignores its rounding mode, a
// conversion back from an exact widening is the widened term, an if-then-else of two equal branches (a
// minimum or maximum of a term and itself) is the branch, a conjunction of
// a term's equalities with two different numbers is false, x < x is false
// and x <= x, x == x say that x is not NaN. A leaf with arguments that
// stays one (an if-then-else of a condition left open) is kept as it is:
// the search knows its value through the literals over that term. The
// interval search holds no
// relation between a leaf and such a term (`x < to_fp(to_fp(x))` moved x's
// bound one value per examination); the copy names it. A literal whose
// copy is false makes the result false with `conflict` set to it; copies
// that are true or not a literal are dropped.
bool same_value_copies(TermManager &tm, const std::vector<TheoryLit> &literals, std::vector<FpDerivedLiteral> &out,
                       std::vector<TheoryLit> &conflict);

} // namespace qsol::fp

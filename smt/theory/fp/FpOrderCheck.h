#pragma once
// Relations between floating-point terms that intervals cannot hold,
// checked over a conjunction of literals before the interval search:
// - identities: equal terms by an equality literal, the operations that
//   give back their operand in every rounding mode (x * 1, 1 * x, x / 1,
//   -(-x)), and in a fixed rounding mode the sums and differences with the
//   zero that gives the other operand back (x + -0, -0 + x, x - +0; rounding
//   down x + +0, +0 + x, x - -0), the zero a constant or a term that
//   identities make one (y = -0, -y = +0), when asked (these decide
//   structural disequalities only); a disequality between identical terms
//   is a conflict;
// - orderings: x < y, x <= y, IEEE equalities, and negated comparisons
//   between terms known not to be NaN (by a literal, through identities, as
//   an operand of a sum, difference, product, quotient or negation that is
//   a number, or as a sum or difference of numbers that the literals keep
//   from being opposite infinities), as edges of a graph; a cycle through
//   a strict edge is a conflict (every term on it is a number), and so is a
//   disequality between two terms of one cycle when some term of the cycle
//   is known not to be a zero (only +0 and -0 are IEEE-equal and distinct).
// - the same graph turns IEEE disequalities (not fp.eq) between terms of one
//   cycle into conflicts when a term of the cycle is known to be a number,
//   and a structural disequality between such terms (which only the two
//   zeros satisfy) into the facts that both terms are zeros, a difference
//   of two terms of one cycle that is known to be a number into the fact
//   that it is a zero (and so is every term of its cycle; one that may be
//   NaN, of equal infinities, into the facts that it is neither below -0
//   nor above +0), and a difference
//   of two strictly ordered terms into the fact of its sign.
// Without these the interval search refutes such conjunctions one value at
// a time.
#include "smt/terms/TermManager.h"
#include "smt/theory/TheorySolver.h"

#include <vector>

namespace qsol::fp {

// An atom the literals `why` make true (false when `negated`): a term that
// is +0 or -0, the sign of a sum's operand that the sum's ordering against
// its other operand forces (a < a + b needs b > 0), or a difference of equal
// terms below no -0 and above no +0 (a zero or NaN).
struct FpOrderFact {
    Term *atom;
    std::vector<TheoryLit> why;
    bool negated = false;
};

// True when the literals are consistent as far as the relations go, with
// the facts they imply appended to `facts` when given; otherwise false
// with `conflict` set to an inconsistent subset. The identities of sums with
// a zero take part only when asked (the interval search without proofs
// gets them from its substituted copies). With `rounding_edges`, one
// operation of the same operands in two rounding modes is ordered too: the
// result rounded down is at most the other, the one rounded up at least
// (x * y rounded by r below x * y rounded down is a conflict).
// With `sign_edges`, a difference a - b above +0 (below -0) orders a above
// (below) b, and a difference of ordered operands gives a sum or difference
// over it its side of the other operand (x - (p - q) >= x when p <= q), in
// rounds until nothing changes.
bool check_fp_order(TermManager &tm, const std::vector<TheoryLit> &literals, std::vector<TheoryLit> &conflict,
                    std::vector<FpOrderFact> *facts = nullptr, bool zero_identities = true, bool rounding_edges = false,
                    bool sign_edges = false);

// What the literals' relations imply about the given terms, as literals
// over them (appended to `out`): a term known to be a number is not NaN;
// two terms joined by identities are equal, and joined by a chain of
// orderings one is below (strictly, when the chain has a strict step) or
// at most the other.
void fp_order_consequences(TermManager &tm, const std::vector<TheoryLit> &literals, const std::vector<Term *> &terms,
                           std::vector<TheoryLit> &out);

} // namespace qsol::fp

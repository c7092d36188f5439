// The canonical equality of two terms.
#include "smt/theory/InterfaceEq.h"

#include "smt/terms/HookScope.h"

namespace qsol {

// Builds equalities in one canonical argument order. make_equal_with_hook installs the simplifier
// for a single make_equal call, and simplify folds the pair or orders it.
InterfaceEqSimplifier::~InterfaceEqSimplifier() = default;
PlainTheoryEq::~PlainTheoryEq() = default;

Term *InterfaceEqSimplifier::simplify(Decl *d, std::vector<Term *> &args)
{
    if (!tm_.is_equal_decl(d)) {
        return tm_.make_raw_term(d, args);
    }
    Term *x = args[0], *y = args[1];
    if (x == y) {
        return tm_.make_true();
    }
    Number vx, vy;
    bool nx = tm_.term_is_number(x->get_decl(), &vx), ny = tm_.term_is_number(y->get_decl(), &vy);
    if (nx && ny) {
        return vx.equals(vy) ? tm_.make_true() : tm_.make_false();
    }
    bool ix = tm_.is_internal_decl(x->get_decl()), iy = tm_.is_internal_decl(y->get_decl());
    bool swap;
    // Ordering by id applies as soon as a non-numeral internal term takes part, even against a
    // numeral. Otherwise a numeral goes second: 5 = x turns into x = 5, and x = 5 stays. Two user
    // symbols with ids 9 and 4 come out as 4, 9.
    if ((ix && !nx) || (iy && !ny)) {
        swap = y->get_id() < x->get_id();
    } else if (nx && !iy) {
        swap = true; // the symbol first, the numeral second
    } else if (!ix && !iy) {
        swap = y->get_id() < x->get_id();
    } else {
        swap = false;
    }
    std::vector<Term *> ordered = swap ? std::vector<Term *>{y, x} : std::vector<Term *>{x, y};
    return tm_.make_raw_term(d, ordered);
}

Term *make_equal_with_hook(TermManager &tm, Term *a, Term *b)
{
    InterfaceEqSimplifier simplifier(tm);
    HookScope scope(tm, &simplifier);
    return tm.make_equal(a, b);
}

} // namespace qsol

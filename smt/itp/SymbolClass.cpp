// Sides of formulas by their symbols (see SymbolClass.h).
#include "smt/itp/SymbolClass.h"

namespace qsol::itp {

namespace {

TermClass join(TermClass x, TermClass y)
{
    // UNKNOWN wins over everything, even AB_MIXED, so it is tested before AB_COMMON, the neutral
    // element.
    if (x == UNKNOWN || y == UNKNOWN) {
        return UNKNOWN;
    }
    if (x == AB_COMMON) {
        return y;
    }
    if (y == AB_COMMON || x == y) {
        return x;
    }
    return AB_MIXED;
}

} // namespace

TermClass symbol_class(const TermClassifier &c, Term *t)
{
    TermManager &tm = const_cast<TermClassifier &>(c).term_manager();
    if (t->get_type() == tm.get_bool_type() && t->get_arity() > 0 && tm.is_internal_decl(t->get_decl())) {
        TermClass k = AB_COMMON;
        for (Term *a : *t) {
            k = join(k, symbol_class(c, a));
        }
        return k;
    }
    // Not strict, so that a leaf without user symbols, such as a numeral, comes out common;
    // UNKNOWN would swallow the whole join.
    return c.classify_deep(t, false);
}

} // namespace qsol::itp

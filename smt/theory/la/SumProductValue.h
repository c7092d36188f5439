#pragma once
// The value of a sum or a product of arithmetic terms under a model, from the
// values of its arguments: what the arithmetic solvers' model evaluators share
// once a term is neither a number nor one of their own variables.
#include "smt/terms/TermManager.h"
#include "smt/utils/Number.h"

namespace qsol::la {

// False when `t` is neither a sum nor a product, or when `value_of` gives no
// value for one of its arguments.
template <class ValueOf>
bool sum_or_product_value(TermManager &tm, Term *t, ValueOf &&value_of, Number &out)
{
    Decl *d = t->get_decl();
    const bool plus = d == tm.get_plus_decl(true) || d == tm.get_plus_decl(false);
    const bool times = d == tm.get_times_decl(true) || d == tm.get_times_decl(false);
    if (!plus && !times) {
        return false;
    }
    out = Number(plus ? 0L : 1L);
    for (Term *a : *t) {
        Number v;
        if (!value_of(a, v)) {
            return false;
        }
        if (plus) {
            out += v;
        } else {
            out *= v;
        }
    }
    return true;
}

} // namespace qsol::la

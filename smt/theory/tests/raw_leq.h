#pragma once
// The atom a <= b exactly as written: the term manager's simplifying hook
// is held off while it is made, so the arithmetic solver sees the atom a
// test means to give it.
#include "smt/terms/TermManager.h"

namespace qsol::testing_la {

inline Term *raw_leq(TermManager &tm, Term *a, Term *b)
{
    const bool hook = tm.get_hook_enabled();
    tm.set_hook_enabled(false);
    Term *t = tm.make_leq(a, b);
    tm.set_hook_enabled(hook);
    return t;
}

} // namespace qsol::testing_la

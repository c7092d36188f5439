// Helpers shared by the files of the DPLL preprocessor: clause abstractions
// for the subsumption filter, reference-counted clause lists, and the test
// whether a clause is the reason of an assignment on the trail.
#pragma once

#include "smt/dpll/DpllPreprocessor.h"
#include "smt/dpll/DpllSolver.h"

#include <cstdint>
#include <vector>

namespace qsol {

namespace preprocess_internal {

inline std::uint32_t abstraction_of(const DpllClause *c)
{
    std::uint32_t a = 0;
    for (int l : *c) {
        a |= 1u << (lit_var(l) & 31);
    }
    return a;
}

inline void set_abstraction(DpllClause *c) { c->set_abstraction(abstraction_of(c)); }

inline void release_all(std::vector<DpllClause *> &list)
{
    for (DpllClause *c : list) {
        release_clause(c);
    }
    list.clear();
}

// Keeps the entries for which keep() holds, in order; the others lose the
// list's reference.
template <typename Keep> inline void filter_list(std::vector<DpllClause *> &list, Keep keep)
{
    std::size_t j = 0;
    for (DpllClause *c : list) {
        if (keep(c)) {
            list[j++] = c;
        } else {
            release_clause(c);
        }
    }
    list.resize(j);
}

inline void push_unit(std::vector<DpllClause *> &list, DpllClause *c)
{
    c->ref();
    list.push_back(c);
}

} // namespace preprocess_internal

inline bool DpllPreprocessor::is_locked(DpllClause *c) const
{
    const unsigned n = c->size();
    if (n == 0) {
        return false;
    }
    const DpllSolver &s = *solver_;
    const int l0 = (*c)[0];
    if (s.reasons_[lit_var(l0)] == c && (s.value_of_lit(l0) == l_True || s.proofs_on_)) {
        return true;
    }
    if (n != 2) {
        return false;
    }
    const int l1 = (*c)[1];
    return s.reasons_[lit_var(l1)] == c && (s.value_of_lit(l1) == l_True || s.proofs_on_);
}

} // namespace qsol

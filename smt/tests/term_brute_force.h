#pragma once
// Exhaustive checks over small domains: the constants of a term, the value
// of a term under an assignment (the term manager's simplifier folds the
// substituted term to a constant), and every assignment of a list of
// constants over small domains of their sorts.
#include "smt/terms/TermManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace qsol::testing {

using Assignment = std::vector<std::pair<Term *, Term *>>;

// The constants of t.
inline std::vector<Term *> constants_of(TermManager &tm, Term *t)
{
    std::vector<Term *> out, stack{t};
    TermSet seen;
    while (!stack.empty()) {
        Term *u = stack.back();
        stack.pop_back();
        if (!seen.insert(u).inserted) {
            continue;
        }
        if (tm.is_constant_decl(u->decl)) {
            out.push_back(u);
        }
        for (Term *a : *u) {
            stack.push_back(a);
        }
    }
    return out;
}

// The value of t under an assignment of constants to constant terms; the
// simplifier folds the substituted term to a constant.
inline Term *value_under(TermManager &tm, Term *t, const std::vector<std::pair<Term *, Term *>> &assignment)
{
    TermMap map;
    for (auto &[k, v] : assignment) {
        map[k] = v;
    }
    return tm.substitute(t, map, false, false);
}

// The small domain of each constant's sort used by the exhaustive checks.
inline std::vector<Term *> domain_of(TermManager &tm, Term *c)
{
    std::vector<Term *> d;
    Type *ty = c->get_type();
    unsigned w = 0;
    if (ty == tm.get_bool_type()) {
        d = {tm.make_false(), tm.make_true()};
    } else if (ty == tm.get_real_type()) {
        for (const char *v : {"-3/2", "-1", "-1/2", "0", "1/2", "1", "3/2"}) {
            d.push_back(tm.make_number(Number::from_str(v)));
        }
    } else if (ty == tm.get_int_type()) {
        for (long v = -3; v <= 3; ++v) {
            d.push_back(tm.make_number(Number(v)));
        }
    } else if (tm.is_bv_type(ty, &w) && w <= 4) {
        for (long v = 0; v < (1L << w); ++v) {
            d.push_back(tm.make_bv_number(Number(v), w));
        }
    }
    return d;
}

// Calls visit for every assignment of the constants over their domains.
inline void for_each_assignment(TermManager &tm, const std::vector<Term *> &vars,
                         const std::function<void(const Assignment &)> &visit)
{
    std::vector<std::vector<Term *>> domains;
    for (Term *v : vars) {
        domains.push_back(domain_of(tm, v));
        ASSERT_FALSE(domains.back().empty()) << tm.term_to_string(v);
    }
    std::vector<std::size_t> idx(vars.size(), 0);
    for (;;) {
        std::vector<std::pair<Term *, Term *>> a;
        for (std::size_t i = 0; i < vars.size(); ++i) {
            a.emplace_back(vars[i], domains[i][idx[i]]);
        }
        visit(a);
        std::size_t i = 0;
        while (i < vars.size() && ++idx[i] == domains[i].size()) {
            idx[i++] = 0;
        }
        if (i == vars.size()) {
            return;
        }
    }
}

} // namespace qsol::testing

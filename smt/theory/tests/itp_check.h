#pragma once
// Checks of interpolants by the solver itself, shared by the interpolation
// tests: A and not I unsatisfiable, I and B unsatisfiable, and I over the
// user symbols that occur on both sides.
#include "smt/env/Environment.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>
#include <vector>

namespace qsol::testing_itp {

// The user symbols of a term.
inline void user_symbols(TermManager &tm, Term *t, std::set<Decl *> &out)
{
    std::vector<Term *> stack{t};
    std::unordered_set<Term *> seen;
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (!seen.insert(x).second) {
            continue;
        }
        if (!tm.is_internal_decl(x->get_decl())) {
            out.insert(x->get_decl());
        }
        for (unsigned i = 0; i < x->get_arity(); ++i) {
            stack.push_back(x->get_arg(i));
        }
    }
}

// Solves a conjunction in a fresh environment on the same term manager.
inline int solve_alone(TermManager &tm, const std::vector<Term *> &formulas)
{
    Configuration config;
    Environment env(config, &tm);
    for (Term *f : formulas) {
        env.assert_formula(f);
    }
    return env.solve();
}

// Asserts A in a first interpolation group and B in a second one; the
// group of A.
inline int assert_in_groups(Environment &env, const std::vector<Term *> &a, const std::vector<Term *> &b)
{
    int ga = env.create_itp_group(), gb = env.create_itp_group();
    env.set_itp_group(ga);
    for (Term *f : a) {
        env.assert_formula(f);
    }
    env.set_itp_group(gb);
    for (Term *f : b) {
        env.assert_formula(f);
    }
    return ga;
}

inline void expect_interpolant(TermManager &tm, const std::vector<Term *> &a, const std::vector<Term *> &b, Term *itp)
{
    std::vector<Term *> a_not_i = a, b_and_i = b;
    a_not_i.push_back(tm.make_not(itp));
    b_and_i.push_back(itp);
    EXPECT_EQ(solve_alone(tm, a_not_i), 0) << "A implies I: " << tm.term_to_string(itp);
    EXPECT_EQ(solve_alone(tm, b_and_i), 0) << "I and B unsat: " << tm.term_to_string(itp);
    std::set<Decl *> sa, sb, si;
    for (Term *f : a) {
        user_symbols(tm, f, sa);
    }
    for (Term *f : b) {
        user_symbols(tm, f, sb);
    }
    user_symbols(tm, itp, si);
    for (Decl *d : si) {
        EXPECT_TRUE(sa.count(d) && sb.count(d)) << "I uses a local symbol: " << tm.term_to_string(itp);
    }
}

} // namespace qsol::testing_itp

#pragma once
// Checks of interpolants by the solver itself, shared by the interpolation
// tests: A and not I unsatisfiable, I and B unsatisfiable, and I over the
// user symbols that occur on both sides.
#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Script.h"
#include "smt/tests/step_budget.h"
#include "tests/support/SmtlibCorpus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace qsol::testing_itp {

using qsol::testing::StepBudget;

// The conjuncts of a formula.
inline void conjuncts(TermManager &tm, Term *f, std::vector<Term *> &out)
{
    if (f->get_decl() == tm.get_and_decl()) {
        for (unsigned i = 0; i < f->get_arity(); ++i) {
            conjuncts(tm, f->get_arg(i), out);
        }
    } else {
        out.push_back(f);
    }
}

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

// Calls fn for every problem of the shared corpus in one of the logics, no
// larger than max_size bytes, that the corpus and the solver (within a
// budget) find unsatisfiable and whose assertions have two conjuncts or
// more: with the file, the term manager and the conjuncts.
inline void for_each_unsat_corpus_problem(
    const std::set<std::string> &logics, std::uintmax_t max_size,
    const std::function<void(const std::string &, TermManager &, const std::vector<Term *> &)> &fn)
{
    const std::filesystem::path root = smtlib_corpus_root();
    for (const SmtlibCorpusRow &row : smtlib_corpus_rows()) {
        const std::string &file = row.file, &logic = row.logic, &status = row.status;
        if (!logics.count(logic) || status != "unsat" || std::filesystem::file_size(root / file) > max_size) {
            continue;
        }
        SCOPED_TRACE(file);
        Configuration plain;
        Environment parsed(plain);
        TermManager &tm = parsed.get_term_manager();
        tm.set_no_bool_arguments(false);
        StepBudget budget(200000);
        parsed.set_termination_test(&budget);
        std::ifstream in(root / file);
        std::ostringstream out;
        SmtLib2Script(parsed, out).run(in);
        if (out.str() != "unsat\n") {
            continue; // refused or out of budget
        }
        std::vector<Term *> asserted, parts;
        parsed.get_asserted_formulas(asserted);
        for (Term *f : asserted) {
            conjuncts(tm, f, parts);
        }
        if (parts.size() >= 2) {
            fn(file, tm, parts);
        }
    }
}

} // namespace qsol::testing_itp

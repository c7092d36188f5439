// The unsat-core store and the environment's result iterators: cores of
// false formulas across backtrack points, cores after satisfiable answers
// and under changing assumptions, what an outside extractor is handed
// (group numbers per formula, no activation literals, theory lemmas in
// group 0) and what its answer makes of the core; the failed-assumption and
// clause iterators against the direct queries.
#include "smt/env/Environment.h"
#include "smt/env/UnsatCoreStore.h"
#include "smt/theory/tests/itp_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace qsol {
namespace {

struct Bools {
    explicit Bools(int cores = 1, bool tlemmas = false)
        : env((config.unsat_core_generation = cores, config.dpll.store_tlemmas = tlemmas,
               config.model_generation = true, config)),
          tm(env.get_term_manager())
    {
        for (const char *n : {"a", "b", "c", "d"}) {
            v.push_back(tm.make_constant(tm.make_symbol(n, tm.get_bool_type())));
        }
    }
    std::set<Term *> core() const
    {
        std::vector<Term *> c = const_cast<Environment &>(env).get_unsat_core();
        return {c.begin(), c.end()};
    }
    Configuration config;
    Environment env;
    TermManager &tm;
    std::vector<Term *> v;
};

std::string error_of(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.what();
    }
    return "";
}

TEST(UnsatCoreStore, FalseFormulasAcrossBacktrackPoints)
{
    Configuration config;
    TermManager tm;
    DpllSolver dpll(&config.dpll, &tm);
    Term *a = tm.make_constant(tm.make_symbol("a", tm.get_bool_type()));
    Term *b = tm.make_constant(tm.make_symbol("b", tm.get_bool_type()));
    UnsatCoreStore store(&dpll);
    store.add_formula(a);
    store.push_backtrack_point();
    store.add_formula(tm.make_false()); // a core at once, without a solve
    EXPECT_EQ(std::vector<Term *>(store.begin(), store.end()), std::vector<Term *>{tm.make_false()});
    store.add_formula(b);
    store.set_false_core(); // a later false formula keeps the first one
    EXPECT_EQ(std::vector<Term *>(store.begin(), store.end()), std::vector<Term *>{tm.make_false()});
    store.push_backtrack_point();
    store.add_formula(b);
    store.pop_backtrack_point(); // the false formula is still asserted
    EXPECT_EQ(std::vector<Term *>(store.begin(), store.end()), std::vector<Term *>{tm.make_false()});
    store.pop_backtrack_point(); // now it is gone, and there is no proof
    EXPECT_EQ(error_of([&] { store.begin(); }), "no unsatisfiability proof, impossible to compute unsat core");
}

// A formula that preprocessing turns into false (the normaliser's
// contradiction rule) is the core, as asserted.
TEST(UnsatCores, FormulaPreprocessedToFalseIsItsOwnCore)
{
    Configuration config;
    config.unsat_core_generation = 1;
    config.preprocessor.simplification = 3;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    Term *a = tm.make_constant(tm.make_symbol("a", tm.get_bool_type()));
    Term *b = tm.make_constant(tm.make_symbol("b", tm.get_bool_type()));
    Term *c = tm.make_constant(tm.make_symbol("c", tm.get_bool_type()));
    Term *f = tm.make_and(tm.make_and(a, tm.make_or(b, c)), tm.make_not(a));
    ASSERT_NE(f, tm.make_false());
    env.assert_formula(b);
    env.assert_formula(f);
    ASSERT_EQ(env.solve(), 0);
    EXPECT_EQ(env.get_unsat_core(), std::vector<Term *>{f});
}

TEST(UnsatCores, SatisfiableAnswersHaveNoCoreAndAssumptionsNoStaleOne)
{
    Bools s;
    Term *a = s.v[0], *b = s.v[1], *c = s.v[2], *d = s.v[3];
    Term *ab = s.tm.make_or(s.tm.make_not(a), b), *cd = s.tm.make_or(s.tm.make_not(c), d);
    s.env.assert_formula(ab);
    s.env.assert_formula(cd);
    ASSERT_EQ(s.env.solve(), 1);
    EXPECT_EQ(error_of([&] { s.env.get_unsat_core(); }), "no unsatisfiability proof, impossible to compute unsat core");
    ASSERT_EQ(s.env.solve_with_assumptions({a, s.tm.make_not(b)}), 0);
    EXPECT_EQ(s.core(), std::set<Term *>{ab});
    ASSERT_EQ(s.env.solve_with_assumptions({c, s.tm.make_not(d)}), 0);
    EXPECT_EQ(s.core(), std::set<Term *>{cd}) << "the core of the previous answer";
    s.env.assert_formula(a);
    s.env.assert_formula(s.tm.make_not(b));
    ASSERT_EQ(s.env.solve(), 0);
    EXPECT_EQ(s.core(), (std::set<Term *>{ab, a, s.tm.make_not(b)}));
}

// Records what it is handed and answers with the given groups (all of them
// when none are given).
struct RecordingExtractor : BooleanUnsatCoreExtractor {
    std::vector<std::vector<int>> clauses;
    std::vector<int> groups, answer;
    bool fail = false;
    bool extract(const std::vector<std::vector<int>> &c, const std::vector<int> &g, std::vector<int> &out) override
    {
        clauses = c;
        groups = g;
        out = answer.empty() ? g : answer;
        return !fail;
    }
};

TEST(UnsatCores, WhatAnExtractorIsHandedAndWhatItsAnswerMakes)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        Bools s(mode);
        Term *a = s.v[0], *b = s.v[1], *c = s.v[2];
        Term *f1 = s.tm.make_or(a, b), *f2 = s.tm.make_or(s.tm.make_not(a), c);
        Term *f3 = s.tm.make_not(b), *f4 = s.tm.make_not(c);
        s.env.assert_formula(f1);
        s.env.push_backtrack_point();
        s.env.assert_formula(f2);
        s.env.push_backtrack_point();
        s.env.assert_formula(f3);
        s.env.assert_formula(f4);
        ASSERT_EQ(s.env.solve(), 0);
        RecordingExtractor x;
        s.env.set_unsat_core_extractor(&x);
        const std::set<Term *> all = s.core();
        EXPECT_EQ(all, (std::set<Term *>{f1, f2, f3, f4}));
        ASSERT_EQ(x.clauses.size(), x.groups.size());
        // no literal of a backtrack point's activation variable
        std::vector<int> activation;
        s.env.get_dpll()->btpoint_vars(activation);
        ASSERT_EQ(activation.size(), 2u);
        for (const auto &clause : x.clauses) {
            for (int l : clause) {
                EXPECT_EQ(std::count(activation.begin(), activation.end(), std::abs(l) - 1), 0) << l;
            }
        }
        // groups numbered from 1 in the order their formulas are met
        int next = 1;
        for (int g : x.groups) {
            EXPECT_LE(g, next);
            next = std::max(next, g + 1);
        }
        EXPECT_EQ(next - 1, 4) << "one group per formula";
        // a core computed once is served again, the extractor not asked
        x.clauses.clear();
        s.env.set_unsat_core_extractor(nullptr);
        EXPECT_EQ(s.core(), all);
        s.env.set_unsat_core_extractor(&x);
        EXPECT_EQ(s.core(), all);
        EXPECT_TRUE(x.clauses.empty());
        // after a pop the core is computed anew: a repeated answer names
        // each formula once, numbers of no formula name none
        s.env.pop_backtrack_point();
        s.env.push_backtrack_point();
        s.env.assert_formula(f3);
        s.env.assert_formula(f4);
        ASSERT_EQ(s.env.solve(), 0);
        x.answer = {1, 1, 2, 2, 0, 99};
        std::vector<Term *> core = s.env.get_unsat_core();
        EXPECT_EQ(core.size(), 2u);
        EXPECT_EQ(std::set<Term *>(core.begin(), core.end()).size(), 2u);
        // a failing extractor leaves no core: the next request asks again
        s.env.pop_backtrack_point();
        s.env.push_backtrack_point();
        s.env.assert_formula(f3);
        s.env.assert_formula(f4);
        ASSERT_EQ(s.env.solve(), 0);
        x.fail = true;
        EXPECT_EQ(error_of([&] { s.env.get_unsat_core(); }), "failure in computing unsat core with external extractor");
        x.fail = false;
        x.answer.clear();
        EXPECT_EQ(s.core(), all);
        s.env.set_unsat_core_extractor(nullptr);
    }
}

// An outside extractor made of the library itself: each group's clauses
// become one formula over Boolean constants of a private environment, whose
// proof-based core names the groups. Group 0 (valid clauses) is asserted
// as well. It records what it was handed.
struct LibraryExtractor : BooleanUnsatCoreExtractor {
    std::vector<int> groups;
    bool extract(const std::vector<std::vector<int>> &clauses, const std::vector<int> &g, std::vector<int> &answer) override
    {
        groups = g;
        Configuration config;
        config.unsat_core_generation = 1;
        Environment env(config);
        TermManager &tm = env.get_term_manager();
        std::map<int, Term *> vars, formula_of;
        auto var = [&](int v) {
            Term *&t = vars[v];
            if (!t) {
                t = tm.make_constant(tm.make_symbol("v" + std::to_string(v), tm.get_bool_type()));
            }
            return t;
        };
        for (std::size_t k = 0; k < clauses.size(); ++k) {
            Term *c = tm.make_false();
            for (int l : clauses[k]) {
                c = tm.make_or(c, l < 0 ? tm.make_not(var(-l)) : var(l));
            }
            Term *&f = formula_of[g[k]];
            f = f ? tm.make_and(f, c) : c;
        }
        std::map<Term *, int> group_of;
        for (const auto &[group, f] : formula_of) {
            group_of[f] = group;
            env.assert_formula(f);
        }
        if (env.solve() != 0) {
            return false;
        }
        for (Term *f : env.get_unsat_core()) {
            answer.push_back(group_of.at(f));
        }
        return true;
    }
};

// Cores through an outside extractor on the corpus: unsatisfiable alone,
// made of assertions, with the engine's stored theory lemmas handed over
// last in group 0 (with the input clauses they make the Boolean clauses
// unsatisfiable, but for refutations by a theory conflict at the base level).
TEST(UnsatCores, CorpusCoresThroughAnExtractorAreUnsatisfiableAlone)
{
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << smtlib_corpus_root();
    }
    int checked = 0, with_lemmas = 0;
    auto check = [&](const std::string &file, TermManager &tm, const std::vector<Term *> &parts) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE(file + " mode " + std::to_string(mode));
            Configuration config;
            config.unsat_core_generation = mode;
            config.dpll.store_tlemmas = true;
            Environment env(config, &tm);
            for (Term *f : parts) {
                env.assert_formula(f);
            }
            ASSERT_EQ(env.solve(), 0);
            LibraryExtractor extractor;
            env.set_unsat_core_extractor(&extractor);
            std::vector<Term *> core;
            bool answered = true;
            try {
                core = env.get_unsat_core();
            } catch (const UnsatCoreStore::error &e) {
                // the engine keeps no lemma for a theory conflict at the
                // base level nor for its explanations of propagated
                // literals, so the clauses handed over may be satisfiable
                EXPECT_STREQ(e.what(), "failure in computing unsat core with external extractor");
                answered = false;
            }
            env.set_unsat_core_extractor(nullptr);
            const std::size_t lemmas = env.get_dpll()->stored_tlemmas().size();
            const std::vector<int> &g = extractor.groups;
            ASSERT_GE(g.size(), lemmas);
            for (std::size_t k = 0; k < g.size(); ++k) {
                EXPECT_EQ(g[k] == 0, k >= g.size() - lemmas) << k;
            }
            with_lemmas += lemmas > 0 ? 1 : 0;
            if (!answered) {
                continue;
            }
            for (Term *f : core) {
                EXPECT_NE(std::find(parts.begin(), parts.end(), f), parts.end()) << "not an assertion";
            }
            EXPECT_EQ(testing_itp::solve_alone(tm, core), 0) << "a core that is satisfiable";
            ++checked;
        }
    };
    testing_itp::for_each_unsat_corpus_problem({"QF_UF", "QF_LRA", "QF_LIA", "QF_UFLRA"}, 3000, check);
    EXPECT_GT(checked, 5);
    EXPECT_GT(with_lemmas, 0);
}

TEST(ResultIterators, FailedAssumptionsMarkNegatedOnes)
{
    Bools s(0);
    Term *a1 = s.v[0], *a2 = s.v[1], *a3 = s.v[2], *free = s.v[3];
    // a1 and not a2 contradict a3's clause; the free one takes no part
    s.env.assert_formula(s.tm.make_or(s.tm.make_not(a1), s.tm.make_or(a2, s.tm.make_not(a3))));
    ASSERT_EQ(s.env.solve_with_assumptions({a1, s.tm.make_not(a2), a3, free}), 0);
    std::map<Term *, bool> negated;
    for (auto it = UnsatAssumptionIterator::begin(s.env), end = UnsatAssumptionIterator::end(s.env); it != end; ++it) {
        negated[reinterpret_cast<Term *>(*it & ~std::uintptr_t(1))] = (*it & 1) != 0;
    }
    EXPECT_EQ(negated, (std::map<Term *, bool>{{a1, false}, {a2, true}, {a3, false}}));
    const std::vector<Term *> direct = s.env.get_unsat_assumptions();
    EXPECT_EQ(std::set<Term *>(direct.begin(), direct.end()), (std::set<Term *>{a1, s.tm.make_not(a2), a3}));
    // an answer without a final conflict: an empty range
    ASSERT_EQ(s.env.solve_with_assumptions({a1, free}), 1);
    EXPECT_TRUE(UnsatAssumptionIterator::begin(s.env) == UnsatAssumptionIterator::end(s.env));
    s.env.assert_formula(s.tm.make_false());
    ASSERT_EQ(s.env.solve_with_assumptions({a1}), 0);
    EXPECT_TRUE(s.env.get_unsat_assumptions().empty()) << "the assertions alone are unsatisfiable";
}

// The model's iteration agrees with the value queries, and the core's
// with the core query.
TEST(ResultIterators, ModelsAndCoresIterateWhatTheQueriesGive)
{
    Bools s;
    Type *i = s.tm.get_int_type();
    Term *x = s.tm.make_constant(s.tm.make_symbol("x", i));
    s.env.assert_formula(s.tm.make_or(s.v[0], s.v[1]));
    s.env.assert_formula(s.tm.make_leq(s.tm.make_int_number(4), x));
    ASSERT_EQ(s.env.solve(), 1);
    int pairs = 0;
    for (auto it = s.env.model_begin(); it != s.env.model_end(); ++it, ++pairs) {
        EXPECT_EQ(s.env.get_model_value(it->first), it->second) << s.tm.term_to_string(it->first);
    }
    EXPECT_GE(pairs, 2);
    s.env.assert_formula(s.tm.make_not(s.v[0]));
    s.env.assert_formula(s.tm.make_not(s.v[1]));
    ASSERT_EQ(s.env.solve(), 0);
    const std::vector<Term *> core = s.env.get_unsat_core();
    EXPECT_EQ(core.size(), 3u);
    EXPECT_EQ(testing_itp::solve_alone(s.tm, core), 0);
}

TEST(ResultIterators, BacktrackPointsAndEngineClauses)
{
    Bools s(0);
    s.env.assert_formula(s.tm.make_or(s.v[0], s.v[1]));
    s.env.push_backtrack_point();
    s.env.assert_formula(s.tm.make_or(s.v[1], s.v[2]));
    s.env.push_backtrack_point();
    s.env.assert_formula(s.tm.make_or(s.v[2], s.v[3]));
    EXPECT_EQ(s.env.count_backtrack_points(), 2);
    std::vector<Term *> asserted;
    s.env.get_asserted_formulas(asserted);
    EXPECT_EQ(asserted.size(), 3u);
    ASSERT_EQ(s.env.solve(), 1);
    std::vector<DpllClause *> walked;
    for (auto it = DpllClauseIterator::begin(s.env); it != DpllClauseIterator::end(s.env); it++) {
        walked.push_back(*it);
    }
    EXPECT_EQ(walked, s.env.get_dpll()->clauses());
    EXPECT_FALSE(walked.empty());
}

} // namespace
} // namespace qsol

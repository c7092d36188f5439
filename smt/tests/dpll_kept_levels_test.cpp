// An engine that keeps the levels of its assumptions between searches:
// sequences of searches under assumption lists that share prefixes, with
// budgets (conflicts, decisions, propagations), clauses (units too) and
// variables added and backtrack points pushed and popped between them,
// answer as brute force does, with models and failed assumptions
// right.
#include "smt/tests/dpll_support.h"

#include <gtest/gtest.h>

#include <set>

namespace qsol::testing {
namespace {

// The next list: a prefix of the last one, then fresh literals over
// variables the prefix leaves free.
std::vector<int> next_assumptions(std::mt19937 &rng, const std::vector<int> &last, int vars)
{
    std::vector<int> out(last.begin(), last.begin() + static_cast<std::ptrdiff_t>(rng() % (last.size() + 1)));
    const int more = static_cast<int>(rng() % 4);
    for (int k = 0; k < more; ++k) {
        const int v = static_cast<int>(rng() % static_cast<unsigned>(vars));
        // now and then a variable twice, in either sign
        out.push_back(mk_lit(v, rng() % 2 == 0));
    }
    return out;
}

TEST(DpllKeptLevels, SearchesUnderSharedPrefixesAnswerAsBruteForce)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 160; ++round) {
        int vars = 9;
        Configuration config;
        DpllSolver s(&config.dpll, nullptr);
        for (int v = 0; v < vars; ++v) {
            s.new_var();
        }
        s.set_keep_assumption_levels(true);
        std::vector<Cnf> frames(1);
        frames.back() = random_cnf(rng, vars, 6 + round % 14, 3);
        for (auto c : frames.back()) {
            s.add_clause(c, false, false);
        }
        std::vector<int> assumptions;
        for (int step = 0; step < 25; ++step) {
            const unsigned op = rng() % 10;
            if (op == 0) {
                s.push_backtrack_point();
                frames.emplace_back();
            } else if (op == 1 && frames.size() > 1) {
                s.pop_backtrack_point();
                frames.pop_back();
            } else if (op == 3 && vars < 13 && s.num_vars() == vars) {
                // a fresh variable between searches (before any backtrack
                // point took a number), now and then tied to an old one
                s.new_var();
                ++vars;
                if (rng() % 2 == 0) {
                    std::vector<int> c = {mk_lit(vars - 1, rng() % 2 == 0),
                                          mk_lit(static_cast<int>(rng() % 9), rng() % 2 == 0)};
                    frames.back().push_back(c);
                    s.add_clause(c, false, false);
                }
            } else if (op == 2) {
                for (auto c : random_cnf(rng, vars, 1, 1 + rng() % 3)) {
                    frames.back().push_back(c);
                    s.add_clause(c, false, false);
                }
            }
            Cnf all;
            for (auto &f : frames) {
                all.insert(all.end(), f.begin(), f.end());
            }
            assumptions = next_assumptions(rng, assumptions, vars);
            const bool expected = count_models(all, vars, assumptions) > 0;
            const unsigned budget = rng() % 8;
            const std::uint64_t small = 1 + rng() % 3;
            const lbool r = budget == 0   ? s.solve_limited(assumptions, small, 0, 0)
                            : budget == 1 ? s.solve_limited(assumptions, 0, small, 0)
                            : budget == 2 ? s.solve_limited(assumptions, 0, 0, small)
                                          : (s.solve(assumptions) ? l_True : l_False);
            if (lbool_undef(r)) {
                continue; // out of budget: no answer to check
            }
            ASSERT_EQ(r == l_True, expected) << "round " << round << " step " << step;
            if (r == l_True) {
                EXPECT_TRUE(model_satisfies(s, all)) << "round " << round << " step " << step;
                for (int a : assumptions) {
                    EXPECT_EQ(s.model_value(lit_var(a)) ^ (a & 1), l_True) << "round " << round;
                }
                continue;
            }
            if (s.inconsistent_level() >= 0) {
                break; // the clauses alone are unsatisfiable from here on
            }
            std::vector<int> failed;
            for (int l : s.get_conflict()) {
                failed.push_back(lit_neg(l));
                EXPECT_NE(std::find(assumptions.begin(), assumptions.end(), lit_neg(l)), assumptions.end())
                    << "round " << round << " step " << step;
            }
            EXPECT_EQ(count_models(all, vars, failed), 0) << "round " << round << " step " << step;
        }
    }
}

// Models blocked one after another on the kept trail of the last search,
// its first conflict going back one level only: drawn clause sets, some
// variables preferred with a value of their own, now and then an
// assumption; each model is blocked on its values over the first k
// variables, and the models found are every projection of brute force's,
// each once.
TEST(DpllKeptLevels, ModelsBlockedOnAKeptTrailWithOneLevelBacktracksAreBruteForces)
{
    std::mt19937 rng(47);
    for (int round = 0; round < 300; ++round) {
        const int vars = 8 + round % 5;
        const int k = 3 + static_cast<int>(rng() % static_cast<unsigned>(vars - 2));
        Configuration config;
        DpllSolver s(&config.dpll, nullptr);
        for (int v = 0; v < vars; ++v) {
            s.new_var();
        }
        s.set_keep_model_trail(true);
        s.set_chronological_backtracking(true);
        const Cnf cnf = random_cnf(rng, vars, 8 + round % 30, 3);
        for (auto c : cnf) {
            s.add_clause(c, false, false);
        }
        for (int v = 0; v < vars; ++v) {
            if (rng() % 2 == 0) {
                s.add_preferred_var(v);
                s.set_user_polarity(v, rng() % 2 == 0 ? l_True : l_False);
            }
        }
        std::vector<int> assumptions;
        if (round % 3 == 0) {
            assumptions.push_back(mk_lit(static_cast<int>(rng() % static_cast<unsigned>(vars)), rng() % 2 == 0));
        }
        std::set<std::uint32_t> expected;
        for (std::uint32_t a = 0; a < (1u << vars); ++a) {
            const bool ok =
                std::all_of(cnf.begin(), cnf.end(), [&](const std::vector<int> &c) { return satisfies(c, a); }) &&
                std::all_of(assumptions.begin(), assumptions.end(), [&](int u) { return satisfies({u}, a); });
            if (ok) {
                expected.insert(a & ((1u << k) - 1));
            }
        }
        std::set<std::uint32_t> found;
        Cnf all = cnf;
        while (s.solve(assumptions) && found.size() <= expected.size()) {
            ASSERT_TRUE(model_satisfies(s, all)) << "round " << round;
            std::uint32_t projection = 0;
            std::vector<int> block;
            for (int v = 0; v < k; ++v) {
                const bool value = s.model_value(v) == l_True;
                projection |= value ? 1u << v : 0u;
                block.push_back(mk_lit(v, value));
            }
            EXPECT_TRUE(found.insert(projection).second) << "round " << round << ": a blocked model again";
            all.push_back(block);
            s.add_clause(block, false, false);
        }
        EXPECT_EQ(expected, found) << "round " << round;
    }
}

} // namespace
} // namespace qsol::testing

// The integer-literal SAT interface: random CNFs under random assumptions
// against brute force, models checked against the clauses, the assumptions
// of the final conflict, push and pop, and the encoder's constraints.
#include "smt/api/qsol_sat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Clause = std::vector<int>;

bool satisfied(const std::vector<Clause> &cnf, unsigned bits)
{
    for (const Clause &c : cnf) {
        bool ok = false;
        for (int l : c) {
            bool v = (bits >> (std::abs(l) - 1)) & 1;
            ok = ok || (l > 0 ? v : !v);
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

struct Session {
    qsol_config cfg = qsol_create_config();
    qsol_env env = qsol_create_env(cfg);
    qsol_sat sat = qsol_sat_create(env, 0);
    ~Session()
    {
        qsol_sat_destroy(sat);
        qsol_destroy_env(env);
        qsol_destroy_config(cfg);
    }
    void add(const Clause &c)
    {
        qsol_sat_clear_clause(sat);
        for (int l : c) {
            qsol_sat_add_lit(sat, l);
        }
        ASSERT_EQ(qsol_sat_add_clause(sat), 0);
    }
};

TEST(IntSat, RandomCnfsAgreeWithBruteForce)
{
    std::mt19937 rng(7);
    const int n = 6;
    for (int round = 0; round < 200; ++round) {
        Session s;
        for (int v = 1; v <= n; ++v) {
            ASSERT_EQ(qsol_sat_new_var(s.sat), v);
        }
        std::vector<Clause> cnf;
        for (unsigned i = 0, m = 4 + rng() % 14; i < m; ++i) {
            Clause c;
            for (unsigned k = 0, len = 1 + rng() % 3; k < len; ++k) {
                int v = 1 + static_cast<int>(rng() % n);
                c.push_back(rng() % 2 ? v : -v);
            }
            cnf.push_back(c);
            s.add(c);
        }
        std::vector<int> assumptions;
        for (unsigned k = 0, na = rng() % 3; k < na; ++k) {
            int v = 1 + static_cast<int>(rng() % n);
            assumptions.push_back(rng() % 2 ? v : -v);
            cnf.push_back({assumptions.back()});
        }
        bool expected = false;
        for (unsigned bits = 0; bits < (1u << n); ++bits) {
            expected = expected || satisfied(cnf, bits);
        }
        int r = qsol_sat_solve(s.sat, assumptions.data(), static_cast<unsigned>(assumptions.size()));
        ASSERT_EQ(r, expected ? 1 : 0) << "round " << round;
        if (r == 1) {
            unsigned bits = 0;
            for (int v = 1; v <= n; ++v) {
                int val = qsol_sat_get_value(s.sat, v);
                ASSERT_NE(val, -1);
                bits |= static_cast<unsigned>(val) << (v - 1);
            }
            EXPECT_TRUE(satisfied(cnf, bits)) << "round " << round;
        } else if (!assumptions.empty()) {
            // The assumptions in the conflict are unsatisfiable with the
            // clauses by themselves.
            std::vector<Clause> core(cnf.begin(), cnf.end() - static_cast<long>(assumptions.size()));
            for (int a : assumptions) {
                if (qsol_sat_in_conflict(s.sat, a)) {
                    core.push_back({a});
                }
            }
            for (unsigned bits = 0; bits < (1u << n); ++bits) {
                ASSERT_FALSE(satisfied(core, bits)) << "round " << round;
            }
        }
    }
}

TEST(IntSat, ConflictAssumptionsPushPopAndRanges)
{
    Session s;
    for (int v = 1; v <= 5; ++v) {
        qsol_sat_new_var(s.sat);
    }
    s.add({5, 1});
    int a[] = {2, -5, -1};
    EXPECT_EQ(qsol_sat_solve(s.sat, a, 3), 0);
    EXPECT_EQ(qsol_sat_in_conflict(s.sat, 2), 0);
    EXPECT_EQ(qsol_sat_in_conflict(s.sat, -5), 1);
    EXPECT_EQ(qsol_sat_in_conflict(s.sat, 3), 0);
    // A satisfiable solve keeps the earlier conflict.
    EXPECT_EQ(qsol_sat_solve(s.sat, nullptr, 0), 1);
    EXPECT_EQ(qsol_sat_in_conflict(s.sat, -5), 1);
    EXPECT_EQ(qsol_sat_get_value(s.sat, 6), -1);
    EXPECT_EQ(qsol_sat_get_value(s.sat, 0), -1);
    // Temporary clauses go with their backtrack point.
    ASSERT_EQ(qsol_sat_push(s.sat), 0);
    s.add({-5});
    s.add({-1});
    EXPECT_EQ(qsol_sat_solve(s.sat, nullptr, 0), 0);
    ASSERT_EQ(qsol_sat_pop(s.sat), 0);
    EXPECT_EQ(qsol_sat_solve(s.sat, nullptr, 0), 1);
    EXPECT_EQ(qsol_sat_pop(s.sat), -1); // nothing left to pop
    EXPECT_EQ(qsol_sat_build_model(s.sat), -1);
    EXPECT_EQ(qsol_sat_destroy(nullptr), -1);
    EXPECT_EQ(qsol_sat_new_var(nullptr), 0);
    char *stats = qsol_sat_statistics(s.sat);
    ASSERT_NE(stats, nullptr);
    EXPECT_NE(std::string(stats).find(' '), std::string::npos);
    qsol_free(stats);
}

TEST(IntSat, EncoderHandsOutSideConstraints)
{
    Session s;
    qsol_term c = qsol_make_constant(s.env, qsol_declare_function(s.env, "c", qsol_get_bool_type(s.env)));
    qsol_term x = qsol_make_constant(s.env, qsol_declare_function(s.env, "x", qsol_get_integer_type(s.env)));
    qsol_term f = qsol_make_leq(s.env, qsol_make_term_ite(s.env, c, x, qsol_make_number(s.env, "2")), x);
    int count = -1;
    qsol_term *out = qsol_sat_encode(s.sat, f, &count);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(count, 2);
    qsol_free(out);
    int var = qsol_sat_var_of_term(s.sat, c);
    EXPECT_GE(var, 1);
    EXPECT_EQ(qsol_sat_var_of_term(s.sat, c), var);
}

} // namespace

// The integer-literal SAT interface: random CNFs under random assumptions
// against brute force, models checked against the clauses, the assumptions
// of the final conflict, push and pop, and the encoder's constraints.
#include "smt/api/qsol_sat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <vector>

namespace {

using Clause = std::vector<int>;

// Evaluates the CNF under one assignment, where bit v - 1 of bits is the value of variable v. With
// bits = 2, variable 1 is false and variable 2 true, so the literals -1 and 2 hold. An empty
// clause is false and an empty CNF is true.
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

// The caller owns the returned configuration; Session destroys it last.
qsol_config config_with(std::initializer_list<std::pair<const char *, const char *>> options)
{
    qsol_config cfg = qsol_create_config();
    for (auto &[name, value] : options) {
        qsol_set_option(cfg, name, value);
    }
    return cfg;
}

// Owns one configuration, environment and solver. The members are initialised in declaration
// order, and each is built from the one before it, so the fields must not be reordered. The
// destructor goes the opposite way.
struct Session {
    qsol_config cfg;
    qsol_env env;
    qsol_sat sat;
    explicit Session(std::initializer_list<std::pair<const char *, const char *>> options = {}, int theory = 0)
        : cfg(config_with(options)), env(qsol_create_env(cfg)), sat(qsol_sat_create(env, theory))
    {
    }
    ~Session()
    {
        qsol_sat_destroy(sat);
        qsol_destroy_env(env);
        qsol_destroy_config(cfg);
    }
    // The ASSERT inside returns from add only, so after a failure the calling test goes on with
    // its next statement.
    void add(const Clause &c)
    {
        // The solver collects a clause literal by literal in a buffer. Clearing it first keeps
        // literals of an earlier clause out of this one.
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
            // The literals below use v directly as the solver's variable, which works only if
            // variables are numbered 1, 2, 3 and so on in creation order.
            ASSERT_EQ(qsol_sat_new_var(s.sat), v);
        }
        std::vector<Clause> cnf;
        // Draws 4 to 17 clauses of 1 to 3 literals. A variable can be drawn twice, so repeated
        // literals and clauses such as (v or -v) are covered too.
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
            // For the brute force an assumption is just a unit clause. It goes into cnf but not
            // into the solver, which gets it through the solve call.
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
                // Stops the test before the shift: -1 cast to unsigned would set every bit from v
                // - 1 upwards and corrupt the other variables.
                ASSERT_NE(val, -1);
                bits |= static_cast<unsigned>(val) << (v - 1);
            }
            EXPECT_TRUE(satisfied(cnf, bits)) << "round " << round;
        } else if (!assumptions.empty()) {
            // The assumptions in the conflict are unsatisfiable with the
            // clauses by themselves.
            std::vector<Clause> core(cnf.begin(), cnf.end() - static_cast<long>(assumptions.size()));
            // The core starts as the clauses without the assumption units, which sit at the end of
            // cnf; only the assumptions the solver blames are put back.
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
    // The clause (5 or 1) clashes with -5 and -1 together. Assumption 2 plays no part, so it must
    // not be reported, and neither may 3, which was never assumed.
    int a[] = {2, -5, -1};
    EXPECT_EQ(qsol_sat_solve(s.sat, a, 3), 0);
    EXPECT_EQ(qsol_sat_in_conflict(s.sat, 2), 0);
    EXPECT_EQ(qsol_sat_in_conflict(s.sat, -5), 1);
    EXPECT_EQ(qsol_sat_in_conflict(s.sat, 3), 0);
    // A satisfiable solve keeps the earlier conflict.
    EXPECT_EQ(qsol_sat_solve(s.sat, nullptr, 0), 1);
    EXPECT_EQ(qsol_sat_in_conflict(s.sat, -5), 1);
    // Only variables 1 to 5 exist, so 6 is past the end and 0 is no variable; both give -1, the
    // answer for no value.
    EXPECT_EQ(qsol_sat_get_value(s.sat, 6), -1);
    EXPECT_EQ(qsol_sat_get_value(s.sat, 0), -1);
    // Temporary clauses go with their backtrack point.
    ASSERT_EQ(qsol_sat_push(s.sat), 0);
    // These two units contradict (5 or 1) while the backtrack point is open; after the pop the
    // same solver must be satisfiable again.
    s.add({-5});
    s.add({-1});
    EXPECT_EQ(qsol_sat_solve(s.sat, nullptr, 0), 0);
    ASSERT_EQ(qsol_sat_pop(s.sat), 0);
    EXPECT_EQ(qsol_sat_solve(s.sat, nullptr, 0), 1);
    EXPECT_EQ(qsol_sat_pop(s.sat), -1); // nothing left to pop
    EXPECT_EQ(qsol_sat_build_model(s.sat), -1);
    EXPECT_EQ(qsol_sat_destroy(nullptr), -1);
    // Variables start at 1, so 0 is free to signal failure.
    EXPECT_EQ(qsol_sat_new_var(nullptr), 0);
    // The string belongs to the caller and goes back through qsol_free.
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
    // Starts at a value that no count can have, so the check below also shows that the call wrote
    // it.
    int count = -1;
    qsol_term *out = qsol_sat_encode(s.sat, f, &count);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(count, 2);
    // Releases the returned array; the environment is still used afterwards.
    qsol_free(out);
    int var = qsol_sat_var_of_term(s.sat, c);
    EXPECT_GE(var, 1);
    // Asking again must give the same variable, otherwise clauses added through it would speak
    // about different atoms.
    EXPECT_EQ(qsol_sat_var_of_term(s.sat, c), var);
}

// Replays a resolution proof: every chain resolves its premises in order on
// the given pivots, and every leaf is an input clause (or the unit of an
// assumption). The result is the clause the node proves.
std::set<int> replay(qsol_proof p, const std::set<std::set<int>> &inputs, const std::set<int> &assumed)
{
    if (!qsol_sat_proof_is_resolution(p)) {
        // A set drops the order and repetition of literals, so a leaf can be compared with the
        // inputs, which are stored as sets too.
        std::set<int> clause;
        for (int i = 0; i < qsol_sat_proof_clause_size(p); ++i) {
            clause.insert(qsol_sat_proof_clause_lit(p, i));
        }
        const bool assumption = clause.size() == 1 && assumed.count(*clause.begin());
        EXPECT_TRUE(inputs.count(clause) || assumption) << "leaf is not an input clause";
        return clause;
    }
    // Preset to a nonzero value so that the check for 0 shows the call wrote it. The first premise
    // has nothing to be resolved against and therefore carries pivot 0.
    int pivot = 1;
    qsol_proof premise{nullptr};
    EXPECT_EQ(qsol_sat_proof_premise(p, 0, &pivot, &premise), 0);
    EXPECT_EQ(pivot, 0);
    std::set<int> result = replay(premise, inputs, assumed);
    // The result so far is resolved with one premise after another. For example {1, 2} and {-1, 3}
    // on pivot 1 give {2, 3}. The order matters, since a later pivot may enter the result only
    // through an earlier premise.
    for (int i = 1; i < qsol_sat_proof_num_premises(p); ++i) {
        EXPECT_EQ(qsol_sat_proof_premise(p, i, &pivot, &premise), 0);
        std::set<int> other = replay(premise, inputs, assumed);
        // The pivot's variable occurs with opposite signs in the two clauses.
        const bool here = result.count(pivot) && other.count(-pivot);
        const bool there = result.count(-pivot) && other.count(pivot);
        EXPECT_TRUE(here || there) << "pivot " << pivot << " does not resolve the premises";
        // Both signs are erased from both sides because the pivot may be given with either sign.
        result.erase(pivot);
        result.erase(-pivot);
        other.erase(pivot);
        other.erase(-pivot);
        result.insert(other.begin(), other.end());
    }
    return result;
}

TEST(IntSat, ProofsOfUnsatisfiableCnfsReplayToTheEmptyClause)
{
    std::mt19937 rng(11);
    const int n = 6;
    int unsat = 0;
    for (int round = 0; round < 120; ++round) {
        // Proofs are recorded only with this option; the plain session in the next test gets an
        // error proof.
        Session s({{"proof_generation", "true"}});
        for (int v = 1; v <= n; ++v) {
            qsol_sat_new_var(s.sat);
        }
        std::set<std::set<int>> inputs;
        std::vector<Clause> cnf;
        // 26 random clauses over 6 variables are dense enough to make many rounds unsatisfiable,
        // yet leave some satisfiable.
        for (int c = 0; c < 26; ++c) {
            Clause cl;
            for (int k = 0; k < 3; ++k) {
                int v = static_cast<int>(rng() % n) + 1;
                cl.push_back(rng() % 2 ? v : -v);
            }
            cnf.push_back(cl);
            inputs.insert(std::set<int>(cl.begin(), cl.end()));
            s.add(cl);
        }
        bool brute = false;
        for (unsigned bits = 0; bits < (1u << n); ++bits) {
            brute = brute || satisfied(cnf, bits);
        }
        int answer = qsol_sat_solve(s.sat, nullptr, 0);
        ASSERT_EQ(answer, brute ? 1 : 0);
        if (answer == 0) {
            ++unsat;
            qsol_proof proof = qsol_sat_get_proof(s.sat);
            ASSERT_FALSE(QSOL_ERROR_PROOF(proof));
            // No assumptions are passed, so every leaf has to be an input clause. Reaching the
            // empty clause then proves that the inputs contradict each other.
            EXPECT_TRUE(replay(proof, inputs, {}).empty());
        }
    }
    // Guards against a vacuous pass: if hardly any round were unsatisfiable, the replay would test
    // almost nothing.
    EXPECT_GT(unsat, 10);
}

TEST(IntSat, ProofAccessorsOnNullNodes)
{
    Session plain;
    qsol_sat_new_var(plain.sat);
    plain.add({1});
    plain.add({-1});
    EXPECT_EQ(qsol_sat_solve(plain.sat, nullptr, 0), 0);
    // Without proof generation nothing is recorded.
    EXPECT_TRUE(QSOL_ERROR_PROOF(qsol_sat_get_proof(plain.sat)));
    // Null proof nodes are accepted and answer 0.
    EXPECT_EQ(qsol_sat_proof_is_resolution(qsol_proof{nullptr}), 0);
    EXPECT_EQ(qsol_sat_proof_num_premises(qsol_proof{nullptr}), 0);
    EXPECT_TRUE(QSOL_ERROR_PROOF(qsol_sat_get_proof(nullptr)));
}

TEST(IntSat, TheorySupportDecidesEqualityAtomsAndBuildsModels)
{
    // The same problem runs without and with theory support, so the differing answers come from
    // the theory alone.
    for (int theory : {0, 1}) {
        Session s({{"model_generation", "true"}}, theory);
        qsol_type u = qsol_get_simple_type(s.env, "U");
        qsol_type fu = qsol_get_function_type(s.env, &u, 1, u);
        qsol_term a = qsol_make_constant(s.env, qsol_declare_function(s.env, "a", u));
        qsol_term b = qsol_make_constant(s.env, qsol_declare_function(s.env, "b", u));
        qsol_decl f = qsol_declare_function(s.env, "f", fu);
        qsol_term fa = qsol_make_function(s.env, f, &a);
        qsol_term fb = qsol_make_function(s.env, f, &b);
        // Asks for the variable that stands for the equality atom, so that clauses and assumptions
        // can name it as an integer literal.
        const int ab = qsol_sat_var_of_term(s.sat, qsol_make_equal(s.env, a, b));
        const int fab = qsol_sat_var_of_term(s.sat, qsol_make_equal(s.env, fa, fb));
        ASSERT_GT(ab, 0);
        ASSERT_GT(fab, 0);
        s.add({-fab});
        // a = b with f(a) != f(b) is unsatisfiable only for the theory.
        const int assumption[] = {ab};
        // Without the theory the two equalities are unrelated Boolean variables, so ab true and
        // fab false is a model. With it, a = b forces f(a) = f(b), against the clause -fab.
        EXPECT_EQ(qsol_sat_solve(s.sat, assumption, 1), theory ? 0 : 1);
        // The assumption held for one call only; without it the theory can take a and b as
        // different. This satisfiable answer is also the state the model is built from.
        EXPECT_EQ(qsol_sat_solve(s.sat, nullptr, 0), 1);
        if (!theory) {
            EXPECT_EQ(qsol_sat_build_model(s.sat), -1);
            continue;
        }
        ASSERT_EQ(qsol_sat_build_model(s.sat), 0);
        qsol_term va = qsol_sat_model_value(s.sat, fa);
        qsol_term vb = qsol_sat_model_value(s.sat, fb);
        ASSERT_FALSE(QSOL_ERROR_TERM(va));
        EXPECT_NE(va.repr, vb.repr) << "model values of f(a) and f(b) must differ";
        char *stats = qsol_sat_statistics(s.sat);
        ASSERT_NE(stats, nullptr);
        qsol_free(stats);
    }
}

} // namespace

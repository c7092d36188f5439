// An outside SAT engine written against the flat interface only (a record of
// functions and the qsol_dpll_hook_ call-ins): Boolean problems checked by
// brute force, a theory conflict handed back as a clause, and the adapter's
// mapping of answers and errors.
#include "smt/api/qsol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Chronological backtracking over the clauses it was given, reporting every
// decision, assignment and backtrack through the hook.
struct Engine {
    qsol_external_dpll record; // first member: the record's address is the engine's
    // Filled in by set_callback. Each report in set, undo and consistent goes through it, so a
    // search needs the callback installed first.
    qsol_dpll_hook *hook = nullptr;
    std::vector<std::vector<int>> clauses;
    // Indexed by variable: 0 unassigned, 1 true, -1 false. Slot 0 is a filler, because literal 0
    // ends a clause and variables therefore count from 1.
    std::vector<int> value{0};
    // Snapshot of value taken on a satisfiable search; value itself is wiped before solve returns.
    std::vector<int> model{0};
    // A member rather than a local, since solve hands out a pointer into it that must outlive the
    // call. The next solve overwrites it.
    std::vector<int> conflict;
    // One literal per level, because set opens a level for each literal; its size equals level.
    std::vector<int> trail;
    int level = 0;
    int solve_answer = 2; // 2: search; anything else is returned as is
    int callback_answer = 0;
    int frozen_answer = 0;
    int solves = 0;

    Engine()
    {
        // Both arrays grow together so that one index serves both. The first call takes the size
        // from 1 to 2 and returns variable 1.
        record.new_var = [](qsol_external_dpll *s) {
            Engine &e = of(s);
            e.value.push_back(0);
            e.model.push_back(0);
            return static_cast<int>(e.value.size()) - 1;
        };
        record.set_decision_var = [](qsol_external_dpll *, int, int) { return 0; };
        record.set_frozen = [](qsol_external_dpll *s, int, int) { return of(s).frozen_answer; };
        // The literals end at a 0, which is not stored. An input of just 0 becomes an empty
        // clause, which falsified then reports under every assignment.
        record.add_clause = [](qsol_external_dpll *s, const int *lits, int, int) {
            std::vector<int> c;
            for (; *lits != 0; ++lits) {
                c.push_back(*lits);
            }
            of(s).clauses.push_back(c);
            return 0;
        };
        record.solve = [](qsol_external_dpll *s, const int *assumptions, int **out) { return of(s).solve(assumptions, out); };
        // False (-1) and never assigned (0) both answer 0.
        record.model_value = [](qsol_external_dpll *s, int var) { return of(s).model[var] > 0 ? 1 : 0; };
        record.enqueue_assignment = [](qsol_external_dpll *, int) { return 0; };
        record.remove_clauses_containing = [](qsol_external_dpll *s, int var) {
            auto &cs = of(s).clauses;
            // The index moves on only when nothing was erased, since an erase shifts the next
            // clause into slot i.
            for (std::size_t i = 0; i < cs.size();) {
                bool hit = false;
                for (int l : cs[i]) {
                    hit = hit || std::abs(l) == var;
                }
                if (hit) {
                    cs.erase(cs.begin() + static_cast<long>(i));
                } else {
                    ++i;
                }
            }
            return 0;
        };
        record.reset = [](qsol_external_dpll *s) {
            Engine &e = of(s);
            e.clauses.clear();
            // Slot 0 stays, so that the next new_var returns 1 again.
            e.value.assign(1, 0);
            e.model.assign(1, 0);
            return 0;
        };
        record.set_callback = [](qsol_external_dpll *s, qsol_dpll_hook *h) {
            of(s).hook = h;
            return of(s).callback_answer;
        };
    }
    static Engine &of(qsol_external_dpll *s) { return *reinterpret_cast<Engine *>(s); }

    // A clause counts as false once none of its literals is true or unassigned. With variable 1
    // false and 2 true, the clause 1 -2 is false; with 2 unassigned it is still open. There is no
    // unit propagation: the search finds forced values by trying both.
    bool falsified() const
    {
        for (const auto &c : clauses) {
            bool open = false;
            for (int l : c) {
                const int v = value[std::abs(l)];
                open = open || v == 0 || (v > 0) == (l > 0);
            }
            if (!open) {
                return true;
            }
        }
        return false;
    }
    // The level is reported before the assignment, so that the literal belongs to the new level
    // and cancelling that level removes just this literal.
    void set(int lit)
    {
        EXPECT_EQ(qsol_dpll_hook_new_level(hook), 0);
        ++level;
        value[std::abs(lit)] = lit > 0 ? 1 : -1;
        trail.push_back(lit);
        EXPECT_EQ(qsol_dpll_hook_assign(hook, lit), 0);
    }
    // Reverses the last set and needs a non-empty trail. The level is lowered before the report
    // because the hook is told the level to return to: undoing at level 3 cancels to 2.
    void undo()
    {
        value[std::abs(trail.back())] = 0;
        trail.pop_back();
        --level;
        EXPECT_EQ(qsol_dpll_hook_cancel_to_level(hook, level), 0);
    }
    // Asks the engine's own clauses first and then the hook, until one of them decides. A status
    // other than 0 or 1 goes round again, so clauses added during the call are looked at before
    // the next question. The limit of 1000 rounds turns an endless exchange into a test failure.
    bool consistent(bool complete)
    {
        for (int round = 0; round < 1000; ++round) {
            if (falsified()) {
                return false;
            }
            // The start value is neither 0 nor 1, so a call that leaves the status unwritten is
            // not taken for a verdict.
            int status = 5;
            int *lits = nullptr;
            const int r = complete ? qsol_dpll_hook_final_check(hook, &status, &lits)
                                   : qsol_dpll_hook_propagate(hook, &status, &lits);
            EXPECT_EQ(r, 0);
            if (status == 0) {
                std::vector<int> c;
                for (; *lits != 0; ++lits) {
                    c.push_back(*lits);
                }
                // The conflict clause is kept for the rest of the search, so falsified cuts the
                // same combination elsewhere without asking the hook.
                clauses.push_back(c);
                return false;
            }
            if (status == 1) {
                return true;
            }
        }
        ADD_FAILURE() << "the hook keeps asking";
        return false;
    }
    // Gives the lowest unassigned variable, or value.size() when there is none; search compares
    // against that size.
    int free_var() const
    {
        int v = 1;
        while (v < static_cast<int>(value.size()) && value[v] != 0) {
            ++v;
        }
        return v;
    }
    // Depth-first search. On success the levels stay open so that solve can copy the assignment;
    // on failure each literal tried here has been undone, and the level is the one at entry.
    bool search()
    {
        if (!consistent(false)) {
            return false;
        }
        int v = free_var();
        if (v == static_cast<int>(value.size())) {
            if (!consistent(true)) {
                return false;
            }
            // The final check may have created variables. They must get values too, so the search
            // goes on with them and the final check runs again at the next full assignment.
            v = free_var();
            if (v == static_cast<int>(value.size())) {
                return true;
            }
        }
        for (int lit : {-v, v}) {
            set(lit);
            if (search()) {
                return true;
            }
            undo();
        }
        return false;
    }
    int solve(const int *assumptions, int **out)
    {
        ++solves;
        // A lone terminator gives the caller a readable empty list, also when a fixed answer is
        // returned below.
        conflict.assign(1, 0);
        *out = conflict.data();
        if (solve_answer != 2) {
            return solve_answer;
        }
        std::fill(value.begin(), value.end(), 0);
        bool ok = true;
        std::vector<int> assumed;
        for (; *assumptions != 0; ++assumptions) {
            const int a = *assumptions;
            assumed.push_back(a);
            // A repeated assumption opens no second level. An opposite one, such as 3 followed by
            // -3, clears ok, and the search is skipped.
            if (value[std::abs(a)] != 0) {
                ok = ok && (value[std::abs(a)] > 0) == (a > 0);
            } else {
                set(a);
            }
        }
        const bool sat = ok && search();
        if (sat) {
            // Copied before the undo loop below clears the assignment.
            model = value;
        } else {
            // The reported conflict is the negation of all assumptions, not a smaller subset: 2
            // and -5 give -2 5 0. The pointer is taken again after the pushes, which may have
            // moved the storage.
            conflict.clear();
            for (int a : assumed) {
                conflict.push_back(-a);
            }
            conflict.push_back(0);
            *out = conflict.data();
        }
        // Assumption levels are undone as well, so the hook is back at level 0 when the answer is
        // returned.
        while (level > 0) {
            undo();
        }
        std::fill(value.begin(), value.end(), 0);
        return sat ? 1 : 0;
    }
};

struct Env {
    qsol_env env;
    explicit Env(bool model = true)
    {
        qsol_config cfg = qsol_create_config();
        if (model) {
            qsol_set_option(cfg, "model_generation", "true");
        }
        env = qsol_create_env(cfg);
        qsol_destroy_config(cfg);
    }
    ~Env() { qsol_destroy_env(env); }
    qsol_term boolean(const char *name) { return qsol_make_constant(env, qsol_declare_function(env, name, qsol_get_bool_type(env))); }
};

TEST(ExternalDpllApi, RandomClausesAgreeWithBruteForce)
{
    std::mt19937 rng(3);
    int solves = 0;
    for (int round = 0; round < 30; ++round) {
        Env e;
        Engine engine;
        // Installed before the first assertion, because the call is refused once formulas are
        // asserted.
        ASSERT_EQ(qsol_set_external_dpll(e.env, &engine.record), 0);
        qsol_term x[4] = {e.boolean("x0"), e.boolean("x1"), e.boolean("x2"), e.boolean("x3")};
        std::vector<std::vector<int>> cnf;
        for (int c = 0; c < 7; ++c) {
            std::vector<int> clause;
            // False is the neutral start of a disjunction.
            qsol_term t = qsol_make_false(e.env);
            for (int k = 0; k < 2; ++k) {
                const int v = static_cast<int>(rng() % 4);
                const bool neg = rng() % 2;
                // Shifted by one so that variable 0 can carry a sign: x0 negated is -1.
                clause.push_back(neg ? -(v + 1) : v + 1);
                t = qsol_make_or(e.env, t, neg ? qsol_make_not(e.env, x[v]) : x[v]);
            }
            cnf.push_back(clause);
            ASSERT_EQ(qsol_assert_formula(e.env, t), 0);
        }
        bool expected = false;
        // Bit i of the mask is the value of x[i], so 16 masks cover the four variables.
        for (unsigned a = 0; a < 16 && !expected; ++a) {
            bool all = true;
            for (auto &c : cnf) {
                bool sat = false;
                for (int l : c) {
                    // Literal -3 looks at bit 2 and holds when that bit is 0.
                    sat = sat || (((a >> (std::abs(l) - 1)) & 1u) != 0) == (l > 0);
                }
                all = all && sat;
            }
            expected = all;
        }
        ASSERT_EQ(qsol_solve(e.env), expected ? QSOL_SAT : QSOL_UNSAT) << round;
        solves += engine.solves;
        if (expected) {
            for (auto &c : cnf) {
                bool sat = false;
                for (int l : c) {
                    qsol_term v = qsol_get_model_value(e.env, x[std::abs(l) - 1]);
                    // A model value other than true reads as false, so each clause needs one
                    // literal that agrees with its sign.
                    sat = sat || (v.repr == qsol_make_true(e.env).repr) == (l > 0);
                }
                EXPECT_TRUE(sat) << round;
            }
        }
    }
    // Problems decided before any search never reach the outside engine.
    EXPECT_GT(solves, 10);
}

TEST(ExternalDpllApi, TheoryConflictsComeBackAsClauses)
{
    Env e;
    Engine engine;
    ASSERT_EQ(qsol_set_external_dpll(e.env, &engine.record), 0);
    qsol_type s = qsol_get_simple_type(e.env, "S");
    qsol_type fs = qsol_get_function_type(e.env, &s, 1, s);
    qsol_term a = qsol_make_constant(e.env, qsol_declare_function(e.env, "a", s));
    qsol_term b = qsol_make_constant(e.env, qsol_declare_function(e.env, "b", s));
    qsol_decl f = qsol_declare_function(e.env, "f", fs);
    qsol_term fa = qsol_make_function(e.env, f, &a);
    qsol_term fb = qsol_make_function(e.env, f, &b);
    ASSERT_EQ(qsol_assert_formula(e.env, qsol_make_equal(e.env, a, b)), 0);
    ASSERT_EQ(qsol_push_backtrack_point(e.env), 0);
    // By congruence a = b gives f(a) = f(b), so this contradicts the formula asserted outside the
    // point. The pop removes only this half, and the rest is satisfiable again.
    ASSERT_EQ(qsol_assert_formula(e.env, qsol_make_not(e.env, qsol_make_equal(e.env, fa, fb))), 0);
    EXPECT_EQ(qsol_solve(e.env), QSOL_UNSAT);
    ASSERT_EQ(qsol_pop_backtrack_point(e.env), 0);
    EXPECT_EQ(qsol_solve(e.env), QSOL_SAT);
}

TEST(ExternalDpllApi, AnswersAndErrorsOfTheOutsideEngine)
{
    {
        // Undecided: the solve fails with the adapter's message.
        Env e;
        Engine engine;
        engine.solve_answer = -1;
        ASSERT_EQ(qsol_set_external_dpll(e.env, &engine.record), 0);
        ASSERT_EQ(qsol_assert_formula(e.env, e.boolean("p")), 0);
        EXPECT_EQ(qsol_solve(e.env), QSOL_UNKNOWN);
    }
    {
        // Any other answer than 1, 0, -1 counts as unsatisfiable.
        Env e;
        Engine engine;
        // p alone is satisfiable and the engine returns 7 without searching, so the result can
        // come only from how the answer is mapped.
        engine.solve_answer = 7;
        ASSERT_EQ(qsol_set_external_dpll(e.env, &engine.record), 0);
        ASSERT_EQ(qsol_assert_formula(e.env, e.boolean("p")), 0);
        EXPECT_EQ(qsol_solve(e.env), QSOL_UNSAT);
    }
    {
        // A refused callback installation is an error with its message.
        Env e;
        Engine engine;
        engine.callback_answer = 1;
        EXPECT_EQ(qsol_set_external_dpll(e.env, &engine.record), -1);
        EXPECT_STREQ(qsol_last_error_message(e.env), "error reported by the external SAT solver on set_callback");
    }
    {
        // Not while formulas are asserted.
        Env e;
        Engine engine;
        ASSERT_EQ(qsol_assert_formula(e.env, e.boolean("p")), 0);
        EXPECT_EQ(qsol_set_external_dpll(e.env, &engine.record), -1);
    }
    // Call-ins refuse missing out-parameters and hooks without an engine.
    int status = 0;
    int *lits = nullptr;
    EXPECT_EQ(qsol_dpll_hook_propagate(nullptr, &status, &lits), -1);
    Env e;
    Engine engine;
    ASSERT_EQ(qsol_set_external_dpll(e.env, &engine.record), 0);
    ASSERT_NE(engine.hook, nullptr);
    // From here the hook has its engine, so each call fails only for its one null pointer.
    EXPECT_EQ(qsol_dpll_hook_propagate(engine.hook, nullptr, &lits), -1);
    EXPECT_EQ(qsol_dpll_hook_final_check(engine.hook, &status, nullptr), -1);
    EXPECT_EQ(qsol_dpll_hook_explain(engine.hook, 1, nullptr), -1);
    // Back to the built-in engine.
    EXPECT_EQ(qsol_set_external_dpll(e.env, nullptr), 0);
    // The switch was accepted because nothing had been asserted yet; this formula goes to the
    // built-in engine.
    ASSERT_EQ(qsol_assert_formula(e.env, e.boolean("q")), 0);
    EXPECT_EQ(qsol_solve(e.env), QSOL_SAT);
}

} // namespace

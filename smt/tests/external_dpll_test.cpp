// The external DPLL engine hook driven by a small outside engine written
// here (chronological backtracking over the clauses it was given, reporting
// its search through the hook's entry points): Boolean problems against
// brute force with push and pop, problems with uninterpreted functions whose
// theory conflicts come back as clauses, the entry points and the clause
// order, and the refusals.
#include "smt/dpll/ExternalDpllEngineHook.h"
#include "smt/env/Environment.h"
#include "smt/tests/model_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>

namespace qsol {
namespace {

// Control passes both ways: solve is called from the hook's side, and during the search the engine
// calls the external_hook_ functions with its handle. Such a call may add clauses or variables
// before it returns, so clauses and value can grow between two steps, and sizes are read afresh.
class FakeEngine : public dpll::ExternalDpllInterface {
public:
    // Signed literals counted from 1, held without the closing 0.
    std::vector<std::vector<int>> clauses;
    std::vector<int> value{0}; // by variable, 1 true, -1 false
    // Assignment of the last satisfiable solve; it outlives value, which is cleared at the end of
    // each solve.
    std::vector<int> model{0};
    std::vector<bool> frozen{false};
    // Passed back unchanged with each report; it must be set before set, undo or consistent runs.
    void *handle = nullptr;
    // Read by the tests. A reset of the engine leaves them alone, so they count over its whole
    // life.
    int backtrack_notices = 0, resets = 0, solves = 0;

    // The last element is the closing 0 and is dropped: 2 -1 0 is stored as 2 -1. The list must
    // therefore not be empty.
    bool add_clause(const std::vector<int> &lits, bool, bool) override
    {
        clauses.emplace_back(lits.begin(), lits.end() - 1);
        return true;
    }
    // The three arrays share one index. Slot 0 is taken from the start, so the first variable is
    // 1.
    int new_var(bool, bool) override
    {
        value.push_back(0);
        model.push_back(0);
        frozen.push_back(false);
        return static_cast<int>(value.size()) - 1;
    }
    void set_frozen(int var, bool flag) override { frozen[var] = flag; }
    void set_decision_var(int, bool) override {}
    int model_value(int var) override { return model[var]; }
    void enqueue_assignment(int) override {}
    // Removes each clause with the variable in either sign and keeps the order of the rest.
    void remove_clauses_containing(int var) override
    {
        clauses.erase(std::remove_if(clauses.begin(), clauses.end(),
                                     [var](const std::vector<int> &c) {
                                         return std::any_of(c.begin(), c.end(),
                                                            [var](int l) { return std::abs(l) == var; });
                                     }),
                      clauses.end());
    }
    void reset() override
    {
        ++resets;
        clauses.clear();
        // The filler in slot 0 is kept, so numbering starts at 1 again.
        value.assign(1, 0);
        model.assign(1, 0);
        frozen.assign(1, false);
    }
    // Only counted. The search needs no notice, since it backtracks whenever consistent fails.
    void notify_backtrack() override { ++backtrack_notices; }
    void set_callback(void *h) override { handle = h; }

    bool falsified() const
    {
        for (const auto &c : clauses) {
            bool open = false;
            for (int l : c) {
                int v = value[std::abs(l)];
                if (v == 0 || (v > 0) == (l > 0)) {
                    open = true;
                    break;
                }
            }
            // An empty clause is never open, so it makes every assignment fail.
            if (!open) {
                return true;
            }
        }
        return false;
    }

    // Opens a level for each literal, assumptions included, so the trail and the level grow in
    // step. The hook hears of the level first and then of the literal in it.
    void set(int lit)
    {
        external_hook_new_level(handle);
        ++level;
        value[std::abs(lit)] = lit > 0 ? 1 : -1;
        trail.push_back(lit);
        external_hook_assign(handle, lit);
    }
    // Takes back one literal and one level. The hook gets the level that remains, not the one
    // removed.
    void undo()
    {
        value[std::abs(trail.back())] = 0;
        trail.pop_back();
        --level;
        external_hook_safe_cancel_unit(handle, level);
    }

    // Consistency of the current assignment with the clauses and the theories.
    bool consistent(bool complete)
    {
        // An answer of 0 brings a conflict clause and 2 means nothing is left to do. Any other
        // answer leads to another look at the clauses, which the call may have extended. The bound
        // keeps a hook that never settles from hanging the test.
        for (int round = 0; round < 1000; ++round) {
            if (falsified()) {
                return false;
            }
            std::vector<int> out;
            int r = complete ? external_hook_model_found(handle, out) : external_hook_bcp_done(handle, out);
            if (r == 0) {
                // The callback is over by now, so the last flag is false. BacktrackingEngine
                // depends on this: it sends its requests only when the flag is true.
                add_clause(out, false, true);
                return false;
            }
            if (r == 2) {
                return true;
            }
        }
        ADD_FAILURE() << "the hook keeps asking";
        return false;
    }

    // On success the assignment stays in place for solve to copy. On failure the levels opened
    // here are closed again.
    bool search()
    {
        if (!consistent(false)) {
            return false;
        }
        int v = 1;
        while (v < static_cast<int>(value.size()) && value[v] != 0) {
            ++v;
        }
        // Without a free variable the assignment is complete, and only then is the final check
        // asked for.
        if (v == static_cast<int>(value.size())) {
            if (!consistent(true)) {
                return false;
            }
            // New variables may have come with the final check.
            v = 1;
            while (v < static_cast<int>(value.size()) && value[v] != 0) {
                ++v;
            }
            if (v == static_cast<int>(value.size())) {
                return true;
            }
        }
        // False is tried before true. When both fail, the caller undoes its own literal, so
        // backtracking goes one level at a time.
        for (int lit : {-v, v}) {
            set(lit);
            if (search()) {
                return true;
            }
            undo();
        }
        return false;
    }

    bool solve(const std::vector<int> &assumptions, std::vector<int> &answer) override
    {
        ++solves;
        // Stays empty for a satisfiable answer; only a failed solve fills it.
        answer.clear();
        level = 0;
        trail.clear();
        std::fill(value.begin(), value.end(), 0);
        bool ok = true;
        for (int a : assumptions) {
            // The list may carry a closing 0, which is not an assumption.
            if (a == 0) {
                break;
            }
            if (value[std::abs(a)] != 0) {
                // An assumption already set is only compared. After 4, a second 4 changes nothing,
                // while -4 clears ok and no search is made.
                ok = ok && (value[std::abs(a)] > 0) == (a > 0);
                continue;
            }
            set(a);
        }
        bool sat = ok && search();
        if (sat) {
            model = value;
        } else {
            // The answer blames all assumptions: 4 and -6 give -4 and 6. A closing 0 is left out.
            for (int a : assumptions) {
                if (a != 0) {
                    answer.push_back(-a);
                }
            }
        }
        // Runs after the model is copied. It goes through undo so that the hook leaves the levels
        // together with the engine.
        while (level > 0) {
            undo();
        }
        std::fill(value.begin(), value.end(), 0);
        return sat;
    }

private:
    int level = 0;
    std::vector<int> trail;
};

// A term together with its meaning: eval computes its value from a mask whose bit i is the value
// of atom i, without using the solver.
struct Formula {
    Term *term;
    std::function<bool(unsigned)> eval;
};

// Gives a literal at depth 0 and in about one case in four above it, otherwise a connective over
// two smaller formulas. Depth 2 thus holds at most four literals.
Formula random_formula(TermManager &tm, const std::vector<Term *> &atoms, std::mt19937 &rng, int depth)
{
    if (depth == 0 || rng() % 4 == 0) {
        std::size_t i = rng() % atoms.size();
        bool neg = rng() % 2;
        Term *t = neg ? tm.make_not(atoms[i]) : atoms[i];
        // The comparison with neg flips the bit: for mask 4, atom 2 is true, and its negation
        // gives false.
        return {t, [i, neg](unsigned a) { return (((a >> i) & 1u) != 0) != neg; }};
    }
    // Separate declarators are evaluated in order, so the left formula draws its random numbers
    // first and the seed gives the same formulas each time.
    Formula l = random_formula(tm, atoms, rng, depth - 1), r = random_formula(tm, atoms, rng, depth - 1);
    switch (rng() % 3) {
    case 0:
        // The operands are captured by copy because the locals are gone when eval runs.
        return {tm.make_and(l.term, r.term), [l, r](unsigned a) { return l.eval(a) && r.eval(a); }};
    case 1:
        return {tm.make_or(l.term, r.term), [l, r](unsigned a) { return l.eval(a) || r.eval(a); }};
    default:
        return {tm.make_iff(l.term, r.term), [l, r](unsigned a) { return l.eval(a) == r.eval(a); }};
    }
}

// After each new formula the answer is compared with brute force over all formulas still asserted.
// The seed is fixed, so a failing round and step can be repeated.
TEST(ExternalDpll, BooleanProblemsWithPushAndPop)
{
    std::mt19937 rng(17);
    int solves = 0;
    for (int round = 0; round < 40; ++round) {
        Configuration config;
        config.model_generation = true;
        Environment env(config);
        FakeEngine engine;
        // Must come before the first assertion; with formulas present the call throws.
        env.set_external_dpll(&engine);
        ASSERT_NE(dynamic_cast<ExternalDpllEngineHook *>(env.get_dpll()), nullptr);
        TermManager &tm = env.get_term_manager();
        std::vector<Term *> atoms;
        for (int i = 0; i < 4; ++i) {
            atoms.push_back(tm.make_constant(env.declare_function(std::string("x").append(std::to_string(i)), tm.get_bool_type())));
        }
        // Mirrors the environment: one list per open backtrack point, with the first for formulas
        // outside any point. A pop drops the top list just as the environment drops that point's
        // formulas.
        std::vector<std::vector<Formula>> frames(1);
        for (int step = 0; step < 6; ++step) {
            // A step pushes, pops or does neither, then asserts one formula. A pop needs more than
            // one frame, so it never goes below the base.
            if (step > 0 && rng() % 3 == 0) {
                env.push_backtrack_point();
                frames.emplace_back();
            } else if (frames.size() > 1 && rng() % 4 == 0) {
                env.pop_backtrack_point();
                frames.pop_back();
            }
            Formula f = random_formula(tm, atoms, rng, 2);
            env.assert_formula(f.term);
            frames.back().push_back(f);
            bool expected = false;
            // Tries the 16 values of four atoms until one satisfies the formulas of every frame.
            for (unsigned a = 0; a < 16 && !expected; ++a) {
                bool all = true;
                for (auto &fr : frames) {
                    for (auto &g : fr) {
                        all = all && g.eval(a);
                    }
                }
                expected = all;
            }
            int answer = env.solve();
            ASSERT_EQ(answer == 1, expected) << "round " << round << " step " << step;
            if (answer == 1) {
                // Packs the model into the mask that eval reads: x0 and x2 true give 5. An atom
                // whose value is not true counts as false.
                unsigned a = 0;
                for (std::size_t i = 0; i < atoms.size(); ++i) {
                    if (env.get_model_value(atoms[i]) == tm.make_true()) {
                        a |= 1u << i;
                    }
                }
                for (auto &fr : frames) {
                    for (auto &g : fr) {
                        EXPECT_TRUE(g.eval(a)) << "round " << round << " step " << step;
                    }
                }
            }
        }
        solves += engine.solves;
    }
    // There are 240 calls to solve, but a problem may be settled before it reaches the outside
    // engine, so only a lower bound is checked.
    EXPECT_GT(solves, 40);
}

// Three constants a, b and c of an uninterpreted sort S.
struct Constants {
    Type *sort;
    Term *a, *b, *c;
};

Constants declare_constants(Environment &env)
{
    TermManager &tm = env.get_term_manager();
    Type *s = env.declare_type("S");
    return {s, tm.make_constant(env.declare_function("a", s)), tm.make_constant(env.declare_function("b", s)),
            tm.make_constant(env.declare_function("c", s))};
}

TEST(ExternalDpll, TheoryConflictsReachTheOutsideEngine)
{
    Configuration config;
    config.model_generation = true;
    Environment env(config);
    FakeEngine engine;
    env.set_external_dpll(&engine);
    TermManager &tm = env.get_term_manager();
    const Constants k = declare_constants(env);
    Type *s = k.sort;
    Term *a = k.a, *b = k.b, *c = k.c;
    Decl *f = env.declare_function("f", tm.get_function_type({s}, s));
    TermList args_a{a}, args_c{c};
    Term *fa = tm.make_term(f, args_a);
    Term *fc = tm.make_term(f, args_c);
    // With b = c below, either side of this disjunction gives a = c, so a and c must share a model
    // value.
    env.assert_formula(tm.make_or(tm.make_equal(a, b), tm.make_equal(a, c)));
    env.assert_formula(tm.make_equal(b, c));
    ASSERT_EQ(env.solve(), 1);
    EXPECT_EQ(env.get_model_value(a), env.get_model_value(c));
    env.push_backtrack_point();
    // Contradicts congruence, since a = c forces f(a) = f(c). It is inside the point, so the pop
    // makes the problem satisfiable again.
    env.assert_formula(tm.make_not(tm.make_equal(fa, fc)));
    EXPECT_EQ(env.solve(), 0);
    env.pop_backtrack_point();
    EXPECT_EQ(env.solve(), 1);
    // Solving under an assumption: the assumption's variable is frozen only
    // for the call.
    Term *p = tm.make_constant(env.declare_function("p", tm.get_bool_type()));
    // f(a) = f(c) is forced, so the second disjunct is false and p must hold. Assuming not p
    // therefore fails and assuming p succeeds, here and in the limited calls below.
    env.assert_formula(tm.make_or(p, tm.make_not(tm.make_equal(fa, fc))));
    EXPECT_EQ(env.solve_with_assumptions({tm.make_not(p)}), 0);
    EXPECT_EQ(env.solve_with_assumptions({p}), 1);
    // A search with a decision limit is the outside engine's too (the hook's
    // own clause set is empty: a search of its own finds anything
    // satisfiable).
    const int solves = engine.solves;
    EXPECT_EQ(env.solve_with_assumptions_limited({tm.make_not(p)}, 1000), 0);
    EXPECT_EQ(env.solve_with_assumptions_limited({p}, 1000), 1);
    // One solve for each of the two limited calls shows that neither was answered elsewhere.
    EXPECT_EQ(engine.solves, solves + 2);
    EXPECT_GT(engine.solves, 2);
}

// An outside engine may keep clauses it learnt from decisions on atoms that
// were made inside a backtrack point, without the point's selector. The
// variables of a popped point stay allocated and lose their terms, so such a
// clause binds no atom made again after the pop.
TEST(ExternalDpll, ClausesLearntInsideAPoppedPointBindNoNewAtom)
{
    struct Case {
        const char *name;
        // Functions rather than terms, because the atoms have to be built at the right moment: one
        // set while the point is open, the other after its pop.
        std::function<Term *(TermManager &, Term *, Term *, Term *, Term *)> inside, after;
    };
    const std::vector<Case> cases = {
        {"equality refuted inside, asserted after",
         [](TermManager &tm, Term *a, Term *b, Term *, Term *) { return tm.make_not(tm.make_equal(a, b)); },
         [](TermManager &tm, Term *a, Term *b, Term *, Term *) { return tm.make_equal(a, b); }},
        {"Boolean atom refuted inside, asserted after",
         [](TermManager &tm, Term *, Term *, Term *, Term *p) { return tm.make_not(p); },
         [](TermManager &, Term *, Term *, Term *, Term *p) { return p; }},
        {"transitivity inside, its exception after",
         [](TermManager &tm, Term *a, Term *b, Term *c, Term *p) {
             // Needs p false, so a = b must hold along with b = c.
             return tm.make_and(tm.make_or(p, tm.make_equal(a, b)), tm.make_and(tm.make_not(p), tm.make_equal(b, c)));
         },
         [](TermManager &tm, Term *a, Term *b, Term *c, Term *p) {
             // Needs p true and a different from b, the reverse of what held inside, so a
             // surviving clause about the old atoms would show as a wrong answer.
             return tm.make_and(p, tm.make_and(tm.make_not(tm.make_equal(a, b)), tm.make_equal(b, c)));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Configuration config;
        config.model_generation = true;
        // keep the atoms for the engine
        config.preprocessor.toplevel_propagation = false;
        config.preprocessor.free_input_propagation = false;
        Environment env(config);
        FakeEngine engine;
        env.set_external_dpll(&engine);
        TermManager &tm = env.get_term_manager();
        const Constants k = declare_constants(env);
        Term *a = k.a, *b = k.b, *cc = k.c;
        Term *p = tm.make_constant(env.declare_function("p", tm.get_bool_type()));
        // Opened before the inside formula is built, so that its new atoms belong to the point.
        env.push_backtrack_point();
        Term *inside = c.inside(tm, a, b, cc, p);
        env.assert_formula(inside);
        ASSERT_EQ(env.solve(), 1);
        EXPECT_EQ(env.get_model_value(inside), tm.make_true());
        // learn: every clause of the point over its own atoms, selector dropped
        std::vector<int> selectors;
        env.get_dpll()->btpoint_vars(selectors);
        ASSERT_EQ(selectors.size(), 1u);
        // The hook counts variables from 0 and the outside engine from 1.
        const int sel = selectors.back() + 1;
        // Fixed before the loop, which appends to the same vector and must not visit its own
        // additions.
        const std::size_t held = engine.clauses.size();
        for (std::size_t i = 0; i < held; ++i) {
            const std::vector<int> cl = engine.clauses[i];
            // The negated selector marks a clause as belonging to the point; others are left as
            // they are.
            if (std::find(cl.begin(), cl.end(), -sel) == cl.end()) {
                continue;
            }
            std::vector<int> learnt;
            bool own = true;
            for (int l : cl) {
                // Only variables numbered above the selector count as the point's own. With
                // selector 5, the clause -5 7 is learnt as 7, while -5 3 is passed over because
                // variable 3 is older.
                own = own && (l == -sel || std::abs(l) > sel);
                if (l != -sel) {
                    learnt.push_back(l);
                }
            }
            // A clause of the selector alone would become empty and make every later solve fail.
            if (own && !learnt.empty()) {
                engine.clauses.push_back(learnt);
            }
        }
        // Without a learnt clause the check after the pop would prove nothing.
        ASSERT_GT(engine.clauses.size(), held) << "nothing learnt inside the point";
        env.pop_backtrack_point();
        Term *after = c.after(tm, a, b, cc, p);
        env.assert_formula(after);
        // The learnt clauses are still in the engine here. If they bound the new atoms, this
        // satisfiable formula would be refuted.
        ASSERT_EQ(env.solve(), 1);
        EXPECT_EQ(env.get_model_value(after), tm.make_true());
    }
}

TEST(ExternalDpll, RefusalsAndReset)
{
    Configuration config;
    Environment env(config);
    FakeEngine engine;
    TermManager &tm = env.get_term_manager();
    Term *p = tm.make_constant(env.declare_function("p", tm.get_bool_type()));
    env.assert_formula(p);
    EXPECT_THROW(env.set_external_dpll(&engine), Exception);
    // Drops the asserted p, after which the same call is accepted.
    env.reset();
    env.set_external_dpll(&engine);
    env.reset();
    // The first reset came before the engine was installed and did not reach it, so only the
    // second is counted.
    EXPECT_EQ(engine.resets, 1);
    env.set_external_dpll(nullptr);
    EXPECT_EQ(dynamic_cast<ExternalDpllEngineHook *>(env.get_dpll()), nullptr);

    Configuration proofs;
    // The hook's constructor throws for a configuration with proof generation on.
    proofs.proof_generation = true;
    EXPECT_THROW(ExternalDpllEngineHook(&proofs.dpll, nullptr), Exception);
}

TEST(ExternalDpll, EntryPointsAndClauseOrder)
{
    // Levels and assignments reported by the outside engine, a backtrack
    // request outside a callback, and the order of a clause handed over.
    Configuration config;
    FakeEngine engine;
    // The hook is driven directly here, without an Environment around it.
    ExternalDpllEngineHook hook(&config.dpll, nullptr);
    hook.set_external_interface(&engine);
    for (int i = 0; i < 4; ++i) {
        hook.new_var();
    }
    // Read only after set_external_interface, which is when the engine receives its handle.
    void *h = engine.handle;
    // Variable 1 is true at level 1, 2 false at level 2 and 3 true at level 3. The entry points
    // are called directly, so the engine's own level and trail do not move.
    for (int lit : {1, -2, 3}) {
        external_hook_new_level(h);
        external_hook_assign(h, lit);
    }
    EXPECT_EQ(hook.decision_level(), 3);
    // Outside a callback: at once.
    external_hook_safe_cancel_unit(h, 2);
    EXPECT_EQ(hook.decision_level(), 2);
    // Cancelling to level 2 removed literal 3 and left 1 and -2.
    EXPECT_EQ(hook.trail().size(), 2u);
    // A clause that is false under the assignment, added outside a
    // callback, does not ask for a backtrack.
    std::vector<int> lits{ExternalDpllEngineHook::from_signed(-1), ExternalDpllEngineHook::from_signed(2)};
    // Both literals are false: variable 1 is true since level 1 and variable 2 false since level
    // 2. The clause goes in as -1 2 and reaches the engine as 2 -1.
    hook.add_clause(lits, false, false);
    EXPECT_EQ(engine.backtrack_notices, 0);
    ASSERT_EQ(engine.clauses.size(), 1u);
    // Watch order: both literals false, the one assigned later first.
    EXPECT_EQ(engine.clauses[0], (std::vector<int>{2, -1}));
    // No theory: propagation finished answers OK.
    std::vector<int> out;
    EXPECT_EQ(external_hook_bcp_done(h, out), 2);
    EXPECT_TRUE(out.empty());
}

// A theory manager with one pending lemma and nothing else to say.
struct OneLemmaTheory : testing::TableTheory {
    // In the hook's own literal encoding, as made by from_signed.
    std::vector<int> lemma;
    bool pending = true;
    bool has_pending_lemma() override { return pending; }
    LemmaHandle get_lemma(std::vector<int> &lits, bool &track, bool &permanent) override
    {
        // Cleared on the first fetch, so the lemma is handed out once and the hook's next question
        // finds none.
        pending = false;
        lits = lemma;
        track = false;
        permanent = true;
        return 0;
    }
};

// An outside engine that, when a clause arrives during a callback, asks to
// backtrack twice (to 1, then to 2) and reports one more assignment.
struct BacktrackingEngine : FakeEngine {
    // The requests are sent before the clause is stored, while the hook is still in the middle of
    // its callback. Outside a callback this behaves like the base class.
    bool add_clause(const std::vector<int> &lits, bool flag, bool in_callback) override
    {
        if (in_callback) {
            external_hook_safe_cancel_unit(handle, 1);
            external_hook_assign(handle, 4);
            external_hook_safe_cancel_unit(handle, 2);
        }
        return FakeEngine::add_clause(lits, flag, in_callback);
    }
};

TEST(ExternalDpll, BacktrackRequestsInsideACallbackWaitForItsEnd)
{
    Configuration config;
    BacktrackingEngine engine;
    OneLemmaTheory theory;
    ExternalDpllEngineHook hook(&config.dpll, nullptr);
    hook.set_external_interface(&engine);
    hook.set_theory_manager(&theory);
    // The fourth variable stays unassigned, so that the engine can report it from inside the
    // callback.
    for (int i = 0; i < 4; ++i) {
        hook.new_var();
    }
    void *h = engine.handle;
    for (int lit : {1, -2, 3}) {
        external_hook_new_level(h);
        external_hook_assign(h, lit);
    }
    // The lemma (~1 ~3) is false: the outside engine is told a backtrack
    // will be needed; its requests inside the callback wait, the higher one
    // is ignored, and the assignment after the first waits too.
    theory.lemma = {ExternalDpllEngineHook::from_signed(-1), ExternalDpllEngineHook::from_signed(-3)};
    std::vector<int> out;
    // Neither a conflict clause (0) nor finished (2): the engine is to look at its clauses again,
    // among them the new lemma.
    EXPECT_EQ(external_hook_bcp_done(h, out), 1);
    EXPECT_EQ(engine.backtrack_notices, 1);
    // Of the two requests, to 1 and to 2, the lower one decides.
    EXPECT_EQ(hook.decision_level(), 1);
    // Literal 1 belongs to level 1 and survives, while -2 and 3 are cancelled. Literal 4 was
    // reported after the request for level 1, so it is added once that backtrack is done; applied
    // at once, it would have been lost with level 3.
    EXPECT_EQ(hook.trail(), (std::vector<int>{ExternalDpllEngineHook::from_signed(1),
                                              ExternalDpllEngineHook::from_signed(4)}));
    ASSERT_EQ(engine.clauses.size(), 1u);
    // Variable 3 was assigned at level 3 and variable 1 at level 1, so the later one comes first,
    // although the lemma named them the other way round.
    EXPECT_EQ(engine.clauses[0], (std::vector<int>{-3, -1}));
}

} // namespace
} // namespace qsol

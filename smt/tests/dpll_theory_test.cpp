// The engine's theory interface with a small theory of its own: "at most K
// of the registered atoms are true", reporting conflicts at partial checks,
// implying the remaining atoms false once K are true (with lazy
// explanations), and backtracking with the engine. Answers and models are
// checked by brute force; a second theory adds its constraint as lemmas, a
// third answers the opening of a level with facts at the base level.
#include "smt/tests/dpll_support.h"

#include <gtest/gtest.h>

namespace qsol::testing {
namespace {

class AtMostTheory : public TheoryManager {
public:
    explicit AtMostTheory(int k, bool as_lemmas = false, bool any_time = false)
        : k_(k), as_lemmas_(as_lemmas), any_time_(any_time)
    {
    }

    void register_atom(Term *, int var) override
    {
        if (static_cast<std::size_t>(var) >= known_.size()) {
            known_.resize(var + 1, false);
        }
        known_[var] = true;
        atoms_.push_back(var);
    }
    void forget_atom(Term *, int var) override
    {
        known_[var] = false;
        atoms_.erase(std::remove(atoms_.begin(), atoms_.end(), var), atoms_.end());
    }
    std::size_t num_tracked_vars() const override { return known_.size(); }
    bool is_filtered_var(int var) const override { return !known_[var]; }
    void assert_literal(int lit, bool) override { asserted_.push_back(lit); }
    void new_level() override { marks_.push_back(asserted_.size()); }
    void cancel_until(int level) override
    {
        while (static_cast<int>(marks_.size()) > level) {
            asserted_.resize(marks_.back());
            marks_.pop_back();
        }
        implied_.clear();
        conflict_ = false;
    }
    void push_backtrack_point() override {}
    void pop_backtrack_point() override {}
    void partial_check() override { check(); }
    void complete_check() override { check(); }
    bool has_conflict() const override { return conflict_; }
    void get_conflict(std::vector<int> &lits) override { lits = true_lits(); }
    proof::Proof *conflict_proof() override { return nullptr; }
    int next_implied() override
    {
        ++implied_queries;
        if (as_lemmas_ || static_cast<int>(true_lits().size()) != k_) {
            return lit_Undef;
        }
        for (int v : atoms_) {
            int l = mk_lit(v, true);
            if (!is_asserted(v) && std::find(implied_.begin(), implied_.end(), l) == implied_.end()) {
                implied_.push_back(l);
                return l;
            }
        }
        return lit_Undef;
    }
    bool explain(int, bool, std::vector<int> &lits) override
    {
        lits = true_lits();
        ++explanations;
        return true;
    }
    proof::Proof *explanation_proof(int) override { return nullptr; }
    // The K true atoms explain every implied literal as long as it holds.
    bool explains_any_time(int) const override { return any_time_; }
    bool has_pending_lemma() override { return !lemmas_.empty(); }
    LemmaHandle get_lemma(std::vector<int> &lits, bool &track, bool &permanent) override
    {
        lits = lemmas_.back();
        lemmas_.pop_back();
        track = false;
        permanent = true;
        return ++handles_;
    }
    proof::Proof *lemma_proof(LemmaHandle) override { return nullptr; }
    void retract_lemma(LemmaHandle) override {}
    int combine_theories() override { return -1; }
    void build_model() override {}
    Term *model_value(Term *t) override { return t; }

    int explanations = 0;
    int implied_queries = 0;

private:
    bool is_asserted(int v) const
    {
        return std::any_of(asserted_.begin(), asserted_.end(), [v](int l) { return lit_var(l) == v; });
    }
    std::vector<int> true_lits() const
    {
        std::vector<int> out;
        for (int l : asserted_) {
            if (!lit_sign(l) && known_[lit_var(l)]) {
                out.push_back(l);
            }
        }
        return out;
    }
    void check()
    {
        std::vector<int> t = true_lits();
        if (static_cast<int>(t.size()) <= k_) {
            return;
        }
        if (!as_lemmas_) {
            conflict_ = true;
            return;
        }
        // The lemma: not all of these K+1 atoms together.
        std::vector<int> lemma;
        for (int i = 0; i <= k_; ++i) {
            lemma.push_back(lit_neg(t[i]));
        }
        lemmas_.push_back(lemma);
    }

    int k_;
    bool as_lemmas_;
    bool any_time_;
    std::vector<bool> known_;
    std::vector<int> atoms_;
    std::vector<int> asserted_;
    std::vector<std::size_t> marks_;
    std::vector<int> implied_;
    std::vector<std::vector<int>> lemmas_;
    LemmaHandle handles_ = 0;
    bool conflict_ = false;
};

// (theory gives lemmas instead of implications, explanations allowed at any
// time so that the minimisation of learnt clauses explains too)
class TheoryEngine : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(TheoryEngine, AtMostKAgreesWithBruteForce)
{
    auto [as_lemmas, any_time] = GetParam();
    TermManager tm;
    std::mt19937 rng(51);
    int explained = 0;
    for (int round = 0; round < 150; ++round) {
        int vars = 6;
        int k = 1 + round % 3;
        Cnf cnf = random_cnf(rng, vars, 3 + round % 6, 3);
        Configuration config;
        AtMostTheory theory(k, as_lemmas, any_time);
        DpllSolver s(&config.dpll, &tm);
        s.set_theory_manager(&theory);
        make_atoms(tm, s, vars, 't');
        for (auto c : cnf) {
            s.add_clause(c, false, false);
        }
        int expected = 0;
        for (std::uint32_t a = 0; a < (1u << vars); ++a) {
            bool ok = std::popcount(a) <= k && std::all_of(cnf.begin(), cnf.end(), [&](auto &c) { return satisfies(c, a); });
            expected += ok ? 1 : 0;
        }
        bool sat = s.solve({});
        ASSERT_EQ(sat, expected > 0) << "round " << round;
        if (sat) {
            EXPECT_TRUE(model_satisfies(s, cnf));
            int ones = 0;
            for (int v = 0; v < vars; ++v) {
                ones += s.model_value(v) == l_True ? 1 : 0;
            }
            EXPECT_LE(ones, k) << "round " << round;
        }
        explained += theory.explanations;
    }
    if (!as_lemmas) {
        EXPECT_GT(explained, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Dpll, TheoryEngine, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

// With proofs: the theory's atoms are a few of the variables, units make K
// of them true so that the theory implies the others false at level 0
// (explained only when an analysis needs them), and random 3-CNF over all
// variables makes the conflicts. Every learnt clause's chain, which resolves
// those facts away with their unit proofs, ends in exactly that clause over
// the input clauses and valid theory lemmas (K + 1 atoms not all true), and
// a refutation ends in the empty clause.
TEST_P(TheoryEngine, ProofsResolveTheoryFactsOfLevelZeroAway)
{
    auto [as_lemmas, any_time] = GetParam();
    std::mt19937 rng(113);
    const int atoms = 8;
    for (int round = 0; round < 40; ++round) {
        const int vars = 30 + round % 3 * 5;
        const int k = 1 + round % 2;
        TermManager tm;
        Configuration config;
        config.proof_generation = true;
        config.dpll.engine_switch_a = round % 4 != 0;
        AtMostTheory theory(k, as_lemmas, any_time);
        DpllSolver s(&config.dpll, &tm);
        s.set_theory_manager(&theory);
        make_atoms(tm, s, atoms, 'z');
        while (s.num_vars() < vars) {
            s.new_var();
        }
        Cnf cnf;
        for (int a = 0; a < k && round % 3 != 2; ++a) {
            cnf.push_back({mk_lit(a, false)});
        }
        std::uniform_int_distribution<int> var(0, vars - 1);
        while (static_cast<int>(cnf.size()) < vars * 42 / 10) {
            int a = var(rng), b = var(rng), c = var(rng);
            if (a != b && b != c && a != c) {
                cnf.push_back({mk_lit(a, rng() % 2 == 0), mk_lit(b, rng() % 2 == 0), mk_lit(c, rng() % 2 == 0)});
            }
        }
        for (auto c : cnf) {
            s.add_clause(c, false, false);
        }
        const bool sat = s.solve({});
        ProofReplayer r(cnf, {}, {});
        r.accept_lemmas([kk = k](const std::set<int> &lemma) {
            int negated_atoms = 0;
            for (int l : lemma) {
                negated_atoms += lit_var(l) < atoms && lit_sign(l) ? 1 : 0;
            }
            return negated_atoms > kk;
        });
        for (DpllClause *c : s.learnts()) {
            if (!c->tlemma()) {
                EXPECT_EQ(r.clause_of(s.clause_proof(c)), std::set<int>(c->begin(), c->end())) << "round " << round;
            }
        }
        if (!sat) {
            EXPECT_TRUE(r.clause_of(s.get_proof()).empty()) << "round " << round;
        }
        ASSERT_TRUE(r.ok()) << "round " << round;
    }
}

// A theory that answers the opening of the first level with a base-level
// fact (as a solver told a constant atom only when the level opens gives its
// unit lemma): one of its planned literals, on a variable still free, often
// the very one the engine is deciding. Before, the engine then assigned the
// decided variable a second time at the new level, and the backtrack to the
// base level lost the fact.
class BaseFactTheory : public AtMostTheory {
public:
    BaseFactTheory(DpllSolver &engine, std::vector<int> planned)
        : AtMostTheory(64), engine_(engine), planned_(std::move(planned))
    {
    }
    void new_level() override
    {
        while (engine_.decision_level() == 0 && next_ < planned_.size()) {
            const int l = planned_[next_++];
            if (lbool_undef(engine_.value_of_lit(l))) {
                std::vector<int> unit{l};
                engine_.add_clause(unit, false, false);
                added.push_back(l);
                break;
            }
        }
        AtMostTheory::new_level();
    }

    std::vector<int> added;

private:
    DpllSolver &engine_;
    std::vector<int> planned_;
    std::size_t next_ = 0;
};

TEST(DpllTheoryFacts, FactsGivenWhenALevelOpensHoldInEveryAnswer)
{
    TermManager tm;
    std::mt19937 rng(23);
    int collided = 0;
    for (int round = 0; round < 400; ++round) {
        const int vars = 3 + round % 4;
        Cnf cnf = random_cnf(rng, vars, 2 + round % 5, 3);
        std::vector<int> planned;
        for (int i = 0; i < 1 + round % 3; ++i) {
            planned.push_back(mk_lit(static_cast<int>(rng() % vars), (rng() & 1u) != 0));
        }
        Configuration config;
        DpllSolver s(&config.dpll, &tm);
        BaseFactTheory theory(s, planned);
        s.set_theory_manager(&theory);
        make_atoms(tm, s, vars, 'f');
        for (auto c : cnf) {
            s.add_clause(c, false, false);
        }
        const bool sat = s.solve({});
        ASSERT_EQ(sat, count_models(cnf, vars, theory.added) > 0) << "round " << round;
        if (sat) {
            EXPECT_TRUE(model_satisfies(s, cnf)) << "round " << round;
            for (int l : theory.added) {
                EXPECT_EQ(s.model_value(lit_var(l)), lit_sign(l) ? l_False : l_True) << "round " << round;
            }
        }
        collided += theory.added.empty() ? 0 : 1;
    }
    EXPECT_GT(collided, 100);
}

// A theory that tells the value its own assignment gives each atom (1, 0,
// or -1 for none), drawn anew at every question when asked to.
class ValueTheory : public AtMostTheory {
public:
    ValueTheory(int k, std::vector<int> values, std::mt19937 *rng = nullptr)
        : AtMostTheory(k), values_(std::move(values)), rng_(rng)
    {
    }
    int atom_value_now(int var) override
    {
        ++questions;
        if (rng_) {
            return static_cast<int>((*rng_)() % 3) - 1;
        }
        return values_.at(static_cast<std::size_t>(var));
    }
    int questions = 0;

private:
    std::vector<int> values_;
    std::mt19937 *rng_;
};

// A decision on a theory atom takes the theory's value of it; without one
// the phase the engine keeps decides (false first by default).
TEST(DpllTheoryPhase, DecisionsOnTheoryAtomsTakeTheTheorysValue)
{
    const std::vector<int> values{1, 0, -1, 1, -1, 0};
    TermManager tm;
    Configuration config;
    ValueTheory theory(64, values);
    DpllSolver s(&config.dpll, &tm);
    s.set_theory_manager(&theory);
    make_atoms(tm, s, static_cast<int>(values.size()), 'p');
    std::vector<bool> seen(values.size(), false);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int l = s.pick_branch_literal();
        ASSERT_NE(l, lit_Undef);
        const auto v = static_cast<std::size_t>(lit_var(l));
        ASSERT_LT(v, values.size());
        EXPECT_FALSE(seen[v]);
        seen[v] = true;
        EXPECT_EQ(lit_sign(l), values[v] != 1) << "variable " << v;
    }
    EXPECT_GE(theory.questions, static_cast<int>(values.size()));
}

// Whatever values the theory tells, answers and models are the brute
// force's.
TEST(DpllTheoryPhase, AnswersKeepWhateverValuesTheTheoryTells)
{
    TermManager tm;
    std::mt19937 rng(77);
    for (int round = 0; round < 200; ++round) {
        const int vars = 4 + round % 4;
        const int k = 1 + round % 3;
        Cnf cnf = random_cnf(rng, vars, 3 + round % 7, 3);
        Configuration config;
        ValueTheory theory(k, {}, &rng);
        DpllSolver s(&config.dpll, &tm);
        s.set_theory_manager(&theory);
        make_atoms(tm, s, vars, 'q');
        for (auto c : cnf) {
            s.add_clause(c, false, false);
        }
        int expected = 0;
        for (std::uint32_t a = 0; a < (1u << vars); ++a) {
            const bool ok =
                std::popcount(a) <= k && std::all_of(cnf.begin(), cnf.end(), [&](auto &c) { return satisfies(c, a); });
            expected += ok ? 1 : 0;
        }
        const bool sat = s.solve({});
        ASSERT_EQ(sat, expected > 0) << "round " << round;
        if (sat) {
            EXPECT_TRUE(model_satisfies(s, cnf)) << "round " << round;
            int ones = 0;
            for (int v = 0; v < vars; ++v) {
                ones += s.model_value(v) == l_True ? 1 : 0;
            }
            EXPECT_LE(ones, k) << "round " << round;
        }
    }
}

TEST(DpllTheoryPropagation, WaitsUntilEverySelectorLevelIsOpen)
{
    // Two backtrack points; with only the first selector's level open the
    // theory is not asked for implied literals, with both it is.
    TermManager tm;
    Configuration config;
    AtMostTheory theory(1);
    DpllSolver s(&config.dpll, &tm);
    s.set_theory_manager(&theory);
    make_atoms(tm, s, 3, 'p');
    s.push_backtrack_point();
    s.push_backtrack_point();
    ASSERT_EQ(s.decision_level(), 2);
    s.backtrack(1);
    s.enqueue(mk_lit(0, false), nullptr);
    s.notify_theories(true);
    const int before = theory.implied_queries;
    EXPECT_FALSE(s.theory_propagate());
    EXPECT_EQ(theory.implied_queries, before);
    EXPECT_TRUE(lbool_undef(s.value_of_lit(mk_lit(1, false))));

    s.new_decision_level();
    EXPECT_TRUE(s.theory_propagate());
    EXPECT_GT(theory.implied_queries, before);
    EXPECT_EQ(s.value_of_lit(mk_lit(1, false)), l_False);
    EXPECT_EQ(s.value_of_lit(mk_lit(2, false)), l_False);
}

} // namespace
} // namespace qsol::testing

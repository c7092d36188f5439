// The clause arena under compaction: learnt records move to a fresh arena
// while the watch lists, the reasons of the current assignment and the
// learnt list follow them, in a search, between budgeted searches under
// backtrack points, and with proofs recorded through the records' ids.
#include "smt/tests/dpll_support.h"

#include "satsolver/Solver.h"

#include <gtest/gtest.h>

namespace qsol::testing {
namespace {

class ArenaProbe : public DpllSolver {
public:
    using DpllSolver::DpllSolver;
    using DpllSolver::locked;
    using DpllSolver::record_theory_clause;
    void compact_after_every_reduction() { arena_always_compact_ = true; }
    void compact() { collect_arena_garbage(true); }
    DpllClause *reason(int var) const { return reasons_[var]; }
    void drop_learnt(DpllClause *c)
    {
        learnts_.erase(std::find(learnts_.begin(), learnts_.end(), c));
        remove_clause(c, true);
    }
    std::size_t arena_words() const { return arena_.used_words(); }
    std::uint64_t learnt_literals_ever() const { return tot_literals_; }
};

struct ProbeEngine {
    Configuration config;
    std::unique_ptr<ArenaProbe> s;
    explicit ProbeEngine(bool proofs, int restart = 0)
    {
        config.proof_generation = proofs;
        config.dpll.restart_strategy = restart;
        s = std::make_unique<ArenaProbe>(&config.dpll, nullptr);
    }
};

Cnf random_3sat(std::mt19937 &rng, int vars, int clauses)
{
    Cnf cnf;
    std::uniform_int_distribution<int> var(0, vars - 1);
    for (int i = 0; i < clauses; ++i) {
        cnf.push_back({mk_lit(var(rng), rng() % 2), mk_lit(var(rng), rng() % 2), mk_lit(var(rng), rng() % 2)});
    }
    return cnf;
}

bool reference_sat(const Cnf &cnf, int vars)
{
    Lumisat::Solver ref(false);
    for (int v = 0; v < vars; ++v) {
        ref.newVariable();
    }
    bool ok = true;
    for (const auto &c : cnf) {
        Lumisat::Vector<Lumisat::SatLit> lits;
        for (int l : c) {
            lits.push(Lumisat::makeLit(lit_var(l), lit_sign(l)));
        }
        ok = ok && ref.addProblemClause(lits);
    }
    return ok && ref.solveCore() == Lumisat::kTrue;
}

TEST(DpllArena, CompactionAfterEveryReductionKeepsAnswersModelsAndProofs)
{
    // Random 3-SAT hard enough for reductions (the first comes after 3000
    // conflicts), with and without proofs, under three restart schemes; the
    // last one is satisfiable.
    struct Case {
        bool proofs;
        int restart;
        unsigned seed;
        int clauses;
    } cases[] = {{false, 0, 5, 810}, {false, 3, 7, 810}, {true, 0, 5, 810}, {true, 1, 7, 810}, {false, 0, 18, 790}};
    for (const Case &tc : cases) {
        std::mt19937 rng(tc.seed);
        const int vars = 190;
        Cnf cnf = random_3sat(rng, vars, tc.clauses);
        ProbeEngine e(tc.proofs, tc.restart);
        e.s->compact_after_every_reduction();
        while (e.s->num_vars() < vars) {
            e.s->new_var();
        }
        for (auto c : cnf) {
            e.s->add_clause(c, false, false);
        }
        bool answer = e.s->solve({});
        ASSERT_EQ(answer, reference_sat(cnf, vars)) << "seed " << tc.seed;
        if (answer) {
            EXPECT_TRUE(model_satisfies(*e.s, cnf)) << "seed " << tc.seed;
        } else if (tc.proofs) {
            ProofReplayer r(cnf, {}, {});
            EXPECT_TRUE(r.clause_of(e.s->get_proof()).empty()) << "seed " << tc.seed;
            EXPECT_TRUE(r.ok()) << "seed " << tc.seed;
        }
        // Only reached with reductions (and so compactions) behind.
        EXPECT_GE(e.s->statistics().conflicts, 3000u) << "seed " << tc.seed;
    }
}

TEST(DpllArena, CompactionBetweenBudgetedSearchesUnderBacktrackPoints)
{
    // Base clauses, a backtrack point with more clauses; short searches with
    // compactions in between (the learnt clauses, and the reasons of the
    // facts implied under the selector, move); then the point is popped and
    // the base problem solved again.
    for (unsigned seed : {21u, 22u, 23u, 24u}) {
        std::mt19937 rng(seed);
        const int vars = 100;
        Cnf base = random_3sat(rng, vars, 390);
        Cnf more = random_3sat(rng, vars, 40);
        ProbeEngine e(false);
        while (e.s->num_vars() < vars) {
            e.s->new_var();
        }
        for (auto c : base) {
            e.s->add_clause(c, false, false);
        }
        e.s->push_backtrack_point();
        for (auto c : more) {
            e.s->add_clause(c, false, false);
        }
        Cnf both = base;
        both.insert(both.end(), more.begin(), more.end());
        lbool r = l_Undef;
        std::size_t before = 0;
        for (int round = 0; round < 4000 && lbool_undef(r); ++round) {
            r = e.s->solve_limited({}, 20, 0, 0);
            e.s->reduce_learnts();
            before = std::max(before, e.s->arena_words());
            e.s->compact();
        }
        ASSERT_FALSE(lbool_undef(r)) << "seed " << seed;
        ASSERT_EQ(r == l_True, reference_sat(both, vars)) << "seed " << seed;
        if (r == l_True) {
            EXPECT_TRUE(model_satisfies(*e.s, both)) << "seed " << seed;
        }
        EXPECT_LE(e.s->arena_words(), before);
        e.s->pop_backtrack_point();
        bool answer = e.s->solve({});
        ASSERT_EQ(answer, reference_sat(base, vars)) << "seed " << seed;
        if (answer) {
            EXPECT_TRUE(model_satisfies(*e.s, base)) << "seed " << seed;
        }
    }
}

TEST(DpllArena, PoppedLearntClausesDoNotPileUpAcrossShortSearches)
{
    // Many short searches, each under a backtrack point of its own: the
    // clauses learnt under a point die with it, and no search is long
    // enough for a reduction. The arena must still stay near its live size.
    std::mt19937 rng(31);
    const int vars = 90;
    ProbeEngine e(false);
    while (e.s->num_vars() < vars) {
        e.s->new_var();
    }
    for (int round = 0; round < 800; ++round) {
        e.s->push_backtrack_point();
        for (auto c : random_3sat(rng, vars, 385)) {
            e.s->add_clause(c, false, false);
        }
        e.s->solve({});
        e.s->pop_backtrack_point();
    }
    // Far more learnt words went through the arena than two chunks hold.
    ASSERT_GT(e.s->learnt_literals_ever(), 3 * DpllClauseArena::CHUNK_WORDS);
    EXPECT_LE(e.s->arena_words(), 2 * DpllClauseArena::CHUNK_WORDS);
}

TEST(DpllArena, ReasonsAndWatchersFollowTheMovedRecords)
{
    // Each case: a lemma and the decision that makes it imply its other
    // literal (binary) or the last one (long, all but one literal falsified
    // by the decision and the units).
    struct Case {
        std::vector<int> lemma;
        std::vector<int> units; // false literals of the lemma, as facts
        int decision;
        int implied;
    } cases[] = {
        {{mk_lit(0, false), mk_lit(1, false)}, {}, mk_lit(0, true), mk_lit(1, false)},
        {{mk_lit(0, false), mk_lit(1, false)}, {}, mk_lit(1, true), mk_lit(0, false)},
        {{mk_lit(2, true), mk_lit(0, false), mk_lit(3, false), mk_lit(1, false)},
         {mk_lit(3, true), mk_lit(1, true)},
         mk_lit(2, false),
         mk_lit(0, false)},
    };
    for (const Case &tc : cases) {
        TermManager tm;
        Configuration config;
        ArenaProbe s(&config.dpll, &tm);
        make_atoms(tm, s, 4, 'a');
        // A dead record ahead of the lemma, so that the lemma really moves.
        DpllClause *dead = s.record_theory_clause({mk_lit(0, true), mk_lit(2, true), mk_lit(3, true)}, nullptr);
        DpllClause *c = s.record_theory_clause(tc.lemma, nullptr);
        ASSERT_TRUE(c->in_arena());
        const int id = c->id();
        s.drop_learnt(dead);
        s.new_decision_level();
        for (int u : tc.units) {
            s.enqueue(u, nullptr);
        }
        s.enqueue(tc.decision, nullptr);
        ASSERT_EQ(s.propagate(), nullptr);
        ASSERT_EQ(s.reason(lit_var(tc.implied)), c);
        s.compact();
        DpllClause *moved = s.reason(lit_var(tc.implied));
        ASSERT_NE(moved, nullptr);
        EXPECT_NE(moved, c);
        EXPECT_EQ(moved->id(), id);
        EXPECT_EQ(std::set<int>(moved->begin(), moved->end()), std::set<int>(tc.lemma.begin(), tc.lemma.end()));
        EXPECT_TRUE(s.locked(moved));
        ASSERT_EQ(s.learnts().size(), 1u);
        EXPECT_TRUE(std::find(s.learnts().begin(), s.learnts().end(), moved) != s.learnts().end());
        // The relocated watchers propagate the lemma again.
        s.backtrack(0);
        s.new_decision_level();
        for (int u : tc.units) {
            s.enqueue(u, nullptr);
        }
        s.enqueue(tc.decision, nullptr);
        ASSERT_EQ(s.propagate(), nullptr);
        EXPECT_EQ(s.value_of_lit(tc.implied), l_True);
        EXPECT_EQ(s.reason(lit_var(tc.implied)), moved);
        // And report it as the conflict when its last literal is false too.
        s.backtrack(0);
        s.new_decision_level();
        s.enqueue(lit_neg(tc.implied), nullptr);
        for (int u : tc.units) {
            s.enqueue(u, nullptr);
        }
        s.enqueue(tc.decision, nullptr);
        DpllClause *confl = s.propagate();
        EXPECT_EQ(confl, moved);
        release_clause(confl);
        s.backtrack(0);
    }
}

} // namespace
} // namespace qsol::testing

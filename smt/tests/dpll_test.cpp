// The DPLL engine on its own: random CNFs against brute force and against
// the proof-recording SAT solver, models checked against the clauses, every
// unsatisfiable answer's proof replayed, assumptions and failed assumptions,
// backtrack points, all-SAT counts, budgets and the clause-size limit.
#include "smt/tests/dpll_support.h"

#include "satsolver/Solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace qsol::testing {
namespace {

struct Engine {
    Configuration config;
    std::unique_ptr<DpllSolver> s;
    explicit Engine(bool proofs = false, int restart = 0)
    {
        config.proof_generation = proofs;
        config.dpll.restart_strategy = restart;
        config.dpll.restart_initial = 20;
        s = std::make_unique<DpllSolver>(&config.dpll, nullptr);
    }
    void load(const Cnf &cnf, int vars)
    {
        while (s->num_vars() < vars) {
            s->new_var();
        }
        for (auto c : cnf) {
            s->add_clause(c, false, false);
        }
    }
};

class RandomCnf : public ::testing::TestWithParam<std::tuple<bool, int>> {};

TEST_P(RandomCnf, AgreesWithBruteForceAndReplaysProofs)
{
    auto [proofs, restart] = GetParam();
    std::mt19937 rng(7 + restart);
    int sat = 0, unsat = 0;
    for (int round = 0; round < 300; ++round) {
        int vars = 3 + round % 10;
        Cnf cnf = random_cnf(rng, vars, 2 + round % 40, 4);
        Engine e(proofs, restart);
        e.load(cnf, vars);
        bool answer = e.s->solve({});
        bool expected = count_models(cnf, vars) > 0;
        ASSERT_EQ(answer, expected) << "round " << round;
        if (answer) {
            ++sat;
            EXPECT_TRUE(model_satisfies(*e.s, cnf));
            EXPECT_TRUE(e.s->check_model(false));
        } else {
            ++unsat;
            if (proofs) {
                ProofReplayer r(cnf, {}, {});
                EXPECT_TRUE(r.clause_of(e.s->get_proof()).empty()) << "round " << round;
                EXPECT_TRUE(r.ok()) << "round " << round;
            }
        }
    }
    EXPECT_GT(sat, 30);
    EXPECT_GT(unsat, 30);
}

INSTANTIATE_TEST_SUITE_P(Dpll, RandomCnf,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(0, 1, 2, 3)));

TEST(Dpll, AgreesWithTheSatSolverOnLargerRandom3Sat)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        int vars = 60;
        Cnf cnf;
        std::uniform_int_distribution<int> var(0, vars - 1);
        for (int i = 0; i < 256; ++i) {
            cnf.push_back({mk_lit(var(rng), rng() % 2), mk_lit(var(rng), rng() % 2), mk_lit(var(rng), rng() % 2)});
        }
        Engine e(true);
        e.load(cnf, vars);
        bool answer = e.s->solve({});
        Lumisat::Solver ref(false);
        for (int v = 0; v < vars; ++v) {
            ref.newVariable();
        }
        bool ok = true;
        for (auto &c : cnf) {
            Lumisat::Vector<Lumisat::SatLit> lits;
            for (int l : c) {
                lits.push(Lumisat::makeLit(lit_var(l), lit_sign(l)));
            }
            ok = ok && ref.addProblemClause(lits);
        }
        bool expected = ok && ref.solveCore() == Lumisat::kTrue;
        ASSERT_EQ(answer, expected) << "round " << round;
        if (answer) {
            EXPECT_TRUE(model_satisfies(*e.s, cnf));
        } else {
            ProofReplayer r(cnf, {}, {});
            EXPECT_TRUE(r.clause_of(e.s->get_proof()).empty());
            EXPECT_TRUE(r.ok());
        }
    }
}

TEST(Dpll, FailedAssumptionsAreUnsatisfiableTogetherWithTheClauses)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        int vars = 8;
        Cnf cnf = random_cnf(rng, vars, 10 + round % 15, 3);
        Engine e(round % 2 == 0);
        e.load(cnf, vars);
        std::vector<int> assumptions;
        for (int v = 0; v < vars; v += 2) {
            assumptions.push_back(mk_lit(v, rng() % 2));
        }
        bool answer = e.s->solve(assumptions);
        ASSERT_EQ(answer, count_models(cnf, vars, assumptions) > 0) << "round " << round;
        if (answer) {
            EXPECT_TRUE(model_satisfies(*e.s, cnf));
            for (int a : assumptions) {
                EXPECT_EQ(e.s->model_value(lit_var(a)) ^ (a & 1), l_True);
            }
            continue;
        }
        if (e.s->inconsistent_level() >= 0) {
            continue; // unsatisfiable without assumptions
        }
        // conflict_ holds negated assumptions; they alone are contradictory.
        std::vector<int> failed;
        for (int l : e.s->get_conflict()) {
            failed.push_back(lit_neg(l));
            EXPECT_NE(std::find(assumptions.begin(), assumptions.end(), lit_neg(l)), assumptions.end());
        }
        EXPECT_EQ(count_models(cnf, vars, failed), 0) << "round " << round;
        // The engine stays usable: without assumptions it answers as before.
        EXPECT_EQ(e.s->solve({}), count_models(cnf, vars) > 0);
    }
}

TEST(Dpll, BacktrackPointsFollowAStackOfClauseSets)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 150; ++round) {
        int vars = 7;
        Engine e(round % 3 == 0);
        for (int v = 0; v < vars; ++v) {
            e.s->new_var();
        }
        std::vector<Cnf> frames(1);
        for (int step = 0; step < 12; ++step) {
            int op = rng() % 4;
            if (op == 0) {
                e.s->push_backtrack_point();
                frames.emplace_back();
            } else if (op == 1 && frames.size() > 1) {
                e.s->pop_backtrack_point();
                frames.pop_back();
            } else {
                Cnf more = random_cnf(rng, vars, 1 + rng() % 4, 3);
                for (auto c : more) {
                    frames.back().push_back(c);
                    e.s->add_clause(c, false, false);
                }
            }
            Cnf all;
            for (auto &f : frames) {
                all.insert(all.end(), f.begin(), f.end());
            }
            bool answer = e.s->solve({});
            ASSERT_EQ(answer, count_models(all, vars) > 0) << "round " << round << " step " << step;
            if (answer) {
                EXPECT_TRUE(model_satisfies(*e.s, all));
            }
        }
    }
}

struct CountingHook : AllSatModelFoundHook {
    int calls = 0;
    bool model_found(const std::vector<TaggedTerm> &) override
    {
        ++calls;
        return true;
    }
};

TEST(Dpll, AllSatCountsMatchBruteForce)
{
    TermManager tm;
    std::mt19937 rng(9);
    for (int round = 0; round < 60; ++round) {
        int vars = 6;
        Cnf cnf = random_cnf(rng, vars, 3 + round % 8, 3);
        Configuration config;
        DpllSolver s(&config.dpll, &tm);
        make_atoms(tm, s, vars, 'b');
        std::vector<int> important;
        for (int v = 0; v < vars; ++v) {
            important.push_back(v);
        }
        s.push_backtrack_point();
        for (auto c : cnf) {
            s.add_clause(c, false, false);
        }
        CountingHook hook;
        int n = s.all_sat(&hook, important);
        int expected = count_models(cnf, vars);
        EXPECT_EQ(n, expected) << "round " << round;
        EXPECT_EQ(hook.calls, expected);
        // Popping the point switches the blocking clauses off.
        s.pop_backtrack_point();
        EXPECT_TRUE(s.solve({}));
    }
}

TEST(Dpll, EdgeCases)
{
    Configuration config;
    DpllSolver s(&config.dpll, nullptr);
    EXPECT_EQ(s.num_vars(), 0);
    EXPECT_EQ(s.decision_level(), 0);
    EXPECT_EQ(s.all_sat(nullptr, {}), -2);
    int x = s.new_var();
    // a tautology and a duplicate
    std::vector<int> taut{mk_lit(x, false), mk_lit(x, true)};
    EXPECT_EQ(s.add_clause(taut, false, false), nullptr);
    EXPECT_EQ(s.pick_branch_literal(), mk_lit(x, true)); // false first by default
    std::vector<int> big(DpllClause::MAX_SIZE + 1, 0);
    EXPECT_THROW(make_clause(false, 0, big, false, false), Exception);
    // a conflict budget of one stops after the first conflict
    Engine e;
    std::mt19937 rng(1);
    Cnf hard;
    std::uniform_int_distribution<int> var(0, 59);
    for (int i = 0; i < 300; ++i) {
        hard.push_back({mk_lit(var(rng), rng() % 2), mk_lit(var(rng), rng() % 2), mk_lit(var(rng), rng() % 2)});
    }
    e.load(hard, 60);
    EXPECT_EQ(e.s->solve_limited({}, 1, 0, 0), l_Undef);
    EXPECT_EQ(e.s->decision_level(), 0);
    // the empty clause makes every later solve false
    std::vector<int> empty;
    s.add_clause(empty, false, false);
    EXPECT_FALSE(s.solve({}));
    // proofs and SAT-level preprocessing do not mix
    Configuration both;
    both.proof_generation = true;
    both.dpll.preprocessor.mode = 1;
    EXPECT_THROW(DpllSolver(&both.dpll, nullptr), Exception);
}

// Watch order: unassigned literals (by literal code), then true, then false
// ones, each group latest on the trail first; short arrays (selection on
// keys) and long ones (a stable sort) must agree with it.
TEST(Dpll, WatchOrderOfShortAndLongArrays)
{
    Configuration config;
    DpllSolver s(&config.dpll, nullptr);
    const int nvars = 48;
    for (int v = 0; v < nvars; ++v) {
        s.new_var();
    }
    std::mt19937 rng(7);
    for (int v = 0; v < 30; ++v) {
        if (v % 6 == 0) {
            s.new_decision_level();
        }
        s.enqueue(mk_lit(static_cast<int>((v * 17) % nvars), rng() % 2), nullptr);
    }
    auto group = [&s](int l) { return lbool_undef(s.value_of_lit(l)) ? 0 : (s.value_of_lit(l) == l_True ? 1 : 2); };
    auto expected_before = [&](int a, int b) {
        if (group(a) != group(b)) {
            return group(a) < group(b);
        }
        int pa = s.trail_position(lit_var(a)), pb = s.trail_position(lit_var(b));
        return pa > pb || (pa == pb && a < b);
    };
    for (std::size_t n : {2, 3, 5, 15, 16, 17, 40}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<int> vars(nvars);
            std::iota(vars.begin(), vars.end(), 0);
            std::shuffle(vars.begin(), vars.end(), rng);
            std::vector<int> lits;
            for (std::size_t i = 0; i < n; ++i) {
                lits.push_back(mk_lit(vars[i], rng() % 2));
            }
            std::vector<int> want = lits;
            std::sort(want.begin(), want.end(), expected_before);
            s.sort_watch_order(lits.data(), lits.size());
            EXPECT_EQ(lits, want) << "n = " << n;
        }
    }
}

// Whether the header and the first four literals of c (what a visit of unit
// propagation reads) lie in one 64-byte line.
bool first_words_in_one_line(const DpllClause *c)
{
    const auto first = reinterpret_cast<std::uintptr_t>(&c->header);
    const auto last = reinterpret_cast<std::uintptr_t>(c->begin() + std::min<std::size_t>(c->size(), 4)) - 1;
    return first / 64 == last / 64;
}

// Problem-clause records carved from blocks: their words read back as made,
// each carved record's name leads back to it, records too long for a block
// get one of their own (no name), a carved record's first words never
// straddle a cache line, and a record may be released after the blocks it
// came from are gone.
TEST(Dpll, RecordsFromBlocks)
{
    std::vector<DpllClause *> kept;
    DpllClause *survivor = nullptr;
    {
        DpllRecordBlocks blocks;
        for (int round = 0; round < 3; ++round) {
            for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{40}, std::size_t{20000}}) {
                std::vector<int> lits(n);
                for (std::size_t i = 0; i < n; ++i) {
                    lits[i] = static_cast<int>(2 * i + round % 2);
                }
                const bool extended = n % 2 == 1;
                DpllClause *c = blocks.make(extended, static_cast<int>(n), lits.data(), n, false, round == 2);
                EXPECT_EQ(c->size(), n);
                EXPECT_EQ(c->id(), static_cast<int>(n));
                EXPECT_EQ(c->extended(), extended);
                EXPECT_EQ(c->tlemma(), round == 2);
                EXPECT_FALSE(c->learnt());
                EXPECT_FALSE(c->in_arena());
                if (n < 20000) {
                    EXPECT_EQ(c->tag() & DpllRecordBlocks::NAME_FLAGS, DpllRecordBlocks::NAME_FLAGS);
                    EXPECT_EQ(blocks.at(c->tag() & DpllRecordBlocks::NAME_MASK), c);
                    EXPECT_TRUE(first_words_in_one_line(c)) << "n = " << n;
                } else {
                    EXPECT_EQ(c->tag(), DpllClause::NO_TAG);
                }
                EXPECT_EQ(c->refcount(), 1u);
                EXPECT_TRUE(std::equal(lits.begin(), lits.end(), c->begin()));
                kept.push_back(c);
            }
        }
        // Enough records to fill several blocks (of sizes that put later
        // records at every place in a line), released in turn.
        std::vector<int> lits{0, 2, 4, 6, 8, 10, 12};
        for (int i = 0; i < 20000; ++i) {
            const std::size_t n = 2 + static_cast<std::size_t>(i) % 6;
            DpllClause *c = blocks.make(i % 3 == 0, i, lits.data(), n, false, false);
            ASSERT_EQ(blocks.at(c->tag() & DpllRecordBlocks::NAME_MASK), c);
            ASSERT_TRUE(first_words_in_one_line(c)) << "record " << i;
            ASSERT_TRUE(std::equal(lits.begin(), lits.begin() + static_cast<long>(n), c->begin()));
            release_clause(c);
        }
        // The names of the records made first still lead to them.
        for (DpllClause *c : kept) {
            if (c->tag() != DpllClause::NO_TAG) {
                EXPECT_EQ(blocks.at(c->tag() & DpllRecordBlocks::NAME_MASK), c);
            }
        }
        survivor = kept.front();
        survivor->ref();
    }
    for (DpllClause *c : kept) {
        release_clause(c);
    }
    EXPECT_EQ(survivor->refcount(), 1u);
    EXPECT_EQ((*survivor)[0], 0);
    release_clause(survivor);
}

// Learnt records in the arena and their copies: every record reads back
// through its reference, its first words lie in one cache line, and the
// words the arena reports used leave out the padding that keeps them there
// (so that the compaction threshold is that of the packed records).
TEST(Dpll, ArenaRecordsKeepTheirFirstWordsInOneLine)
{
    DpllClauseArena arena, copy;
    std::vector<int> lits(40);
    for (std::size_t i = 0; i < lits.size(); ++i) {
        lits[i] = static_cast<int>(2 * i + 1);
    }
    std::size_t packed = 0;
    std::vector<DpllClause *> made;
    for (int i = 0; i < 3000; ++i) {
        const std::size_t n = 2 + static_cast<std::size_t>(i * 7) % 38;
        const bool extended = i % 4 == 0;
        DpllClause *c = arena.make(extended, i, lits.data(), n, true, false);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(arena.at(c->tag()), c);
        ASSERT_TRUE(first_words_in_one_line(c)) << "record " << i;
        packed += DpllClause::words(n, extended);
        made.push_back(c);
    }
    EXPECT_EQ(arena.used_words(), packed);
    for (DpllClause *c : made) {
        DpllClause *d = copy.copy(c);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(copy.at(d->tag()), d);
        EXPECT_TRUE(first_words_in_one_line(d));
        EXPECT_EQ(d->id(), c->id());
        EXPECT_TRUE(std::equal(c->begin(), c->end(), d->begin(), d->end()));
    }
    EXPECT_EQ(copy.used_words(), packed);
}

// Watch lists keep three entries inside the object and move to a block
// beyond: every operation the engine uses must read back like a plain
// vector across that change, moved lists included, and appending one of a
// list's own entries must survive the growth that moves it.
TEST(Dpll, WatchListsReadBackLikeVectors)
{
    struct W {
        int blocker;
        std::uint32_t ref;
        bool operator==(const W &o) const { return blocker == o.blocker && ref == o.ref; }
    };
    using List = DpllWatchList<W, 3>;
    static_assert(sizeof(List) == 32 && alignof(List) == 32);
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        std::vector<List> lists(3);
        std::vector<std::vector<W>> want(3);
        for (int step = 0; step < 200; ++step) {
            const std::size_t k = rng() % 3;
            List &l = lists[k];
            std::vector<W> &v = want[k];
            switch (rng() % 6) {
            case 0:
            case 1:
            case 2: {
                W w{static_cast<int>(rng() % 100), static_cast<std::uint32_t>(step)};
                l.push_back(w);
                v.push_back(w);
                break;
            }
            case 3:
                if (!v.empty()) {
                    // An entry of the list itself, appended while it may grow.
                    const std::size_t at = rng() % v.size();
                    l.push_back(l[at]);
                    v.push_back(v[at]);
                }
                break;
            case 4:
                if (!v.empty()) {
                    const std::size_t a = rng() % v.size();
                    const std::size_t b = a + rng() % (v.size() - a + 1);
                    l.erase(l.begin() + a, l.begin() + b);
                    v.erase(v.begin() + static_cast<long>(a), v.begin() + static_cast<long>(b));
                }
                break;
            default:
                if (rng() % 4 == 0) {
                    // Lists move when the engine's table of them grows.
                    lists.emplace_back(std::move(lists[k]));
                    lists[k] = std::move(lists.back());
                    lists.pop_back();
                } else {
                    const std::size_t n = v.empty() ? 0 : rng() % (v.size() + 1);
                    l.resize(n);
                    v.resize(n);
                }
                break;
            }
            ASSERT_EQ(lists[k].size(), want[k].size());
            ASSERT_GE(lists[k].capacity(), lists[k].size());
            ASSERT_TRUE(std::equal(want[k].begin(), want[k].end(), lists[k].begin()));
        }
    }
}

TEST(Dpll, ClauseText)
{
    DpllClause *c = make_clause(false, 17, std::vector<int>{mk_lit(3, true), mk_lit(5, false)}, true, false);
    EXPECT_EQ(print_clause(c), "C17L(~3 5 S:A L:-1 lrnt:1)");
    release_clause(c);
}

} // namespace
} // namespace qsol::testing

namespace qsol::testing {
namespace {

struct CubeHook : AllSatModelFoundHook {
    std::vector<std::vector<TaggedTerm>> cubes;
    bool model_found(const std::vector<TaggedTerm> &cube) override
    {
        cubes.push_back(cube);
        return true;
    }
};

TEST(Dpll, MinimisedModelsAndCubesStillSatisfyEveryClause)
{
    TermManager tm;
    std::mt19937 rng(41);
    for (int round = 0; round < 80; ++round) {
        int vars = 6;
        Cnf cnf = random_cnf(rng, vars, 4 + round % 10, 3);
        Configuration config;
        config.dpll.minimize_model = true;
        config.dpll.allsat_minimize_model = true;
        config.dpll.ghost_filtering = round % 2 == 0;
        DpllSolver s(&config.dpll, &tm);
        std::vector<Term *> atoms = make_atoms(tm, s, vars, 'm');
        s.push_backtrack_point();
        for (auto c : cnf) {
            s.add_clause(c, false, true);
        }
        int expected = count_models(cnf, vars);
        bool sat = s.solve({});
        ASSERT_EQ(sat, expected > 0) << "round " << round;
        if (sat) {
            // Undefined values are allowed; every clause keeps a true literal.
            EXPECT_TRUE(model_satisfies(s, cnf)) << "round " << round;
        }
        CubeHook hook;
        s.all_sat(&hook, {});
        // Every completion of every cube is a model, and every model is in a cube.
        std::set<std::uint32_t> covered;
        for (auto &cube : hook.cubes) {
            for (std::uint32_t a = 0; a < (1u << vars); ++a) {
                bool in = std::all_of(cube.begin(), cube.end(), [&](TaggedTerm t) {
                    int v = static_cast<int>(std::find(atoms.begin(), atoms.end(), untag_term(t)) - atoms.begin());
                    return (((a >> v) & 1u) != 0) != term_tag(t);
                });
                if (in) {
                    EXPECT_TRUE(std::all_of(cnf.begin(), cnf.end(), [&](auto &c) { return satisfies(c, a); }));
                    covered.insert(a);
                }
            }
        }
        EXPECT_EQ(static_cast<int>(covered.size()), expected) << "round " << round;
        s.pop_backtrack_point();
    }
}

} // namespace
} // namespace qsol::testing

namespace qsol::testing {
namespace {

// An all-SAT hook that hands the engine clauses of its own during search.
struct ClauseSupplyingHook : AllSatModelFoundHook {
    std::vector<std::vector<TaggedTerm>> pending;
    int models = 0;
    bool model_found(const std::vector<TaggedTerm> &) override
    {
        ++models;
        return true;
    }
    bool has_new_clause() override { return !pending.empty(); }
    void get_new_clause(std::vector<TaggedTerm> &clause) override
    {
        clause = pending.back();
        pending.pop_back();
    }
};

TEST(Dpll, AllSatTakesClausesFromItsHookDuringSearch)
{
    TermManager tm;
    std::mt19937 rng(71);
    for (int round = 0; round < 60; ++round) {
        int vars = 6;
        Cnf cnf = random_cnf(rng, vars, 2 + round % 6, 3);
        Configuration config;
        DpllSolver s(&config.dpll, &tm);
        std::vector<Term *> atoms = make_atoms(tm, s, vars, 'h');
        s.push_backtrack_point();
        for (auto c : cnf) {
            s.add_clause(c, false, false);
        }
        ClauseSupplyingHook hook;
        // (not h0 or h1) and (h2 or h3), given as tagged terms.
        hook.pending.push_back({tag_term(atoms[0], true), tag_term(atoms[1], false)});
        hook.pending.push_back({tag_term(atoms[2], false), tag_term(atoms[3], false)});
        Cnf all = cnf;
        all.push_back({mk_lit(0, true), mk_lit(1, false)});
        all.push_back({mk_lit(2, false), mk_lit(3, false)});
        int n = s.all_sat(&hook, {});
        EXPECT_EQ(n, count_models(all, vars)) << "round " << round;
        EXPECT_EQ(hook.models, n);
        s.pop_backtrack_point();
    }
}

} // namespace
} // namespace qsol::testing

namespace qsol::testing {
namespace {

class AgilityProbe : public DpllSolver {
public:
    using DpllSolver::DpllSolver;
    double agility() const { return agility_; }
};

TEST(Dpll, AgilityFollowsTheLiteralAClauseImplies)
{
    // [x, y, z]: falsifying x moves its watch to z; falsifying y then makes
    // the clause imply z through a watcher whose blocker is x (false, with
    // its cached phase). Agility counts a flip only when the implied literal
    // z goes against its cached phase (false at first); a cached true does
    // not flip.
    for (bool cached_true : {false, true}) {
        Configuration config;
        config.dpll.restart_strategy = 2;
        AgilityProbe s(&config.dpll, nullptr);
        int x = s.new_var(), y = s.new_var(), z = s.new_var();
        std::vector<int> c{mk_lit(x, false), mk_lit(y, false), mk_lit(z, false)};
        s.add_clause(c, false, false);
        if (cached_true) {
            s.set_phase(z, 0);
        }
        s.new_decision_level();
        s.enqueue(mk_lit(x, true), nullptr);
        ASSERT_EQ(s.propagate(), nullptr);
        ASSERT_EQ(s.agility(), 0.0);
        s.new_decision_level();
        s.enqueue(mk_lit(y, true), nullptr);
        ASSERT_EQ(s.propagate(), nullptr);
        ASSERT_EQ(s.value_of_lit(mk_lit(z, false)), l_True);
        if (cached_true) {
            EXPECT_EQ(s.agility(), 0.0);
        } else {
            EXPECT_NEAR(s.agility(), 1 - config.dpll.agility_decay, 1e-12);
        }
    }
}


// Every learnt clause the engine keeps must follow from the clauses.
bool entailed(const Cnf &cnf, int vars, const DpllClause &learnt)
{
    std::vector<int> lits(learnt.begin(), learnt.end());
    for (std::uint32_t a = 0; a < (1u << vars); ++a) {
        bool model = std::all_of(cnf.begin(), cnf.end(), [&](const std::vector<int> &c) { return satisfies(c, a); });
        if (model && !satisfies(lits, a)) {
            return false;
        }
    }
    return true;
}

struct MinimisationCase {
    const char *name;
    bool recursive;
    bool binary;
    bool glucose_bump;
};

class MinimisationModes : public ::testing::TestWithParam<std::tuple<MinimisationCase, bool>> {};

TEST_P(MinimisationModes, LearntClausesFollowFromTheClausesAndAnswersAgree)
{
    auto [mode, proofs] = GetParam();
    std::mt19937 rng(23);
    for (int round = 0; round < 120; ++round) {
        int vars = 8 + round % 7;
        Cnf cnf = random_cnf(rng, vars, 3 * vars + round % 20, 3);
        Configuration config;
        config.proof_generation = proofs;
        config.dpll.restart_initial = 5;
        config.dpll.engine_switch_a = mode.recursive;
        config.dpll.glucose_learnt_minimization = mode.binary;
        config.dpll.glucose_var_activity = mode.glucose_bump;
        DpllSolver s(&config.dpll, nullptr);
        while (s.num_vars() < vars) {
            s.new_var();
        }
        for (auto c : cnf) {
            s.add_clause(c, false, false);
        }
        bool answer = s.solve({});
        ASSERT_EQ(answer, count_models(cnf, vars) > 0) << mode.name << " round " << round;
        if (answer) {
            EXPECT_TRUE(model_satisfies(s, cnf)) << mode.name << " round " << round;
        } else if (proofs) {
            ProofReplayer r(cnf, {}, {});
            EXPECT_TRUE(r.clause_of(s.get_proof()).empty()) << mode.name << " round " << round;
            EXPECT_TRUE(r.ok()) << mode.name << " round " << round;
        }
        ProofReplayer r(cnf, {}, {});
        for (DpllClause *c : s.learnts()) {
            ASSERT_TRUE(entailed(cnf, vars, *c)) << mode.name << " round " << round;
            if (proofs) {
                // each learnt clause's resolution chain resolves on literals
                // present at every step and ends in exactly that clause
                EXPECT_EQ(r.clause_of(s.clause_proof(c)), std::set<int>(c->begin(), c->end()))
                    << mode.name << " round " << round;
            }
        }
        EXPECT_TRUE(r.ok()) << mode.name << " round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Dpll, MinimisationModes,
                         ::testing::Combine(::testing::Values(MinimisationCase{"recursive", true, false, false},
                                                              MinimisationCase{"local", false, false, false},
                                                              MinimisationCase{"recursive+binary", true, true, true},
                                                              MinimisationCase{"local+binary", false, true, true}),
                                            ::testing::Bool()));

// The recursive minimisation keeps what it learns about literals from one
// literal of the clause to the next; with proofs, only the literals whose
// removal the clause relies on become resolution steps, and the facts of
// level 0 are resolved away with their unit proofs. On random 3-CNF near the
// threshold, with implication chains long enough for searches that fail
// halfway and with units learnt on the way, every learnt clause's chain
// resolves on literals present at each step and ends in exactly that clause.
TEST(Dpll, ProofsOfRecursivelyMinimisedClausesResolveOnlyOnTheirDroppedLiterals)
{
    std::mt19937 rng(41);
    for (int round = 0; round < 24; ++round) {
        int vars = 50 + round % 5 * 10;
        Cnf cnf;
        std::uniform_int_distribution<int> var(0, vars - 1);
        while (static_cast<int>(cnf.size()) < vars * 43 / 10) {
            int a = var(rng), b = var(rng), c = var(rng);
            if (a != b && b != c && a != c) {
                cnf.push_back({mk_lit(a, rng() % 2 == 0), mk_lit(b, rng() % 2 == 0), mk_lit(c, rng() % 2 == 0)});
            }
        }
        Configuration config;
        config.proof_generation = true;
        config.dpll.engine_switch_a = true;
        DpllSolver s(&config.dpll, nullptr);
        while (s.num_vars() < vars) {
            s.new_var();
        }
        for (auto c : cnf) {
            s.add_clause(c, false, false);
        }
        bool answer = s.solve({});
        ProofReplayer r(cnf, {}, {});
        for (DpllClause *c : s.learnts()) {
            EXPECT_EQ(r.clause_of(s.clause_proof(c)), std::set<int>(c->begin(), c->end())) << "round " << round;
        }
        if (!answer) {
            EXPECT_TRUE(r.clause_of(s.get_proof()).empty()) << "round " << round;
        }
        ASSERT_TRUE(r.ok()) << "round " << round;
    }
}

// Loads the clauses, decides each literal on a level of its own (only the
// last one may end in a conflict) and learns from that conflict.
void learn_after_decisions(DpllSolver &s, const Cnf &cnf, const std::vector<int> &decisions)
{
    for (auto c : cnf) {
        s.add_clause(c, false, false);
    }
    DpllClause *confl = nullptr;
    for (int l : decisions) {
        ASSERT_EQ(confl, nullptr);
        s.new_decision_level();
        s.enqueue(l, nullptr);
        confl = s.propagate();
    }
    ASSERT_NE(confl, nullptr);
    ASSERT_TRUE(s.learn_from_conflict(confl));
}

// Level 1 decides a (a -> y -> x), level 2 decides d (d -> u, u & x -> w)
// and u & a & w conflict. The first UIP is u and the clause before
// minimisation is ~u | ~a | ~x; ~x is redundant through y, whose reason
// holds a, which a look at x's reason alone does not see.
TEST(Dpll, RecursiveMinimisationReachesFurtherThanTheReasonsOwnLiterals)
{
    for (bool proofs : {false, true}) {
        for (bool recursive : {true, false}) {
            Configuration config;
            config.proof_generation = proofs;
            config.dpll.engine_switch_a = recursive;
            DpllSolver s(&config.dpll, nullptr);
            int a = s.new_var(), y = s.new_var(), x = s.new_var(), d = s.new_var(), u = s.new_var(),
                w = s.new_var();
            Cnf cnf{{mk_lit(a, true), mk_lit(y, false)},
                    {mk_lit(y, true), mk_lit(x, false)},
                    {mk_lit(d, true), mk_lit(u, false)},
                    {mk_lit(u, true), mk_lit(x, true), mk_lit(w, false)},
                    {mk_lit(u, true), mk_lit(a, true), mk_lit(w, true)}};
            learn_after_decisions(s, cnf, {mk_lit(a, false), mk_lit(d, false)});
            ASSERT_FALSE(s.learnts().empty());
            const DpllClause &learnt = *s.learnts().back();
            std::set<int> got(learnt.begin(), learnt.end());
            std::set<int> want{mk_lit(u, true), mk_lit(a, true)};
            if (!recursive) {
                want.insert(mk_lit(x, true));
            }
            EXPECT_EQ(got, want) << "recursive " << recursive << " proofs " << proofs;
            EXPECT_EQ(s.level_of(u), 1);
            EXPECT_EQ(s.value_of_lit(mk_lit(u, true)), l_True);
            if (proofs) {
                ProofReplayer r(cnf, {}, {});
                EXPECT_EQ(r.clause_of(s.clause_proof(s.learnts().back())), want);
                EXPECT_TRUE(r.ok());
            }
        }
    }
}

// a and a -> b hold at level 0; level 1 decides c, level 2 decides d
// (d -> u, u & b -> w) and u & c & w conflict. The learnt clause is
// ~u | ~c in every mode: the fact b stays out of it, also with proofs, whose
// chain resolves it away with b's unit proof (a look at b's reason alone
// would keep ~b).
TEST(Dpll, FactsOfLevelZeroStayOutOfLearntClausesAlsoWithProofs)
{
    for (bool proofs : {false, true}) {
        for (bool recursive : {true, false}) {
            Configuration config;
            config.proof_generation = proofs;
            config.dpll.engine_switch_a = recursive;
            DpllSolver s(&config.dpll, nullptr);
            int a = s.new_var(), b = s.new_var(), c = s.new_var(), d = s.new_var(), u = s.new_var(), w = s.new_var();
            Cnf cnf{{mk_lit(a, false)},
                    {mk_lit(a, true), mk_lit(b, false)},
                    {mk_lit(d, true), mk_lit(u, false)},
                    {mk_lit(u, true), mk_lit(b, true), mk_lit(w, false)},
                    {mk_lit(u, true), mk_lit(c, true), mk_lit(w, true)}};
            learn_after_decisions(s, cnf, {mk_lit(c, false), mk_lit(d, false)});
            ASSERT_FALSE(s.learnts().empty());
            const DpllClause &learnt = *s.learnts().back();
            std::set<int> want{mk_lit(u, true), mk_lit(c, true)};
            EXPECT_EQ(std::set<int>(learnt.begin(), learnt.end()), want)
                << "recursive " << recursive << " proofs " << proofs;
            if (proofs) {
                ProofReplayer r(cnf, {}, {});
                EXPECT_EQ(r.clause_of(s.clause_proof(s.learnts().back())), want) << "recursive " << recursive;
                EXPECT_TRUE(r.ok()) << "recursive " << recursive;
            }
        }
    }
}

// Level 1 decides t, level 2 decides d (d -> u, u & t -> w) and u & w
// conflict: the clause learnt is ~u | ~t. With the binary clause ~u | t,
// binary minimisation drops ~t and the engine asserts ~u at level 0.
TEST(Dpll, BinaryMinimisationResolvesWithBinaryClausesOfTheAssertingLiteral)
{
    for (bool binary : {false, true}) {
        Configuration config;
        config.dpll.glucose_learnt_minimization = binary;
        DpllSolver s(&config.dpll, nullptr);
        int t = s.new_var(), d = s.new_var(), u = s.new_var(), w = s.new_var();
        Cnf cnf{{mk_lit(d, true), mk_lit(u, false)},
                {mk_lit(u, true), mk_lit(t, true), mk_lit(w, false)},
                {mk_lit(u, true), mk_lit(w, true)},
                {mk_lit(u, true), mk_lit(t, false)}};
        learn_after_decisions(s, cnf, {mk_lit(t, false), mk_lit(d, false)});
        EXPECT_EQ(s.value_of_lit(mk_lit(u, true)), l_True);
        if (binary) {
            EXPECT_EQ(s.decision_level(), 0);
            EXPECT_EQ(s.level_of(u), 0);
        } else {
            EXPECT_EQ(s.decision_level(), 1);
            ASSERT_FALSE(s.learnts().empty());
            std::set<int> got(s.learnts().back()->begin(), s.learnts().back()->end());
            EXPECT_EQ(got, (std::set<int>{mk_lit(u, true), mk_lit(t, true)}));
        }
    }
}

} // namespace
} // namespace qsol::testing

namespace qsol::testing {
namespace {

// With proofs, under backtrack points: global 3-CNF, a point with clauses of
// its own (often enough to refute the point at level 0), a solve, the pop,
// more global clauses and a solve under assumptions. Inside the point every
// learnt clause's chain ends in exactly that clause over the global and the
// point's clauses; after the pop the chains may cite the global clauses
// only (a unit proof kept from inside the point would cite a clause of the
// point), and a refutation ends in the empty clause.
TEST(Dpll, ProofsOfLearntClausesUnderBacktrackPointsCiteOnlyLiveClauses)
{
    std::mt19937 rng(113);
    for (int round = 0; round < 60; ++round) {
        const int vars = 30 + round % 4 * 5;
        std::uniform_int_distribution<int> var(0, vars - 1);
        auto draw = [&](Cnf &into, int n) {
            while (n > 0) {
                int a = var(rng), b = var(rng), c = var(rng);
                if (a != b && b != c && a != c) {
                    into.push_back({mk_lit(a, rng() % 2 == 0), mk_lit(b, rng() % 2 == 0), mk_lit(c, rng() % 2 == 0)});
                    --n;
                }
            }
        };
        Cnf global, scope;
        draw(global, vars * 3);
        draw(scope, vars * (1 + round % 3) / 2);
        if (round % 2 == 0) {
            // units in the point: facts of level 0 derived with the
            // point's clauses
            scope.push_back({mk_lit(var(rng), rng() % 2 == 0)});
            scope.push_back({mk_lit(var(rng), rng() % 2 == 0)});
        }
        Configuration config;
        config.proof_generation = true;
        config.dpll.engine_switch_a = round % 3 != 0;
        DpllSolver s(&config.dpll, nullptr);
        while (s.num_vars() < vars) {
            s.new_var();
        }
        for (auto c : global) {
            s.add_clause(c, false, false);
        }
        const bool before = s.solve({});
        const int selector = s.push_backtrack_point();
        for (auto c : scope) {
            s.add_clause(c, false, false);
        }
        const bool inside = s.solve({});
        {
            Cnf both = global;
            both.insert(both.end(), scope.begin(), scope.end());
            ProofReplayer r(both, {}, {selector});
            for (DpllClause *c : s.learnts()) {
                std::set<int> lits;
                for (int l : *c) {
                    if (lit_var(l) != selector) {
                        lits.insert(l);
                    }
                }
                std::set<int> derived = r.clause_of(s.clause_proof(c));
                derived.erase(mk_lit(selector, false));
                derived.erase(mk_lit(selector, true));
                EXPECT_EQ(derived, lits) << "round " << round;
            }
            ASSERT_TRUE(r.ok()) << "round " << round;
        }
        s.pop_backtrack_point();
        Cnf more;
        draw(more, vars / 2 + round % 5 * vars / 4);
        for (auto c : more) {
            s.add_clause(c, false, false);
        }
        global.insert(global.end(), more.begin(), more.end());
        std::vector<int> assumptions{mk_lit(var(rng), rng() % 2 == 0)};
        const bool after = s.solve(assumptions);
        ProofReplayer r(global, std::set<int>(assumptions.begin(), assumptions.end()), {});
        for (DpllClause *c : s.learnts()) {
            EXPECT_EQ(r.clause_of(s.clause_proof(c)), std::set<int>(c->begin(), c->end())) << "round " << round;
        }
        if (!after) {
            std::set<int> refuted = r.clause_of(s.get_proof());
            EXPECT_TRUE(refuted.empty()) << "round " << round;
        }
        ASSERT_TRUE(r.ok()) << "round " << round << " sat before " << before << " inside " << inside;
    }
}

} // namespace
} // namespace qsol::testing

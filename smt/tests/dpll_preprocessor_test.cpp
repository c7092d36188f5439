// The DPLL engine with its clause-level preprocessor: the same answers as
// without it on random CNFs (checked by brute force), models extended over
// the eliminated variables that satisfy the original clauses, incremental
// clauses over eliminated variables (re-eliminated or brought back),
// assumptions over frozen variables, and backtrack points with set-aside
// clauses.
#include "smt/tests/dpll_support.h"

#include <gtest/gtest.h>

namespace qsol::testing {
namespace {

// Solves CNFs with an engine set to a chosen preprocessor mode and holds its answers against an
// independent reference. Each test makes a PpEngine, creates the variables first because clauses
// name them by index, then adds clauses and solves. The test keeps its own copy of every clause,
// since the engine's set changes as variables are eliminated, and that copy feeds both
// count_models and model_satisfies. Random tests cover answers and models, while hand-built ones
// pin single limits by freezing every variable except the one under study. Freezing has to precede
// the solve it should influence.
struct PpEngine {
    // Declared before s so that it is destroyed after it: the solver is given a pointer into this
    // member.
    Configuration config;
    std::unique_ptr<DpllSolver> s;
    explicit PpEngine(int mode, bool reelim = true, int grow = 0, int size_limit = 20)
    {
        // All settings are in place before the solver is built, because its constructor already
        // examines them; ProofsAreRefused depends on that.
        config.dpll.preprocessor.mode = mode;
        config.dpll.preprocessor.try_reelimination = reelim;
        config.dpll.preprocessor.elimination_grow_limit = grow;
        config.dpll.preprocessor.clause_size_limit = size_limit;
        config.dpll.restart_initial = 20;
        s = std::make_unique<DpllSolver>(&config.dpll, nullptr);
    }
    void vars(int n)
    {
        // Only tops up: a call with n at or below the current count adds nothing.
        while (s->num_vars() < n) {
            s->new_var();
        }
    }
    void add(const Cnf &cnf)
    {
        // Each clause is copied, so whatever add_clause does to its argument, the caller's CNF
        // stays as written for the later brute-force and model checks.
        for (auto c : cnf) {
            s->add_clause(c, false, false);
        }
    }
};

// Flattens the stack of clause sets into the one formula the engine should currently be answering
// for. Duplicates are kept, which changes neither satisfiability nor the model count.
Cnf concat(const std::vector<Cnf> &frames)
{
    Cnf all;
    for (auto &f : frames) {
        all.insert(all.end(), f.begin(), f.end());
    }
    return all;
}

struct Setting {
    int mode;
    bool reelim;
    int grow;
    int size_limit;
};

class PreprocessedCnf : public ::testing::TestWithParam<Setting> {};

TEST_P(PreprocessedCnf, AnswersAndExtendedModelsMatchBruteForce)
{
    const Setting st = GetParam();
    // The seed depends on mode and grow alone, so settings one and three both get 12 and draw the
    // same formulas, differing only in re-elimination. Settings four and five likewise share 15.
    std::mt19937 rng(11 + st.mode + st.grow);
    int eliminated = 0, sat = 0, unsat = 0;
    for (int round = 0; round < 400; ++round) {
        // Gives 4 to 14 variables, so one brute-force count visits at most 2^14 assignments.
        // Clause counts run from 3 to 47, which mixes satisfiable and unsatisfiable formulas.
        int vars = 4 + round % 11;
        Cnf cnf = random_cnf(rng, vars, 3 + round % 45, 4);
        PpEngine e(st.mode, st.reelim, st.grow, st.size_limit);
        e.vars(vars);
        e.add(cnf);
        bool answer = e.s->solve({});
        ASSERT_EQ(answer, count_models(cnf, vars) > 0) << "round " << round;
        eliminated += e.s->preprocessor()->num_eliminated();
        if (answer) {
            ++sat;
            EXPECT_TRUE(model_satisfies(*e.s, cnf)) << "round " << round;
        } else {
            ++unsat;
        }
        // Incremental clauses, some over eliminated variables: each solve
        // answers for everything added so far.
        for (int more = 0; more < 3; ++more) {
            Cnf extra = random_cnf(rng, vars, 1 + rng() % 3, 3);
            e.add(extra);
            // The reference formula must grow together with the engine's. Clauses are only added
            // here, so once a round is unsatisfiable each later answer in it must be false as
            // well.
            cnf.insert(cnf.end(), extra.begin(), extra.end());
            answer = e.s->solve({});
            ASSERT_EQ(answer, count_models(cnf, vars) > 0) << "round " << round << " more " << more;
            if (answer) {
                EXPECT_TRUE(model_satisfies(*e.s, cnf)) << "round " << round << " more " << more;
            }
        }
    }
    // Guards against a vacuous pass: without eliminations, or with answers of one kind only, the
    // comparisons above would show little.
    EXPECT_GT(eliminated, 0);
    EXPECT_GT(sat, 0);
    EXPECT_GT(unsat, 0);
}

INSTANTIATE_TEST_SUITE_P(Dpll, PreprocessedCnf,
                         ::testing::Values(Setting{1, true, 0, 20}, Setting{2, true, 0, 20},
                                           Setting{1, false, 0, 20}, Setting{1, true, 3, 0},
                                           Setting{2, false, 2, 3}));

TEST(DpllPreprocessor, AssumptionsOverFrozenVariables)
{
    std::mt19937 rng(21);
    for (int round = 0; round < 300; ++round) {
        int vars = 9;
        Cnf cnf = random_cnf(rng, vars, 8 + round % 20, 3);
        PpEngine e(round % 2 == 0 ? 1 : 2);
        e.vars(vars);
        e.add(cnf);
        for (int solve = 0; solve < 3; ++solve) {
            std::vector<int> assumptions;
            // Solve 0 takes variables 0, 3 and 6, solve 1 takes 1, 4 and 7, solve 2 takes 2, 5 and
            // 8. The later groups were not yet frozen in earlier solves and may have been
            // eliminated there, so freezing has to bring them back before they can be assumed.
            for (int v = solve; v < vars; v += 3) {
                assumptions.push_back(mk_lit(v, rng() % 2));
                e.s->set_frozen(v, true);
            }
            bool answer = e.s->solve(assumptions);
            ASSERT_EQ(answer, count_models(cnf, vars, assumptions) > 0) << "round " << round;
            for (int a : assumptions) {
                EXPECT_FALSE(e.s->preprocessor()->is_eliminated(lit_var(a)));
            }
            if (answer) {
                EXPECT_TRUE(model_satisfies(*e.s, cnf));
                for (int a : assumptions) {
                    // The low bit of a literal is its sign, so the xor turns the variable's value
                    // into the literal's: an assumed negative literal needs its variable false.
                    EXPECT_EQ(e.s->model_value(lit_var(a)) ^ (a & 1), l_True);
                }
            } else if (e.s->inconsistent_level() < 0) {
                // A negative inconsistent level means the refutation rests on the assumptions. The
                // conflict holds them negated, so they are flipped back, and this subset alone
                // must already leave the clauses without a model.
                std::vector<int> failed;
                for (int l : e.s->get_conflict()) {
                    failed.push_back(lit_neg(l));
                }
                EXPECT_EQ(count_models(cnf, vars, failed), 0) << "round " << round;
            }
        }
    }
}

TEST(DpllPreprocessor, BacktrackPointsWithSetAsideClauses)
{
    std::mt19937 rng(31);
    for (int round = 0; round < 300; ++round) {
        int vars = 8;
        // Modes repeat every 3 rounds and re-elimination every 4, so each 12 rounds go through all
        // four combinations.
        PpEngine e(round % 3 == 0 ? 2 : 1, round % 4 != 0);
        e.vars(vars);
        // frames[0] holds the base clauses and is not popped; each later entry mirrors one open
        // backtrack point.
        std::vector<Cnf> frames(1);
        frames[0] = random_cnf(rng, vars, rng() % 6, 3);
        e.add(frames[0]);
        for (int step = 0; step < 14; ++step) {
            // A pop drawn while only the base frame exists falls through to adding clauses, so
            // pushes and pops stay balanced.
            int op = rng() % 5;
            if (op == 0) {
                e.s->push_backtrack_point();
                frames.emplace_back();
            } else if (op == 1 && frames.size() > 1) {
                e.s->pop_backtrack_point();
                frames.pop_back();
            } else {
                Cnf more = random_cnf(rng, vars, 1 + rng() % 4, 3);
                frames.back().insert(frames.back().end(), more.begin(), more.end());
                e.add(more);
            }
            Cnf all = concat(frames);
            // Solving after every step lets the preprocessor rework the clauses inside a point
            // before a later pop has to undo it.
            bool answer = e.s->solve({});
            ASSERT_EQ(answer, count_models(all, vars) > 0) << "round " << round << " step " << step;
            if (answer) {
                EXPECT_TRUE(model_satisfies(*e.s, all)) << "round " << round << " step " << step;
            }
        }
    }
}

TEST(DpllPreprocessor, EliminationRulesAndModelValues)
{
    // A variable in no clause is eliminated with an empty step: false.
    {
        PpEngine e(1);
        e.vars(3);
        Cnf cnf = {{mk_lit(0, false), mk_lit(1, false)}};
        e.add(cnf);
        ASSERT_TRUE(e.s->solve({}));
        EXPECT_TRUE(e.s->preprocessor()->is_eliminated(2));
        EXPECT_EQ(e.s->model_value(2), l_False);
        EXPECT_TRUE(model_satisfies(*e.s, cnf));
    }
    // A frozen variable stays, whatever its cost.
    {
        PpEngine e(1);
        e.vars(3);
        e.s->set_frozen(2, true);
        // Variable 2 occurs once in each polarity, so eliminating it would replace two clauses by
        // one resolvent; freezing is what keeps it.
        e.add({{mk_lit(0, false), mk_lit(2, false)}, {mk_lit(1, true), mk_lit(2, true)}});
        ASSERT_TRUE(e.s->solve({}));
        EXPECT_FALSE(e.s->preprocessor()->is_eliminated(2));
        EXPECT_FALSE(lbool_undef(e.s->model_value(2)));
    }
    // 2 positive and 2 negative clauses with 4 proper resolvents: eliminated
    // with the default grow limit; 2 and 3 with 6 resolvents: kept.
    auto clause = [](std::initializer_list<int> l) { return std::vector<int>(l); };
    for (int negs : {2, 3}) {
        PpEngine e(1);
        e.vars(12);
        // The other variables occur in one polarity at most and could be eliminated themselves,
        // taking clauses of variable 0 with them. Freezing them leaves the counts as built.
        for (int v = 1; v < 12; ++v) {
            e.s->set_frozen(v, true);
        }
        Cnf cnf = {clause({mk_lit(0, false), mk_lit(1, false), mk_lit(2, false)}),
                   clause({mk_lit(0, false), mk_lit(3, false), mk_lit(4, false)})};
        // With negs 2, four clauses give way to 2 * 2 = 4 resolvents, a growth of 0. With negs 3,
        // five clauses would become 2 * 3 = 6, one over the limit.
        for (int k = 0; k < negs; ++k) {
            cnf.push_back(clause({mk_lit(0, true), mk_lit(5 + 2 * k, false), mk_lit(6 + 2 * k, false)}));
        }
        e.add(cnf);
        ASSERT_TRUE(e.s->solve({}));
        EXPECT_EQ(e.s->preprocessor()->is_eliminated(0), negs == 2) << negs;
        EXPECT_TRUE(model_satisfies(*e.s, cnf));
    }
    // More than 10 occurrences in both polarities: not even tried, though
    // every resolvent would be a tautology; with 10 negative ones it goes.
    for (int negs : {11, 10}) {
        PpEngine e(1);
        const int vars = 2 + 11 + negs;
        e.vars(vars);
        for (int v = 1; v < vars; ++v) {
            e.s->set_frozen(v, true);
        }
        Cnf cnf;
        for (int k = 0; k < 11; ++k) {
            // Variable 1 is positive in these clauses and negative in the other group, so each
            // resolvent on variable 0 holds both signs. Growth therefore cannot be what stops the
            // elimination, only the occurrence count.
            cnf.push_back(clause({mk_lit(0, false), mk_lit(1, false), mk_lit(2 + k, false)}));
        }
        for (int k = 0; k < negs; ++k) {
            cnf.push_back(clause({mk_lit(0, true), mk_lit(1, true), mk_lit(13 + k, false)}));
        }
        e.add(cnf);
        ASSERT_TRUE(e.s->solve({}));
        EXPECT_EQ(e.s->preprocessor()->is_eliminated(0), negs == 10) << negs;
        EXPECT_TRUE(model_satisfies(*e.s, cnf));
    }
    // A resolvent of 21 literals stops the elimination under the default
    // size limit of 20; one of 20 does not.
    for (int longest : {21, 20}) {
        PpEngine e(1);
        // The positive clause has 10 other literals and the negative one longest - 10, all
        // distinct. For 21 that is 10 + 11 literals in the single resolvent, for 20 it is 10 + 10.
        const int vars = 1 + 10 + (longest - 10);
        e.vars(vars);
        for (int v = 1; v < vars; ++v) {
            e.s->set_frozen(v, true);
        }
        std::vector<int> pos{mk_lit(0, false)}, neg{mk_lit(0, true)};
        for (int k = 1; k <= 10; ++k) {
            pos.push_back(mk_lit(k, false));
        }
        for (int k = 11; k < vars; ++k) {
            neg.push_back(mk_lit(k, false));
        }
        Cnf cnf{pos, neg};
        e.add(cnf);
        ASSERT_TRUE(e.s->solve({}));
        EXPECT_EQ(e.s->preprocessor()->is_eliminated(0), longest == 20) << longest;
        EXPECT_TRUE(model_satisfies(*e.s, cnf));
    }
    // Above the base level the pass changes nothing.
    {
        PpEngine e(1);
        e.vars(2);
        // Both variables are in no clause and would be eliminated at the base level, so a count of
        // 0 shows that the open level held the pass back.
        e.s->new_decision_level();
        EXPECT_TRUE(e.s->preprocessor()->preprocess());
        EXPECT_EQ(e.s->preprocessor()->num_eliminated(), 0);
        e.s->backtrack(0);
    }
}

TEST(DpllPreprocessor, SubsumedAndSatisfiedClausesComeBackAfterPop)
{
    // (a b) is satisfied inside the point only because of the point's
    // clause (b); after the pop it must constrain again.
    PpEngine e(2);
    e.vars(4);
    for (int v = 0; v < 4; ++v) {
        e.s->set_frozen(v, true);
    }
    const int a = mk_lit(0, false), b = mk_lit(1, false), c = mk_lit(2, false);
    // The first clause subsumes the second, and the point's unit ~a satisfies the third, so each
    // of them can be set aside for a different reason.
    e.add({{a, b}, {a, b, c}, {lit_neg(a), mk_lit(3, false)}});
    e.s->push_backtrack_point();
    e.add({{b}});
    e.add({{lit_neg(a)}});
    ASSERT_TRUE(e.s->solve({}));
    e.s->pop_backtrack_point();
    e.s->push_backtrack_point();
    // The units contradict only (a b). If that clause had not returned after the pop, this solve
    // would wrongly succeed.
    e.add({{lit_neg(b)}, {lit_neg(a)}});
    EXPECT_FALSE(e.s->solve({}));
    e.s->pop_backtrack_point();
    // At the base level ~b forces a through (a b), and a forces variable 3 through the third
    // clause, so both restored clauses show in the model.
    e.add({{lit_neg(b)}});
    ASSERT_TRUE(e.s->solve({}));
    EXPECT_EQ(e.s->model_value(0), l_True);
    EXPECT_EQ(e.s->model_value(3), l_True);
}

TEST(DpllPreprocessor, StrengthenedClauseSubsumesByItsNewLiterals)
{
    // (a b x) and (a b -x) strengthen to (a b), which subsumes (a b -x) and
    // (a b y): the shortened clause is compared by its remaining variables.
    PpEngine e(1);
    e.vars(4);
    for (int v = 0; v < 4; ++v) {
        e.s->set_frozen(v, true);
    }
    const int a = mk_lit(0, false), b = mk_lit(1, false), x = mk_lit(2, false), y = mk_lit(3, false);
    const Cnf cnf = {{a, b, x}, {a, b, lit_neg(x)}, {a, b, y}};
    e.add(cnf);
    ASSERT_TRUE(e.s->solve({}));
    const auto &st = e.s->preprocessor()->statistics();
    // One literal on x is removed, and the resulting (a b) then subsumes the two remaining
    // clauses. Compared by its old literals, x included, it would subsume neither.
    EXPECT_EQ(st.strengthened_lits, 1u);
    EXPECT_EQ(st.subsumptions, 2u);
    EXPECT_TRUE(model_satisfies(*e.s, cnf));
}

TEST(DpllPreprocessor, ProofsAreRefused)
{
    Configuration config;
    config.proof_generation = true;
    config.dpll.preprocessor.mode = 1;
    EXPECT_THROW(DpllSolver(&config.dpll, nullptr), Exception);
}

TEST(DpllPreprocessor, LargerRandom3SatAgreesWithThePlainEngine)
{
    std::mt19937 rng(41);
    int eliminated = 0;
    for (int round = 0; round < 30; ++round) {
        int vars = 60 + round;
        // Asks for zero clauses, so it yields an empty CNF; the loop below fills it with clauses
        // of exactly three literals, where a variable may repeat.
        Cnf cnf = random_cnf(rng, vars, 0, 3);
        std::uniform_int_distribution<int> var(0, vars - 1);
        // The ratio climbs from 3.9 to 4.08 clauses per variable, a little under the
        // satisfiability threshold of random 3-SAT; round 0 has 60 * 3.9 = 234 clauses.
        int m = static_cast<int>(vars * (3.9 + 0.02 * (round % 10)));
        for (int i = 0; i < m; ++i) {
            cnf.push_back({mk_lit(var(rng), rng() % 2), mk_lit(var(rng), rng() % 2), mk_lit(var(rng), rng() % 2)});
        }
        // With 60 to 89 variables count_models is out of reach, as its assignments are 32-bit
        // words, so a mode 0 engine supplies the expected answer.
        PpEngine plain(0), pre(round % 2 == 0 ? 1 : 2);
        plain.vars(vars);
        pre.vars(vars);
        plain.add(cnf);
        pre.add(cnf);
        bool expected = plain.s->solve({});
        ASSERT_EQ(pre.s->solve({}), expected) << "round " << round;
        eliminated += pre.s->preprocessor()->num_eliminated();
        if (expected) {
            EXPECT_TRUE(model_satisfies(*pre.s, cnf)) << "round " << round;
        }
    }
    EXPECT_GT(eliminated, 0);
}

} // namespace
} // namespace qsol::testing

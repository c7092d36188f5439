// Runs of decisions while the theories answer alone: the engine hands the
// manager their levels and partial checks in one step, and the search goes
// exactly as with a manager told of every step in turn (the same answers,
// models, counts and backtracks), the manager's level matching the engine's
// whenever the engine talks to it.
#include "smt/tests/dpll_support.h"
#include "smt/tests/model_support.h"

#include <gtest/gtest.h>

namespace qsol::testing {
namespace {

// Counts every step the engine tells it; otherwise the table manager with an
// empty table.
class StepLog : public TableTheory {
public:
    StepLog(const DpllSolver *engine, bool alone) : engine_(engine), alone_(alone) { holds_nothing_ = true; }

    void assert_literal(int, bool) override { ++asserted; }
    void new_level() override
    {
        note_level();
        ++level;
        ++levels;
    }
    void cancel_until(int to) override
    {
        note_level();
        cancels.push_back(to);
        level = to;
    }
    void partial_check() override { ++partial; }
    void complete_check() override
    {
        note_level();
        ++complete;
    }
    bool answers_alone() const override { return alone_; }
    void take_quiet_steps(std::size_t run_levels, std::size_t run_checks) override
    {
        ASSERT_TRUE(alone_);
        level += static_cast<int>(run_levels);
        levels += static_cast<long>(run_levels);
        partial += static_cast<long>(run_checks);
        ++runs;
    }

    int level = 0;
    long levels = 0, partial = 0, complete = 0, asserted = 0, runs = 0, off_level = 0;
    std::vector<int> cancels;

private:
    // the engine's level when it opens a level, backtracks or checks
    void note_level() { off_level += level != engine_->decision_level() ? 1 : 0; }
    const DpllSolver *engine_;
    bool alone_;
};

struct Engine {
    Configuration config;
    DpllSolver engine{&config.dpll, nullptr};
    StepLog theory;
    explicit Engine(bool alone) : theory(&engine, alone) { engine.set_theory_manager(&theory); }
};

// Incremental searches over random clauses, under random assumptions, with
// clauses added between them and backtrack points pushed and popped: many
// decisions propagate nothing, some run into conflicts.
TEST(DpllQuietRuns, GoAsStepByStep)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        const int vars = 30 + round * 3;
        Engine alone(true), steps(false);
        for (Engine *r : {&alone, &steps}) {
            for (int v = 0; v < vars; ++v) {
                r->engine.new_var();
            }
        }
        // clauses of three literals, twice as many as variables: satisfiable
        // as a rule, with conflicts on the way
        Cnf cnf;
        for (int i = 0; i < vars * 2; ++i) {
            cnf.push_back({});
            for (int k = 0; k < 3; ++k) {
                cnf.back().push_back(mk_lit(static_cast<int>(rng() % static_cast<unsigned>(vars)), rng() % 2 == 0));
            }
        }
        for (auto &c : cnf) {
            for (Engine *r : {&alone, &steps}) {
                std::vector<int> lits = c;
                r->engine.add_clause(lits, false, false);
            }
        }
        int pushed = 0;
        for (int solve = 0; solve < 12; ++solve) {
            std::vector<int> assumptions;
            for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
                const int v = static_cast<int>(rng() % static_cast<unsigned>(vars));
                assumptions.push_back(mk_lit(v, rng() % 2 == 0));
            }
            const bool a = alone.engine.solve(assumptions);
            const bool s = steps.engine.solve(assumptions);
            ASSERT_EQ(a, s) << round << "/" << solve;
            if (a) {
                for (int v = 0; v < alone.engine.num_vars(); ++v) {
                    ASSERT_EQ(alone.engine.model_value(v), steps.engine.model_value(v)) << round << "/" << v;
                }
            }
            const DpllStatistics x = alone.engine.statistics(), y = steps.engine.statistics();
            EXPECT_EQ(x.decisions, y.decisions);
            EXPECT_EQ(x.conflicts, y.conflicts);
            EXPECT_EQ(x.propagations, y.propagations);
            EXPECT_EQ(x.restarts, y.restarts);
            EXPECT_EQ(alone.theory.levels, steps.theory.levels);
            EXPECT_EQ(alone.theory.partial, steps.theory.partial);
            EXPECT_EQ(alone.theory.complete, steps.theory.complete);
            EXPECT_EQ(alone.theory.cancels, steps.theory.cancels);
            EXPECT_EQ(alone.theory.off_level, 0);
            EXPECT_EQ(steps.theory.off_level, 0);
            // between searches: a new clause, now and then a point pushed
            // or popped
            std::vector<int> extra;
            for (int k = 0; k < 3; ++k) {
                extra.push_back(mk_lit(static_cast<int>(rng() % static_cast<unsigned>(vars)), rng() % 2 == 0));
            }
            const unsigned step = rng() % 4;
            for (Engine *r : {&alone, &steps}) {
                if (step == 0) {
                    r->engine.push_backtrack_point();
                } else if (step == 1 && pushed > 0) {
                    r->engine.pop_backtrack_point();
                }
                std::vector<int> lits = extra;
                r->engine.add_clause(lits, false, false);
            }
            pushed += step == 0 ? 1 : (step == 1 && pushed > 0 ? -1 : 0);
        }
        EXPECT_GT(alone.theory.runs, 0) << "round " << round << ": no run of decisions was handed over in one step";
        EXPECT_EQ(steps.theory.runs, 0);
    }
}

} // namespace
} // namespace qsol::testing

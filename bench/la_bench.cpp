// Simplex pivots per second on generated conjunctive problems (feasible and
// infeasible random systems, an incremental push/check/pop workload, and
// coefficients beyond machine words), and the integer solver's branch and
// bound on bounded random integer systems.
#include "smt/theory/la/SlackTable.h"
#include "smt/theory/la/Solver.h"
#include "smt/theory/la/laz/Solver.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

using namespace qsol;
using namespace qsol::la;

namespace {

// m random constraints over n variables, each with k terms; the right sides
// make the system feasible around a hidden point unless `tight`.
std::vector<Constraint> generate(int n, int m, int k, long maxc, bool big, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<long> coef(-maxc, maxc), pick(1, n), point(-20, 20);
    std::vector<long> hidden(n + 1);
    for (int v = 1; v <= n; ++v) {
        hidden[v] = point(rng);
    }
    const Number scale = big ? Number::power_of_two(80) : Number(1L);
    std::vector<Constraint> cs;
    for (int i = 0; i < m; ++i) {
        Constraint c;
        for (int t = 0; t < k; ++t) {
            long a = coef(rng);
            Number na(a == 0 ? 1L : a);
            if (big && t == 0) {
                na *= scale;
                na += 1L;
            }
            c.lhs.add(na, static_cast<int>(pick(rng)));
        }
        if (c.lhs.empty()) {
            c.lhs.add(Number(1L), 1);
        }
        Number at(0L);
        for (const auto &e : c.lhs.entries()) {
            Number t = e.coeff;
            t *= Number(hidden[e.var]);
            at += t;
        }
        c.kind = i % 2 ? LE : GE;
        at += Number(i % 2 ? 3L : -3L);
        c.rhs = at;
        cs.push_back(c);
    }
    return cs;
}

struct Instance {
    explicit Instance(int n) : counter(n), solver(false, 0), slacks(counter) {}
    SimpleVariableCounter counter;
    Solver solver;
    SlackTable slacks;
};

void run_batch(benchmark::State &state, int terms, long maxc, bool big)
{
    const int n = static_cast<int>(state.range(0)), m = static_cast<int>(state.range(1));
    const auto cs = generate(n, m, terms, maxc, big, 12345);
    long pivots = 0;
    for (auto _ : state) {
        Instance inst(n);
        for (int i = 0; i < m; ++i) {
            inst.slacks.tell(inst.solver, i + 1, cs[i], false);
        }
        bool ok = true;
        for (int i = 1; i <= m && ok; ++i) {
            ok = inst.solver.push_constraint(i);
        }
        ok = ok && inst.solver.check(false);
        benchmark::DoNotOptimize(ok);
        pivots += inst.solver.num_pivots();
    }
    state.counters["pivots"] = benchmark::Counter(static_cast<double>(pivots), benchmark::Counter::kIsRate);
    state.counters["pivots/check"] =
        benchmark::Counter(static_cast<double>(pivots), benchmark::Counter::kAvgIterations);
}

// Differences x - y <= c (the bulk of SMT arithmetic).
void BM_SimplexDifferences(benchmark::State &state) { run_batch(state, 2, 1, false); }
BENCHMARK(BM_SimplexDifferences)->Args({100, 300})->Args({400, 1200})->Unit(benchmark::kMillisecond);

// Three terms with coefficients up to 5: the tableau fills in and its
// rationals grow (exact arithmetic, GMP past the machine word).
void BM_SimplexFeasible(benchmark::State &state) { run_batch(state, 3, 5, false); }
BENCHMARK(BM_SimplexFeasible)->Args({20, 40})->Args({40, 80})->Unit(benchmark::kMillisecond);

void BM_SimplexBigCoefficients(benchmark::State &state) { run_batch(state, 3, 5, true); }
BENCHMARK(BM_SimplexBigCoefficients)->Args({20, 40})->Unit(benchmark::kMillisecond);

// Pushes constraints one at a time with a check after each, popping back
// half of the trail at every conflict (the pattern of a DPLL search).
void BM_SimplexIncremental(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0)), m = static_cast<int>(state.range(1));
    auto cs = generate(n, m, 2, 3, false, 777);
    std::mt19937 rng(5);
    for (auto &c : cs) {
        if (rng() % 4 == 0) {
            c.kind = c.kind == LE ? GT : LT; // some constraints contradict the hidden point
        }
    }
    long pivots = 0, checks = 0;
    for (auto _ : state) {
        Instance inst(n);
        for (int i = 0; i < m; ++i) {
            inst.slacks.tell(inst.solver, i + 1, cs[i], false);
        }
        std::vector<int> trail;
        for (int i = 1; i <= m; ++i) {
            trail.push_back(i);
            bool ok = inst.solver.push_constraint(i) && inst.solver.check(true);
            ++checks;
            if (!ok) {
                std::size_t keep = trail.size() / 2;
                while (trail.size() > keep) {
                    inst.solver.pop_constraint();
                    trail.pop_back();
                }
            }
        }
        pivots += inst.solver.num_pivots();
    }
    state.counters["pivots"] = benchmark::Counter(static_cast<double>(pivots), benchmark::Counter::kIsRate);
    state.counters["checks"] = benchmark::Counter(static_cast<double>(checks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimplexIncremental)->Args({40, 200})->Args({100, 500})->Unit(benchmark::kMillisecond);

// Bounded integer systems decided by equality elimination and branch and
// bound.
void BM_LaZBranchAndBound(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    long branches = 0, pivots = 0;
    unsigned seed = 1;
    for (auto _ : state) {
        auto cs = generate(n, n, 3, 7, false, seed++);
        Instance inst(n);
        laz::Solver z(inst.solver, inst.slacks, false, 1);
        int idx = 0;
        for (int v = 1; v <= n; ++v) {
            z.set_integer_var(v);
            for (ConstraintKind k : {GE, LE}) {
                Constraint b;
                b.lhs.add(Number(1L), v);
                b.kind = k;
                b.rhs = Number(k == GE ? -30L : 30L);
                inst.slacks.tell(inst.solver, ++idx, b, true);
            }
        }
        for (auto c : cs) {
            c.lhs.scale(Number(2L));
            c.rhs += 1L; // odd right sides keep the relaxation fractional
            laz::tighten_integer_constraint(c);
            inst.slacks.tell(inst.solver, ++idx, c, true);
        }
        bool ok = true;
        for (int i = 1; i <= idx && ok; ++i) {
            ok = inst.solver.push_constraint(i);
        }
        benchmark::DoNotOptimize(ok ? z.check(100000) : laz::Solver::UNSAT);
        branches += z.num_branches() + z.num_internal_branches();
        pivots += inst.solver.num_pivots() + z.num_internal_pivots();
    }
    state.counters["branches"] = benchmark::Counter(static_cast<double>(branches), benchmark::Counter::kIsRate);
    state.counters["pivots"] = benchmark::Counter(static_cast<double>(pivots), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LaZBranchAndBound)->Arg(10)->Arg(25)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

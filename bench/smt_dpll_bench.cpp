// Google Benchmark of the SMT library's DPLL engine, purely Boolean, on the
// random 3-SAT instances of the SAT solver benchmark (250 variables at clause
// ratio 4.26) and the counter unrolling, each beside the SAT solver on the
// same instances so that the two can be compared run by run. The engine's
// argument: 0 plain, 1 with proofs, 2 with its clause-level preprocessor.
#include <benchmark/benchmark.h>

#include "bench/sat_instances.h"
#include "satsolver/Solver.h"
#include "smt/dpll/DpllSolver.h"

namespace {

// The seeds are fixed, so every caller works on the same four formulas; with 250 variables at
// ratio 4.26 each has about 1065 clauses.
std::vector<satbench::Cnf> random3Sat()
{
    std::vector<satbench::Cnf> v;
    for (uint32_t seed = 1; seed <= 4; seed++) {
        v.push_back(satbench::randomKSat(seed, 250, 4.26));
    }
    return v;
}

// One benchmark iteration loads and solves the whole list, a fresh solver per instance, so the
// reported time is the sum over the instances and includes construction and clause loading.
void runDpll(benchmark::State &state, const std::vector<satbench::Cnf> &instances)
{
    std::uint64_t conflicts = 0;
    for (auto _ : state) {
        for (const auto &cnf : instances) {
            // The solver gets a pointer into this configuration, so it is declared first, to
            // outlive the solver, and filled in before the solver is built.
            qsol::Configuration config;
            config.proof_generation = state.range(0) == 1;
            config.dpll.preprocessor.mode = state.range(0) == 2 ? 1 : 0;
            qsol::DpllSolver s(&config.dpll, nullptr);
            for (int v = 0; v < cnf.vars; v++) {
                s.new_var();
            }
            std::vector<int> lits;
            for (const auto &c : cnf.clauses) {
                lits.clear();
                for (int d : c) {
                    // Input literals are signed and count from 1, solver variables count from 0:
                    // -3 becomes variable 2 negated, 3 becomes variable 2 unnegated.
                    lits.push_back(qsol::mk_lit(std::abs(d) - 1, d < 0));
                }
                s.add_clause(lits, false, false);
            }
            benchmark::DoNotOptimize(s.solve({}));
            conflicts += s.statistics().conflicts;
        }
    }
    // The sum runs over all iterations and instances, and kIsRate divides it by the measured time:
    // 300000 conflicts in 2 s are shown as 150k/s.
    state.counters["conflicts/s"] = benchmark::Counter(static_cast<double>(conflicts), benchmark::Counter::kIsRate);
}

void runSat(benchmark::State &state, const std::vector<satbench::Cnf> &instances)
{
    std::uint64_t conflicts = 0;
    for (auto _ : state) {
        for (const auto &cnf : instances) {
            Lumisat::Solver s(state.range(0) != 0);
            s.phaseSavingMode = 2;
            for (int v = 0; v < cnf.vars; v++) {
                s.newVariable();
            }
            Lumisat::Vector<Lumisat::SatLit> lits;
            bool ok = true;
            for (const auto &c : cnf.clauses) {
                lits.clear();
                for (int d : c) {
                    lits.push(Lumisat::makeLit(std::abs(d) - 1, d < 0));
                }
                // Once a clause is refused, ok stays false, the short circuit keeps the later
                // clauses from the solver, and the search below is skipped.
                ok = ok && s.addProblemClause(lits);
            }
            if (ok) {
                benchmark::DoNotOptimize(s.solveCore());
            }
            conflicts += s.conflicts;
        }
    }
    state.counters["conflicts/s"] = benchmark::Counter(static_cast<double>(conflicts), benchmark::Counter::kIsRate);
}

void BM_DpllRandom3Sat250(benchmark::State &state)
{
    // Being static, the instances are built once, on the first call and outside the timed loop,
    // although the library calls this function again for each argument and while it settles the
    // iteration count.
    static const std::vector<satbench::Cnf> instances = random3Sat();
    runDpll(state, instances);
}
BENCHMARK(BM_DpllRandom3Sat250)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SatSolverRandom3Sat250(benchmark::State &state)
{
    static const std::vector<satbench::Cnf> instances = random3Sat();
    runSat(state, instances);
}
BENCHMARK(BM_SatSolverRandom3Sat250)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DpllCounterBmc(benchmark::State &state)
{
    static const std::vector<satbench::Cnf> instances = {satbench::counterBmc(8, 60, 61),
                                                         satbench::counterBmc(8, 120, 120)};
    runDpll(state, instances);
}
BENCHMARK(BM_DpllCounterBmc)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SatSolverCounterBmc(benchmark::State &state)
{
    // These calls must match those in BM_DpllCounterBmc, or the two engines would be timed on
    // different formulas.
    static const std::vector<satbench::Cnf> instances = {satbench::counterBmc(8, 60, 61),
                                                         satbench::counterBmc(8, 120, 120)};
    runSat(state, instances);
}
BENCHMARK(BM_SatSolverCounterBmc)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

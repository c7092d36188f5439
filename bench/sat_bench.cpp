// Google Benchmark of the SAT solver on generated instances: uniform random
// 3-SAT with 250 variables at clause ratio 4.26 (the hard region) and a
// bounded-model-checking unrolling of a counter. Each run reports the
// conflicts per second of the search as a counter.
#include <benchmark/benchmark.h>

#include "bench/sat_instances.h"
#include "satsolver/SimpSolver.h"
#include "satsolver/Solver.h"

using namespace Lumisat;

namespace {

template <class S>
void load(S& s, const satbench::Cnf& cnf) {
  for (int v = 0; v < cnf.vars; v++) s.newVariable();
  Vector<SatLit> lits;
  for (const auto& c : cnf.clauses) {
    lits.clear();
    for (int d : c) lits.push(makeLit(std::abs(d) - 1, d < 0));
    if (!s.addProblemClause(lits)) return;
  }
}

void runInstances(benchmark::State& state, const std::vector<satbench::Cnf>& instances, bool proof) {
  uint64_t conflicts = 0;
  for (auto _ : state) {
    for (const auto& cnf : instances) {
      Solver s(proof);
      s.phaseSavingMode = 2;
      load(s, cnf);
      benchmark::DoNotOptimize(s.solveCore());
      conflicts += s.conflicts;
    }
  }
  state.counters["conflicts/s"] = benchmark::Counter(static_cast<double>(conflicts), benchmark::Counter::kIsRate);
}

std::vector<satbench::Cnf> random3Sat() {
  std::vector<satbench::Cnf> v;
  for (uint32_t seed = 1; seed <= 4; seed++) v.push_back(satbench::randomKSat(seed, 250, 4.26));
  return v;
}

void BM_Random3Sat250(benchmark::State& state) {
  static const std::vector<satbench::Cnf> instances = random3Sat();
  runInstances(state, instances, state.range(0) != 0);
}
BENCHMARK(BM_Random3Sat250)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CounterBmc(benchmark::State& state) {
  // An unsatisfiable bound (61 needs more than 60 steps) and a satisfiable one.
  static const std::vector<satbench::Cnf> instances = {satbench::counterBmc(8, 60, 61),
                                                      satbench::counterBmc(8, 120, 120)};
  runInstances(state, instances, state.range(0) != 0);
}
BENCHMARK(BM_CounterBmc)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SimplifyingRandom3Sat250(benchmark::State& state) {
  static const std::vector<satbench::Cnf> instances = random3Sat();
  uint64_t conflicts = 0;
  for (auto _ : state) {
    for (const auto& cnf : instances) {
      SimpSolver s;
      load(s, cnf);
      benchmark::DoNotOptimize(s.solveSimplified(true, true));
      conflicts += s.conflicts;
    }
  }
  state.counters["conflicts/s"] = benchmark::Counter(static_cast<double>(conflicts), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimplifyingRandom3Sat250)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

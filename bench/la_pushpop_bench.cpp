// Incremental arithmetic scripts: many rounds of push, a dozen clauses over
// linear atoms, check-sat and pop on one solver, over the rationals and over
// the integers. What a round tells the arithmetic solver goes with its pop,
// so the cost of a round stays flat however many came before.
#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Script.h"

#include <benchmark/benchmark.h>
#include <ostream>
#include <random>
#include <sstream>
#include <string>

using namespace qsol;

namespace {

// k as an SMT-LIB numeral
void numeral(std::ostream &os, long k)
{
    if (k < 0) {
        os << "(- " << -k << ")";
    } else {
        os << k;
    }
}

// rounds of 12 clauses each over 20 variables bounded to [0, 30]
std::string script(bool integer, int rounds, unsigned seed)
{
    std::mt19937 rng(seed);
    std::ostringstream s;
    for (int v = 0; v < 20; ++v) {
        s << "(declare-fun x" << v << " () " << (integer ? "Int" : "Real") << ")(assert (and (<= 0 x" << v
          << ") (<= x" << v << " 30)))";
    }
    static const char *rels[] = {"<=", ">=", "<", "="};
    for (int r = 0; r < rounds; ++r) {
        s << "(push 1)";
        for (int k = 0; k < 12; ++k) {
            const unsigned a = rng() % 20, b = rng() % 20, c = rng() % 20;
            const long ca = 1 + static_cast<long>(rng() % 4), cb = static_cast<long>(rng() % 7) - 3;
            const long rhs = static_cast<long>(rng() % 46) - 5;
            s << "(assert (or (" << rels[rng() % 4] << " (+ (* " << ca << " x" << a << ") (* ";
            numeral(s, cb == 0 ? 1 : cb);
            s << " x" << b << ") x" << c << ") ";
            numeral(s, rhs);
            s << ") (not (= x" << a << " (+ x" << b << " " << r % 5 << ")))))";
        }
        s << "(check-sat)(pop 1)";
    }
    return s.str();
}

void run_script(benchmark::State &state, bool integer)
{
    const std::string text = script(integer, static_cast<int>(state.range(0)), 11);
    for (auto _ : state) {
        Configuration config;
        Environment env(config);
        std::ostringstream out;
        SmtLib2Script runner(env, out);
        std::istringstream in(text);
        runner.run(in);
        benchmark::DoNotOptimize(out.str().size());
    }
    state.counters["rounds/s"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PushPopRational(benchmark::State &state) { run_script(state, false); }
void BM_PushPopInteger(benchmark::State &state) { run_script(state, true); }

} // namespace

BENCHMARK(BM_PushPopRational)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushPopInteger)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Random half-precision scripts whose conversions between words and floats
// tie the two solvers together through many shared bits. Arg: 0 the eager
// floating-point solver (mode 1), 1 the lazy one (mode 0), 2 interpolation
// on (which takes the lazy one); the bit-vector solver is the lazy one in
// all three. The lazy floating-point solver takes the word atoms that reach
// its circuits into its inner engine, so a conversion and the word
// constraints around it are one circuit there.
#include <benchmark/benchmark.h>

#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Script.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string read_script(const char *name)
{
    std::ifstream in(std::string(BVFP_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void run(benchmark::State &state, const char *name)
{
    const std::string script = read_script(name);
    if (script.empty()) {
        state.SkipWithError("script not found");
        return;
    }
    for (auto _ : state) {
        qsol::Configuration config;
        config.theory.bv.eager = false;
        config.theory.fp.mode = state.range(0) == 0 ? 1 : 0;
        config.interpolation = state.range(0) == 2;
        qsol::Environment env(config);
        std::ostringstream out;
        qsol::SmtLib2Script runner(env, out);
        std::istringstream in(script);
        runner.run(in);
        benchmark::DoNotOptimize(out.str());
    }
}

void BM_Random421(benchmark::State &state) { run(state, "random_421.smt2"); }
void BM_Random481(benchmark::State &state) { run(state, "random_481.smt2"); }
void BM_Random501(benchmark::State &state) { run(state, "random_501.smt2"); }
void BM_Random1101(benchmark::State &state) { run(state, "random_1101.smt2"); }
void BM_UfWords(benchmark::State &state) { run(state, "uf_words.smt2"); }
void BM_Random1101Incremental(benchmark::State &state) { run(state, "random_1101_incremental.smt2"); }
void BM_Conversions50(benchmark::State &state) { run(state, "conversions_50.smt2"); }

} // namespace

BENCHMARK(BM_Random421)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Random481)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Random501)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Random1101)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UfWords)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Random1101Incremental)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Conversions50)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();

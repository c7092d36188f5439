// Word-number operations: every result is made unique through the manager,
// so this measures the arithmetic plus the key printing and lookup, at a
// machine-word width and at widths that need multi-word arithmetic.
#include <benchmark/benchmark.h>

#include <vector>

#include "checker/core/utils/WordNumberMgr.h"

namespace {

void BM_PlusTimes(benchmark::State &state) {
  const int width = static_cast<int>(state.range(0));
  WordNumberMgr *mgr = WordNumberMgr_create(nullptr);
  // A fixed pool of operands keeps the manager's table bounded.
  std::vector<WordNumber *> pool;
  WordNumber *seed = WordNumberMgr_not(mgr, WordNumberMgr_integer_to_word_number(mgr, 0, width));
  WordNumber *step = WordNumberMgr_integer_to_word_number(
      mgr, 0x9E3779B97F4A7C15ULL & (width < 64 ? (1ULL << width) - 1 : ~0ULL), width);
  for (int i = 0; i < 256; ++i) {
    seed = WordNumberMgr_times(mgr, WordNumberMgr_plus(mgr, seed, step), step);
    pool.push_back(seed);
  }
  size_t i = 0;
  for (auto _ : state) {
    WordNumber *a = pool[i++ & 255];
    benchmark::DoNotOptimize(WordNumberMgr_plus(mgr, WordNumberMgr_times(mgr, a, step), a));
  }
  WordNumberMgr_destroy(mgr);
}
BENCHMARK(BM_PlusTimes)->Arg(8)->Arg(32)->Arg(64)->Arg(128)->Arg(512);

void BM_ParseConstant(benchmark::State &state) {
  WordNumberMgr *mgr = WordNumberMgr_create(nullptr);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        WordNumberMgr_parsed_string_to_word_number(mgr, "0ud32_4000000000", nullptr));
  }
  WordNumberMgr_destroy(mgr);
}
BENCHMARK(BM_ParseConstant);

} // namespace

BENCHMARK_MAIN();

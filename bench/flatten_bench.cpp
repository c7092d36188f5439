// Flattening of a model with many module instances: a cell module (state and
// input variables, defines over its parameters, assignments, constraints and
// a specification) instantiated n times in a chain, each cell reading two
// variables of its predecessor, read from a temporary file and flattened as
// flatten_hierarchy does (instantiation, flattening, consistency checks,
// type checking, per-variable constraints, property database). Reading the
// file is outside the timed part. Reports instances per second and the
// growth of the process's resident memory per instance.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"

namespace {

std::string make_model(int instances) {
  std::string text =
      "MODULE cell(prev, en)\n"
      "VAR v : boolean; w : boolean; c : 0..7;\n"
      "IVAR go : boolean;\n"
      "DEFINE out := v & prev; busy := c > 3 | en;\n"
      "ASSIGN\n"
      "  init(v) := FALSE;\n"
      "  next(v) := go ? prev : v;\n"
      "  next(w) := busy;\n"
      "  next(c) := busy ? (c + 1) mod 8 : c;\n"
      "INVAR c < 8\n"
      "TRANS next(v) -> prev | out\n"
      "INVARSPEC c <= 7\n"
      "MODULE main\n"
      "VAR\n"
      "  i0 : cell(TRUE, TRUE);\n";
  for (int i = 1; i < instances; ++i) {
    text += "  i" + std::to_string(i) + " : cell(i" + std::to_string(i - 1) + ".v, i" + std::to_string(i - 1) +
            ".w);\n";
  }
  return text;
}

// Resident set size in kilobytes.
long resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    std::getline(status, key);
  }
  return 0;
}

void FlattenInstances(benchmark::State& state) {
  const int instances = static_cast<int>(state.range(0));
  const std::string text = make_model(instances);
  const std::string file = bench_temp_file(text);
  const char* name = file.c_str();

  PellumCore_set_base_identity();
  long memory_kb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PellumEnv* env = PellumEnv_create();
    PellumCore_init(env, nullptr, 0);
    set_input_file(opt_handler(env), name);
    const bool read = Parser_read_model(env, name) == 0;
    const long before = resident_kb();
    state.ResumeTiming();
    const int result = read ? Compile_flatten_main_hierarchy(env, true, false) : 1;
    state.PauseTiming();
    memory_kb = resident_kb() - before;
    if (result != 0) state.SkipWithError("the generated model did not flatten");
    PellumCore_quit(env);
    PellumEnv_destroy(env);
    state.ResumeTiming();
  }
  std::remove(name);
  state.counters["instances/s"] =
      benchmark::Counter(static_cast<double>(instances) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["KB/instance"] = static_cast<double>(memory_kb) / instances;
}
BENCHMARK(FlattenInstances)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

// SAT-based bounded model checking through the shell commands: an
// invariant of a 64-bit counter refuted at bound 100 (by every algorithm
// that can refute), and invariants of a 20-stage pipeline proved by
// induction (a one-step inductive one by the classic check, one that needs
// the whole pipeline by the path-constraint and incremental checks). Each
// iteration reads and sets up the model from scratch; output goes to
// /dev/null. Reports the time per bound where the check walks the bounds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/shell/Shell.h"

namespace {

std::string counter_model() {
  return "MODULE main\nVAR x : unsigned word[64];\nASSIGN\n  init(x) := 0ud64_0;\n"
         "  next(x) := x + 0ud64_1;\nINVARSPEC x != 0ud64_100\n";
}

// Two copies of the data travel down the pipeline; INVARSPEC 0 says every
// stage agrees (inductive), INVARSPEC 1 only the last one.
std::string pipeline_model(int n) {
  auto s = [](int i) { return std::to_string(i); };
  std::string m = "MODULE main\nIVAR\n  in_valid : boolean;\n  in_data : unsigned word[4];\nVAR\n";
  for (int i = 1; i <= n; ++i) m += "  v" + s(i) + " : boolean;\n  d" + s(i) + " : unsigned word[4];\n  e" + s(i) + " : unsigned word[4];\n";
  m += "ASSIGN\n";
  for (int i = 1; i <= n; ++i) {
    m += "  init(v" + s(i) + ") := FALSE;\n  init(d" + s(i) + ") := 0ud4_0;\n  init(e" + s(i) + ") := 0ud4_0;\n";
    if (i == 1) {
      m += "  next(v1) := in_valid;\n  next(d1) := in_valid ? in_data : d1;\n  next(e1) := in_valid ? in_data : e1;\n";
    } else {
      m += "  next(v" + s(i) + ") := v" + s(i - 1) + ";\n  next(d" + s(i) + ") := d" + s(i - 1) + ";\n  next(e" + s(i) +
           ") := e" + s(i - 1) + ";\n";
    }
  }
  m += "INVARSPEC d1 = e1";
  for (int i = 2; i <= n; ++i) m += " & d" + s(i) + " = e" + s(i);
  m += "\nINVARSPEC v" + s(n) + " -> d" + s(n) + " = e" + s(n) + "\n";
  return m;
}

// Reads and sets up the model, runs the check with the output stream sent
// to /dev/null, and fails unless some property ends with the expected
// status. With `bounds`, reports the seconds per bound.
void run_check(benchmark::State& state, const std::string& model, const std::string& check, PropStatus expected,
               int bounds) {
  const std::string file = bench_temp_file(model);
  const std::string read = "read_model -i " + file;
  for (auto _ : state) {
    PellumCore_set_base_identity();
    PellumEnv* env = PellumEnv_create();
    PellumCore_init(env, nullptr, 0);
    Shell_init(env);
    auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    std::FILE* sink = std::fopen("/dev/null", "w");
    StreamMgr_set_output_stream(streams, sink);
    const bool ok = Cmd_execute_line(env, read.c_str()) == 0 && Cmd_execute_line(env, "go_bmc") == 0 &&
                    Cmd_execute_line(env, check.c_str()) == 0;
    auto* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
    bool verdict = false;
    for (int i = 0; i < PropDb_get_size(db); ++i) {
      if (Prop_get_status(PropDb_get_prop_at_index(db, i)) == expected) verdict = true;
    }
    StreamMgr_set_output_stream(streams, stdout);  // closes the sink
    PellumCore_quit(env);
    PellumEnv_destroy(env);
    if (!ok || !verdict) {
      state.SkipWithError("the check did not give the expected verdict");
      break;
    }
  }
  if (bounds > 0) {
    state.counters["s_per_bound"] = benchmark::Counter(
        static_cast<double>(bounds), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
  std::remove(file.c_str());
}

void Counter64Falsification(benchmark::State& state) {
  run_check(state, counter_model(), "check_invar_bmc_inc -a falsification -k 100", Prop_False, 101);
}
void Counter64FalsificationWindow10(benchmark::State& state) {
  run_check(state, counter_model(), "check_invar_bmc_inc -a falsification -K 10 -k 100", Prop_False, 101);
}
void Counter64LtlIncremental(benchmark::State& state) {
  run_check(state, counter_model(), "check_ltlspec_bmc_inc -l X -k 100 -p \"G x != 0ud64_100\"", Prop_False, 101);
}
void Counter64LtlFreshSolvers(benchmark::State& state) {
  run_check(state, counter_model(), "check_ltlspec_bmc -l X -k 100 -p \"G x != 0ud64_100\"", Prop_False, 101);
}
void Counter64ZigZag(benchmark::State& state) {
  run_check(state, counter_model(), "check_invar_bmc_inc -a zigzag -k 100", Prop_False, 101);
}
void Counter64EenSorensson(benchmark::State& state) {
  run_check(state, counter_model(), "check_invar_bmc -a een-sorensson -k 100", Prop_False, 101);
}
void Pipeline20ClassicInduction(benchmark::State& state) {
  run_check(state, pipeline_model(20), "check_invar_bmc -n 0", Prop_True, 0);
}
void Pipeline20PathInduction(benchmark::State& state) {
  run_check(state, pipeline_model(20), "check_invar_bmc -a een-sorensson -k 25 -n 1", Prop_True, 21);
}
void Pipeline20ZigZag(benchmark::State& state) {
  run_check(state, pipeline_model(20), "check_invar_bmc_inc -a zigzag -k 25 -n 1", Prop_True, 21);
}
void Pipeline20DualForward(benchmark::State& state) {
  run_check(state, pipeline_model(20), "check_invar_bmc_inc -a dual -s forward -k 25 -n 1", Prop_True, 21);
}

BENCHMARK(Counter64Falsification)->Unit(benchmark::kMillisecond);
BENCHMARK(Counter64FalsificationWindow10)->Unit(benchmark::kMillisecond);
BENCHMARK(Counter64LtlIncremental)->Unit(benchmark::kMillisecond);
BENCHMARK(Counter64LtlFreshSolvers)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Counter64ZigZag)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Counter64EenSorensson)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Pipeline20ClassicInduction)->Unit(benchmark::kMillisecond);
BENCHMARK(Pipeline20PathInduction)->Unit(benchmark::kMillisecond);
BENCHMARK(Pipeline20ZigZag)->Unit(benchmark::kMillisecond);
BENCHMARK(Pipeline20DualForward)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

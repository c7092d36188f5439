// Diagnosability of a fault behind a 10-stage delay line: a fault bit set by
// an input, ten registers that carry it along, ten observed output bits
// that latch it one after the other, and an unobserved 8-bit counter (30
// state bits, 10 observables). Each iteration builds the twin plant (60
// state bits), loads the condition "fault in one copy, not in the other"
// with its delay counter, encodes and builds the BDD model and checks
// diagnosability forward and backward, once for a delay too short (a
// critical pair with its trace) and once for one long enough (the whole
// reachable twin plant is explored).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/shell/Shell.h"
#include "safety/core/VantorCore.h"
#include "safety/shell/VantorShell.h"

namespace {

std::string delay_line_model(int stages) {
  std::string m = "MODULE main\nVAR\n  fault : boolean;\n  clock : 0..255;\n";
  for (int k = 0; k < stages; ++k) {
    m += "  r" + std::to_string(k) + " : boolean;\n  o" + std::to_string(k) + " : boolean;\n";
  }
  m += "IVAR\n  i : boolean;\nASSIGN\n  init(fault) := FALSE;\n  next(fault) := fault | i;\n";
  m += "  init(clock) := 0;\n  next(clock) := (clock + 1) mod 256;\n";
  for (int k = 0; k < stages; ++k) {
    const std::string s = std::to_string(k);
    const std::string prev_r = k == 0 ? "fault" : "r" + std::to_string(k - 1);
    const std::string prev_o = k == 0 ? "r" + std::to_string(stages - 1) : "o" + std::to_string(k - 1);
    m += "  init(r" + s + ") := FALSE;\n  next(r" + s + ") := " + prev_r + ";\n";
    m += "  init(o" + s + ") := FALSE;\n  next(o" + s + ") := o" + s + " | " + prev_o + ";\n";
  }
  return m;
}

void TwinPlantDelayLine(benchmark::State& state) {
  const int stages = 10;
  const int short_delay = static_cast<int>(state.range(0));
  const int long_delay = 2 * stages + 1;
  const std::string model = bench_temp_file(delay_line_model(stages));
  std::string obs_text;
  for (int k = 0; k < stages; ++k) obs_text += "o" + std::to_string(k) + "\n";
  const std::string obs = bench_temp_file(obs_text);
  const std::string cond = bench_temp_file("CONDITION_L fault\nCONDITION_R !fault\n");
  std::FILE* sink = std::fopen("/dev/null", "w");
  int verdicts = 0;
  for (auto _ : state) {
    for (int delay : {short_delay, long_delay}) {
      PellumCore_set_base_identity();
      PellumEnv* env = PellumEnv_create();
      static const PellumCoreInitPair kPairs[] = {
          {Shell_init, Shell_quit}, {VantorCore_init, VantorCore_quit}, {VantorShell_init, VantorShell_quit}};
      PellumCore_init(env, kPairs, 3);
      auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
      StreamMgr_set_output_stream(streams, sink);
      const std::string d = std::to_string(delay);
      const std::string lines[] = {"read_model -i " + model, "build_twin_plant -o " + obs,
                                   "load_diag_conditions -r -d " + d + " -c " + cond, "go",
                                   "check_diagnosability -d " + d, "check_diagnosability -e backward -d " + d};
      for (const std::string& line : lines) {
        if (Cmd_execute_line(env, line.c_str()) != 0) {
          state.SkipWithError(("failed: " + line).c_str());
          break;
        }
      }
      ++verdicts;
      StreamMgr_release_output_stream(streams);
      StreamMgr_set_output_stream(streams, stdout);
      PellumCore_quit(env);
      PellumEnv_destroy(env);
    }
  }
  state.counters["checks"] = verdicts;
  std::fclose(sink);
  std::remove(model.c_str());
  std::remove(obs.c_str());
  std::remove(cond.c_str());
}
BENCHMARK(TwinPlantDelayLine)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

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
#include <sstream>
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
  std::ostringstream m;
  m << "MODULE main\nVAR\n  fault : boolean;\n  clock : 0..255;\n";
  for (int k = 0; k < stages; ++k) m << "  r" << k << " : boolean;\n  o" << k << " : boolean;\n";
  m << "IVAR\n  i : boolean;\nASSIGN\n  init(fault) := FALSE;\n  next(fault) := fault | i;\n";
  m << "  init(clock) := 0;\n  next(clock) := (clock + 1) mod 256;\n";
  for (int k = 0; k < stages; ++k) {
    std::ostringstream prev_r;
    std::ostringstream prev_o;
    if (k == 0) {
      prev_r << "fault";
      prev_o << "r" << stages - 1;
    } else {
      prev_r << "r" << k - 1;
      prev_o << "o" << k - 1;
    }
    m << "  init(r" << k << ") := FALSE;\n  next(r" << k << ") := " << prev_r.str() << ";\n";
    m << "  init(o" << k << ") := FALSE;\n  next(o" << k << ") := o" << k << " | " << prev_o.str() << ";\n";
  }
  return m.str();
}

void TwinPlantDelayLine(benchmark::State& state) {
  const int stages = 10;
  const int short_delay = static_cast<int>(state.range(0));
  const int long_delay = 2 * stages + 1;
  const std::string model = bench_temp_file(delay_line_model(stages));
  std::ostringstream obs_text;
  for (int k = 0; k < stages; ++k) obs_text << "o" << k << "\n";
  const std::string obs = bench_temp_file(obs_text.str());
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
      std::ostringstream load;
      std::ostringstream fwd;
      std::ostringstream bwd;
      load << "load_diag_conditions -r -d " << delay << " -c " << cond;
      fwd << "check_diagnosability -d " << delay;
      bwd << "check_diagnosability -e backward -d " << delay;
      std::string read = "read_model -i ";
      read += model;
      std::string build = "build_twin_plant -o ";
      build += obs;
      const std::string lines[] = {read, build, load.str(), "go", fwd.str(), bwd.str()};
      for (const std::string& line : lines) {
        if (Cmd_execute_line(env, line.c_str()) != 0) {
          state.SkipWithError(line.c_str());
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

// CTL and LTL model checking of a 12-stage pipeline with 4-bit data (60
// boolean state variables) and an output counter, whose reachable set is
// only complete after a long prefix. Each iteration reads, flattens,
// encodes and builds the model from scratch and checks every CTL and LTL
// property through the shell commands (one LTL property is false, so a
// lasso counterexample is built and printed); the output goes to
// /dev/null. Reports the peak number of BDD nodes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/shell/Shell.h"

namespace {

std::string pipeline_model(int stages) {
  auto s = [](int i) { return std::to_string(i); };
  std::string m = "MODULE main\nIVAR\n  in_valid : boolean;\n  in_data : unsigned word[4];\nVAR\n";
  for (int i = 1; i <= stages; ++i) m += "  v" + s(i) + " : boolean;\n  d" + s(i) + " : unsigned word[4];\n";
  m += "  delivered : 0..15;\nASSIGN\n";
  m += "  init(v1) := FALSE;\n  next(v1) := in_valid;\n  next(d1) := in_valid ? in_data : d1;\n";
  for (int i = 2; i <= stages; ++i) {
    m += "  init(v" + s(i) + ") := FALSE;\n  next(v" + s(i) + ") := v" + s(i - 1) + ";\n";
    m += "  next(d" + s(i) + ") := d" + s(i - 1) + ";\n";
  }
  const std::string last = s(stages);
  m += "  init(delivered) := 0;\n";
  m += "  next(delivered) := v" + last + " & delivered < 15 ? delivered + 1 : delivered;\n";
  m += "SPEC AG (v1 -> AX v2)\n";
  m += "SPEC AG (v3 & d3 = 0ud4_9 -> AX AX (v5 & d5 = 0ud4_9))\n";
  m += "SPEC EF delivered = 15\n";
  m += "SPEC AG EF !v" + last + "\n";
  m += "LTLSPEC G (v1 -> X v2)\n";
  m += "LTLSPEC G (v1 & d1 = 0ud4_3 -> X X (v3 & d3 = 0ud4_3))\n";
  m += "LTLSPEC G (delivered = 15 -> G delivered = 15)\n";
  m += "LTLSPEC F G !v" + last + "\n";
  return m;
}

void CheckPipeline(benchmark::State& state) {
  const int stages = static_cast<int>(state.range(0));
  const std::string file = bench_temp_file(pipeline_model(stages));
  const std::string read = "read_model -i " + file;
  double peak = 0;
  for (auto _ : state) {
    PellumCore_set_base_identity();
    PellumEnv* env = PellumEnv_create();
    PellumCore_init(env, nullptr, 0);
    Shell_init(env);
    bool ok = Cmd_execute_line(env, read.c_str()) == 0 && Cmd_execute_line(env, "go") == 0 &&
              Cmd_execute_line(env, "check_ctlspec -o /dev/null") == 0 &&
              Cmd_execute_line(env, "check_ltlspec -o /dev/null") == 0;
    if (!ok) state.SkipWithError("the pipeline model did not check");
    auto* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
    if (enc != nullptr) {
      DDMgr* dd = BddEnc_get_dd_manager(enc);
      peak = static_cast<double>(DDMgr_get_dd_manager(dd)->statistics().peak_nodes);
    }
    PellumCore_quit(env);
    PellumEnv_destroy(env);
  }
  state.counters["state_bits"] = stages * 5 + 4;
  state.counters["peak_bdd_nodes"] = peak;
  std::remove(file.c_str());
}
BENCHMARK(CheckPipeline)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

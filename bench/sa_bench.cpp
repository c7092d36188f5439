// Fault-tree computation on a system of 5 subsystems of 12 components: the
// system fails when 2 subsystems fail, a subsystem when 2 of its components
// fail. With 60 latched failure variables this gives C(5,2)·C(12,2)² =
// 43,560 minimal cut sets of order 4. Each iteration computes the failure
// configurations, minimises them, lists every cut set (to /dev/null) and
// computes the exact top-event probability on a BDD, which is checked
// against the closed form. Reported: the number of cut sets, the peak BDD
// nodes and the peak resident memory (the cut sets are never stored: both
// stay proportional to the BDDs).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/shell/Shell.h"
#include "engines/core/OmbrelCore.h"
#include "engines/shell/OmbrelShell.h"
#include "safety/core/VantorCore.h"
#include "safety/core/sa/SaPkg.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/ft/FaultTree.h"
#include "safety/core/sa/saBddFt.h"
#include "safety/core/sa/saProb.h"
#include "safety/shell/VantorShell.h"

namespace {

constexpr int kGroups = 5;
constexpr int kPerGroup = 12;
constexpr double kP = 0.01;

std::string var(int g, int c) {
  std::string v("f");
  return v.append(std::to_string(g)).append("_").append(std::to_string(c));
}

std::string model() {
  std::string m = "MODULE main\nVAR\n";
  for (int g = 0; g < kGroups; ++g)
    for (int c = 0; c < kPerGroup; ++c) m.append("  ").append(var(g, c)).append(" : boolean;\n");
  m.append("ASSIGN\n");
  for (int g = 0; g < kGroups; ++g)
    for (int c = 0; c < kPerGroup; ++c) {
      const std::string v = var(g, c);
      m.append("  init(").append(v).append(") := FALSE;\n  next(").append(v).append(") := case ");
      m.append(v).append(" : TRUE; TRUE : {TRUE, FALSE}; esac;\n");
    }
  m.append("DEFINE\n");
  for (int g = 0; g < kGroups; ++g)
    for (int c = 0; c < kPerGroup; ++c) m.append("  fm_").append(var(g, c)).append(" := ").append(var(g, c)).append(";\n");
  for (int g = 0; g < kGroups; ++g) {
    m.append("  sub").append(std::to_string(g)).append(" := count(");
    for (int c = 0; c < kPerGroup; ++c) m.append(c == 0 ? "" : ", ").append(var(g, c));
    m.append(") >= 2;\n");
  }
  m.append("  top := count(");
  for (int g = 0; g < kGroups; ++g) m.append(g == 0 ? "sub" : ", sub").append(std::to_string(g));
  m.append(") >= 2;\n");
  return m;
}

std::string task() {
  std::string t = "<tressel>\n<fmlist>\n";
  for (int g = 0; g < kGroups; ++g)
    for (int c = 0; c < kPerGroup; ++c) {
      t.append("<fm name=\"fm_").append(var(g, c)).append("\" nominal_value=\"FALSE\" probability=\"0.01\" history=\"");
      t.append(var(g, c)).append("\"/>\n");
    }
  return t.append("</fmlist>\n</tressel>\n");
}

double closed_form() {
  const double q = 1 - kP;
  const double sub = 1 - (std::pow(q, kPerGroup) + kPerGroup * kP * std::pow(q, kPerGroup - 1));
  const double qs = 1 - sub;
  return 1 - (std::pow(qs, kGroups) + kGroups * sub * std::pow(qs, kGroups - 1));
}

void FaultTree60Events(benchmark::State& state) {
  const std::string model_file = bench_temp_file(model());
  const std::string task_file = bench_temp_file(task());
  PellumCore_set_base_identity();
  static const PellumCoreInitPair kPairs[] = {{Shell_init, Shell_quit},
                                              {OmbrelCore_init, OmbrelCore_quit},
                                              {OmbrelShell_init, OmbrelShell_quit},
                                              {VantorCore_init, VantorCore_quit},
                                              {VantorShell_init, VantorShell_quit}};
  PellumEnv* env = PellumEnv_create();
  PellumCore_init(env, kPairs, 5);
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  std::FILE* sink = std::fopen("/dev/null", "w");
  StreamMgr_set_output_stream(streams, sink);
  const std::string set_task = std::string("set sa_tressel_task_file ").append(task_file);
  const std::string read = std::string("read_model -i ").append(model_file);
  if (Cmd_execute_line(env, set_task.c_str()) != 0 || Cmd_execute_line(env, read.c_str()) != 0 ||
      Cmd_execute_line(env, "go") != 0 || Sa_prepare_analysis(env, SA_ENGINE_BDD, true, true, false, false) != 0) {
    state.SkipWithError("the model did not build");
  } else {
    DDMgr* dd = BddEnc_get_dd_manager(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
    double p = 0;
    int cut_sets = 0;
    const bool with_tree = state.range(0) != 0;
    for (auto _ : state) {
      Prop* prop = Prop_create_from_string(env, "top", Prop_Invar);
      Prop_set_environment_fsms(env, prop);
      FaultTree* tree = nullptr;
      bdd_ptr f = nullptr;
      compute_fault_tree_bdd(env, prop, false, false, with_tree, false, false, false, -1, nullptr, "", &tree, &f);
      if (with_tree) {
        cut_sets = ft_list_length(ft_get_children(tree));
        p = compute_ft_probability(env, Sa_get_task(env), tree, true, false, nullptr);
      } else {
        // The failure-state set is the event's structure function.
        p = bdd_probability_fresh(env, f, Sa_get_task(env));
        cut_sets = -1;
      }
      bdd_free(dd, f);
      Prop_destroy(prop);
    }
    if (std::fabs(p - closed_form()) > 1e-12) state.SkipWithError("probability differs from the closed form");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["cut_sets"] = cut_sets;
    state.counters["probability"] = p;
    state.counters["peak_bdd_nodes"] = static_cast<double>(DDMgr_get_dd_manager(dd)->statistics().peak_nodes);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
  StreamMgr_release_output_stream(streams);
  StreamMgr_set_output_stream(streams, stdout);
  std::fclose(sink);
  PellumCore_quit(env);
  PellumEnv_destroy(env);
  std::remove(model_file.c_str());
  std::remove(task_file.c_str());
}
// Argument 0: cut sets listed and probability of the failure-state BDD;
// 1: the fault tree built as well and its probability computed.
BENCHMARK(FaultTree60Events)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

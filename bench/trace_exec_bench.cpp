// BDD trace execution on the fuzzer circuits of ../shared/bench/circuits:
// for every circuit whose invariant fails (its ref.tsv), the model is read
// from its SMV file and built, IC3 finds a counterexample, and the values of
// every define (the circuit's AND gates) are computed into the trace as
// printing it would. Timed: re-executing that trace with the complete BDD
// executor ("BddComplete/cNNN") and completing it with the partial BDD
// executor ("BddPartial/cNNN"). Counters: the trace's steps, the gates, and
// whether the execution succeeded (1) or not (0).
//
//   trace_exec_bench [--circuits DIR] [--only cNNN]... [benchmark flags]
//
// Circuits whose counterexample does not assign every variable (a trace
// engine may leave inputs outside the property's cone out) are reported as
// skipped.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/trace/exec/TraceExecutor.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/shell/Shell.h"
#include "engines/core/OmbrelCore.h"
#include "engines/shell/OmbrelShell.h"

#ifndef CIRCUITS_DIR
#define CIRCUITS_DIR "../shared/bench/circuits"
#endif

#include "CircuitReference.h"

namespace {

struct FailingCircuit {
  std::string name;  // cNNN
  int latches = 0, inputs = 0, ands = 0;
};

std::vector<FailingCircuit> failing_circuits(const std::string& dir, const std::set<std::string>& only) {
  std::vector<FailingCircuit> out;
  for (const Circuit& r : read_circuit_reference(dir)) {
    if (r.verdict != "false") continue;
    FailingCircuit c{r.file.substr(0, r.file.rfind('.')), r.latches, r.inputs, r.ands};
    if (only.empty() || only.count(c.name) != 0) out.push_back(c);
  }
  return out;
}

// A shell with the engines layer, its output to /dev/null, the circuit
// built and its counterexample registered with every define value.
class Session {
 public:
  explicit Session(const std::string& model) {
    static const PellumCoreInitPair kPairs[] = {
        {Shell_init, Shell_quit}, {OmbrelCore_init, OmbrelCore_quit}, {OmbrelShell_init, OmbrelShell_quit}};
    PellumCore_set_base_identity();
    env_ = PellumEnv_create();
    PellumCore_init(env_, kPairs, 3);
    streams_ = PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER);
    sink_ = std::fopen("/dev/null", "w");
    StreamMgr_set_output_stream(streams_, sink_);
    const std::string read = "read_model -i " + model;
    for (const char* line : {read.c_str(), "go", "set default_trace_plugin 7", "check_invar_ic3"}) {
      if (Cmd_execute_line(env_, line) != 0) {
        error_ = std::string("\"") + line + "\" failed";
        return;
      }
    }
    TraceMgr* traces = PellumEnv_get<TraceMgr>(env_, ENV_TRACE_MGR);
    if (TraceMgr_get_size(traces) == 0) {
      error_ = "no counterexample";
      return;
    }
    trace_ = TraceMgr_get_trace_at_index(traces, TraceMgr_get_size(traces) - 1);
    Trace_evaluate_defines(trace_);
    auto* sexp = PellumEnv_get<SexpFsm>(env_, ENV_SEXP_FSM);
    if (!Trace_is_complete(trace_, SexpFsm_get_vars_list(sexp), false)) {
      error_ = "the counterexample does not assign every variable";
      return;
    }
    language_ = NodeSeq_copy(SexpFsm_get_symbols_list(sexp));
    complete_ = TraceMgr_get_complete_trace_executor(traces, "bdd");
    partial_ = TraceMgr_get_partial_trace_executor(traces, "bdd");
    if (complete_ == nullptr || partial_ == nullptr) {
      error_ = "no BDD executor";
      return;
    }
    for (TraceExecutorBase* e : {static_cast<TraceExecutorBase*>(complete_), static_cast<TraceExecutorBase*>(partial_)}) {
      TraceExecutorBase_set_output_stream(e, sink_);
      TraceExecutorBase_set_error_stream(e, sink_);
    }
  }
  ~Session() {
    if (language_ != nullptr) NodeSeq_destroy(language_);
    StreamMgr_release_output_stream(streams_);  // closes the sink
    StreamMgr_set_output_stream(streams_, stdout);
    PellumCore_quit(env_);
    PellumEnv_destroy(env_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::string& error() const { return error_; }
  int length() const { return Trace_get_length(trace_); }
  bool run_complete() {
    int n = 0;
    return CompleteTraceExecutor_execute(complete_, trace_, &n);
  }
  bool run_partial() {
    int n = 0;
    Trace* done = PartialTraceExecutor_execute(partial_, trace_, language_, &n);
    if (done == nullptr) return false;
    Trace_destroy(done);
    return true;
  }

 private:
  PellumEnv* env_ = nullptr;
  StreamMgr* streams_ = nullptr;
  std::FILE* sink_ = nullptr;
  Trace* trace_ = nullptr;
  NodeSeq* language_ = nullptr;
  CompleteTraceExecutor* complete_ = nullptr;
  PartialTraceExecutor* partial_ = nullptr;
  std::string error_;
};

void Execute(benchmark::State& state, const std::string& model, const FailingCircuit& c, bool partial) {
  Session session(model);
  if (!session.error().empty()) {
    state.SkipWithError(session.error().c_str());
    for (auto _ : state) {
    }
    return;
  }
  bool ok = false;
  for (auto _ : state) ok = partial ? session.run_partial() : session.run_complete();
  state.counters["steps"] = session.length();
  state.counters["ands"] = c.ands;
  state.counters["ok"] = ok ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = CIRCUITS_DIR;
  std::set<std::string> only;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--circuits") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only.insert(argv[++i]);
    } else {
      rest.push_back(argv[i]);
    }
  }
  const std::vector<FailingCircuit> circuits = failing_circuits(dir, only);
  if (circuits.empty()) {
    std::fprintf(stderr, "trace_exec_bench: no failing circuit in %s/ref.tsv\n", dir.c_str());
    return 1;
  }
  for (const FailingCircuit& c : circuits) {
    const std::string model = dir + "/" + c.name + ".smv";
    for (bool partial : {false, true}) {
      benchmark::RegisterBenchmark((std::string(partial ? "BddPartial/" : "BddComplete/") + c.name).c_str(),
                                   [model, c, partial](benchmark::State& s) { Execute(s, model, c, partial); })
          ->Unit(benchmark::kMillisecond);
    }
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// CTL model checking on a 16-client round-robin arbiter: a token walks over
// the clients, a pending request is granted when the token is at its
// client, and requests stay up until granted. The model (36 state bits) is
// read, encoded and built outside the timed part; each iteration evaluates
// every CTL property of the model (liveness of every client, mutual
// exclusion, reachability) with the fixpoints of the CTL evaluator, and
// reports the peak number of BDD nodes of the decision-diagram package.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/shell/Shell.h"

namespace {

std::string arbiter_model(int clients) {
  const std::string last = std::to_string(clients - 1);
  std::string m = "MODULE main\nVAR\n  tok : 0.." + last + ";\n";
  for (int c = 0; c < clients; ++c) {
    const std::string i = std::to_string(c);
    m += "  r" + i + " : boolean;\n  g" + i + " : boolean;\n";
  }
  m += "ASSIGN\n  init(tok) := 0;\n";
  m += "  next(tok) := case tok = " + last + " : 0; TRUE : tok + 1; esac;\n";
  for (int c = 0; c < clients; ++c) {
    const std::string i = std::to_string(c);
    m += "  init(g" + i + ") := FALSE;\n";
    m += "  next(g" + i + ") := r" + i + " & tok = " + i + ";\n";
    m += "  next(r" + i + ") := case g" + i + " : FALSE; r" + i + " : TRUE; TRUE : {FALSE, TRUE}; esac;\n";
  }
  for (int c = 0; c < clients; ++c) {
    const std::string i = std::to_string(c);
    m += "SPEC AG (r" + i + " -> AF g" + i + ")\n";
  }
  for (int c = 0; c + 1 < clients; ++c) {
    m += "SPEC AG !(g" + std::to_string(c) + " & g" + std::to_string(c + 1) + ")\n";
  }
  m += "SPEC AG EF tok = 0\n";
  m += "SPEC EF (g0 & E [ !g1 U g" + last + " ])\n";
  m += "SPEC AG (g0 -> AX AX !g0)\n";
  return m;
}

void CtlArbiter(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  const std::string text = arbiter_model(clients);
  const std::string file = bench_temp_file(text);
  const char* name = file.c_str();

  PellumCore_set_base_identity();
  PellumEnv* env = PellumEnv_create();
  PellumCore_init(env, nullptr, 0);
  Shell_init(env);
  const std::string read = std::string("read_model -i ") + name;
  if (Cmd_execute_line(env, read.c_str()) != 0 || Cmd_execute_line(env, "go") != 0) {
    state.SkipWithError("the arbiter model did not build");
  } else {
    auto* fsm = PellumEnv_get<BddFsm>(env, ENV_BDD_FSM);
    auto* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
    auto* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
    DDMgr* dd = BddEnc_get_dd_manager(enc);
    bdd_free(dd, BddFsm_get_fair_states(fsm));  // fairness and reachability once, untimed
    bdd_free(dd, BddFsm_get_reachable_states(fsm));
    int holding = 0;
    for (auto _ : state) {
      holding = 0;
      for (int k = 0; k < PropDb_get_size(db); ++k) {
        Prop* p = PropDb_get_prop_at_index(db, k);
        if (Prop_get_type(p) != Prop_Ctl) continue;
        bdd_ptr sat = eval_ctl_spec(fsm, enc, Prop_get_expr_core(p), nullptr);
        bdd_ptr init = BddFsm_get_init(fsm);
        holding += bdd_entailed(dd, init, sat) ? 1 : 0;
        bdd_free(dd, init);
        bdd_free(dd, sat);
      }
    }
    state.counters["properties_true"] = holding;
    state.counters["peak_bdd_nodes"] =
        static_cast<double>(DDMgr_get_dd_manager(dd)->statistics().peak_nodes);
  }
  PellumCore_quit(env);
  PellumEnv_destroy(env);
  std::remove(name);
}
BENCHMARK(CtlArbiter)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Compositional checking (see crmcMc.h). A violation found on a reduced
// model is real when the cone has reached its fixpoint or when the
// counterexample replays on the whole model (BDD trace execution);
// otherwise it is spurious and the cone grows. The engines' own reports on
// a reduced model are not shown (a "false" there may prove spurious): the
// verdict is the one left in the property.
#include "engines/core/crmc/crmcMc.h"

#include <memory>
#include <string>
#include <vector>

#include "checker/core/bmc/sbmc/sbmc.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/ltl/ltl.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/BDDPartialTraceExecutor.h"
#include "checker/core/trace/exec/TraceExecutor.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/crmc/CrmcData.h"
#include "engines/core/crmc/ProofGraph.h"
#include "engines/core/crmc/ProofGraphParser.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/qsolbmc/QsolBmcCheck.h"
#include "engines/core/quorin/enc/QsolEnc.h"

namespace {

// Runs compositional checks over a proof graph, one problem per node.
// Crmc_check_ltlspec_compositional() parses the file, builds the graph, refuses it if a structural
// check fails, and passes each generated problem to Crmc_check_node(). That function repeats
// rounds of one engine, whose answer is reduced to a Run, until it can store a status in the
// node's property. The printing and graph-checking commands share the structural checks and the
// walk over the nodes but run no engine. The integer results tell whether the command went
// through, not whether the properties hold.
constexpr char kSeparator[] = "--------------------------------------------------------------------------\n";

OStream* out_of(PellumEnv* env) { return StreamMgr_get_output_ostream(streams_of(env)); }

enum Outcome { kHolds = 0, kViolated = 1, kInconclusive = 2 };

// Starts as inconclusive, so an engine that settles nothing needs no special case. The trace may
// be null even for a violation, for example when counterexamples are switched off; whoever
// receives it must register it or pass it to drop().
struct Run {
  int outcome = kInconclusive;
  Trace* trace = nullptr;  // the counterexample (registered for the bounded engines)
};

Run run_bdd(CrmcData* p, Prop* prop) {
  PellumEnv* env = p->env;
  SexpFsm* fsm = CrmcData_get_sexp_fsm(p);
  Prop_set_scalar_sexp_fsm(prop, fsm);
  Prop_set_bdd_fsm(prop, CrmcData_get_bdd_fsm(p));
  // The forward options are set only when the machine has no compassion constraints and the option
  // selects that algorithm. A non-null saved then means there is something to restore.
  const bool el_fwd = SexpFsm_get_compassion(fsm) == nullptr && get_oreg_justice_emptiness_bdd_algorithm(env) == 1;
  char* saved = el_fwd ? BddFsm_EL_fwd_set_options(env, 15) : nullptr;
  Ltl_StructCheckLtlSpec* check = Ltl_StructCheckLtlSpec_create(env, prop);
  // Runs after the return value is set, so the checker is still alive for the explanation below,
  // and the options are put back even when the function is left early by an exception.
  const ScopeExit release([&] {
    Ltl_StructCheckLtlSpec_destroy(check);
    if (saved != nullptr) BddFsm_EL_fwd_restore_options(env, 15, saved);
  });
  Ltl_StructCheckLtlSpec_build(check);
  Ltl_StructCheckLtlSpec_check(check);
  Run r;
  // Any status but Prop_True counts as a violation, so this engine never gives kInconclusive.
  r.outcome = Prop_get_status(prop) == Prop_True ? kHolds : kViolated;
  if (r.outcome == kViolated && get_counter_examples(env)) {
    r.trace = Ltl_StructCheckLtlSpec_explain(check, SexpFsm_get_symbols_list(fsm));
  }
  return r;
}

// Reads back what a bounded engine left in the property. A status that is neither true nor false
// keeps the initial kInconclusive.
Run bounded_result(CrmcData* p, Prop* prop) {
  Run r;
  if (Prop_get_status(prop) == Prop_True) {
    r.outcome = kHolds;
  } else if (Prop_get_status(prop) == Prop_False) {
    r.outcome = kViolated;
    if (get_counter_examples(p->env) && Prop_get_trace(prop) > 0) {
      // The property numbers traces from 1 and the manager indexes them from 0, so trace 3 is
      // fetched at index 2; a number of 0 or less means there is no trace.
      r.trace = TraceMgr_get_trace_at_index(PellumEnv_get<TraceMgr>(p->env, ENV_TRACE_MGR), Prop_get_trace(prop) - 1);
    }
  }
  return r;
}

// The property needs its scalar, boolean and BE machines set before the engine starts.
// Crmc_check_ltlspec_compositional() fills in be_enc for this technique alone.
Run run_bmc(CrmcData* p, Prop* prop) {
  Prop_set_scalar_sexp_fsm(prop, CrmcData_get_sexp_fsm(p));
  Prop_set_be_fsm(prop, CrmcData_get_be_fsm(p));
  Prop_set_bool_sexp_fsm(prop, CrmcData_get_bool_sexp_fsm(p));
  Sbmc_zigzag_incr(p->env, prop, p->bound, true, true);
  return bounded_result(p, prop);
}

Run run_smt(CrmcData* p, Prop* prop) {
  Prop_set_scalar_sexp_fsm(prop, CrmcData_get_sexp_fsm(p));
  // Built on the BDD encoder for this one run and kept until the result has been read.
  QsolBmcEnc owned(p->bdd_enc);
  Qsol_Sbmc_zigzag_incr(p->env, owned.enc, prop, p->bound, false, false);
  return bounded_result(p, prop);
}

// Whether the counterexample replays on the whole model.
bool replays_on_model(CrmcData* p, Trace* trace) {
  PellumEnv* env = p->env;
  // The environment's own machine is used here, not the reduced one of the problem; replaying on
  // the reduced machine would tell nothing about the whole model.
  auto* model = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  BddFsm* fsm = FsmBuilder_create_bdd_fsm(PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER), p->bdd_enc, model,
                                          get_partition_method(env));
  BDDPartialTraceExecutor* exec = BDDPartialTraceExecutor_create(fsm, p->bdd_enc);
  int steps = 0;
  // Only the existence of a completed trace matters; it is destroyed below, and the caller goes on
  // with the trace it passed in.
  Trace* complete = PartialTraceExecutor_execute(exec, trace, SexpFsm_get_symbols_list(model), &steps);
  // The executor was created from the machine, so it goes first.
  TraceExecutor_destroy(exec);
  BddFsm_destroy(fsm);
  if (complete == nullptr) return false;
  Trace_destroy(complete);
  return true;
}

// Registered traces belong to the trace manager and are left alone; null is accepted.
void drop(Trace* t) {
  if (t != nullptr && !Trace_is_registered(t)) Trace_destroy(t);
}

// Every node's problem, in node-list order; the callback sees each.
template <class F>
void for_each_problem(PellumEnv* env, ProofGraph* graph, F&& f) {
  auto* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  // Counted from 1 over the whole node list, so a node's number does not depend on what the
  // callback does with the nodes before it.
  int number = 0;
  for (ProofNode* n : graph->nodes) {
    ++number;
    Prop* prop = PropDb_get_prop_at_index(db, PropDb_get_prop_name_index(db, n->name));
    // The problem lives for one turn only. A callback must not keep the pointer; results that have
    // to last go into the property.
    const std::unique_ptr<CrmcData, void (*)(CrmcData*)> p(CrmcData_create(env, prop, graph), CrmcData_destroy);
    f(p.get(), n, number);
  }
}

struct Checks {
  bool zero_found;
  std::vector<Node*> zero_loop;
  bool unit_failed;
  std::vector<Node*> unit_loop;
  std::vector<Node*> units;
};

// Both checks run whatever the first one finds, so that callers can report both kinds of loop at
// once.
Checks structural_checks(ProofGraph* graph) {
  Checks c;
  c.zero_found = ProofGraph_find_zero_delay_loop(graph, &c.zero_loop);
  c.unit_failed = ProofGraph_check_unit_delay_arcs(graph, &c.unit_loop, &c.units);
  return c;
}

}  // namespace

// Settles one node. The caller must have set bdd_enc, which the replay uses whatever the
// technique, and be_enc for CRMC_BMC. The loop ends with a status in problem->prop; a spurious
// violation is the one case that starts another round, with a deeper cone.
void Crmc_check_node(CrmcData* problem, int technique) {
  PellumEnv* env = problem->env;
  for (;;) {
    // The result is not used: the machine for the current depth is asked for here, ahead of the
    // muted block, and the engine functions ask for it again.
    CrmcData_get_sexp_fsm(problem);
    Run r;
    {
      // The engine works on a temporary property made from the subgoal, so its status on a reduced
      // model does not touch problem->prop. At the end of the block the output is unmuted first
      // and the property destroyed after it, before any message below.
      const std::unique_ptr<Prop, void (*)(Prop*)> held(Prop_create_with_type(env, problem->subgoal, Prop_Ltl),
                                                        Prop_destroy);
      Prop* prop = held.get();
      const StreamMgrMutedOutput quiet(streams_of(env));
      switch (technique) {
        case CRMC_BDD: r = run_bdd(problem, prop); break;
        case CRMC_BMC: r = run_bmc(problem, prop); break;
        case CRMC_SMT: r = run_smt(problem, prop); break;
        default: ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "Tecnique not supported!");
      }
    }
    // A proof is accepted at any cone depth; only violations have to be confirmed.
    if (r.outcome == kHolds) {
      Prop_set_status(problem->prop, Prop_True);
      return;
    }
    // Comes from the bounded engines only. The cone is not grown, as the bound is what ran out.
    if (r.outcome == kInconclusive) {
      OStream_printf(out_of(env), "-- Cannot check the property at current bound, ");
      OStream_printf(out_of(env), "try to increment the SAT/SMT bound\n");
      Prop_set_status(problem->prop, Prop_Unchecked);
      return;
    }
    // At the fixpoint the replay, which builds a machine for the whole model, is skipped. Without
    // a trace there is nothing to replay, so with counterexamples off the cone grows until a
    // proof, an inconclusive run or the fixpoint ends the loop.
    const bool real = problem->coi_fixpoint || (r.trace != nullptr && replays_on_model(problem, r.trace));
    if (real) {
      Prop_set_status(problem->prop, Prop_False);
      if (r.trace != nullptr) {
        auto* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
        // Registered before its id is stored, so that the property refers to a trace the manager
        // holds. Traces of the bounded engines are there already and must not be entered twice.
        if (!Trace_is_registered(r.trace)) TraceMgr_register_trace(traces, r.trace);
        Prop_set_trace(problem->prop, Trace_get_id(r.trace));
      }
      return;
    }
    // Must come before the next round, which starts with a new Run and loses this pointer.
    drop(r.trace);
    if (get_counter_examples(env)) {
      OStream_printf(out_of(env), "-- Counterexample is SPURIOUS at COI depth %d\n", problem->coi_depth);
    } else {
      OStream_printf(out_of(env), "-- Since you choosed not to build counter ");
      OStream_printf(out_of(env), "examples and the COI is not at fixpoint I ");
      OStream_printf(out_of(env), "have to increment the COI depth. \n");
    }
    // Done after the message, which names the depth that gave the spurious counterexample.
    CrmcData_increase_coi_depth(problem);
  }
}

// Returns 1 when parsing, building the graph or a structural check fails, and then no property has
// been checked. A 0 means the walk was completed, even if some properties turned out false or
// stayed unchecked.
int Crmc_check_ltlspec_compositional(PellumEnv* env, std::FILE* file, int technique) {
  const std::unique_ptr<ProofGraphParser, void (*)(ProofGraphParser*)> reader(ProofGraphParser_create(env),
                                                                              ProofGraphParser_destroy);
  if (!ProofGraphParser_parse(reader.get(), file)) return 1;
  const std::unique_ptr<ProofGraph, void (*)(ProofGraph*)> held_graph(Crmc_build_proof_graph(env, reader.get()),
                                                                      ProofGraph_destroy);
  ProofGraph* graph = held_graph.get();
  if (graph == nullptr) return 1;
  const Checks c = structural_checks(graph);
  // Both reports come before the return, so a graph with both faults shows them in one run.
  if (c.zero_found) Crmc_print_zero_delay_report(env, true, c.zero_loop, false);
  if (c.unit_failed) Crmc_print_unit_delay_report(env, true, c.unit_loop, c.units, false);
  if (c.zero_found || c.unit_failed) return 1;
  for_each_problem(env, graph, [&](CrmcData* p, ProofNode*, int) {
    // Problems with another status are passed over and get no verdict from here.
    if (p->status != CRMC_GENERATED) return;
    p->bdd_enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
    if (technique == CRMC_BMC) p->be_enc = PellumEnv_get<BeEnc>(env, ENV_BE_ENCODER);
    Crmc_check_node(p, technique);
  });
  return 0;
}

// Writes each problem to its own file, or to the error stream when pattern is null. Nothing is
// generated from a graph that fails a structural check; the result is then 1.
int Crmc_print_problems(PellumEnv* env, ProofGraph* graph, bool verbose, const char* pattern) {
  StreamMgr* s = streams_of(env);
  MasterPrinter* wff = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  Logger* log = PellumEnv_get<Logger>(env, ENV_LOGGER);
  if (verbose) {
    Logger_log(log, "%s", kSeparator);
    ProofGraph_print(graph, wff, Logger_get_stream(log));
    Logger_log(log, "%s", kSeparator);
  }
  const Checks c = structural_checks(graph);
  StreamMgr_print_error(s, "%s", kSeparator);
  Crmc_print_zero_delay_report(env, c.zero_found, c.zero_loop, true);
  StreamMgr_print_error(s, "%s%s", kSeparator, kSeparator);
  if (c.unit_failed) {
    Crmc_print_unit_delay_report(env, true, c.unit_loop, c.units, true);
    StreamMgr_print_error(s, "%s", kSeparator);
    return 1;
  }
  Crmc_print_unit_delay_report(env, false, c.unit_loop, c.units, true);
  StreamMgr_print_error(s, "%s", kSeparator);
  if (c.zero_found) return 1;
  int result = 0;
  for_each_problem(env, graph, [&](CrmcData* p, ProofNode* n, int number) {
    std::FILE* out = StreamMgr_get_error_stream(s);
    std::string file;
    if (pattern != nullptr) {
      // With the pattern "out" the second node goes to out_2.smv.
      file = std::string(pattern) + "_" + std::to_string(number) + ".smv";
      if (verbose) {
        Logger_nlog(log, wff, "%s-- Problem number %d: %N\nGenerated into file ", kSeparator, number, n->name);
        Logger_log(log, "\"%s\"\n", file.c_str());
      }
      out = std::fopen(file.c_str(), "w");
      if (out == nullptr) {
        StreamMgr_print_error(s, "Unable to open file \"%s\".\n", file.c_str());
        // Leaves the callback only: later problems are still written, and the failure is kept in
        // result.
        result = 1;
        return;
      }
    }
    const CString name(MasterPrinter_node_to_string(wff, n->name));
    std::fprintf(out, "%s-- Problem number %d: %s\n\n", kSeparator, number, name != nullptr ? name.get() : "");
    CrmcData_print(p, out);
    std::fputs(kSeparator, out);
    // Closing can fail when buffered text cannot be written, so it counts towards the result. The
    // error stream is not ours to close and is only flushed.
    if (pattern != nullptr && std::fclose(out) != 0) result = 1;
    if (pattern == nullptr) std::fflush(out);
  });
  return result;
}

int Crmc_check_proof_graph(PellumEnv* env, ProofGraph* graph) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "%s", kSeparator);
  std::FILE* err = StreamMgr_get_error_stream(s);
  ProofGraph_print(graph, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), err);
  StreamMgr_print_error(s, "%s%s", kSeparator, kSeparator);
  const Checks c = structural_checks(graph);
  Crmc_print_zero_delay_report(env, c.zero_found, c.zero_loop, true);
  StreamMgr_print_error(s, "%s%s", kSeparator, kSeparator);
  Crmc_print_unit_delay_report(env, c.unit_failed, c.unit_loop, c.units, true);
  StreamMgr_print_error(s, "%s", kSeparator);
  // The empty callback is enough here: the walk itself creates and destroys the problem of each
  // node.
  for_each_problem(env, graph, [](CrmcData*, ProofNode*, int) {});
  return c.zero_found ? 1 : 0;
}

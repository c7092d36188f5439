// The SMT-based fault-tree engine (see saQsolFt.h).
#include "safety/core/sa/saQsolFt.h"

#include <cassert>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/qsolbmc/QsolBmcCheck.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/exec/SMTTraceExecutor.h"
#include "safety/core/sa/saBoundedFt.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

StreamMgr* streams_of(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

// A satisfiable search: the registered counterexample of bound b.
Trace* counterexample(SaBoundedFt& run, SexpFsm* fsm, QsolEnc* enc, int b) {
  PellumEnv* env = run.env();
  TraceMgr* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  const int index = QsolBmc_register_trace(fsm, enc, TRACE_TYPE_CNTEXAMPLE, "QSOL BMC counterexample", b);
  Trace* trace = TraceMgr_get_trace_at_index(traces, index);
  OStream* out = StreamMgr_get_output_ostream(streams_of(env));
  if (opt_verbose_level_above(env, 0)) {
    OStream_printf(out, "-- ");
    Mc_print_specification_header(out, run.search(), get_prop_print_method(env));
    OStream_printf(out, "is false, a counter-example of size %d exists\n", b);
    if (opt_verbose_level_above(env, 1)) {
      OStream_printf(out, "-- as demonstrated by the following execution sequence\n");
      TraceMgr_execute_plugin(traces, nullptr, TraceMgr_get_default_plugin(traces), index);
    }
  }
  Prop_set_status(run.search(), Prop_False);
  Prop_set_trace(run.search(), index + 1);
  return trace;
}

// A satisfiable search at bound b: the failures of the model shrunk to a
// set that is minimal for reaching the target at b. The failures off in
// the model are held off (in the caller's backtrack frame); then each
// failure still on is tried off: where the target is still reached it is
// held off too, else it belongs to the set. Those trials read no model
// (building one is the dear part of a satisfiable answer). Blocking only
// the supersets of each set found takes one search per minimal cut set,
// not one per failure configuration above it. The solver is left with a
// model of the minimal set.
void shrink_failures(QsolEnc* enc, ExprMgr* em, NodeSeq* vars, int b) {
  auto off_at_b = [&](Node* v) { return ExprMgr_not(em, QsolBmc_expr_at_time(em, v, b)); };
  std::vector<Node*> on;
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    Node* value = QsolEnc_get_var_value_as_expr(enc, v, b);
    if (value != nullptr && node_get_type(value) == TRUEEXP) {
      on.push_back(v);
    } else {
      QsolEnc_assert_expr(enc, off_at_b(v));
    }
  }
  if (on.empty()) return;  // the model at hand is that of the empty set
  for (Node* v : on) {
    QsolEnc_push_backtrack_point(enc);
    QsolEnc_assert_expr(enc, off_at_b(v));
    const bool without = QsolEnc_solve(enc) == QSOL_SAT;
    QsolEnc_pop_backtrack_point(enc);
    if (without) QsolEnc_assert_expr(enc, off_at_b(v));
  }
  // The frame holds the target, every failure held off, and so a model of
  // exactly the failures kept.
  [[maybe_unused]] const qsol_result again = QsolEnc_solve(enc);
  assert(again == QSOL_SAT);
}

}  // namespace

int find_mcs_qsol_bmc_invar(PellumEnv* env, Prop* prop, bool minimise, int k, int l, int max_cut_sets,
                            bool build_tree, bool order, bool traces, bool /*probability*/, int failures,
                            std::FILE* /*out*/, const char* prefix, FaultTree** out_tree, bdd_ptr* out_bdd) {
  SaBoundedOptions o = sa_bounded_options(k, l, max_cut_sets, build_tree, order, traces, false, failures, prefix);
  o.bdd_states = false;
  o.minimise = minimise;
  bool ok = true;
  SaBoundedFt run(env, prop, FSM_TYPE_SEXP | FSM_TYPE_BOOL_SEXP, o, &ok);
  if (!ok) return 1;
  if (NodeSeq_is_empty(run.failure_vars())) {
    StreamMgr_print_error(streams_of(env), "\nWarning: no failure variables in current model\n");
  }
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(run.work());
  if (fsm == nullptr) fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  QsolBmcUnrolling u(env, fsm);
  QsolEnc* enc = u.enc;
  Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  OStream* out = StreamMgr_get_output_ostream(streams_of(env));
  bool more = true;
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  for (int b = 0; b <= k && more; ++b) {
    u.extend_to(b);
    // The cut sets found are blocked at b in a frame of the bound, each
    // once: the target of every search is the event alone.
    QsolEnc_push_backtrack_point(enc);
    std::size_t blocked = 0;
    auto block_new = [&] {
      for (; blocked < run.cut_sets().size(); ++blocked) {
        Node* cs = run.cut_sets()[blocked];
        QsolEnc_assert_expr(enc, QsolBmc_expr_at_time(em, sa_make_not(nm, cs), b));
      }
    };
    block_new();
    for (;;) {
      Prop_set_status(run.search(), Prop_Unchecked);
      if (opt_verbose_level_above(env, 0)) {
        Logger_log(logger, "\nGenerating BMC invariant problem for falsification incremental algorithm.\n");
      }
      QsolEnc_push_backtrack_point(enc);
      QsolEnc_assert_expr(enc, QsolBmc_expr_at_time(em, run.tle(), b));
      if (QsolEnc_solve(enc) == QSOL_SAT) {
        if (minimise) shrink_failures(enc, em, run.failure_vars(), b);
        Trace* trace = counterexample(run, fsm, enc, b);
        QsolEnc_pop_backtrack_point(enc);
        more = run.take_last_config(trace);
        if (!more) break;
        block_new();
        continue;
      }
      if (opt_verbose_level_above(env, 0)) {
        OStream_printf(out, "-- no counterexample found for ");
        Mc_print_specification_header(out, run.search(), get_prop_print_method(env));
        OStream_printf(out, "up to %d\n", b);
      }
      QsolEnc_pop_backtrack_point(enc);
      break;
    }
    QsolEnc_pop_backtrack_point(enc);
  }
  if (more) run.print_exhausted();
  return run.finish(6, out_tree, out_bdd);
}

int find_mcs_qsol_bmc_ltl(PellumEnv* env, const char* text, bool minimise, int k, int l, int max_cut_sets,
                          bool build_tree, bool order, bool traces, bool /*probability*/, bool ic3_completeness,
                          std::FILE* /*out*/, const char* prefix, FaultTree** out_tree, bdd_ptr* out_bdd) {
  StreamMgr* streams = streams_of(env);
  if (ic3_completeness) {
    StreamMgr_print_error(streams, "Error: the IC3 completeness check of LTL cut sets is not available\n");
    return 1;
  }
  Node* tree = sa_parse_text(env, "!(" + std::string(text) + ")", "LTLWFF ");
  if (tree == nullptr || node_get_type(tree) != LTLWFF) {
    StreamMgr_print_error(streams, "\nInternal Parsing Error in ComputeFaultTreeBmc function\n");
    return 1;
  }
  // The negated event is a property of its own (as for the other engines,
  // not added to the database), with the environment's machines.
  Prop* prop = Prop_create_with_type(env, car(tree), Prop_Ltl);
  Prop_set_environment_fsms(env, prop);
  struct PropGuard {
    Prop* p;
    ~PropGuard() { Prop_destroy(p); }
  } guard{prop};
  SaBoundedOptions o = sa_bounded_options(k, l, max_cut_sets, build_tree, order, traces, false, -1, prefix);
  o.bdd_states = false;
  o.minimise = minimise;
  o.ltl_event = true;
  bool ok = true;
  SaBoundedFt run(env, prop, FSM_TYPE_SEXP | FSM_TYPE_BOOL_SEXP, o, &ok);
  if (!ok) return 1;
  if (NodeSeq_is_empty(run.failure_vars())) {
    StreamMgr_print_error(streams, "\nWarning: no failure variables in current model\n");
  }
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(run.work());
  if (fsm == nullptr) fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  QsolBmcEnc owned(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
  QsolEnc* enc = owned.enc;
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  QsolLtlSearch search(env, enc, fsm, Prop_get_flattened_expr(run.search(), SexpFsm_get_symb_table(fsm)));
  if (!search.usable()) return 1;
  OStream* out = StreamMgr_get_output_ostream(streams);
  TraceMgr* trace_mgr = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  bool more = true;
  for (int b = 0; b <= k && more; ++b) {
    for (;;) {
      Prop_set_status(run.search(), Prop_Unchecked);
      std::vector<Node*> blocked;
      for (Node* cs : run.cut_sets()) blocked.push_back(QsolBmc_without_set_values(nm, cs));
      Trace* trace = search.find(b, blocked, "SA QSOL BMC Counterexample");
      if (trace == nullptr) {
        // Every loop is searched at once, so there is no loop to name.
        OStream_printf(out, "-- no counterexample found with bound %d\n", b);
        break;
      }
      OStream_printf(out, "-- ");
      Mc_print_specification_header(out, run.search(), get_prop_print_method(env));
      OStream_printf(out, "is false\n");
      if (get_counter_examples(env)) {
        OStream_printf(out, "-- as demonstrated by the following execution sequence\n");
        TraceMgr_execute_plugin(trace_mgr, nullptr, TraceMgr_get_default_plugin(trace_mgr), Trace_get_id(trace) - 1);
      }
      Prop_set_status(run.search(), Prop_False);
      Prop_set_trace(run.search(), Trace_get_id(trace));
      more = run.take_last_config(trace);
      if (!more) break;
    }
  }
  if (more) run.print_exhausted();
  return run.finish(6, out_tree, out_bdd);
}

int sa_qsol_reach_trace(PellumEnv* env, SexpFsm* fsm, Node* target, int k, const char* description) {
  if (fsm == nullptr) fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  Node* plain = QsolBmc_without_set_values(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), target);
  QsolBmcUnrolling u(env, fsm);
  for (int b = 0; b <= k; ++b) {
    u.extend_to(b);
    QsolEnc_push_backtrack_point(u.enc);
    QsolEnc_assert_expr(u.enc, QsolBmc_expr_at_time(em, plain, b));
    const bool found = QsolEnc_solve(u.enc) == QSOL_SAT;
    const int index = found ? QsolBmc_register_trace(fsm, u.enc, TRACE_TYPE_CNTEXAMPLE, description, b) : -1;
    QsolEnc_pop_backtrack_point(u.enc);
    if (found) return index;
  }
  return -1;
}

// The SMT-based fault-tree engine (see saQsolFt.h).
#include "safety/core/sa/saQsolFt.h"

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
  for (int b = 0; b <= k && more; ++b) {
    u.extend_to(b);
    for (;;) {
      Prop_set_status(run.search(), Prop_Unchecked);
      if (opt_verbose_level_above(env, 0)) {
        Logger_log(logger, "\nGenerating BMC invariant problem for falsification incremental algorithm.\n");
      }
      QsolEnc_push_backtrack_point(enc);
      QsolEnc_assert_expr(enc, QsolBmc_expr_at_time(em, run.target_expr(), b));
      if (QsolEnc_solve(enc) == QSOL_SAT) {
        Trace* trace = counterexample(run, fsm, enc, b);
        QsolEnc_pop_backtrack_point(enc);
        more = run.take_last_config(trace);
        if (!more) break;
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

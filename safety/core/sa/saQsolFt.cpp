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
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/exec/SMTTraceExecutor.h"
#include "safety/core/sa/saBoundedFt.h"

namespace {

StreamMgr* streams_of(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

// Membership in a set-valued expression, made a formula over single values:
// x in (c ? A : B) is c ? x in A : x in B, and x in A union B is
// x in A | x in B, and x in v for a single value v is x = v. Nondeterministic assignments whose cases choose among
// sets ("next(f) := case f : TRUE; TRUE : {TRUE, FALSE}; esac") become
// formulas the SMT encoding takes. Only boolean connectives are descended.
Node* distribute_setin(NodeMgr* nm, Node* x, Node* set) {
  switch (node_get_type(set)) {
    case UNION:
      return NodeMgr_find_node(nm, OR, distribute_setin(nm, x, car(set)), distribute_setin(nm, x, cdr(set)));
    case CASE:
    case IFTHENELSE: {
      Node* branch = car(set);
      if (node_get_type(branch) != COLON) break;
      Node* then_part = NodeMgr_find_node(nm, COLON, car(branch), distribute_setin(nm, x, cdr(branch)));
      return NodeMgr_find_node(nm, node_get_type(set), then_part, distribute_setin(nm, x, cdr(set)));
    }
    case FAILURE: return set;
    default: break;
  }
  return NodeMgr_find_node(nm, EQUAL, x, set);
}

// Whether a value (through its cases) may be a set.
bool has_set_value(Node* v) {
  if (v == nullptr) return false;
  switch (node_get_type(v)) {
    case UNION: return true;
    case CASE: case IFTHENELSE:
      return node_get_type(car(v)) == COLON && (has_set_value(cdr(car(v))) || has_set_value(cdr(v)));
    default: return false;
  }
}

Node* without_set_values(NodeMgr* nm, Node* e) {
  if (e == nullptr) return e;
  switch (node_get_type(e)) {
    case SETIN: return distribute_setin(nm, car(e), cdr(e));
    case EQDEF: case EQUAL:
      return has_set_value(cdr(e)) ? distribute_setin(nm, car(e), cdr(e)) : e;
    case AND: case OR: case NOT: case IMPLIES: case IFF: case XOR: case XNOR:
      return NodeMgr_find_node(nm, node_get_type(e), without_set_values(nm, car(e)), without_set_values(nm, cdr(e)));
    case CASE: case IFTHENELSE: case COLON:
      return NodeMgr_find_node(nm, node_get_type(e), without_set_values(nm, car(e)), without_set_values(nm, cdr(e)));
    default: return e;
  }
}

struct EncGuard {
  QsolEnc* enc;
  ~EncGuard() { QsolEnc_destroy(enc); }
};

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
  QsolEnc* enc = QsolBmc_create_enc(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
  EncGuard guard{enc};
  QsolEnc_reset(enc);
  QsolEnc_assert_expr(enc, without_set_values(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR),
                                              QsolBmc_init_at_time_zero(enc, fsm)));
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* frame = without_set_values(nm, Qsol_fsm_transition_frame(env, fsm));
  Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  OStream* out = StreamMgr_get_output_ostream(streams_of(env));
  bool more = true;
  for (int b = 0; b <= k && more; ++b) {
    if (b > 0) QsolEnc_assert_expr(enc, QsolBmc_expr_at_time(em, frame, b - 1));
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

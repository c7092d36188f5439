// Incremental cone-of-influence checking (see IcoiMc.h).
//
// The loop: build the scalar FSM of the model's hierarchy over the cone of
// the property at depth d, check the property on it with the verification
// engine, and stop on "true" or on a counterexample the execution engine
// can replay on the whole model (mode 0) or on every larger cone up to the
// cone's fixpoint (mode 1). A counterexample that does not replay is
// spurious: the depth grows, until the cone stops growing. The engines'
// own reports on a cone are not shown: a verdict is printed once, when it
// is final (a cone's "false" may still prove spurious).
//
// On models with fairness constraints the cone of an LTL property also
// holds the cones of the fairness conditions, so that a lasso found on a
// reduced model fixes the values the fairness conditions read and stays
// fair once the whole model completes it.
#include "engines/core/icoimc/IcoiMc.h"

#include <cstring>
#include <string>

#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/sbmc/sbmc.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileCone.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/ltl/ltl.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/trace/exec/BDDPartialTraceExecutor.h"
#include "checker/core/trace/exec/SATTraceExecutor.h"
#include "checker/core/trace/exec/TraceExecutor.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/qsolbmc/QsolBmcCheck.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/exec/SMTTraceExecutor.h"
#include "engines/core/quorin/quorinOpt.h"

namespace {

constexpr char kLayer[] = "inc_coi_det_layer";
constexpr char kArtifacts[] = "Artifacts Class";
// The theories a model must stay within for the interpolant mode.
constexpr int kInterpolationTheories = 25;

// The verification record of one call.
struct Record {
  PellumEnv* env;
  Prop* prop;
  SexpFsm* whole;
  SymbTable* st;
  FlatHierarchy* hierarchy;
  FsmBuilder* builder;
  TraceMgr* traces;
  BddEnc* bdd_enc;
  BeEnc* be_enc;
  int depth = 0;
  int bound;
  int verification;
  int execution;
  int mode;

  OStream* out() const { return StreamMgr_get_output_ostream(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER)); }
  StreamMgr* streams() const { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }
  bool counter_examples() const { return get_counter_examples(env); }
  int partition_method() const { return get_partition_method(env); }
};

// The scalar FSM over the cone of the property at a depth.
struct Cone {
  SexpFsm* fsm = nullptr;
  bool fixpoint = false;
};

Cone build_cone(Record& r, int depth) {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(r.env, ENV_NODE_MGR);
  Node* expr = Prop_get_simplified_expr(r.prop);
  Node* justice = FlatHierarchy_get_justice(r.hierarchy);
  Node* compassion = FlatHierarchy_get_compassion(r.hierarchy);
  if (Prop_get_type(r.prop) == Prop_Ltl && (justice != nullptr || compassion != nullptr)) {
    expr = NodeMgr_find_node(nm, CONS, expr, NodeMgr_find_node(nm, CONS, justice, compassion));
  }
  Cone c;
  Set_t vars = Compile_get_expr_cone(r.st, r.hierarchy, expr, depth, &c.fixpoint);
  c.fsm = FsmBuilder_create_scalar_sexp_fsm(r.builder, r.hierarchy, vars);
  Set_release(vars);
  return c;
}

// ---------------------------------------------------------------------------
// The temporary BE FSM of the SAT engines

struct BeFsmPair {
  BeFsm* be = nullptr;
  BoolSexpFsm* boolean = nullptr;
};

BeFsmPair inc_coi_build_be_fsm(Record& r, SexpFsm* fsm) {
  SymbLayer* layer = SymbTable_create_layer(r.st, kLayer, SYMB_LAYER_POS_BOTTOM);
  SymbTable_add_layer_to_class(r.st, kLayer, kArtifacts);
  BeFsmPair p;
  p.boolean = FsmBuilder_create_bool_sexp_fsm(r.builder, SexpFsm_get_hierarchy(fsm), SexpFsm_get_vars(fsm),
                                              r.bdd_enc, layer);
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(r.bdd_enc), kLayer);
  BaseEnc_commit_layer(r.be_enc, kLayer);
  BaseEnc_commit_layer(r.bdd_enc, kLayer);
  p.be = BeFsm_create_from_sexp_fsm(r.be_enc, p.boolean);
  return p;
}

void inc_coi_release_be_fsm(Record& r, BeFsmPair& p) {
  if (BaseEnc_layer_occurs(r.be_enc, kLayer)) BaseEnc_remove_layer(r.be_enc, kLayer);
  if (BaseEnc_layer_occurs(r.bdd_enc, kLayer)) BaseEnc_remove_layer(r.bdd_enc, kLayer);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(r.bdd_enc);
  if (BaseEnc_layer_occurs(bool_enc, kLayer)) BaseEnc_remove_layer(bool_enc, kLayer);
  SymbTable_remove_layer_from_class(r.st, kLayer, kArtifacts);
  SymbTable_remove_layer(r.st, SymbTable_get_layer(r.st, kLayer));
  if (p.be != nullptr) BeFsm_destroy(p.be);
  if (p.boolean != nullptr) BoolSexpFsm_destroy(p.boolean);
  p = BeFsmPair{};
}

// ---------------------------------------------------------------------------
// Trace executors

struct Executor {
  PartialTraceExecutor* exec = nullptr;
  BddFsm* bdd = nullptr;
  BeFsmPair be;
  SexpFsm* copy = nullptr;
  QsolEnc* enc = nullptr;
};

Executor inc_coi_executor_factory(Record& r, SexpFsm* fsm) {
  Executor e;
  switch (r.execution) {
    case ICOI_ENGINE_BDD:
      e.bdd = FsmBuilder_create_bdd_fsm(r.builder, r.bdd_enc, fsm, r.partition_method());
      e.exec = BDDPartialTraceExecutor_create(e.bdd, r.bdd_enc);
      break;
    case ICOI_ENGINE_SAT:
      e.be = inc_coi_build_be_fsm(r, fsm);
      e.exec = SATPartialTraceExecutor_create(e.be.be, r.be_enc, r.bdd_enc, false);
      break;
    case ICOI_ENGINE_SMT:
      e.copy = SexpFsm_copy(fsm);
      e.enc = QsolBmc_create_enc(r.bdd_enc);
      e.exec = SMTPartialTraceExecutor_create(e.copy, e.enc, false);
      break;
    default: break;
  }
  return e;
}

void inc_coi_executor_cleanup(Record& r, Executor& e) {
  if (e.exec != nullptr) TraceExecutor_destroy(e.exec);
  if (e.be.be != nullptr) inc_coi_release_be_fsm(r, e.be);
  if (e.copy != nullptr) SexpFsm_destroy(e.copy);
  if (e.enc != nullptr) QsolEnc_destroy(e.enc);
  if (e.bdd != nullptr) BddFsm_destroy(e.bdd);
  e = Executor{};
}

// A complete trace of the FSM compatible with the trace, or null.
Trace* execute_on(Record& r, SexpFsm* fsm, const Trace* trace) {
  Executor e = inc_coi_executor_factory(r, fsm);
  int steps = 0;
  Trace* complete = PartialTraceExecutor_execute(e.exec, trace, SexpFsm_get_symbols_list(fsm), &steps);
  inc_coi_executor_cleanup(r, e);
  return complete;
}

// ---------------------------------------------------------------------------
// Verification engines on a reduced FSM

enum class Outcome { True, False, Undecided };

struct Result {
  Outcome outcome = Outcome::Undecided;
  Trace* trace = nullptr;
};

void warn_no_counterexample(Record& r) {
  OStream_printf(r.out(), "WARNING: Property has been found false at COI(%d), ", r.depth);
  OStream_printf(r.out(), "but counter-example generation is disabled.\n");
}

// The outcome of a bounded engine's status; the registered trace when false.
Result bounded_outcome(Record& r, const char* engine) {
  Result res;
  switch (Prop_get_status(r.prop)) {
    case Prop_True: res.outcome = Outcome::True; break;
    case Prop_False:
      if (r.counter_examples() && Prop_get_trace(r.prop) > 0) {
        res.outcome = Outcome::False;
        res.trace = TraceMgr_get_trace_at_index(r.traces, Prop_get_trace(r.prop) - 1);
      } else {
        warn_no_counterexample(r);
      }
      break;
    default:
      OStream_printf(r.out(), "%s based model-checking could not determine if the", engine);
      OStream_printf(r.out(), " property is either true or false up to bound %d\n", r.bound);
      break;
  }
  return res;
}

Result verify_sat(Record& r, SexpFsm* fsm) {
  // The property gives its reduced FSMs back and the temporary layer goes
  // also when the engine ends the command with an error (a model with
  // compassion): left behind, the next check met a stale layer and crashed.
  BeFsmPair p = inc_coi_build_be_fsm(r, fsm);
  const ScopeExit release([&] {
    Prop_set_be_fsm(r.prop, nullptr);
    Prop_set_bool_sexp_fsm(r.prop, nullptr);
    inc_coi_release_be_fsm(r, p);
  });
  Prop_set_be_fsm(r.prop, p.be);
  Prop_set_bool_sexp_fsm(r.prop, p.boolean);
  {
    const StreamMgrMutedOutput quiet(r.streams());
    if (Prop_get_type(r.prop) == Prop_Ltl) {
      Sbmc_zigzag_incr(r.env, r.prop, r.bound, true, true);
    } else {
      Bmc_GenSolveInvarDual(r.env, r.prop, r.bound, 1);
    }
  }
  return bounded_outcome(r, "SAT");
}

Result verify_smt(Record& r) {
  if (Prop_get_type(r.prop) == Prop_Ltl) {
    QsolEnc* enc = QsolBmc_create_enc(r.bdd_enc);
    {
      const StreamMgrMutedOutput quiet(r.streams());
      Qsol_Sbmc_zigzag_incr(r.env, enc, r.prop, r.bound, false, true);
    }
    QsolEnc_destroy(enc);
    return bounded_outcome(r, "SMT");
  }
  Trace* trace = nullptr;
  {
    const StreamMgrMutedOutput quiet(r.streams());
    Qsol_Bmc_solve_invar(r.env, r.prop, r.bdd_enc, r.bound, &trace);
  }
  if (Prop_get_status(r.prop) == Prop_False && r.counter_examples() && trace != nullptr) {
    Result res;
    res.outcome = Outcome::False;
    res.trace = trace;
    return res;
  }
  if (trace != nullptr) Trace_destroy(trace);
  return bounded_outcome(r, "SMT");
}

Result verify_bdd(Record& r, SexpFsm* fsm) {
  BddFsm* bdd = FsmBuilder_create_bdd_fsm(r.builder, r.bdd_enc, fsm, r.partition_method());
  Prop_set_bdd_fsm(r.prop, bdd);
  BddFsm_destroy(bdd);
  Result res;
  NodeSeq* symbols = SexpFsm_get_symbols_list(fsm);
  if (Prop_get_type(r.prop) == Prop_Ltl) {
    const bool el_fwd = SexpFsm_get_compassion(fsm) == nullptr && get_oreg_justice_emptiness_bdd_algorithm(r.env) == 1;
    char* saved = el_fwd ? BddFsm_EL_fwd_set_options(r.env, 15) : nullptr;
    Ltl_StructCheckLtlSpec* check = Ltl_StructCheckLtlSpec_create(r.env, r.prop);
    const ScopeExit release([&] {
      Ltl_StructCheckLtlSpec_destroy(check);
      if (saved != nullptr) BddFsm_EL_fwd_restore_options(r.env, 15, saved);
    });
    {
      const StreamMgrMutedOutput quiet(r.streams());
      Ltl_StructCheckLtlSpec_build(check);
      Ltl_StructCheckLtlSpec_check(check);
    }
    if (Prop_get_status(r.prop) == Prop_True) {
      res.outcome = Outcome::True;
    } else if (r.counter_examples()) {
      res.outcome = Outcome::False;
      res.trace = Ltl_StructCheckLtlSpec_explain(check, symbols);
    } else {
      warn_no_counterexample(r);
    }
  } else {
    Trace* trace = nullptr;
    {
      const StreamMgrMutedOutput quiet(r.streams());
      check_invariant(r.env, r.prop, get_check_invar_strategy(r.env), &trace, true, symbols);
    }
    if (Prop_get_status(r.prop) == Prop_True) {
      res.outcome = Outcome::True;
    } else if (r.counter_examples() && trace != nullptr) {
      res.outcome = Outcome::False;
      res.trace = trace;
    } else {
      if (trace != nullptr) Trace_destroy(trace);
      warn_no_counterexample(r);
    }
  }
  Prop_set_bdd_fsm(r.prop, nullptr);
  return res;
}

// The bounded engines register (and print) the counterexamples they find on
// a reduced model themselves: for the time of their check, every trace they
// register is first completed into a run of the whole model (a lasso keeps
// its loop), so that no trace of a cone alone is left in the trace manager.
// A trace that cannot be completed (its loop cannot close on the whole
// model) stays as it is: found spurious, it is taken back.
struct CompleteRegistered {
  TraceMgr* traces;
  explicit CompleteRegistered(Record& r) : traces(r.traces) {
    PellumEnv* env = r.env;
    const bool lasso = Prop_get_type(r.prop) == Prop_Ltl;
    TraceMgr_set_registration_completion(
        traces, [env, lasso](const Trace* t) { return QsolBmc_completed_copy(env, t, lasso); });
  }
  ~CompleteRegistered() { TraceMgr_set_registration_completion(traces, {}); }
  CompleteRegistered(const CompleteRegistered&) = delete;
  CompleteRegistered& operator=(const CompleteRegistered&) = delete;
};

Result verify_on(Record& r, SexpFsm* fsm) {
  Prop_set_scalar_sexp_fsm(r.prop, fsm);
  if (r.verification == ICOI_ENGINE_SAT || r.verification == ICOI_ENGINE_SMT) {
    CompleteRegistered complete(r);
    return r.verification == ICOI_ENGINE_SAT ? verify_sat(r, fsm) : verify_smt(r);
  }
  switch (r.verification) {
    case ICOI_ENGINE_SAT: return verify_sat(r, fsm);
    case ICOI_ENGINE_SMT: return verify_smt(r);
    default: return verify_bdd(r, fsm);
  }
}

void drop(Trace* trace) {
  if (trace != nullptr && !Trace_is_registered(trace)) Trace_destroy(trace);
}

// Validation of a counterexample found at the current depth.
enum class Replay { Confirmed, Spurious, ConeClosed };

// Confirmed: *complete is a trace of the whole model (the found one is
// dropped). ConeClosed (mode 1): the trace replays on every cone up to the
// fixpoint, yet the whole model cannot complete it (variables outside the
// cone cannot follow its loop).
Replay validate(Record& r, Trace* found, Trace** complete) {
  *complete = nullptr;
  if (r.mode == ICOI_EXEC_INCREMENTAL) {
    for (int d = r.depth + 1;; ++d) {
      Cone c = build_cone(r, d);
      Trace* replayed = execute_on(r, c.fsm, found);
      SexpFsm_destroy(c.fsm);
      if (replayed == nullptr) return Replay::Spurious;
      Trace_destroy(replayed);
      OStream_printf(r.out(), "-- Trace executes @ bound %d\n", d);
      if (c.fixpoint) {
        OStream_printf(r.out(), "-- Reached fixpoint %d\n", d);
        break;
      }
    }
  }
  Trace* replayed = execute_on(r, r.whole, found);
  if (replayed != nullptr && Trace_is_registered(found)) {
    // Registered by a bounded engine, hence completed on registration when
    // it could be: a run of the whole model is the counterexample itself;
    // one that is not gives way to the executor's completion.
    if (QsolBmc_trace_is_whole_run(r.env, found)) {
      Trace_destroy(replayed);
      *complete = found;
      return Replay::Confirmed;
    }
    if (TraceMgr_withdraw_last_trace(r.traces, found)) {
      Prop_set_trace(r.prop, 0);
      *complete = replayed;
      return Replay::Confirmed;
    }
  }
  if (replayed != nullptr) {
    *complete = replayed;
    drop(found);
    return Replay::Confirmed;
  }
  return r.mode == ICOI_EXEC_INCREMENTAL ? Replay::ConeClosed : Replay::Spurious;
}

void report(Record& r, Outcome outcome, Trace* trace) {
  OStream* out = r.out();
  OStream_printf(out, "-- Property ");
  Prop_print(r.prop, out, get_prop_print_method(r.env));
  if (outcome == Outcome::True) {
    Prop_set_status(r.prop, Prop_True);
    OStream_printf(out, " is true\n");
    return;
  }
  if (!Trace_is_registered(trace)) {
    trace = QsolBmc_complete_trace(r.env, trace, Prop_get_type(r.prop) == Prop_Ltl);
    TraceMgr_register_trace(r.traces, trace);
  }
  Prop_set_status(r.prop, Prop_False);
  OStream_printf(out, " is false\n");
  OStream_printf(out, "-- as demonstrated by the following execution sequence\n");
  Prop_set_trace(r.prop, Trace_get_id(trace));
  Trace_set_desc(trace, "Incremental COI counter-example");
  Trace_set_type(trace, TRACE_TYPE_CNTEXAMPLE);
  TraceMgr_execute_plugin(r.traces, nullptr, -1, -1);
}

bool supported(Record& r) {
  const PropType type = Prop_get_type(r.prop);
  if (type == Prop_Ltl || type == Prop_Invar) return true;
  const char* text = r.verification == ICOI_ENGINE_BDD ? "Only INVAR & LTL BDD based check is supported yet\n"
                     : r.verification == ICOI_ENGINE_SAT ? "Only INVAR and LTL SAT based check is supported yet\n"
                                                          : "Only INVAR and LTL SMT based check is supported yet\n";
  StreamMgr_print_error(r.streams(), "%s", text);
  return false;
}

bool known_engine(int e) { return e == ICOI_ENGINE_BDD || e == ICOI_ENGINE_SAT || e == ICOI_ENGINE_SMT; }

}  // namespace

int IcoiMc_parse_engine(const char* name) {
  if (name == nullptr) return 0;
  if (std::strcmp(name, "bdd") == 0 || std::strcmp(name, "1") == 0) return ICOI_ENGINE_BDD;
  if (std::strcmp(name, "sat") == 0 || std::strcmp(name, "2") == 0) return ICOI_ENGINE_SAT;
  if (std::strcmp(name, "smt") == 0 || std::strcmp(name, "4") == 0) return ICOI_ENGINE_SMT;
  return 0;
}

int inc_coi_verify_property(PellumEnv* env, Prop* prop, int bound, int verification_engine, int execution_engine,
                            int execution_mode) {
  if (Prop_get_status(prop) != Prop_Unchecked) {
    // Decided before (by this or another engine): not checked again, but its
    // verdict is said, as the other checks of a selected property do.
    const PropStatus status = Prop_get_status(prop);
    if (status == Prop_True || status == Prop_False) {
      OStream* out = StreamMgr_get_output_ostream(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER));
      OStream_printf(out, "-- Property ");
      Prop_print(prop, out, get_prop_print_method(env));
      OStream_printf(out, status == Prop_True ? " is true\n" : " is false\n");
    }
    return 0;
  }
  Record r{env,
           prop,
           PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM),
           PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE),
           PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY),
           PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER),
           PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR),
           PellumEnv_has_value(env, ENV_BDD_ENCODER) ? PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER) : nullptr,
           PellumEnv_has_value(env, ENV_BE_ENCODER) ? PellumEnv_get<BeEnc>(env, ENV_BE_ENCODER) : nullptr,
           0,
           bound,
           verification_engine,
           execution_engine,
           execution_mode};
  if (!known_engine(verification_engine)) {
    StreamMgr_print_error(r.streams(), "Verification engine not supported\n");
    return 1;
  }
  if (!known_engine(execution_engine)) {
    StreamMgr_print_error(r.streams(), "Unknown execution engine\n");
    return 1;
  }
  if (execution_mode == ICOI_EXEC_UNSAT_CORE || execution_mode == ICOI_EXEC_INTERPOLANT) {
    if (execution_mode == ICOI_EXEC_INTERPOLANT && Fsm_check_theory(env, r.whole, kInterpolationTheories) != 0) {
      return 1;
    }
    StreamMgr_print_error(r.streams(), "Trace validation by %s is currently disabled\n",
                          execution_mode == ICOI_EXEC_UNSAT_CORE ? "unsat cores" : "interpolants");
    return 1;
  }
  if (execution_mode != ICOI_EXEC_WHOLE_MODEL && execution_mode != ICOI_EXEC_INCREMENTAL) {
    StreamMgr_print_error(r.streams(), "Unknown execution mode %d\n", execution_mode);
    return 1;
  }
  if (!supported(r)) return 1;
  if (r.whole == nullptr || r.bdd_enc == nullptr ||
      ((verification_engine == ICOI_ENGINE_SAT || execution_engine == ICOI_ENGINE_SAT) && r.be_enc == nullptr)) {
    StreamMgr_print_error(r.streams(), "The model must be built before incremental COI checking.\n");
    return 1;
  }

  // The property's FSMs are the reduced ones while the check runs, and the
  // environment's again (computed on demand) afterwards.
  const ScopeExit restore([&] { Prop_set_scalar_sexp_fsm(prop, nullptr); });

  for (;;) {
    OStream_printf(r.out(), "-- Using COI(%d) variables\n", r.depth);
    Cone c = build_cone(r, r.depth);
    Prop_set_status(prop, Prop_Unchecked);
    Result res = verify_on(r, c.fsm);
    if (res.outcome == Outcome::Undecided) {
      SexpFsm_destroy(c.fsm);
      OStream_printf(r.out(), "-- Cannot verify the property at COI(%d)\n", r.depth);
      break;
    }
    if (res.outcome == Outcome::True) {
      SexpFsm_destroy(c.fsm);
      ++r.depth;
      report(r, Outcome::True, nullptr);
      return 0;
    }
    Trace* complete = nullptr;
    const Replay replay = validate(r, res.trace, &complete);
    SexpFsm_destroy(c.fsm);
    if (replay == Replay::Confirmed) {
      ++r.depth;
      report(r, Outcome::False, complete);
      return 0;
    }
    if (Trace_is_registered(res.trace)) {
      // A bounded engine registered it, and it is no run of the whole model:
      // it goes, so that every registered counterexample re-executes.
      if (TraceMgr_withdraw_last_trace(r.traces, res.trace)) Prop_set_trace(prop, 0);
    } else {
      drop(res.trace);
    }
    if (replay == Replay::Spurious) {
      OStream_printf(r.out(), "-- Counterexample is SPURIOUS at bound %d\n", r.depth);
    }
    ++r.depth;
    if (c.fixpoint || replay == Replay::ConeClosed) {
      // The cone is closed, yet the counterexample does not replay on the
      // whole model: the variables outside the cone (free of the property)
      // cannot follow its loop. The property is decided on the whole model.
      OStream_printf(r.out(), "-- Reached the fixpoint of the cone: checking the whole model\n");
      Prop_set_status(prop, Prop_Unchecked);
      Result whole = verify_on(r, r.whole);
      if (whole.outcome == Outcome::Undecided) {
        OStream_printf(r.out(), "-- Cannot verify property \n");
        break;
      }
      report(r, whole.outcome, whole.trace);
      return 0;
    }
  }
  Prop_set_status(prop, Prop_Unchecked);
  return 0;
}

int IcoiMc_check_ltlspec_smt(PellumEnv* env, Prop* prop, int bound, int mode) {
  return inc_coi_verify_property(env, prop, bound, ICOI_ENGINE_SMT, ICOI_ENGINE_SMT, mode);
}
int IcoiMc_check_invar_smt(PellumEnv* env, Prop* prop, int bound, int mode) {
  return inc_coi_verify_property(env, prop, bound, ICOI_ENGINE_SMT, ICOI_ENGINE_SMT, mode);
}
int IcoiMc_check_ltlspec_sat(PellumEnv* env, Prop* prop, int bound, int mode) {
  return inc_coi_verify_property(env, prop, bound, ICOI_ENGINE_SAT, ICOI_ENGINE_SAT, mode);
}
int IcoiMc_check_invar_sat(PellumEnv* env, Prop* prop, int bound, int mode) {
  return inc_coi_verify_property(env, prop, bound, ICOI_ENGINE_SAT, ICOI_ENGINE_SAT, mode);
}
int IcoiMc_check_ltlspec_bdd(PellumEnv* env, Prop* prop, int mode) {
  return inc_coi_verify_property(env, prop, 0, ICOI_ENGINE_BDD, ICOI_ENGINE_BDD, mode);
}
int IcoiMc_check_invar_bdd(PellumEnv* env, Prop* prop, int mode) {
  return inc_coi_verify_property(env, prop, 0, ICOI_ENGINE_BDD, ICOI_ENGINE_BDD, mode);
}

// The IC3 cores on the SMT road (see Ic3Smt.h).
#include "engines/core/ic3/Ic3Smt.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/qsolbmc/QsolBmcCheck.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/ltl/ltl2smv/ltl2smv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/w2w/w2w.h"
#include "engines/core/ic3/Ic3Internal.h"
#include "engines/core/ic3/Ic3Portfolio.h"
#include "engines/core/ic3/Ic3Process.h"
#include "engines/core/quorin/QsolPropRewriter.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/quorinOpt.h"

namespace {

void print_output(PellumEnv* env, const char* text) {
  // The text goes through "%s", so a percent sign in it is printed as it stands.
  StreamMgr_print_output(streams_of(env), "%s", text);
  StreamMgr_flush_streams(streams_of(env));
}

// Theory bits the plain engine accepts: booleans (finite scalars are bits),
// linear real arithmetic and bit-vectors.
constexpr int kFiniteAndRealTheories = 1 | 4 | 16;

// A private encoder over the global one's base, holding every layer the
// global encoder holds.
QsolEnc* private_encoder(PellumEnv* env) {
  QsolEnc* global = QsolEnc_get_global(env);
  // The global encoder is made on first use, since the private one is built over its base encoder
  // and copies its layers.
  if (global == nullptr) {
    QsolEnc_init_global(env);
    global = QsolEnc_get_global(env);
  }
  QsolEnc* enc = QsolEnc_create_default(QsolEnc_get_base_enc(global), false);
  // The names are copied first, so that no layer is committed while the global encoder's own list
  // is being walked.
  std::vector<std::string> names;
  for (const char* name : BaseEnc_get_committed_layer_names(global)) names.emplace_back(name);
  for (const std::string& name : names)
    if (!BaseEnc_layer_occurs(enc, name.c_str())) BaseEnc_commit_layer(enc, name.c_str());
  return enc;
}

// The domain constraint of a bit-encoded variable, or null for variables
// whose every value is admitted.
Node* domain_of(SymbTable* st, BoolEnc* bool_enc, Node* var) {
  SymbType* type = SymbTable_get_var_type(st, var);
  // Null tells the caller to add no constraint, which is the case for booleans and for variables
  // the boolean encoder gives no bits.
  if (SymbType_is_boolean(type) || !BoolEnc_var_has_bits(bool_enc, var)) return nullptr;
  return BoolEnc_get_var_mask(bool_enc, var);
}

struct TsExprs {
  // The three formulas are placed in time: `init` and `property` speak of step 0, `trans` relates
  // step 0 to step 1. The handle gets its variables at the same two steps.
  Node* init;
  Node* trans;
  Node* property;
};

// The initial, transition and property expressions of the property's FSM.
TsExprs build_ts_exprs(QsolEnc* enc, Prop* prop, ExprMgr* em) {
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(prop);
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  BoolEnc* bool_enc = enc->bool_enc();
  // Three conjunctions grow over the variables: the domains of the non-input ones, the domains of
  // all, and the equalities that keep frozen variables constant. Each starts as true, so a machine
  // without such variables adds no constraint.
  Node* state_domain = ExprMgr_true(em);
  Node* all_domains = ExprMgr_true(em);
  Node* frozen_kept = ExprMgr_true(em);
  NodeSeq* vars = SexpFsm_get_vars_list(fsm);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    if (!SymbTable_is_symbol_var(st, v)) continue;
    Node* domain = domain_of(st, bool_enc, v);
    if (domain != nullptr) {
      all_domains = ExprMgr_and(em, all_domains, domain);
      // An input's domain stays out of `state_domain`, because that one also goes into the initial
      // condition and is asked of the step-1 state.
      if (!SymbTable_is_symbol_input_var(st, v)) state_domain = ExprMgr_and(em, state_domain, domain);
    }
    // A frozen variable f has no transition of its own here, so f = next(f) is added; placed at
    // time 0 it equates f at step 0 with f at step 1. Without it the engine could change f from
    // one step to the next.
    if (SymbTable_is_symbol_frozen_var(st, v))
      frozen_kept = ExprMgr_and(em, frozen_kept, ExprMgr_equal(em, v, ExprMgr_next(em, v, st), st));
  }
  Node* invar = SexpFsm_get_invar(fsm);
  // A machine without an invariant, initial or transition expression returns null for it, which is
  // read as "no constraint".
  Node* state_constraint = invar == nullptr ? state_domain : ExprMgr_and(em, state_domain, invar);
  Node* init = SexpFsm_get_init(fsm);
  if (init == nullptr) init = ExprMgr_true(em);
  Node* trans = SexpFsm_get_trans(fsm);
  if (trans == nullptr) trans = ExprMgr_true(em);
  TsExprs ts;
  // The invariant and the domains are part of the initial condition too, so that the first state
  // is already a legal one.
  ts.init = ExprMgr_attime(em, ExprMgr_and(em, init, state_constraint), 0, nullptr);
  // The state constraint is asked at both ends of a step. With an invariant x < 5, a step from 4
  // to 5 is excluded even if the transition expression allows it.
  Node* t = ExprMgr_and(em, ExprMgr_attime(em, state_constraint, 0, nullptr),
                        ExprMgr_attime(em, state_constraint, 1, nullptr));
  t = ExprMgr_and(em, t, all_domains);
  t = ExprMgr_and(em, t, ExprMgr_attime(em, frozen_kept, 0, nullptr));
  ts.trans = ExprMgr_and(em, t, ExprMgr_attime(em, trans, 0, nullptr));
  // Defines are expanded first, so the property reaches the encoder as a formula over variables.
  Node* core = Compile_flatten_expr_expanding_defines(st, Prop_get_expr_core(prop), nullptr);
  ts.property = ExprMgr_attime(em, core, 0, nullptr);
  return ts;
}

// Passed to the solver library as a plain function; `data` is the environment given when
// build_handle registers it.
void search_bound_reached(int bound, void* data) { ic3_search_bound_reached(bound, data); }

// A new handle over the encoder's environment holding the property's
// transition system; the property's index goes to *index. Errors unwind.
qsol_ic3 build_handle(PellumEnv* env, QsolEnc* enc, Prop* prop, int kind, int* index) {
  ExprMgr* em = exprs_of(env);
  qsol_ic3 h = qsol_ic3_create(QsolEnc_get_qsol_env(enc));
  if (h == nullptr) ErrorMgr_internal_error(errors_of(env), "ic3_smt: cannot create the IC3 handle");
  // The caller does not have the handle yet when something in here unwinds, so the error is
  // caught, the handle destroyed, and the error raised again below.
  const bool built = ErrorMgr_catch(errors_of(env), [&] {
    const TsExprs ts = build_ts_exprs(enc, prop, em);
    SexpFsm* fsm = Prop_get_scalar_sexp_fsm(prop);
    SymbTable* st = SexpFsm_get_symb_table(fsm);
    NodeSeq* state = NodeSeq_create();
    NodeSeq* vars = SexpFsm_get_vars_list(fsm);
    for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      Node* v = NodeSeq_get_elem_at(vars, it);
      // Inputs are not registered as state: the engine may choose them anew at each step.
      if (SymbTable_is_symbol_state_var(st, v) || SymbTable_is_symbol_frozen_var(st, v)) NodeSeq_append(state, v);
    }
    // The list is replaced by the variables the encoder expands it to, and those are what the
    // engine gets as state. The owner frees the expanded list at the end of the block.
    const OwnedNodeSeq owned_expanded(QsolEnc_expand_vars(enc, state));
    NodeSeq* expanded = owned_expanded.get();
    NodeSeq_destroy(state);
    std::string failure;
    for (NodeSeqIter it = NodeSeq_get_first_iter(expanded); !NodeSeqIter_is_end(it) && failure.empty();
         it = NodeSeqIter_get_next(it)) {
      Node* v = NodeSeq_get_elem_at(expanded, it);
      // Times 0 and 1 must agree with the ones build_ts_exprs uses; otherwise init and trans would
      // speak of terms the engine does not know as its state.
      const qsol_term now = QsolEnc_find_var_term_at_time(enc, v, 0);
      const qsol_term next = QsolEnc_find_var_term_at_time(enc, v, 1);
      if (QSOL_ERROR_TERM(now) || QSOL_ERROR_TERM(next) || qsol_ic3_add_state_var(h, now, next) != 0)
        failure = "a state variable has no SMT term";
    }
    // Each step runs only if the earlier ones succeeded, so `failure` names the first that failed
    // and the library's last error still belongs to it.
    if (failure.empty() && qsol_ic3_set_init(h, QsolEnc_expr_to_term(enc, ts.init)) != 0) failure = "init";
    if (failure.empty() && qsol_ic3_set_trans(h, QsolEnc_expr_to_term(enc, ts.trans)) != 0) failure = "trans";
    if (failure.empty()) {
      *index = qsol_ic3_add_property(h, QsolEnc_expr_to_term(enc, ts.property), kind);
      if (*index < 0) failure = "property";
    }
    if (!failure.empty()) {
      StreamMgr_print_error(streams_of(env), "The SMT transition system cannot be built (%s): %s\n",
                            failure.c_str(), qsol_ic3_last_error(h));
      // This unwinds to the catch around the block, so the handle is destroyed on this path as
      // well.
      ErrorMgr_exit(errors_of(env), 1);
    }
    qsol_ic3_set_search_bound_callback(h, search_bound_reached, env);
  });
  if (!built) {
    qsol_ic3_destroy(h);
    ErrorMgr_exit(errors_of(env), 1);
  }
  return h;
}

// The invariant the run checks: the property rewritten for the encoder.
struct Rewritten {
  // Null as long as no rewriting was done, or once it was released. While it is set, `prop` is the
  // rewritten property, and the engine's verdict is put there first.
  QsolPropRewriter* rewriter = nullptr;
  Prop* prop = nullptr;
};

// The result must be passed to release after the run: until then a verdict set on the rewritten
// property has not reached the one the caller asked about.
Rewritten rewrite(PellumEnv* env, Prop* prop, QsolEnc* enc) {
  Rewritten r;
  r.rewriter = QsolPropRewriter_create(env, prop, 1, 0, enc, nullptr);
  r.prop = Prop_Rewriter_rewrite(r.rewriter);
  return r;
}

void release(Rewritten& r) {
  // The callers release on every path, also when an error came before the rewriting or when an LTL
  // run made none; there is nothing to do then.
  if (r.rewriter == nullptr) return;
  // The verdict and trace number are carried back before the rewriter goes, as it is the link
  // between the two properties.
  Prop_Rewriter_update_original_property(r.rewriter);
  QsolPropRewriter_destroy(r.rewriter);
  r.rewriter = nullptr;
}

// The verdict of a proof on the property; 1 for the results that stop a list.
int take_result(PellumEnv* env, Prop* prop, qsol_ic3 h, QsolEnc* enc, int result, bool build_cex) {
  // A 1 makes the list functions stop at this property. Reaching the bound or failing to refine is
  // no such error: the property stays unchecked, 0 is returned and the next one is tried.
  switch (result) {
    case 1: {
      // Set before the witness is asked for, so the property stays false even when no trace can be
      // made and 1 is returned.
      Prop_set_status(prop, Prop_False);
      if (!build_cex) return 0;
      qsol_term* witness = qsol_ic3_get_witness(h);
      if (witness == nullptr) {
        StreamMgr_print_error(streams_of(env), "ic3_smt: Property is unsafe.\n"
                              "ic3_smt: There was a failure in computing counterexample: %s\n",
                              qsol_ic3_last_error(h));
        return 1;
      }
      Trace* trace = nullptr;
      // Building the trace may raise an error. It is caught here so that the witness array is
      // freed in both cases.
      const bool made = ErrorMgr_catch(errors_of(env), [&] { trace = ic3_smt_create_trace(witness, enc, exprs_of(env)); });
      qsol_free(witness);
      if (!made) return 1;
      trace = QsolBmc_complete_trace(env, trace, Prop_get_type(prop) == Prop_Ltl);
      // The trace is registered before its number is read, because the property refers to its
      // trace by that number.
      TraceMgr_register_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), trace);
      Prop_set_trace(prop, Trace_get_id(trace));
      return 0;
    }
    case 0: Prop_set_status(prop, Prop_True); return 0;
    case -5:
      print_output(env, "Failure in abstraction refinement\n");
      Prop_set_status(prop, Prop_Unchecked);
      return 0;
    case -4:
      print_output(env, "Maximum bound reached\n");
      Prop_set_status(prop, Prop_Unchecked);
      return 0;
    case -3: print_output(env, "Invalid ic3 state (solver not initialized)\n"); return 1;
    case -2: print_output(env, "Invalid property index\n"); return 1;
    case -1:
      print_output(env, "The algorithm terminated with an unknown error\n");
      // The engine may end with -1 without leaving a text; the second message is then left out.
      if (*qsol_ic3_last_error(h) != '\0')
        StreamMgr_print_error(streams_of(env), "ic3_smt: %s\n", qsol_ic3_last_error(h));
      return 1;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// LTL properties as live signals

constexpr char kLtlLayer[] = "___LTLSPEC_LAYER___";
constexpr char kArtifactsClass[] = "Artifacts Class";

// The invariant-typed property that holds the live signal of an LTL
// property (its FSM: the model's with the tableau of the negated formula)
// and the layer of the tableau's variables.
struct LiveSignal {
  // Both fields start null and are filled at different moments, so a construction that failed
  // halfway can be released like a complete one.
  Prop* prop = nullptr;
  SymbLayer* layer = nullptr;
};

void remove_ltl_layer(QsolEnc* enc, SymbTable* st, LiveSignal& live) {
  if (live.layer == nullptr) return;
  // The encoders give the layer up before the symbol table does, in the reverse order of the
  // commits in ltl_to_live_signal. Each is asked first whether it holds the layer, since an error
  // may have come before some of the commits.
  for (BaseEnc* e : {static_cast<BaseEnc*>(enc), static_cast<BaseEnc*>(QsolEnc_get_base_enc(enc)),
                     static_cast<BaseEnc*>(enc->bool_enc())}) {
    if (BaseEnc_layer_occurs(e, kLtlLayer)) BaseEnc_remove_layer(e, kLtlLayer);
  }
  SymbTable_remove_layer_from_class(st, kLtlLayer, kArtifactsClass);
  SymbTable_remove_layer(st, live.layer);
  // Cleared so that a second release finds nothing left to remove.
  live.layer = nullptr;
}

void release_live_signal(QsolEnc* enc, SymbTable* st, LiveSignal& live) {
  // The property goes before the layer, because its expression and its machine speak of the
  // layer's variables.
  if (live.prop != nullptr) Prop_destroy(live.prop);
  live.prop = nullptr;
  remove_ltl_layer(enc, st, live);
}

// next() of an expression over frozen variables and constants only is the
// expression itself. The input rewriting leaves such next() in place (it
// replaces only what reads inputs or next states), and the tableau
// construction takes no next(): they are dropped here.
Node* drop_frozen_next(NodeMgr* nodes, ExprMgr* em, SymbTable* st, Node* e) {
  return Expr_map_next(nodes, e, [em, st](Node* next) {
    return Expr_depends_on_inputs_or_next(em, st, next, nullptr) ? next : node_get_left(next);
  });
}

// The negated property (with (G F j) -> f for every justice constraint j
// of the model) becomes a tableau whose fair paths are the model's paths
// that violate it; the property holds when the tableau's justice is
// eventually always false. Inputs and next operators of the formula become
// monitor variables first, so that the tableau reads state variables only.
LiveSignal ltl_to_live_signal(PellumEnv* env, QsolEnc* enc, Prop* prop) {
  ExprMgr* em = exprs_of(env);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(prop);
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  LiveSignal live;
  // The layer is made outside the guarded block and recorded at once, so the failure path can
  // remove it however far the construction got.
  live.layer = SymbTable_create_layer(st, kLtlLayer, 3);
  SymbTable_add_layer_to_class(st, kLtlLayer, kArtifactsClass);
  // Declared out here so that the cleanup after the block can reach whatever was built before an
  // error.
  FlatHierarchy* tableau = nullptr;
  SexpFsm* tableau_fsm = nullptr;
  SexpFsm* product = nullptr;
  const bool built = ErrorMgr_catch(errors_of(env), [&] {
    Node* formula = Compile_flatten_expr_expanding_defines(st, Prop_get_expr_core(prop), nullptr);
    Node* context = nullptr;
    // The context is taken off because the formula is about to be wrapped in implications and a
    // negation; the tableau construction gets it as a separate argument.
    if (formula != nullptr && node_get_type(formula) == CONTEXT) {
      context = car(formula);
      formula = cdr(formula);
    }
    // With the constraints a and b the formula f becomes (G F b) -> ((G F a) -> f). A path that
    // meets one of them only finitely often satisfies it at once, so an unfair path cannot count
    // as a violation.
    for (Node* l = SexpFsm_get_justice(fsm); l != nullptr; l = cdr(l)) {
      Node* j = car(l);
      if (j != nullptr && node_get_type(j) == CONTEXT) j = cdr(j);
      Node* gf = NodeMgr_find_node(nodes, OP_GLOBAL, NodeMgr_find_node(nodes, OP_FUTURE, j, nullptr), nullptr);
      formula = ExprMgr_implies(em, gf, formula);
    }
    // The loop above brings justice alone into the formula. Going on would drop the compassion
    // constraints without a word, so the check ends with an error.
    if (SexpFsm_get_compassion(fsm) != nullptr) {
      StreamMgr_print_error(streams_of(env), "Compassion constraints are not supported on the SMT road.\n");
      ErrorMgr_exit(errors_of(env), 1);
    }
    if (opt_verbose_level_above(env, 0))
      StreamMgr_nprint_error(streams_of(env), PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                             "The new LTL formula is:\n%N\n", formula);
    tableau = FlatHierarchy_create(st);
    Node* negated = ExprMgr_not(em, formula);
    Pair* rewritten = Wff_Rewrite_rewrite_formula(env, WFF_REWRITE_METHOD_DEADLOCK_FREE, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                                  live.layer, tableau, negated, LTLSPEC);
    // Null means the rewriting returned nothing to use, and the negated formula goes on as it is.
    if (rewritten != nullptr) {
      negated = static_cast<Node*>(Pair_get_first(rewritten));
      Pair_destroy(rewritten);
    }
    negated = drop_frozen_next(nodes, em, st, negated);
    Ltl_spec_to_hierarchy(env, negated, context, Ltl2smv_translate_single_justice, live.layer, tableau);
    // The layer is committed once the rewriting and the tableau have both put their variables in
    // it, first to the encoders below and then to the SMT encoder.
    BaseEnc_commit_layer(enc->bool_enc(), kLtlLayer);
    BaseEnc_commit_layer(QsolEnc_get_base_enc(enc), kLtlLayer);
    BaseEnc_commit_layer(enc, kLtlLayer);
    tableau_fsm = SexpFsm_create(tableau, FlatHierarchy_get_vars(tableau));
    Node* justice = SexpFsm_get_justice(tableau_fsm);
    // With no justice constraint this stays true and its negation is false. A signal that is false
    // can never hold from some point on, so every infinite path of the product then counts as a
    // violation.
    Node* signal = ExprMgr_true(em);
    if (justice != nullptr) {
      signal = car(justice);
      if (signal != nullptr && node_get_type(signal) == CONTEXT) signal = cdr(signal);
      // Just the first constraint becomes the signal. The single-justice translation was asked
      // for, so a second one is an internal error and not something to ignore.
      if (cdr(justice) != nullptr)
        ErrorMgr_internal_error(errors_of(env), "ic3_smt: the tableau has more than one justice constraint");
    }
    signal = ExprMgr_not(em, signal);
    if (opt_verbose_level_above(env, 0))
      StreamMgr_nprint_error(streams_of(env), PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                             "The live signal is:\n%N\n", signal);
    // The product changes its first machine, so it is made on a copy and the property's own
    // machine stays as it was.
    product = SexpFsm_copy(fsm);
    SexpFsm_apply_synchronous_product(product, tableau_fsm);
    // The invariant type is a mere carrier for the signal and the product machine. The signal is
    // not expected to hold in every state: build_handle gets kind 2 for it, where an invariant
    // gets kind 1.
    live.prop = Prop_create_with_type(env, signal, Prop_Invar);
    Prop_set_scalar_sexp_fsm(live.prop, product);
  });
  if (product != nullptr) SexpFsm_destroy(product);
  if (tableau_fsm != nullptr) SexpFsm_destroy(tableau_fsm);
  if (tableau != nullptr) FlatHierarchy_destroy(tableau);
  if (!built) {
    // Without this the layer would stay in the symbol table, and the next LTL property needs to
    // create one with the same name.
    release_live_signal(enc, st, live);
    ErrorMgr_exit(errors_of(env), 1);
  }
  return live;
}

// K-liveness refutes with lassos only, and a lasso never closes on a
// counter that grows for ever: a safety violation of such a model (x := x + 1
// violating G x != 0 at once) stayed unknown. On the models where a finite
// path stands for a counterexample, the paths up to the BMC length are
// searched first; a violation found decides the property.
bool refuted_on_finite_path(PellumEnv* env, Prop* prop, bool build_cex) {
  auto* bdd = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  // The search depth is the user's bounded model checking length, not the frame limit of the IC3
  // run.
  const int bound = OptsHandler_get_int_option_value(PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER), "bmc_length");
  QsolBmcEnc owned(bdd);
  Trace* trace = QsolBmc_finite_path_violation(env, owned.enc, prop, bound, "IC3 smt counterexample");
  // Finding nothing up to the bound proves nothing: the status is left alone and the caller goes
  // on with K-liveness.
  if (trace == nullptr) return false;
  Prop_set_status(prop, Prop_False);
  if (!build_cex) {
    // This trace was never registered, so it has to be destroyed here.
    Trace_destroy(trace);
    return true;
  }
  // False, although the property is an LTL one: the trace is a finite path and has no loop to
  // close.
  trace = QsolBmc_complete_trace(env, trace, false);
  TraceMgr_register_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), trace);
  Prop_set_trace(prop, Trace_get_id(trace));
  return true;
}

}  // namespace

bool ic3_smt_check_theory(PellumEnv* env, SexpFsm* fsm, const Ic3SmtRunOptions* opts, bool print) {
  // With abstraction on, no theory is refused here and nothing is printed. Otherwise the model
  // passes when no incompatible theory is found, and `print` selects the variant that also reports
  // it.
  if (opts->abstraction) return true;
  if (print) return Fsm_check_theory(env, fsm, kFiniteAndRealTheories) == 0;
  return Fsm_get_incompatible_theory(env, fsm, kFiniteAndRealTheories) == 0;
}

// Rewrites the property over a private encoder, loads it into a new engine handle and proves it.
// It returns 0 when the result could be dealt with, even if the property stays unchecked, and 1 on
// an error; an error raised on the way is caught and not passed on.
int Ic3_smt_check_invar_with_hooks(PellumEnv* env, Prop* prop, const Ic3SmtRunOptions* opts,
                                   Ic3SmtBeforeHook before, void* before_data, Ic3SmtAfterHook after,
                                   void* after_data) {
  SexpFsm* fsm = Prop_compute_scalar_sexp_fsm(env, prop);
  if (!ic3_smt_check_theory(env, fsm, opts, true)) return 1;
  QsolEnc* enc = nullptr;
  Rewritten rw;
  qsol_ic3 h = nullptr;
  // Starts as a failure, so that an early return or an error that unwinds out of the block needs
  // no code of its own.
  int answer = 1;
  ErrorMgr_catch(errors_of(env), [&] {
    enc = private_encoder(env);
    rw = rewrite(env, prop, enc);
    int index = -1;
    h = build_handle(env, enc, rw.prop, 1, &index);
    if (opts->verbosity > 0) qsol_ic3_set_verbosity(h, opts->verbosity);
    // The options are set before qsol_ic3_init, and the hook runs between the two, so it can still
    // override them or add to the system.
    qsol_ic3_set_option(h, "ic3core.max_frames", std::to_string(opts->max_frames).c_str());
    // The hook gets the address of the handle and may put another one there. If it answers that it
    // has initialised the engine, the call to qsol_ic3_init is skipped.
    const int hooked = before != nullptr ? before(&h, enc, index, before_data) : 0;
    if (hooked != kIc3SmtHookInitialised && qsol_ic3_init(h, opts->abstraction ? 1 : 0) != 0) {
      StreamMgr_print_error(streams_of(env), "The IC3 engine cannot start: %s\n", qsol_ic3_last_error(h));
      return;
    }
    const int result = qsol_ic3_prove(h, index);
    Cmd_check_interrupt(env);  // an interrupted proof ends with an error
    // An `after` hook takes the place of take_result entirely: it then has to set the status and
    // any trace itself, and its answer is returned.
    answer = after != nullptr ? after(&h, enc, result, after_data)
                              : take_result(env, rw.prop, h, enc, result, opts->build_cex);
  });
  // Cleanup runs against the order of creation: the handle works in the encoder's environment and
  // the rewriter was given the encoder, so the encoder goes last.
  if (h != nullptr) qsol_ic3_destroy(h);
  release(rw);
  if (enc != nullptr) QsolEnc_destroy(enc);
  return answer;
}

int Ic3_smt_check_invar(PellumEnv* env, Prop* prop, const Ic3SmtRunOptions* opts, Ic3SmtBeforeHook before,
                        void* before_data) {
  return Ic3_smt_check_invar_with_hooks(env, prop, opts, before, before_data, nullptr, nullptr);
}

int Ic3_smt_check_ltlspec_klive(PellumEnv* env, Prop* prop, const Ic3SmtRunOptions* opts, Ic3SmtBeforeHook before,
                                void* before_data) {
  SexpFsm* fsm = Prop_compute_scalar_sexp_fsm(env, prop);
  if (!ic3_smt_check_theory(env, fsm, opts, true)) return 1;
  // A caller with a hook wants its engine run to take place, so the shortcut is for plain calls. A
  // violation it finds answers 0, since the property is decided.
  if (before == nullptr && refuted_on_finite_path(env, prop, opts->build_cex)) return 0;
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  QsolEnc* enc = nullptr;
  LiveSignal live;
  qsol_ic3 h = nullptr;
  int answer = 1;
  ErrorMgr_catch(errors_of(env), [&] {
    enc = private_encoder(env);
    live = ltl_to_live_signal(env, enc, prop);
    int index = -1;
    h = build_handle(env, enc, live.prop, 2, &index);
    if (opts->verbosity > 0) qsol_ic3_set_verbosity(h, opts->verbosity);
    qsol_ic3_set_option(h, "ic3core.max_frames", std::to_string(opts->max_frames).c_str());
    // Bounds the counter of K-liveness; like the frame limit it is set before the engine is
    // initialised.
    qsol_ic3_set_option(h, "klive.max_k", std::to_string(opts->klive_max_k).c_str());
    if (opts->klive_bmc) qsol_ic3_set_option(h, "klive.bmc", "true");
    // Unlike in the invariant check, the hook's answer is not looked at, and the engine is
    // initialised in any case.
    if (before != nullptr) before(&h, enc, index, before_data);
    if (qsol_ic3_init(h, opts->abstraction ? 1 : 0) != 0) {
      StreamMgr_print_error(streams_of(env), "The IC3 engine cannot start: %s\n", qsol_ic3_last_error(h));
      return;
    }
    const int result = qsol_ic3_prove(h, index);
    Cmd_check_interrupt(env);  // an interrupted proof ends with an error
    // The result goes to the LTL property itself, as no rewriter stands between it and the live
    // signal.
    answer = take_result(env, prop, h, enc, result, opts->build_cex);
  });
  if (h != nullptr) qsol_ic3_destroy(h);
  if (enc != nullptr) {
    // The layer is taken out of the encoder while that still exists. If the encoder was never made
    // there is no live signal either, as it is the first thing the block builds.
    release_live_signal(enc, st, live);
    QsolEnc_destroy(enc);
  }
  return answer;
}

int Ic3_smt_check_ltlspecs_klive(PellumEnv* env, Olist* props, const Ic3SmtRunOptions* opts) {
  for (OlistIter it = Olist_first(props); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    Prop* prop = static_cast<Prop*>(OlistIter_element(it));
    const int r = opts->use_portfolio ? Ic3_smt_check_portfolio(env, prop, opts)
                                      : Ic3_smt_check_ltlspec_klive(env, prop, opts, nullptr, nullptr);
    // The first run that answers non-zero ends the list, and the properties after it keep their
    // status.
    if (r != 0) return r;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The SMT portfolio executable

namespace {

// One run of the portfolio: the script it reads, what it answered.
struct PortfolioRun {
  PellumEnv* env = nullptr;
  // The whole transition system as text, sent to the child's standard input.
  std::string model;
  // The environment in which the witness lines are parsed; it has to be the encoder's, so that
  // their terms can be read back as the model's variables.
  qsol_env qenv{};
  int verdict = -1;
  bool has_witness = false;
  // The terms step by step, with a null term after each step and one more at the end.
  std::vector<qsol_term> witness;
};

// Feeds the script, follows the progress lines on the error stream until a
// solution is announced, then reads the verdict and the witness: 1 when a
// verdict came, 0 when the error stream ended without one, -1 on a broken
// protocol.
int portfolio_communicate(int in_fd, int out_fd, int err_fd, void* data) {
  auto* run = static_cast<PortfolioRun*>(data);
  std::FILE *in = nullptr, *out = nullptr, *err = nullptr;
  if (!ic3_portfolio_open_streams(in_fd, out_fd, err_fd, &in, &out, &err)) return -1;
  std::fwrite(run->model.data(), 1, run->model.size(), in);
  // Closing the stream flushes the script and shows the child the end of its input.
  std::fclose(in);
  Ic3PortfolioBounds* bounds = ic3_portfolio_new_bounds();
  int result = ic3_portfolio_read_progress(err, bounds, streams_of(run->env));
  ic3_portfolio_free_bounds(bounds);
  std::fclose(err);
  if (result == 1) {
    if (std::fscanf(out, "%d\n", &run->verdict) != 1) {
      result = -1;
    } else if (run->verdict == 1) {
      bool last_was_end = false, any = false;
      std::string line;
      // Each line is a term, and a line starting with ';' ends a step; two of these in a row end
      // the witness. The lines a, b, ;, c, ;, ; are stored as a, b, null, c, null, null.
      for (;;) {
        if (!ic3_read_line(out, &line)) {
          // An end before the first line is no protocol error: the verdict stands and has_witness
          // stays false, which the caller reports if it wanted a trace.
          if (any) result = -1;  // the witness broke off
          break;
        }
        any = true;
        if (!line.empty() && line[0] == ';') {
          run->witness.push_back(qsol_term{nullptr});
          if (last_was_end) {
            run->has_witness = true;
            break;
          }
          last_was_end = true;
          continue;
        }
        last_was_end = false;
        const qsol_term t = qsol_from_string(run->qenv, line.c_str());
        if (QSOL_ERROR_TERM(t)) {
          result = -1;
          break;
        }
        run->witness.push_back(t);
      }
      // A partial witness is dropped, so the terms are there only together with has_witness.
      if (!run->has_witness) run->witness.clear();
    }
  }
  std::fclose(out);
  return result;
}

}  // namespace

// Takes invariants and LTL properties alike. Both become a handle as in the in-process checks, but
// that handle is never run here: it just writes the model for the child, whose verdict and witness
// are then turned into a status and a trace.
int Ic3_smt_check_portfolio(PellumEnv* env, Prop* prop, const Ic3SmtRunOptions* opts) {
  OptsHandler* options = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  const char* path = OptsHandler_get_string_option_value(options, "ic3.smt_portfolio_exe");
  if (path == nullptr || *path == '\0') {
    StreamMgr_print_error(streams_of(env), "qsol_ic3 portfolio executable not set\n");
    return 1;
  }
  if (!Utils_file_is_executable(path)) {
    StreamMgr_print_error(streams_of(env), "qsol_ic3 portfolio executable '%s' not found\n", path);
    return 1;
  }
  const bool ltl = Prop_get_type(prop) == Prop_Ltl;
  SexpFsm* fsm = Prop_compute_scalar_sexp_fsm(env, prop);
  if (!ic3_smt_check_theory(env, fsm, opts, true)) return 1;
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  QsolEnc* enc = nullptr;
  LiveSignal live;
  Rewritten rw;
  qsol_ic3 h = nullptr;
  int answer = 1;
  ErrorMgr_catch(errors_of(env), [&] {
    enc = private_encoder(env);
    Prop* verified = nullptr;
    // One of `live` and `rw` is filled, depending on the type. The other stays empty, and its
    // release at the end does nothing.
    if (ltl) {
      live = ltl_to_live_signal(env, enc, prop);
      verified = live.prop;
    } else {
      rw = rewrite(env, prop, enc);
      verified = rw.prop;
    }
    int index = -1;
    h = build_handle(env, enc, verified, ltl ? 2 : 1, &index);
    PortfolioRun run;
    run.env = env;
    run.qenv = QsolEnc_get_qsol_env(enc);
    const CString text(qsol_ic3_dump_model_string(h));
    if (text == nullptr) {
      StreamMgr_print_error(streams_of(env), "The transition system cannot be written: %s\n", qsol_ic3_last_error(h));
      return;
    }
    run.model = text.get();
    const Ic3ChildResult child =
        ic3_run_child(path, {path, "-c", ltl ? "live" : "single"}, portfolio_communicate, &run);
    // Only a child that announced a verdict and ended normally answers; an
    // end by a signal or with another status is an error, never a verdict.
    if (!ic3_child_answered(child)) {
      StreamMgr_print_error(streams_of(env), "error %d while executing qsol_ic3\n", ic3_child_run_code(child));
      StreamMgr_print_error(streams_of(env), "qsol_ic3 portfolio: %s\n", ic3_child_end_text(child).c_str());
      return;
    }
    // With any other number the status is not touched and the answer remains 1.
    if (run.verdict != 0 && run.verdict != 1) {
      StreamMgr_print_error(streams_of(env), "qsol_ic3 portfolio: unexpected verdict %d\n", run.verdict);
      return;
    }
    // An LTL property gets its verdict directly. For an invariant it goes to the rewritten
    // property, and release carries it back to the original.
    Prop* target = ltl ? prop : rw.prop;
    if (run.verdict == 0) {
      Prop_set_status(target, Prop_True);
      answer = 0;
      return;
    }
    Prop_set_status(target, Prop_False);
    // The property is decided from here on; the answer turns to 1 again only if a wanted
    // counterexample is missing.
    answer = 0;
    if (!opts->build_cex) return;
    if (!run.has_witness) {
      StreamMgr_print_error(streams_of(env), "ic3_smt: Property is unsafe.\n"
                            "ic3_smt: There was a failure in computing counterexample\n");
      answer = 1;
      return;
    }
    // The array is passed on without a length, so null terms are what marks its end.
    run.witness.push_back(qsol_term{nullptr});
    run.witness.push_back(qsol_term{nullptr});
    Trace* trace = QsolBmc_complete_trace(env, ic3_smt_create_trace(run.witness.data(), enc, exprs_of(env)), ltl);
    TraceMgr_register_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), trace);
    Prop_set_trace(target, Trace_get_id(trace));
  });
  if (h != nullptr) qsol_ic3_destroy(h);
  release(rw);
  if (enc != nullptr) {
    release_live_signal(enc, st, live);
    QsolEnc_destroy(enc);
  }
  return answer;
}

int Ic3_smt_check_invars(PellumEnv* env, Olist* props, const Ic3SmtRunOptions* opts) {
  for (OlistIter it = Olist_first(props); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    Prop* prop = static_cast<Prop*>(OlistIter_element(it));
    // The portfolio gets no hooks; in-process runs from a list pass none either.
    const int r = opts->use_portfolio ? Ic3_smt_check_portfolio(env, prop, opts)
                                      : Ic3_smt_check_invar(env, prop, opts, nullptr, nullptr);
    if (r != 0) return r;
  }
  return 0;
}

int Ic3_smt_check_props_as_invar(PellumEnv* env, Olist* props, const Ic3SmtRunOptions* opts) {
  for (OlistIter it = Olist_first(props); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    Prop* prop = static_cast<Prop*>(OlistIter_element(it));
    const PropType type = Prop_get_type(prop);
    int r = 0;
    if (type == Prop_Invar) {
      r = opts->use_portfolio ? Ic3_smt_check_portfolio(env, prop, opts) : Ic3_smt_check_invar(env, prop, opts, nullptr, nullptr);
    } else if (type == Prop_Ltl) {
      // Under fairness only a proof carries over to the property (see
      // ic3_check_as_invariants): no counterexample is built.
      const bool fair = ic3_ltl_reads_fairness(env, prop);
      // Copied because fairness may turn counterexamples off for this property, while the caller's
      // options still apply to the rest of the list.
      Ic3SmtRunOptions run = *opts;
      run.build_cex = run.build_cex && !fair;
      QsolPropRewriter* rwr = QsolPropRewriter_create(env, prop, 1, 1, QsolEnc_get_global(env), nullptr);
      Prop* rewritten = Prop_Rewriter_rewrite(rwr);
      // The rewriting may hand back a property that is no invariant. That one is skipped with a
      // message, and `r` stays 0 so that the list goes on.
      if (Prop_get_type(rewritten) == Prop_Invar) {
        r = run.use_portfolio ? Ic3_smt_check_portfolio(env, rewritten, &run)
                              : Ic3_smt_check_invar(env, rewritten, &run, nullptr, nullptr);
        // Must come before the update below: that step carries the status to the LTL property, and
        // a refutation under fairness should not arrive there as "false".
        if (fair) ic3_unfair_refutation_unknown(env, prop, rewritten);
      } else {
        ic3_print_skipped(env, prop, " cannot be converted into INVARSPEC. Skipping it.\n");
      }
      Prop_Rewriter_update_original_property(rwr);
      QsolPropRewriter_destroy(rwr);
    } else {
      ic3_print_skipped(env, prop, " is neither LTL nor INVARSPEC. Skipping it.\n");
    }
    if (r != 0) return r;
  }
  return 0;
}

int Ic3_smt_dump_model(PellumEnv* env, Prop* prop, std::FILE* out, Ic3SmtBeforeHook hook, void* hook_data) {
  ExprMgr* em = exprs_of(env);
  Prop* temporary = nullptr;
  // Without a property a temporary invariant "true" is used, so that the model can be written by
  // the same path.
  if (prop == nullptr) prop = temporary = Prop_create_with_type(env, ExprMgr_true(em), Prop_Invar);
  if (Prop_get_type(prop) != Prop_Invar) {
    if (temporary != nullptr) Prop_destroy(temporary);
    StreamMgr_print_error(streams_of(env), "Only invariants can be written as a transition system.\n");
    return 1;
  }
  Prop_compute_scalar_sexp_fsm(env, prop);
  QsolEnc* enc = nullptr;
  Rewritten rw;
  qsol_ic3 h = nullptr;
  int answer = 1;
  ErrorMgr_catch(errors_of(env), [&] {
    enc = private_encoder(env);
    rw = rewrite(env, prop, enc);
    int index = -1;
    h = build_handle(env, enc, rw.prop, 1, &index);
    // The hook may add to the system or replace the handle before it is written; its answer is not
    // used.
    if (hook != nullptr) hook(&h, enc, index, hook_data);
    if (qsol_ic3_dump_model_file(h, out) != 0) {
      StreamMgr_print_error(streams_of(env), "The transition system cannot be written: %s\n",
                            qsol_ic3_last_error(h));
      return;
    }
    // Output is buffered, so a full disk may show up only at the flush; both checks must pass for
    // the answer 0.
    answer = std::fflush(out) == 0 && std::ferror(out) == 0 ? 0 : 1;
  });
  if (h != nullptr) qsol_ic3_destroy(h);
  release(rw);
  if (enc != nullptr) QsolEnc_destroy(enc);
  // Destroyed last, because release still writes the result back to this property.
  if (temporary != nullptr) Prop_destroy(temporary);
  return answer;
}

int Ic3_smt_dump_param_ts(PellumEnv* env, Prop* prop, std::FILE* out) {
  if (Prop_get_type(prop) != Prop_Invar) {
    StreamMgr_print_error(streams_of(env), "Only invariants can be written as a transition system.\n");
    return 1;
  }
  Prop_compute_scalar_sexp_fsm(env, prop);
  QsolEnc* enc = nullptr;
  Rewritten rw;
  int answer = 1;
  ErrorMgr_catch(errors_of(env), [&] {
    enc = private_encoder(env);
    rw = rewrite(env, prop, enc);
    const TsExprs ts = build_ts_exprs(enc, rw.prop, exprs_of(env));
    std::vector<std::string> names{"init", "trans", "property"};
    // Names and terms are parallel lists: each term must stand at the same position as its name.
    std::vector<qsol_term> terms{QsolEnc_expr_to_term(enc, ts.init), QsolEnc_expr_to_term(enc, ts.trans),
                                 QsolEnc_expr_to_term(enc, ts.property)};
    SymbTable* st = SexpFsm_get_symb_table(Prop_get_scalar_sexp_fsm(rw.prop));
    const OwnedNodeSeq owned_frozen(NodeSeq_create());
    NodeSeq* frozen = owned_frozen.get();
    SymbTableIter it;
    // The frozen variables are taken from the whole symbol table and not from the machine's
    // variable list.
    for (SymbTable_gen_iter(st, &it, STT_FROZEN_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it))
      NodeSeq_append(frozen, SymbTable_iter_get_symbol(st, &it));
    const OwnedNodeSeq owned_expanded(QsolEnc_expand_vars(enc, frozen));
    NodeSeq* expanded = owned_expanded.get();
    for (NodeSeqIter v = NodeSeq_get_first_iter(expanded); !NodeSeqIter_is_end(v); v = NodeSeqIter_get_next(v)) {
      // The list already holds three names, so the first frozen variable becomes "param1" (3 - 2),
      // the next "param2".
      names.push_back("param" + std::to_string(names.size() - 2));
      terms.push_back(QsolEnc_declare_var_at_time(enc, NodeSeq_get_elem_at(expanded, v), 0));
    }
    std::vector<char*> texts;
    // The pointers lead into the strings of `names`, so nothing may be added to it between here
    // and the call.
    for (std::string& n : names) texts.push_back(n.data());
    if (qsol_named_list_to_smtlib2_file(QsolEnc_get_qsol_env(enc), terms.size(), texts.data(), terms.data(), out) !=
        0) {
      StreamMgr_print_error(streams_of(env), "The transition system cannot be written.\n");
      return;
    }
    answer = std::fflush(out) == 0 && std::ferror(out) == 0 ? 0 : 1;
  });
  release(rw);
  if (enc != nullptr) QsolEnc_destroy(enc);
  return answer;
}

bool ic3_smt_is_finite_table(void*, SymbTable* st, bool force) {
  // Forcing skips the inspection of the table altogether.
  if (force) return true;
  if (SymbTable_get_functions_num(st) > 0) return false;
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, STT_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    SymbType* type = SymbTable_get_var_type(st, SymbTable_iter_get_symbol(st, &it));
    // One variable of such a type is enough to answer false; a table without variables or
    // functions counts as finite.
    if (SymbType_is_integer(type) || SymbType_is_intarray(type) || SymbType_is_wordarray(type)) return false;
  }
  return true;
}

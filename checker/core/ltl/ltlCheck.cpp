// LTL checking by tableau: the steps of the check object (see ltl.h).
//
// The negated property is translated into a tableau (ltl2smv), flattened
// into a temporary layer, encoded, turned into a BDD FSM and composed with
// the property's FSM. Without compassion the product's fair initial states
// are the states satisfying EG TRUE under its fairness (backward
// Emerson-Lei through the CTL evaluator, or the forward Emerson-Lei fair
// states); with compassion they come from the feasibility fixpoint
// (ltlFeasibility.cpp). The property holds iff that set is empty.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/ltl/ltlInt.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/McResult.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/Prop_Rewriter.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/trans/TransType.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Drives one LTL check from a property to its printed verdict and, when the property fails, a
// counterexample trace. The steps share one check object and must run in the order create, build,
// check, then print or explain, and finally destroy. Build leaves the product machine in `fsm`,
// check turns it into the state set `s0`, and the verdict and the trace are both read from `s0`.
// The temporary symbol layer has to outlive explain, which uses its variables to strip the tableau
// from the states. Build and check drop that layer on their own error paths before raising the
// error again, and destroy drops it otherwise.
constexpr const char* kSource = "core/ltl/ltlCheck";
constexpr const char* kArtifactsClass = "Artifacts Class";

// Path lists store BDDs as bare pointers in their nodes. This only converts the pointer and takes
// no reference, so the caller must know whether the list or a handle owns it.
bdd_ptr node_to_bdd(const Node* n) { return node_to_ptr<std::remove_pointer_t<bdd_ptr>>(n); }

bool verbose_above(PellumEnv* env, int level) { return opt_verbose_level_above(env, level); }

// The scalar FSM of the property (computed on demand).
SexpFsm* scalar_fsm_of(PellumEnv* env, Prop* prop) {
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(prop);
  return fsm != nullptr ? fsm : Prop_compute_scalar_sexp_fsm(env, prop);
}

BddFsm* bdd_fsm_of(PellumEnv* env, Prop* prop) {
  BddFsm* fsm = Prop_get_bdd_fsm(prop);
  return fsm != nullptr ? fsm : Prop_compute_bdd_fsm(env, prop);
}

// ---------------------------------------------------------------------------
// Tableau and product

// Translates and flattens the formula of the property into the new
// hierarchy (steps 2-7 of the build).
void build_tableau_hierarchy(Ltl_StructCheckLtlSpec* self, FlatHierarchy* hierarchy) {
  // With rewriting on, `self->prop` is switched to the rewritten property here and stays so until
  // the end of the check step. The machines that build_product asks for therefore belong to the
  // rewritten property, matching the formula translated here.
  PellumEnv* env = self->environment();
  Node* formula = nullptr;
  if (self->do_rewriting) {
    self->prop = Prop_Rewriter_rewrite(self->rewriter);
    formula = Compile_flatten_expr_expanding_defines(self->symb_table, Prop_get_expr_core(self->prop),
                                                     nullptr);
  } else {
    formula = Prop_get_expr_core(self->prop);
  }

  // The context is peeled off before the negation, so that NOT lands on the formula itself and the
  // context travels as a separate argument. Left in place, CONTEXT would end up buried under NOT.
  Node* context = nullptr;
  if (formula != nullptr && node_get_type(formula) == CONTEXT) {
    context = car(formula);
    formula = cdr(formula);
  }
  // With the negation, the fair paths of the product are the runs that violate the property, which
  // is why an empty result later means that it holds.
  if (self->negate_formula) formula = ExprMgr_not(exprs_of(env), formula);

  // A formula that is the constant true adds nothing: the call returns at once and the hierarchy
  // stays empty, so only the model constrains the product.
  Ltl_spec_to_hierarchy(env, formula, context, self->translator, self->tableau_layer, hierarchy);

  Node* ltl_specs = FlatHierarchy_get_ltlspec(hierarchy);
  if (ltl_specs != nullptr) {
    // The flattened tableau may carry LTL specifications of its own. They are joined into one
    // formula, starting from true as the neutral element: specifications a and b give a AND b, and
    // the negation of that goes through a second translation into the same layer and hierarchy.
    Node* conjunction = ExprMgr_true(exprs_of(env));
    for (Node* l = ltl_specs; l != nullptr; l = cdr(l)) {
      conjunction = ExprMgr_and(exprs_of(env), conjunction, Ltl_flat_spec_formula(self->symb_table, car(l)));
    }
    // The list is detached before the second translation merges into this hierarchy, so the
    // specifications already folded into the conjunction do not stay behind in it.
    FlatHierarchy_set_ltlspec(hierarchy, nullptr);
    // No context is passed because Ltl_flat_spec_formula has already resolved the context of each
    // conjunct.
    Ltl_spec_to_hierarchy(env, ExprMgr_not(exprs_of(env), conjunction), nullptr,
                          self->spec_translator != nullptr ? self->spec_translator
                                                           : self->translator,
                          self->tableau_layer, hierarchy);
  }
  if (FlatHierarchy_get_ctlspec(hierarchy) != nullptr)
    ErrorMgr_internal_error(errors_of(env),
                            "Error: CTL specification in tableau construction (check version of "
                            "ltl2smv)\n");
}

// Encodes the tableau and composes its FSM with the property's (step 9);
// false when an error was raised.
bool build_product(Ltl_StructCheckLtlSpec* self, FlatHierarchy* hierarchy) {
  PellumEnv* env = self->environment();
  return ErrorMgr_catch(errors_of(env), [&] {
    // The layer is committed to the boolean encoding first, since the BDD encoding is a client of
    // it. ltl_structcheckltlspec_remove_layer undoes the two in the opposite order.
    const char* layer_name = SymbLayer_get_name(self->tableau_layer);
    BaseEnc_commit_layer(BoolEncClient_get_bool_enc(self->bdd_enc), layer_name);
    BaseEnc_commit_layer(self->bdd_enc, layer_name);

    SexpFsm* model_sexp = scalar_fsm_of(env, self->prop);
    // The model's variables join the tableau's before the machine is created, because the variable
    // set handed to SexpFsm_create has to cover both sides of the product.
    Set* model_vars = FlatHierarchy_get_vars(SexpFsm_get_hierarchy(model_sexp));
    for (Set_Iterator_t it = Set_first_iter(model_vars); !Set_is_end_iter(it); it = Set_next_iter(it))
      FlatHierarchy_add_var(hierarchy, static_cast<Node*>(Set_get_member(model_vars, it)));

    SexpFsm* tableau_sexp = SexpFsm_create(hierarchy, FlatHierarchy_get_vars(hierarchy));
    BddFsm* prop_fsm = bdd_fsm_of(env, self->prop);
    // The transition relation is built with the same type as the property's machine, with which it
    // is composed next.
    BddFsm* tableau = FsmBuilder_create_bdd_fsm(
        PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER), self->bdd_enc, tableau_sexp,
        TransBase_get_type(BddFsm_get_trans(prop_fsm)));
    // The product is formed in place inside `tableau`, which the check object then owns and
    // destroys. `self->fsm` is assigned last, so an error in an earlier step never leaves a
    // half-built machine there.
    BddFsm_apply_synchronous_product(tableau, prop_fsm);
    SexpFsm_destroy(tableau_sexp);
    self->fsm = tableau;
  });
}

// ---------------------------------------------------------------------------
// Fair-path tests

void check_el_bwd(Ltl_StructCheckLtlSpec* self) {
  PellumEnv* env = self->environment();
  NodeMgr* nodes = nodes_of(env);
  // NOT EG TRUE holds in the states from which no fair path starts. The formula is kept in the
  // object because explain later asks for a counterexample to it, which is a fair path.
  self->spec_formula = NodeMgr_find_node(
      nodes, NOT, NodeMgr_find_node(nodes, EG, ExprMgr_true(exprs_of(env)), nullptr), nullptr);

  if (verbose_above(env, 2)) {
    Logger* logger = logger_of(env);
    Logger_log(logger, "Checking CTL ");
    Prop* tmp = Prop_create_with_type(env, self->spec_formula, Prop_Ctl);
    Mc_print_specification_header(Logger_get_ostream(logger), tmp, get_prop_print_method(env));
    Prop_destroy(tmp);
    Logger_log(logger, " generated from the tableau.\n");
  }

  BddHandle fair_paths;
  const bool ok = ErrorMgr_catch(errors_of(env), [&] {
    // The evaluator returns the states without a fair path, so the complement gives those that
    // have one.
    const BddHandle no_fair_path(self->dd, eval_ctl_spec(self->fsm, self->bdd_enc, self->spec_formula, nullptr));
    fair_paths = !no_fair_path;
  });
  if (!ok) {
    // ErrorMgr_exit leaves this function, so the layer has to be removed before it. A later
    // destroy may call the removal again without effect.
    ltl_structcheckltlspec_remove_layer(self);
    // An interrupt was said once already: it is no fault of the tableau.
    if (!Cmd_interrupt_pending())
      StreamMgr_print_error(streams_of(env), "ltl_checkltlspec_el_bwd: Problems in Tableau verification.\n");
    ErrorMgr_exit(errors_of(env), 1);
  }

  // The evaluated set may hold states that are not initial or that break the invariants, so it is
  // cut down step by step. With fair paths from {a, b, c}, initial states {a, d}, invariant {a, b}
  // and fair states {a, b}, `s0` becomes {a}.
  const BddHandle init(self->dd, BddFsm_get_init(self->fsm));
  const BddHandle invar(self->dd, BddFsm_get_state_constraints(self->fsm));
  const BddHandle fair(self->dd, BddFsm_get_fair_states(self->fsm));
  fair_paths = fair_paths & init;
  fair_paths = fair_paths & invar;
  self->s0 = fair_paths & fair;
}

// Forward counterpart of check_el_bwd: the machine's own reverse-fair states become `s0` directly,
// with no CTL formula evaluated and `spec_formula` left untouched.
void check_el_fwd(Ltl_StructCheckLtlSpec* self) {
  PellumEnv* env = self->environment();
  BddHandle result;
  const bool ok =
      ErrorMgr_catch(errors_of(env), [&] { result = BddHandle(self->dd, BddFsm_get_revfair_states(self->fsm)); });
  if (!ok) {
    ltl_structcheckltlspec_remove_layer(self);
    if (!Cmd_interrupt_pending())
      StreamMgr_print_error(streams_of(env), "ltl_checkltlspec_el_fwd: Problems in Tableau verification.\n");
    ErrorMgr_exit(errors_of(env), 1);
  }
  self->s0 = std::move(result);
}

// ---------------------------------------------------------------------------
// Counterexamples

// Positions (from 1) of the states of a forward path that equal its last
// state, the last one excluded.
std::vector<int> loopback_positions(Node* path) {
  // The path alternates states and inputs and begins and ends with a state, so it has an odd
  // number of cells; with an even number the two-cell stride would jump over `last_cell`. For s1,
  // i1, s2, i2, s3, i3, s2 the last state is s2 and the result is {2}. Comparing pointers is
  // enough because equal BDDs of one manager are the same node.
  std::vector<int> positions;
  // An empty path or a single state has no earlier state to loop back to.
  if (path == nullptr || cdr(path) == nullptr) return positions;
  Node* last_cell = path;
  while (cdr(last_cell) != nullptr) last_cell = cdr(last_cell);
  const auto last = node_to_bdd(car(last_cell));
  int position = 1;
  for (Node* l = path; l != last_cell; l = cdr(cdr(l)), ++position)
    if (node_to_bdd(car(l)) == last) positions.push_back(position);
  return positions;
}

}  // namespace

// ---------------------------------------------------------------------------
// Object life cycle

void Ltl_StructCheckLtlSpec::finalize(void*) { delete this; }

// Takes the layer out of the BDD encoding, the boolean encoding, its class and finally the symbol
// table, so that no encoding still refers to it when it goes. The occurrence tests let it run even
// if the layer was never committed, and the flag makes repeated calls harmless.
void ltl_structcheckltlspec_remove_layer(Ltl_StructCheckLtlSpec* self) {
  if (self->removed_layer || self->tableau_layer == nullptr) return;
  const char* name = SymbLayer_get_name(self->tableau_layer);
  if (BaseEnc_layer_occurs(self->bdd_enc, name)) BaseEnc_remove_layer(self->bdd_enc, name);
  BaseEnc* bool_enc = BoolEncClient_get_bool_enc(self->bdd_enc);
  if (bool_enc != nullptr && BaseEnc_layer_occurs(bool_enc, name))
    BaseEnc_remove_layer(bool_enc, name);
  if (SymbTable_layer_class_exists(self->symb_table, kArtifactsClass))
    SymbTable_remove_layer_from_class(self->symb_table, name, kArtifactsClass);
  SymbTable_remove_layer(self->symb_table, self->tableau_layer);
  self->tableau_layer = nullptr;
  self->removed_layer = true;
}

// Everything else is derived from the property's BDD machine: the encoding, from it the DD manager
// and the symbol table, and in that table the new layer. The caller releases the object with
// Ltl_StructCheckLtlSpec_destroy.
Ltl_StructCheckLtlSpec* Ltl_StructCheckLtlSpec_create(PellumEnv* env, Prop* prop) {
  if (env == nullptr || prop == nullptr)
    PELLUM_INVALID_CODE(kSource);
  auto* self = new Ltl_StructCheckLtlSpec(env);
  self->prop = prop;
  self->translator =
      get_ltl2smv_single_justice(env) ? Ltl2smv_translate_single_justice : Ltl2smv_translate;

  BddFsm* prop_fsm = Prop_compute_bdd_fsm(env, prop);
  self->bdd_enc = BddFsm_get_bdd_encoding(prop_fsm);
  self->dd = BddEnc_get_dd_manager(self->bdd_enc);
  self->symb_table = BaseEnc_get_symb_table(self->bdd_enc);

  // No name is given, so later code asks the layer for its name instead of assuming one.
  self->tableau_layer = SymbTable_create_layer(self->symb_table, nullptr, SYMB_LAYER_POS_BOTTOM);
  SymbTable_add_layer_to_class(self->symb_table, SymbLayer_get_name(self->tableau_layer),
                               kArtifactsClass);

  if (!get_cone_of_influence(env) && get_use_reachable_states(env) &&
      !get_ltl_tableau_forward_search(env))
    // Computed now for the FSM's cache; the reference itself is not kept.
    (void)BddHandle(self->dd, BddFsm_get_reachable_states(prop_fsm));

  // The rewriter is created even if rewriting ends up switched off, since that option can still
  // change before the build. Destroy relies on this and hands the property back when no check did.
  self->rewriter = Prop_Rewriter_create(env, prop, 0, 0, FSM_TYPE_BDD, self->bdd_enc);
  return self;
}

// Returns only on success. On failure the layer is removed, a message is printed unless an
// interrupt is pending, and the error is raised again for the caller to catch.
void Ltl_StructCheckLtlSpec_build(Ltl_StructCheckLtlSpec* self) {
  PellumEnv* env = self->environment();
  if (verbose_above(env, 0)) {
    Logger* logger = logger_of(env);
    Logger_log(logger, "evaluating ");
    Ltl_print_spec_header(Logger_get_ostream(logger), self->prop, get_prop_print_method(env));
    Logger_log(logger, "\n");
  }

  // Two flags tell the failures apart. build_product catches its own errors and returns false,
  // leaving `ok` true, while an error in the translation makes `ok` false; each case has its own
  // message.
  bool product_built = false;
  FlatHierarchy* hierarchy = nullptr;
  const bool ok = ErrorMgr_catch(errors_of(env), [&] {
    hierarchy = FlatHierarchy_create(Prop_get_symb_table(self->prop));
    build_tableau_hierarchy(self, hierarchy);
    if (verbose_above(env, 0)) {
      Logger_log(logger_of(env), ".... done\n");
      Logger_log(logger_of(env), "Creating LTL tableau variables...\n");
    }
    product_built = build_product(self, hierarchy);
  });
  // Declared outside the guarded block so that it is released on success and on failure alike,
  // before ErrorMgr_exit can leave the function.
  if (hierarchy != nullptr) FlatHierarchy_destroy(hierarchy);
  if (ok && product_built) return;

  ltl_structcheckltlspec_remove_layer(self);
  if (!Cmd_interrupt_pending())
    StreamMgr_print_error(streams_of(env), ok ? "Ltl_CheckLtlSpec: Problems in Tableau generation.\n"
                                              : "An error occured during tableau construction.\n");
  ErrorMgr_exit(errors_of(env), 1);
}

void Ltl_StructCheckLtlSpec_check(Ltl_StructCheckLtlSpec* self) {
  PellumEnv* env = self->environment();
  if (self->fsm == nullptr) PELLUM_INVALID_CODE(kSource);
  // Drops the result of an earlier run, so a repeated check does not hold on to the old set while
  // computing the new one.
  self->s0.reset(nullptr);

  if (FairnessList_is_empty(BddFsm_get_compassion(self->fsm))) {
    if (verbose_above(env, 0)) {
      // With the backward algorithm an empty fair set also empties `s0`, so the property is then
      // reported true merely for want of a fair path. The warning appears only at a verbosity
      // above 0.
      const BddHandle fair(self->dd, BddFsm_get_fair_states(self->fsm));
      if (fair.is_false()) ErrorMgr_warning_fair_states_empty(errors_of(env));
    }
    switch (get_oreg_justice_emptiness_bdd_algorithm(env)) {
      case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD:
        check_el_bwd(self);
        break;
      case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD:
        check_el_fwd(self);
        break;
      default:
        PELLUM_INVALID_CODE(kSource);
    }
  } else {
    // The handle adopts the reference returned by the fixpoint. This set is not cut down to
    // initial states; ltl_compassion_witness finds its own way from an initial state into it.
    self->s0 = BddHandle(self->dd, ltl_check_feasibility(self));
  }

  // The status goes to the current property, which under rewriting is the rewritten one. It must
  // be set before the rewriter updates the original and `self->prop` is switched back to that.
  Prop_set_status(self->prop, self->s0.is_false() ? Prop_True : Prop_False);

  if (self->do_rewriting) {
    Prop_Rewriter_update_original_property(self->rewriter);
    self->prop = Prop_Rewriter_get_original_property(self->rewriter);
  }
}

// Any status other than Prop_True prints as false, so this makes sense only after the check step.
void Ltl_StructCheckLtlSpec_print_result(Ltl_StructCheckLtlSpec* self) {
  PellumEnv* env = self->environment();
  StreamMgr* streams = streams_of(env);
  OStream* out = StreamMgr_get_output_ostream(streams);
  OStream_printf(out, "-- ");
  Mc_print_specification_header(out, self->prop, get_prop_print_method(env));
  OStream_printf(out, Prop_get_status(self->prop) == Prop_True ? "is true\n" : "is false\n");
  StreamMgr_flush_streams(streams);
}

// Needs a failed check and the layer still in place. Without compassion it also narrows `s0` to
// the single state chosen as the start, so later readers of `s0` no longer see the whole set.
Trace* Ltl_StructCheckLtlSpec_explain(Ltl_StructCheckLtlSpec* self, NodeSeq* symbols) {
  PellumEnv* env = self->environment();
  if (self->fsm == nullptr || self->s0.null() || self->s0.is_false() || self->tableau_layer == nullptr)
    PELLUM_INVALID_CODE(kSource);
  NodeMgr* nodes = nodes_of(env);

  Node* path = nullptr;
  if (FairnessList_is_empty(BddFsm_get_compassion(self->fsm))) {
    self->s0 = BddHandle(self->dd, BddEnc_pick_one_state(self->bdd_enc, self->s0.get()));
    // The list gets a reference of its own through dup, because its BDDs are released separately
    // from the handle `s0`.
    Node* start = NodeMgr_cons(nodes, node_from_ptr(self->s0.dup()), nullptr);
    Node* extended = self->spec_formula != nullptr
                         ? explain(self->fsm, self->bdd_enc, start, self->spec_formula, nullptr)
                         : nullptr;
    // The explanation has its latest state first, so it is reversed into execution order.
    path = node_list_reverse(extended != nullptr ? extended : start);
  } else {
    path = ltl_compassion_witness(self);
    if (path == nullptr)
      ErrorMgr_internal_error(errors_of(env), "No fair lasso found on the LTL tableau product");
  }

  // Must run before the projection below. Two product states that differ only in tableau variables
  // become equal once projected and would pass for a loop that the product does not have.
  const std::vector<int> loopbacks = loopback_positions(path);

  const BddHandle cube(self->dd, BddEnc_get_layer_vars_cube(self->bdd_enc, self->tableau_layer, VFT_CNIF));
  for (Node* l = path; l != nullptr; l = cdr(l)) {
    // The path owns its states: each is replaced by its projection.
    const BddHandle elem(self->dd, node_to_bdd(car(l)));
    // The tableau variables are quantified away: a state x=1, t=0 with t from the layer becomes
    // x=1. `elem` adopts the old reference and releases it at the end of the pass, while the cell
    // takes over the new one.
    node_set_left(l, node_from_ptr(bdd_forsome(self->dd, elem.get(), cube.get())));
  }

  std::string desc = Prop_get_type_as_string(self->prop);
  desc += " Counterexample";
  Trace* trace =
      Mc_create_trace_from_bdd_list(self->bdd_enc, symbols, desc.c_str(), TRACE_TYPE_CNTEXAMPLE, path);
  Trace_freeze(trace);
  // The loop marks come from the saved positions, which count states from 1, and not from
  // comparing the projected states.
  for (int position : loopbacks) Trace_step_force_loopback(trace, Trace_ith_step(trace, position));

  // The list and the BDDs it owns are released only now, after the trace has been created from
  // them.
  Mc_free_bdd_path(self->dd, path);
  return trace;
}

void Ltl_StructCheckLtlSpec_register_counterexample(Ltl_StructCheckLtlSpec* self,
                                                    NodeSeq* symbols) {
  PellumEnv* env = self->environment();
  Trace* trace = Ltl_StructCheckLtlSpec_explain(self, symbols);
  StreamMgr_print_output(streams_of(env), "-- as demonstrated by the following execution sequence\n");
  TraceMgr* mgr = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  TraceMgr_register_trace(mgr, trace);
  TraceMgr_execute_plugin(mgr, nullptr, TraceMgr_get_default_plugin(mgr), -1);
  Prop_set_trace(self->prop, Trace_get_id(trace));
}

// Accepts null and an object at any stage, including one whose build failed. The layer goes first,
// while the encoding and symbol table pointers are still at hand; the object itself goes last.
void Ltl_StructCheckLtlSpec_destroy(Ltl_StructCheckLtlSpec* self) {
  if (self == nullptr) return;
  ltl_structcheckltlspec_remove_layer(self);
  if (self->fsm != nullptr) BddFsm_destroy(self->fsm);
  if (self->rewriter != nullptr) {
    // A rewriter whose result never reached the original property (the
    // check did not run, or rewriting was switched off) gives it back now,
    // so its destruction is always legal.
    if (!self->rewriter->updated) Prop_Rewriter_update_original_property(self->rewriter);
    Prop_Rewriter_destroy(self->rewriter);
  }
  Object_destroy(self, nullptr);
}

// Like the setters below, this takes effect only if called before the build step, which reads the
// value.
void Ltl_StructCheckLtlSpec_set_translator(Ltl_StructCheckLtlSpec* self,
                                           Ltl2smv_translator translator) {
  self->translator = translator;
}

// Used only for specifications found inside the tableau; null makes the build fall back to the
// main translator.
void Ltl_StructCheckLtlSpec_set_spec_translator(Ltl_StructCheckLtlSpec* self,
                                                Ltl2smv_translator translator) {
  self->spec_translator = translator;
}

void Ltl_StructCheckLtlSpec_set_negate_formula(Ltl_StructCheckLtlSpec* self, bool negate) {
  self->negate_formula = negate;
}

// Both build and check read this flag, so it must not change between them: build swaps the
// property for the rewritten one and check swaps it back.
void Ltl_StructCheckLtlSpec_set_do_rewriting(Ltl_StructCheckLtlSpec* self, bool rewrite) {
  self->do_rewriting = rewrite;
}

// The result is borrowed from the handle and must not be released by the caller. It may go stale
// once check or explain replaces `s0`.
bdd_ptr Ltl_StructCheckLtlSpec_get_s0(const Ltl_StructCheckLtlSpec* self) { return self->s0.get(); }

// Unlike the plain getter, this returns a new reference on both paths, which the caller must
// release. The tableau variables are quantified away, leaving a set over the remaining variables.
bdd_ptr Ltl_StructCheckLtlSpec_get_s0_for_prop(const Ltl_StructCheckLtlSpec* self) {
  if (self->s0.null()) PELLUM_INVALID_CODE(kSource);
  // Once the layer is gone its variables are gone from s0's encoding too.
  if (self->tableau_layer == nullptr) return self->s0.dup();
  const BddHandle cube(self->dd, BddEnc_get_layer_vars_cube(self->bdd_enc, self->tableau_layer, VFT_CNIF));
  return bdd_forsome(self->dd, self->s0.get(), cube.get());
}

void Ltl_print_spec_header(OStream* out, Prop* prop, int print_method) {
  OStream_printf(out, "LTL specification ");
  Prop_print(prop, out, print_method);
}

// ---------------------------------------------------------------------------
// The complete check

void Ltl_CheckLtlSpec(PellumEnv* env, Prop* prop) {
  // The product does not exist yet, so compassion is looked up in the environment's model. A
  // missing model counts as having none.
  FlatHierarchy* model = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  const bool forward_mode =
      (model == nullptr || FlatHierarchy_get_compassion(model) == nullptr) &&
      get_oreg_justice_emptiness_bdd_algorithm(env) ==
          BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD;
  char* saved_options = forward_mode ? BddFsm_EL_fwd_set_options(env, BDD_EL_FWD_OPT_ALL) : nullptr;

  Ltl_StructCheckLtlSpec* check = Ltl_StructCheckLtlSpec_create(env, prop);
  // Errors are held here so that the object is destroyed and the saved options are restored first;
  // the failure is raised again at the end.
  const bool completed = ErrorMgr_catch(errors_of(env), [&] {
    Ltl_StructCheckLtlSpec_build(check);
    Ltl_StructCheckLtlSpec_check(check);
    Ltl_StructCheckLtlSpec_print_result(check);
    // A trace is made only when violating states exist and counterexamples are enabled. By now
    // `check->prop` is the original property again, so the symbols come from its machine.
    if (!check->s0.is_false() && get_counter_examples(env))
      Ltl_StructCheckLtlSpec_register_counterexample(
          check, SexpFsm_get_symbols_list(scalar_fsm_of(env, check->prop)));
  });
  Ltl_StructCheckLtlSpec_destroy(check);
  if (forward_mode) BddFsm_EL_fwd_restore_options(env, BDD_EL_FWD_OPT_ALL, saved_options);
  if (!completed) ErrorMgr_exit(errors_of(env), 1);
}

// Peels an LTLSPEC wrapper and then a CONTEXT: LTLSPEC(CONTEXT(m, p)) yields p flattened in m. A
// formula without a context is returned as it is, not flattened, and null stays null.
Node* Ltl_flat_spec_formula(SymbTable* st, Node* spec) {
  if (spec != nullptr && node_get_type(spec) == LTLSPEC) spec = car(spec);
  if (spec != nullptr && node_get_type(spec) == CONTEXT) return Compile_flatten_expr(st, cdr(spec), car(spec));
  return spec;
}

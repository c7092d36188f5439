// The driver of the timed recovery planner: the abstract planning model and
// one timed search per recovery.
//
// The model is extended with a planning layer: a boolean state variable per
// predicate over the model's integer, real and continuous variables (tied to
// its predicate by an invariant), an input copy of each that chooses the
// predicate's value after a timed step, and a timed input that marks timed
// steps. The extended machine is abstracted onto the finite variables and
// the planning variables (see yorlAbstraction.h); each recovery is searched
// on the abstract BDD machine, and the delay of each wait is read off a
// concrete model of the abstract step found by the SMT solver.
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/EnvCounters.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/PredicateExtractor.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qe/Qe.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/models/models.h"
#include "safety/core/synth/synthInt.h"
#include "safety/core/yorl/yorlAbstraction.h"
#include "safety/core/yorl/yorlFR.h"

namespace {

constexpr const char* kSource = "core/yorl/yorlFR";
constexpr const char* kLayer = "fr_layer";
constexpr const char* kModelClass = "Model Class";
constexpr const char* kTimed = "timed";
constexpr const char* kDelay = "t_#delta";

// Builds a name with no enclosing context. The delay name made here is later compared with
// dependencies by pointer, which relies on the node coming from the manager's find call and not
// from a fresh node.
Node* top_name(PellumEnv* env, const std::string& text) {
  return NodeMgr_find_node(nodes_of(env), DOT, nullptr, Compile_make_atom(env, text.c_str()));
}

// Puts double quotes around the text, so that a printed predicate with spaces and operators, such
// as x < 5, can serve as one identifier under the given context.
Node* quoted_name(PellumEnv* env, Node* context, const std::string& text) {
  return NodeMgr_find_node(nodes_of(env), DOT, context, Compile_make_atom(env, ("\"" + text + "\"").c_str()));
}

bool has_type(SymbTable* st, Node* v, bool (*pred)(const SymbType*)) {
  return SymbTable_is_symbol_var(st, v) && pred(SymbTable_get_var_type(st, v));
}

// The symbol check comes first because the type lookup is meant for variables; constants, defines
// and undeclared names simply answer false.
bool is_number_like(SymbTable* st, Node* v) {
  if (!SymbTable_is_symbol_var(st, v)) return false;
  SymbType* t = SymbTable_get_var_type(st, v);
  return SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_continuous(t);
}

// A sign is looked through recursively, so 5 and -5 both count as constants, while an arithmetic
// expression such as 2 + 3 does not.
bool is_constant_leaf(Node* n) {
  switch (node_get_type(n)) {
    case NUMBER:
    case NUMBER_REAL:
    case NUMBER_FRAC:
    case NUMBER_EXP:
    case TRUEEXP:
    case FALSEEXP:
      return true;
    case UMINUS: return is_constant_leaf(node_get_left(n));
    default: return false;
  }
}

// Looks for a next or at-time operator anywhere below the node. Atoms, numbers and bits end the
// descent before their children are read, and a null child, as in a unary operator, counts as no
// shift.
bool holds_time_shift(Node* n) {
  if (n == nullptr) return false;
  const int t = node_get_type(n);
  if (t == NEXT || t == ATTIME) return true;
  if (t == ATOM || t == NUMBER || t == NUMBER_REAL || t == NUMBER_FRAC || t == NUMBER_EXP || t == BIT) return false;
  return holds_time_shift(node_get_left(n)) || holds_time_shift(node_get_right(n));
}

// Copies the members out so that callers can release the set, or destroy the extractor that owns
// it, and go on using the nodes.
std::vector<Node*> set_members(Set_t s) {
  std::vector<Node*> out;
  for (Set_Iterator_t it = Set_first_iter(s); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    out.push_back(static_cast<Node*>(Set_get_member(s, it)));
  }
  return out;
}

}  // namespace

// ---- the planning context ----

struct YorlFrContext {
  PellumEnv* env = nullptr;
  // The two predicate variable lists and defs grow together, one entry each per accepted
  // predicate, so equal positions belong to the same predicate.
  std::vector<Node*> input_pred_vars;
  std::vector<Node*> state_pred_vars;
  Node* init = nullptr;   // never built
  Node* trans = nullptr;  // the predicates' TRANS, null without predicates
  Node* timed_input = nullptr;
  Node* timed_def = nullptr;  // timed input <-> timed
  std::vector<std::pair<Node*, Node*>> defs;  // (predicate variable, predicate)
  // Concrete variables the abstraction keeps: the finite model variables, then the timed input,
  // then the state and input predicate variables.
  std::vector<Node*> mirrors;
  // Non-null from the moment the layer is created; the cleanup uses it to decide whether there is
  // a layer to take down.
  SymbLayer* layer = nullptr;
  AbstractionSexpFsm extended;
  PellumEnv* abstract_env = nullptr;
  BddFsm* abstract_fsm = nullptr;
  AbstractionMgr* mgr = nullptr;
  AbstractionOptions opts;
};

// Picks the predicates that get a planning variable: those over integer, real or continuous
// variables of the current state, without the delay. The order of the input is kept, and a
// predicate reached twice, directly or through its next form, is added once.
std::vector<Node*> yorl_fr_select_timed_preds(SymbTable* st, const std::vector<Node*>& preds, Node* delay) {
  PellumEnv* env = SymbTable_get_environment(st);
  ExprMgr* em = exprs_of(env);
  std::vector<Node*> out;
  std::set<Node*> seen;
  auto add = [&](Node* p) {
    if (seen.insert(p).second) out.push_back(p);
  };
  for (Node* r : preds) {
    if (node_get_type(r) == EQUAL) {
      Node* l = node_get_left(r);
      Node* rr = node_get_right(r);
      Node* var = nullptr;
      Node* value = nullptr;
      // An assignment-like equality is turned into a predicate on the current state, with the
      // constant on either side: next(x) = 5 and 5 = next(x) both give x = 5. If x is not
      // number-like the equality is dropped by the continue below and not examined further.
      if (node_get_type(l) == NEXT && is_constant_leaf(rr)) {
        var = node_get_left(l);
        value = rr;
      } else if (node_get_type(rr) == NEXT && is_constant_leaf(l)) {
        var = node_get_left(rr);
        value = l;
      }
      if (var != nullptr) {
        if (is_number_like(st, var)) add(ExprMgr_equal(em, var, value, st));
        continue;
      }
    }
    // Any other predicate with a time shift is left out, since a planning variable is tied to its
    // predicate by an invariant and so must speak of one state only.
    if (holds_time_shift(r)) continue;
    Set_t deps = Compile_get_expr_dependencies(st, r, nullptr, 15, true);
    bool ok = true;
    for (Node* d : set_members(deps)) {
      // One unsuitable dependency rejects the whole predicate: x < y passes for two reals, but
      // comparing x with the delay does not. A predicate with no dependencies passes.
      if (d == delay || !is_number_like(st, d)) ok = false;
    }
    Set_release(deps);
    if (ok) add(r);
  }
  return out;
}

// Writes the planning layer in model syntax. It needs a context whose timed input and its
// definition are set, so it may run only after the model was built successfully; absent INIT or
// TRANS parts leave just their headings.
void yorl_fr_print_abstract_model(PellumEnv* env, std::FILE* out, const YorlFrContext& ctx) {
  auto text = [&](Node* n) { return synth_sprint(env, n); };
  std::fprintf(out, "-- Input variables\nIVAR\n");
  for (Node* v : ctx.input_pred_vars) std::fprintf(out, "  %s : boolean;\n", text(v).c_str());
  std::fprintf(out, "\n\n-- State PREDs variables\nVAR\n");
  for (Node* v : ctx.state_pred_vars) std::fprintf(out, "  %s : boolean;\n", text(v).c_str());
  std::fprintf(out, "\n\n-- INIT of state variables\n");
  if (ctx.init != nullptr) std::fprintf(out, "INIT %s ;\n", text(ctx.init).c_str());
  std::fprintf(out, "\n\n-- TRANS of state variables\n");
  if (ctx.trans != nullptr) std::fprintf(out, "TRANS %s ;\n", text(ctx.trans).c_str());
  std::fprintf(out, "\n\n-- Timed input abstract variable\n");
  std::fprintf(out, "IVAR\n %s : boolean;\n", text(ctx.timed_input).c_str());
  std::fprintf(out, "\n-- TRANS for Timed input abstract variable\n");
  std::fprintf(out, "TRANS\n %s ;\n", text(ctx.timed_def).c_str());
  std::fprintf(out, "\n\n-- PREDS definition\n");
  for (const auto& [var, pred] : ctx.defs) {
    std::fprintf(out, "INVAR -- for variable: %s\n(%s <-> ( %s ))\n", text(var).c_str(), text(var).c_str(),
                 text(pred).c_str());
  }
}

namespace {

// Fills the model sections of the context and declares the planning layer;
// false after a message when the model has no timed steps.
bool yorl_fr_build_abstract_model(PellumEnv* env, SexpFsm* model, YorlFrContext& ctx) {
  SymbTable* st = symbols_of(env);
  ExprMgr* em = exprs_of(env);
  Node* timed = top_name(env, kTimed);
  // Tested before anything is declared, so a failure here leaves no layer behind for the cleanup
  // to remove.
  if (!SymbTable_is_symbol_declared(st, timed)) {
    StreamMgr_print_error(streams_of(env),
                          "The model declares no \"timed\": the timed recovery planner needs its timed steps.\n");
    return false;
  }
  PredicateExtractor* pe = PredicateExtractor_create(st, true);
  for (Node* e : {SexpFsm_get_init(model), SexpFsm_get_invar(model), SexpFsm_get_trans(model),
                  SexpFsm_get_input(model)}) {
    PredicateExtractor_extract_from_expr(pe, e);
  }
  const std::vector<Node*> preds = set_members(PredicateExtractor_get_predicates(pe));
  PredicateExtractor_destroy(pe);

  // The finite variables of the model's layers (those its SMT encoding
  // holds: not, e.g., the history variables of the fault detection).
  std::vector<Node*> finite;
  // Collected before the planning layer exists, so the list holds model variables only; the
  // planning variables are appended to the mirrors separately at the end.
  for (const std::string& name : Qe_get_layer_names(env)) {
    SymbLayer* layer = SymbTable_get_layer(st, name.c_str());
    if (layer == nullptr) continue;
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      Node* v = SymbLayer_iter_get_symbol(layer, &iter);
      // Encoding bits are skipped because the variable they encode is listed itself.
      if (BoolEnc_is_var_bit(v)) continue;
      SymbType* t = SymbTable_get_var_type(st, v);
      if (SymbType_is_boolean(t) || SymbType_is_enum(t)) finite.push_back(v);
    }
  }

  const std::vector<Node*> selected = yorl_fr_select_timed_preds(st, preds, top_name(env, kDelay));
  ctx.layer = SymbTable_create_layer(st, kLayer, SYMB_LAYER_POS_DEFAULT);
  SymbTable_add_layer_to_class(st, kLayer, kModelClass);
  auto boolean = [&] { return SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr); };
  for (Node* p : selected) {
    Set_t deps = Compile_get_expr_dependencies(st, p, nullptr, 15, true);
    const std::vector<Node*> d = set_members(deps);
    Set_release(deps);
    // The variables are placed in the instance of the first dependency: a predicate over m.x is
    // named under m. Without dependencies, or when the first one is not a dotted name, they go to
    // the top level.
    Node* context = !d.empty() && node_get_type(d.front()) == DOT ? node_get_left(d.front()) : nullptr;
    const std::string printed = synth_sprint(env, p);
    Node* pv = quoted_name(env, context, printed);
    Node* ipv = quoted_name(env, context, "i_" + printed);
    // Happens when two predicates print alike in the same context, for example. Skipping before
    // any list is touched keeps the lists aligned.
    if (!SymbLayer_can_declare_var(ctx.layer, pv) || SymbTable_is_symbol_declared(st, pv)) continue;
    SymbLayer_declare_state_var(ctx.layer, pv, boolean());
    SymbLayer_declare_input_var(ctx.layer, ipv, boolean());
    ctx.state_pred_vars.push_back(pv);
    ctx.input_pred_vars.push_back(ipv);
    Node* frame = ExprMgr_true(em);
    // The frame says that no variable of the predicate changes. With it the predicate variable
    // keeps its value; without a timed step the input copy is false; in a timed step the input
    // copy equals the next value. For x < 5 and a wait that takes x from 3 to 7, the variable goes
    // from true to false, so the input copy must be false.
    for (Node* v : d) frame = ExprMgr_and(em, frame, ExprMgr_equal(em, v, ExprMgr_next(em, v, st), st));
    Node* next_p = ExprMgr_next(em, pv, st);
    Node* conj = ExprMgr_and(
        em,
        ExprMgr_and(em, ExprMgr_implies(em, frame, ExprMgr_iff(em, next_p, pv)),
                    ExprMgr_implies(em, ExprMgr_not(em, timed), ExprMgr_not(em, ipv))),
        ExprMgr_implies(em, timed, ExprMgr_and(em, timed, ExprMgr_iff(em, next_p, ipv))));
    ctx.trans = ctx.trans == nullptr ? conj : ExprMgr_and(em, ctx.trans, conj);
    ctx.defs.emplace_back(pv, p);
  }
  ctx.timed_input = quoted_name(env, nullptr, std::string("i_") + kDelay);
  SymbLayer_declare_input_var(ctx.layer, ctx.timed_input, boolean());
  ctx.timed_def = ExprMgr_iff(em, ctx.timed_input, timed);

  auto* bdd = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  // The boolean encoder gets the layer before the BDD encoder that builds on it, and the cleanup
  // removes them in the opposite order. The SMT encoder takes part only if one exists.
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(bdd), kLayer);
  BaseEnc_commit_layer(bdd, kLayer);
  if (QsolEnc* q = QsolEnc_get_global(env)) QsolEnc_commit_layer(q, kLayer);

  Node* invar = SexpFsm_get_invar(model);
  // The model's own sections are combined into new expressions and the machine itself is left as
  // it is. A null section counts as absent, so the first conjunct then stands alone.
  for (const auto& [var, pred] : ctx.defs) {
    Node* def = ExprMgr_iff(em, var, pred);
    invar = invar == nullptr ? def : ExprMgr_and(em, invar, def);
  }
  Node* trans = SexpFsm_get_trans(model);
  for (Node* t : {ctx.trans, ctx.timed_def}) {
    if (t != nullptr) trans = trans == nullptr ? t : ExprMgr_and(em, trans, t);
  }
  ctx.extended = AbstractionSexpFsm{SexpFsm_get_init(model), invar, trans, SexpFsm_get_input(model)};

  ctx.mirrors = finite;
  ctx.mirrors.push_back(ctx.timed_input);
  for (Node* v : ctx.state_pred_vars) ctx.mirrors.push_back(v);
  for (Node* v : ctx.input_pred_vars) ctx.mirrors.push_back(v);
  return true;
}

// Undoes the planning layer from the outside in: the abstraction first, then each encoder, and the
// symbol table last, because the encoders refer to its symbols. Each encoder is asked whether it
// holds the layer, since the command may have ended between creating and committing it. Clearing
// the pointer makes a second call skip the layer.
void yorl_fr_context_cleanup(PellumEnv* env, YorlFrContext& ctx) {
  if (ctx.mgr != nullptr) AbstractionMgr_reset(ctx.mgr);
  if (ctx.layer == nullptr) return;
  auto* bdd = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  if (QsolEnc* q = QsolEnc_get_global(env); q != nullptr && BaseEnc_layer_occurs(q, kLayer)) {
    QsolEnc_remove_layer(q, kLayer);
  }
  if (bdd != nullptr && BaseEnc_layer_occurs(bdd, kLayer)) BaseEnc_remove_layer(bdd, kLayer);
  BoolEnc* bool_enc = bdd != nullptr ? BoolEncClient_get_bool_enc(bdd) : nullptr;
  if (bool_enc != nullptr && BaseEnc_layer_occurs(bool_enc, kLayer)) BaseEnc_remove_layer(bool_enc, kLayer);
  SymbTable_remove_layer(symbols_of(env), ctx.layer);
  ctx.layer = nullptr;
}

// Runs f with dynamic reordering of the concrete BDD manager on.
template <class F> auto with_reordering(PellumEnv* env, F&& f) {
  DDMgr* dd = BddEnc_get_dd_manager(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
  int method = 0;
  // Reordering is switched off afterwards only if this call switched it on, so a setting that was
  // already active survives.
  const bool was_on = dd_reordering_status(dd, &method) != 0;
  if (!was_on) dd_autodyn_enable(dd, method);
  auto r = f();
  if (!was_on) dd_autodyn_disable(dd);
  return r;
}

// The result is already an expression of the abstract environment and is handed to the planner
// there without being ported.
Node* yorl_fr_abstract_expr(YorlFrContext& ctx, Node* expr) {
  return with_reordering(ctx.env, [&] { return AbstractionMgr_abstract_expr(ctx.mgr, ctx.opts, expr); });
}

// The abstract BDD as an expression over the abstract environment's state
// and input variables.
Node* bdd_as_expr(PellumEnv* a, BddEnc* enc, const SynthBdd& b) {
  SymbTable* st = symbols_of(a);
  const OwnedNodeSeq owned_vars(NodeSeq_create());
  NodeSeq* vars = owned_vars.get();
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR); !SymbTable_iter_is_end(st, &iter);
       SymbTable_iter_next(st, &iter)) {
    Node* v = SymbTable_iter_get_symbol(st, &iter);
    // Bits are left out so that the expression speaks of whole variables, which can be ported by
    // name to the concrete environment; arrays are left out too.
    if (!BoolEnc_is_var_bit(v) && !SymbType_is_array(SymbTable_get_var_type(st, v))) NodeSeq_append(vars, v);
  }
  Node* e = BddEnc_bdd_to_wff(enc, b.get(), vars);
  return e;
}

// The delay of a wait step: a concrete model of the abstract step from the
// closure to the next belief under the wait action.
Node* extract_time_expression(PellumEnv* a, const SynthBdd& from, const SynthBdd& to, const SynthBdd& action,
                              void* arg) {
  // Runs as the planner's delay callback: the argument is the context, and the environment passed
  // in is the abstract one. The three BDDs become expressions there and are then ported to the
  // concrete environment, where the delay exists.
  auto* ctx = static_cast<YorlFrContext*>(arg);
  PellumEnv* env = ctx->env;
  ExprMgr* em = exprs_of(env);
  SymbTable* st = symbols_of(env);
  BddEnc* enc = BddFsm_get_bdd_encoding(ctx->abstract_fsm);
  Node* closure = e2e_port_expr(a, env, bdd_as_expr(a, enc, from));
  Node* belief = e2e_port_expr(a, env, bdd_as_expr(a, enc, to));
  Node* act = e2e_port_expr(a, env, bdd_as_expr(a, enc, action));
  QsolEnc* q = QsolEnc_get_global(env);
  Node* inv = ctx->extended.invar != nullptr ? ctx->extended.invar : ExprMgr_true(em);
  Node* query = ExprMgr_true(em);
  // One concrete step: the transition and input constraints, the invariant at both ends, the
  // closure now, the belief after the step and the chosen action. The belief needs the next
  // operator because it describes the state the wait arrives in.
  for (Node* part : {ctx->extended.trans, inv, ExprMgr_next(em, inv, st), ctx->extended.input, closure,
                     ExprMgr_next(em, belief, st), act}) {
    if (part != nullptr) query = ExprMgr_and(em, query, part);
  }
  QsolEnc_assert_expr(q, query);
  if (QsolEnc_solve(q) != QSOL_SAT) {
    // The solver is reset on this path as well as on the normal one, so that the assertion does
    // not remain for the next query.
    QsolEnc_reset(q);
    StreamMgr_print_error(streams_of(env), "\nUnable to perform a timed transition\n");
    Utils_stop_invalid_code(kSource, __LINE__, "extract_time_expression");
  }
  Node* delay = top_name(env, kDelay);
  // The delay belongs to the step itself, hence time 0. A model without the delay variable gives
  // null, which the planner takes as an unknown delay. If the solver answers with an equality such
  // as delay = 3, only the 3 is kept.
  Node* value = SymbTable_is_symbol_var(st, delay) ? qsol_model_var_value_at_time(q, delay, 0) : nullptr;
  if (value != nullptr && node_get_type(value) == EQUAL) value = node_get_right(value);
  QsolEnc_reset(q);
  return value;
}

YorlTimedPlan* yorl_fr_build_one_plan(PellumEnv* a, YorlFrContext& ctx, Node* init, Node* goal,
                                      const std::vector<Node*>& controllables, const std::string& name) {
  SymbTable* ast = symbols_of(a);
  auto acc = std::unique_ptr<SynthAccessibles>(SynthAccessibles_create());
  std::vector<Node*> candidates = controllables;
  // The predicate inputs and the timed input are offered as controllable too, which lets the
  // search choose a timed step and the predicate values it should lead to. Only boolean input
  // variables pass the test below.
  for (Node* v : ctx.input_pred_vars) candidates.push_back(e2e_port_expr(ctx.env, a, v));
  candidates.push_back(e2e_port_expr(ctx.env, a, ctx.timed_input));
  for (Node* v : candidates) {
    if (has_type(ast, v, SymbType_is_boolean) && SymbTable_is_symbol_input_var(ast, v)) {
      synth_push(acc->controllables, v);
    }
  }
  auto spec = std::unique_ptr<SynthPlanSpec>(
      SynthPlanSpec_create(a, name.c_str(), nullptr, init, goal, nullptr, nullptr, acc.get()));
  SynthObsFilter* filter = synth_build_obs_filter(a, ctx.abstract_fsm, acc.get(), true, true);
  YorlTimedPlan* plan = yorl_fr_build_plan(a, spec.get(), filter, e2e_port_expr(ctx.env, a, ctx.timed_input),
                                           extract_time_expression, &ctx);
  // Destroyed before the null test, so that the filter is released whether or not a plan was
  // found.
  synth_obs_filter_destroy(filter);
  if (plan == nullptr) return nullptr;
  // The plan outlives the abstract environment: its actions come home.
  for (YorlPlanStep& step : plan->steps) {
    // Only started actions are ported back; a wait's delay was read from the concrete solver and
    // is a node of that environment already.
    if (step.kind == YORL_STEP_START) step.value = e2e_port_expr(a, ctx.env, step.value);
  }
  // The specification is owned by this function and ends with it, so the returned plan must not
  // keep pointing to it.
  plan->plan_spec = nullptr;
  return plan;
}

// The planning module as the parser would give it, registered under the
// next name "yorlFR_<n>" of the environment (a name already taken is the
// multiple-declaration error).
constexpr const char* kModuleCounter = "yorl_fr_module";

void yorl_fr_register_module(PellumEnv* env, const YorlFrContext& ctx) {
  NodeMgr* nodes = nodes_of(env);
  auto node = [&](int type, Node* l, Node* r) { return NodeMgr_new_node(nodes, type, l, r); };
  auto decls = [&](int kind, const std::vector<Node*>& vars) {
    Node* list = nullptr;
    for (Node* v : vars) list = node(CONS, node(COLON, v, node(BOOLEAN, nullptr, nullptr)), list);
    return node(kind, list, nullptr);
  };
  // Sections for predicate variables are added only when there are any, so a model without
  // suitable predicates still yields a module with the timed input and its definition.
  std::vector<Node*> sections = {decls(IVAR, {ctx.timed_input})};
  if (!ctx.input_pred_vars.empty()) sections.push_back(decls(IVAR, ctx.input_pred_vars));
  if (!ctx.state_pred_vars.empty()) sections.push_back(decls(VAR, ctx.state_pred_vars));
  if (ctx.init != nullptr) sections.push_back(node(INIT, ctx.init, nullptr));
  if (ctx.trans != nullptr) sections.push_back(node(TRANS, ctx.trans, nullptr));
  sections.push_back(node(TRANS, ctx.timed_def, nullptr));
  ExprMgr* em = exprs_of(env);
  for (const auto& [var, pred] : ctx.defs) sections.push_back(node(INVAR, ExprMgr_iff(em, var, pred), nullptr));
  Node* body = nullptr;  // newest first, as the parser builds it
  for (Node* sec : sections) body = node(CONS, sec, body);
  // The counter lives in the environment and is raised before use, so a later run in the same
  // environment gets the next number.
  const std::string name = "yorlFR_" + std::to_string(++PellumEnv_counter(env, kModuleCounter));
  Compile_register_parsed_module(env, node(MODULE, node(MODTYPE, Compile_make_atom(env, name.c_str()), nullptr), body));
}

// The init or goal text as a flat expression; null after the layers'
// message.
Node* read_condition(PellumEnv* env, const char* text) {
  Node* e = synth_read_flat_expr(env, text);
  if (e == nullptr) StreamMgr_print_error(streams_of(env), "yorl_FR: cannot read \"%s\".\n", text);
  return e;
}


}  // namespace

// Builds the extended model, abstracts it, and then runs one search per requested recovery. All
// conditions are read and type-checked before the first search. A recovery without a plan does not
// change the result: it is stored as null and 0 is still returned.
int yorl_fr_synthesize(PellumEnv* env, std::FILE* out, const char* init, const char* goal, SynthSpec* spec,
                       SynthFdir* fdir) {
  StreamMgr* s = streams_of(env);
  auto* model = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  if (model == nullptr || !PellumEnv_has_value(env, ENV_BDD_ENCODER)) {
    StreamMgr_print_error(s, "The model must be built before. Use the \"go_qsol\" command.\n");
    return 1;
  }
  YorlFrContext ctx;
  ctx.env = env;
  // Set up before the first change to the environment, so that each early return below also
  // removes the planning layer and resets the abstraction.
  const ScopeExit cleanup([&] { yorl_fr_context_cleanup(env, ctx); });

  ctx.mgr = AbstractionMgr_of_env(env);
  AbstractionMgr_reset(ctx.mgr);
  const bool modelled = yorl_fr_build_abstract_model(env, model, ctx);
  if (modelled) yorl_fr_register_module(env, ctx);
  if (modelled && opt_verbose_level_above(env, 0)) {
    yorl_fr_print_abstract_model(env, out, ctx);
  }

  OptsHandler* opts = opt_handler(env);
  // These must be set before the abstraction options are read from the handler below; an option
  // that is not registered in this build is passed over.
  for (auto [name, value] : {std::pair{"qsol_dump_frac_as_float", "1"}, std::pair{"qsol_native_word_support", "0"},
                             std::pair{"abstraction.engine", "qsol"}, std::pair{"qe.qsol.engine", "lw"}}) {
    if (OptsHandler_is_option_registered(opts, name)) OptsHandler_set_option_value(opts, name, value);
  }
  AbstractionMgr_set_engine(ctx.mgr, 2);
  AbstractionMgr_set_outputs(ctx.mgr, 1);
  for (Node* v : ctx.mirrors) {
    if (!AbstractionMgr_is_mirrored(ctx.mgr, v)) AbstractionMgr_add_mirror(ctx.mgr, v);
  }
  ctx.opts = Abstraction_get_opts_from_env(opts);
  std::fprintf(out, "\n-- Computing the abstraction\n");
  std::fflush(out);
  // A model that could not be extended skips the abstraction and falls through to the common
  // failure message.
  const bool made = modelled && with_reordering(env, [&] {
                      return AbstractionMgr_make_from_fsm(ctx.mgr, ctx.opts, ctx.extended, nullptr);
                    });
  PellumEnv* a = AbstractionMgr_get_abstract_env(ctx.mgr);
  const bool built = made && a != nullptr && PellumEnv_has_value(a, ENV_BDD_FSM);
  std::fprintf(out, built ? "\n-- Computation of the abstraction done\n" : "\n-- Computation of the abstraction failed\n");
  std::fflush(out);
  if (!built) {
    StreamMgr_print_error(s, "yorl_FR: no abstract model to plan on: no recovery was planned.\n");
    return 1;
  }
  ctx.abstract_env = a;
  ctx.abstract_fsm = PellumEnv_get<BddFsm>(a, ENV_BDD_FSM);
  std::vector<Node*> controllables;
  if (spec->accessibles != nullptr) {
    for (Node* c : spec->accessibles->controllables) {
      // Only mirrored variables have a counterpart in the abstract environment; a controllable
      // that is not mirrored cannot be used by the plan and is skipped.
      if (AbstractionMgr_is_mirrored(ctx.mgr, c)) controllables.push_back(e2e_port_expr(env, a, c));
    }
  }
  // The list is created once and kept in the fault detection object, so plans of later calls are
  // added to those already there.
  if (fdir->timed_plans == nullptr) {
    std::puts("Creating empty FR");
    fdir->timed_plans = new SynthList<YorlTimedPlan*>();
  }
  ExprMgr* em = exprs_of(env);
  Node* invar = ctx.extended.invar;
  // The invariant ties each planning variable to its predicate, so an initial condition such as x
  // = 3 also settles the variable for x < 5 before x is abstracted away.
  auto with_invar = [&](Node* e) { return invar != nullptr ? ExprMgr_and(em, e, invar) : e; };
  auto plan_one = [&](Node* concrete_init, Node* concrete_goal, const std::string& name) {
    Node* ai = concrete_init != nullptr ? yorl_fr_abstract_expr(ctx, with_invar(concrete_init)) : nullptr;
    Node* ag = yorl_fr_abstract_expr(ctx, concrete_goal != nullptr ? concrete_goal : ExprMgr_true(em));
    // A null plan is stored as well, so code that walks this list has to skip null entries.
    synth_push(*fdir->timed_plans, yorl_fr_build_one_plan(a, ctx, ai, ag, controllables, name));
  };
  // Conditions over symbols the model does not declare are type errors
  // that end the command before any planning.
  TypeChecker* checker = SymbTable_get_type_checker(symbols_of(env));
  // An error raised by the type checker is caught and becomes false, as does an ill-formed result.
  // A missing condition counts as well typed.
  auto well_typed = [&](Node* e) {
    bool ok = false;
    return e == nullptr || (ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                           [&] { ok = TypeChecker_is_expression_wellformed(checker, e, nullptr); }) &&
                            ok);
  };
  struct Request {
    Node* init;
    Node* goal;
    std::string name;
  };
  std::vector<Request> requests;
  // Conditions given on the command replace the specification's recoveries: with either text
  // present, a single plan named "New Plan" is searched.
  if (init != nullptr || goal != nullptr) {
    Node* ci = init != nullptr ? read_condition(env, init) : nullptr;
    Node* cg = goal != nullptr ? read_condition(env, goal) : nullptr;
    if ((init != nullptr && ci == nullptr) || (goal != nullptr && cg == nullptr)) return 1;
    requests.push_back({ci, cg, "New Plan"});
  } else if (spec->plan_specs != nullptr) {
    for (SynthPlanSpec* p : *spec->plan_specs) {
      // A recovery without an initial condition starts from true, whereas a missing initial text
      // on the command stays null up to the planner.
      requests.push_back({p->init != nullptr ? p->init : ExprMgr_true(em), p->goal, p->name});
    }
  }
  for (const Request& r : requests) {
    // Checked for the whole list first, so a bad last request does not leave plans of the earlier
    // ones in the result.
    if (!well_typed(r.init) || !well_typed(r.goal)) return 1;
  }
  for (const Request& r : requests) plan_one(r.init, r.goal, r.name);
  return 0;
}

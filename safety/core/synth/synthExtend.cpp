// Model extension, observability filter and validation properties.
//
// Past alarms become conditions on states through boolean history
// variables: each alarm over the past gets a small machine over fresh
// variables (a shift register for the bounded kinds, a latch for "once"),
// composed synchronously with a copy of the model's machine. The
// observability filter splits the transitions of a machine into silent ones
// (no observable input event) and observable ones by composing it with a
// machine whose transition relation is the event condition or its negation.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/set/set.h"
#include "checker/core/trans/TransType.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/Wff.h"
#include "safety/core/synth/FDIRConf.h"
#include "safety/core/synth/synthInt.h"

namespace {

bool depends_on_input(PellumEnv* env, Node* q) {
  SymbTable* st = symbols_of(env);
  // The set of variables is owned by the caller, hence the holder that releases it on the early
  // return too.
  Set_t vars = Compile_get_expr_vars(st, q, nullptr);
  const std::unique_ptr<Set, void (*)(Set*)> owned_vars(vars, Set_release);
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    if (SymbTable_is_symbol_input_var(st, static_cast<Node*>(Set_get_member(vars, it)))) return true;
  }
  return false;
}

}  // namespace

// Builds a machine from bare expressions, with the encoding and the transition type of `like`, so
// that the two can then be combined by a synchronous product. `vars` names the variables the new
// machine brings along. The caller destroys the result.
BddFsm* synth_constraint_fsm(PellumEnv* env, BddFsm* like, Node* init, Node* invar, Node* trans,
                             const std::vector<Node*>& vars) {
  SymbTable* st = symbols_of(env);
  FlatHierarchy* fh = FlatHierarchy_create_from_members(st, init, invar, trans, nullptr, nullptr, nullptr);
  for (Node* v : vars) FlatHierarchy_add_var(fh, v);
  SexpFsm* sexp = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  FlatHierarchy_destroy(fh);
  BddFsm* fsm = FsmBuilder_create_bdd_fsm(PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER),
                                          BddFsm_get_bdd_encoding(like), sexp,
                                          TransBase_get_type(BddFsm_get_trans(like)));
  SexpFsm_destroy(sexp);
  return fsm;
}

// For conditions that speak only of variables the model already has, as in the observability
// filter.
BddFsm* synth_constraint_fsm(PellumEnv* env, BddFsm* like, Node* init, Node* invar, Node* trans) {
  return synth_constraint_fsm(env, like, init, invar, trans, {});
}

// Every call opens a layer of its own, numbered by a counter kept in the environment as an integer
// stored in a pointer. The first call makes "SYNTH_HISTORY_LAYER_1" and leaves 2 behind, so
// repeated extensions do not collide.
std::vector<Node*> synth_create_history_vars(PellumEnv* env, int k) {
  if (!PellumEnv_has_value(env, SYNTH_HISTORY_LAYERS_CNT)) {
    PellumEnv_set_value(env, SYNTH_HISTORY_LAYERS_CNT, reinterpret_cast<void*>(static_cast<std::intptr_t>(1)));
  }
  const auto n = static_cast<int>(reinterpret_cast<std::intptr_t>(PellumEnv_get_value(env, SYNTH_HISTORY_LAYERS_CNT)));
  char layer_name[25];
  std::snprintf(layer_name, sizeof layer_name, "SYNTH_HISTORY_LAYER_%d", n);
  SymbTable* st = symbols_of(env);
  SymbLayer* layer = SymbTable_create_layer(st, layer_name, SYMB_LAYER_POS_TOP);
  PellumEnv_replace_value(env, SYNTH_HISTORY_LAYERS_CNT, reinterpret_cast<void*>(static_cast<std::intptr_t>(n + 1)));
  std::vector<Node*> names;
  for (int i = 0; i < k; ++i) {
    Node* name = SymbTable_get_fresh_symbol(st, "__synth_hist_");
    SymbLayer_declare_state_var(layer, name, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    names.push_back(name);
  }
  auto* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  // The layer is committed only after all variables are declared, and to the boolean encoding
  // before the BDD encoding, which builds on it.
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(enc), layer_name);
  BaseEnc_commit_layer(enc, layer_name);
  return names;
}

BddFsm* synth_extend_fsm_for_alarm(PellumEnv* env, BddFsm* model, SynthList<SynthAlarmSpec*>* alarms) {
  // The work is done on a copy, so the caller's model stays as it was; the caller owns the copy.
  // Side effects remain on the alarms, whose `condition_bdd` is set, and in the symbol table,
  // which gains the history variables.
  BddFsm* copy = BddFsm_copy(model);
  if (alarms == nullptr) return copy;
  ExprMgr* em = exprs_of(env);
  SymbTable* st = symbols_of(env);
  BddEnc* enc = BddFsm_get_bdd_encoding(model);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  auto bdd_of = [&](Node* e) { return SynthBdd(dd, BddEnc_expr_to_bdd(enc, e, nullptr)); };
  auto eq = [&](Node* a, Node* b) { return ExprMgr_equal(em, a, b, st); };
  auto next = [&](Node* a) { return ExprMgr_next(em, a, st); };
  for (SynthAlarmSpec* a : *alarms) {
    Node* q = a->condition;
    if (a->kind == SYNTH_ALARM_PLAIN) {
      a->condition_bdd = bdd_of(q);
      continue;
    }
    // Number of history variables: one bit is enough for "previous" and "once", while the bounded
    // kinds need one for the present and one for each step back, so a bound of 2 gives 3.
    int k = 0;
    switch (a->kind) {
      case SYNTH_ALARM_Y:
      case SYNTH_ALARM_O: k = 1; break;
      case SYNTH_ALARM_YN:
      case SYNTH_ALARM_ON: k = a->bound + 1; break;
      default: SYNTH_INVALID();
    }
    std::vector<Node*> h = synth_create_history_vars(env, k);
    Node* init = nullptr;
    Node* trans = nullptr;
    Node* cond = nullptr;
    Node* f = ExprMgr_false(em);
    switch (a->kind) {
      case SYNTH_ALARM_Y:
        // There is no previous step at the start, so the bit begins false; afterwards it holds the
        // value q had one step earlier.
        init = eq(h[0], f);
        trans = eq(next(h[0]), q);
        cond = h[0];
        break;
      case SYNTH_ALARM_O:
        // An input has no value in an initial state or under next(), so q cannot be used there
        // when it reads one. In that case the latch runs one step behind, and the condition adds
        // the present q to make up for it. Otherwise the latch already includes the present.
        if (depends_on_input(env, q)) {
          init = eq(h[0], f);
          trans = eq(next(h[0]), ExprMgr_or(em, q, h[0]));
        } else {
          init = eq(h[0], q);
          trans = eq(next(h[0]), ExprMgr_or(em, next(q), h[0]));
        }
        cond = ExprMgr_or(em, h[0], q);
        break;
      default: {  // Yn and On
        // Shift register: h[i] holds q as it was i steps ago, and false before the start. With a
        // bound of 2 and q true at step 0 only, h[0] is true at step 0, h[1] at step 1 and h[2] at
        // step 2. Yn reads h[2] and so holds at step 2 alone; On takes the disjunction and holds
        // at steps 0, 1 and 2.
        init = eq(h[0], q);
        trans = eq(next(h[0]), next(q));
        for (int i = 1; i < k; ++i) {
          init = ExprMgr_and(em, init, eq(h[i], f));
          trans = ExprMgr_and(em, trans, eq(next(h[i]), h[i - 1]));
        }
        if (a->kind == SYNTH_ALARM_YN) {
          cond = h[a->bound];
        } else {
          cond = h[0];
          for (int i = 1; i < k; ++i) cond = ExprMgr_or(em, cond, h[i]);
        }
        break;
      }
    }
    BddFsm* small = synth_constraint_fsm(env, copy, init, nullptr, trans, h);
    a->condition_bdd = bdd_of(cond);
    // The product is accumulated in `copy`, so each further alarm is composed with the machine
    // that already has the earlier histories.
    BddFsm_apply_synchronous_product(copy, small);
    BddFsm_destroy(small);
  }
  return copy;
}

// The filter keeps `fsm` as a plain pointer, and `synth_obs_filter_destroy` does not free it, so
// it must outlive the filter.
SynthObsFilter* synth_build_obs_filter(PellumEnv* env, BddFsm* fsm, SynthAccessibles* acc, bool with_controllables,
                                       bool asynchronous) {
  ExprMgr* em = exprs_of(env);
  auto* f = new SynthObsFilter();
  f->model_fsm = fsm;
  f->accessibles = acc;
  f->with_controllables = with_controllables;
  Node* e = nullptr;
  // In the synchronous case every step is observable: e is true, the silent condition is false,
  // and a silent closure adds nothing to a belief.
  if (!asynchronous) {
    e = ExprMgr_true(em);
  } else {
    // In the asynchronous case a step is observable when at least one observable input is true.
    // With no such input e stays false and every step is silent.
    e = ExprMgr_false(em);
    if (acc != nullptr) {
      for (Node* v : acc->input_observables) e = ExprMgr_or(em, e, v);
      if (with_controllables) {
        for (Node* v : acc->controllables) e = ExprMgr_or(em, e, v);
      }
    }
  }
  f->silent_cond = ExprMgr_not(em, e);
  f->silent_fsm = synth_constraint_fsm(env, fsm, nullptr, nullptr, f->silent_cond);
  // The product is stored in the first argument, the small machine, which leaves `fsm` unchanged
  // for the second product.
  BddFsm_apply_synchronous_product(f->silent_fsm, fsm);
  f->observable_fsm = synth_constraint_fsm(env, fsm, nullptr, nullptr, e);
  BddFsm_apply_synchronous_product(f->observable_fsm, fsm);
  return f;
}

void synth_obs_filter_destroy(SynthObsFilter* filter) {
  if (filter == nullptr) return;
  BddFsm_destroy(filter->silent_fsm);
  BddFsm_destroy(filter->observable_fsm);
  delete filter;
}

// Produces the specifications that check a generated diagnoser and its recoverers against the
// alarm definitions. `instance` is the name under which the FDIR module is instantiated, and the
// diagnoser's variables are reached through its "myfd" member.
std::vector<Node*> synth_build_alarm_validation_axioms(PellumEnv* env, SynthFdir* fdir, Node* instance) {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  ExprMgr* em = exprs_of(env);
  std::vector<Node*> props;  // in push order; reversed at the end
  auto dot = [&](Node* ctx, const std::string& name) {
    return NodeMgr_find_node(nm, DOT, ctx, Compile_make_atom(env, name.c_str()));
  };
  auto G = [&](Node* a) { return Wff_make_globally(nm, a); };
  auto imp = [&](Node* a, Node* b) { return Wff_make_implies(nm, a, b); };
  auto ltl = [&](Node* f) { props.push_back(NodeMgr_find_node(nm, LTLSPEC, f, nullptr)); };
  auto invar = [&](Node* f) { props.push_back(NodeMgr_find_node(nm, INVARSPEC, f, nullptr)); };
  SynthDiagnoser* d = fdir->diagnoser;
  Node* D = d != nullptr ? dot(instance, "myfd") : nullptr;
  if (d != nullptr && d->alarms != nullptr) {
    for (SynthAlarmSpec* a : *d->alarms) {
      // The three annotations are created together, so a missing K means the alarm was not
      // annotated at all.
      if (a->annot_k == nullptr) continue;
      Node* K = dot(D, a->annot_k->name);
      Node* Kn = dot(D, a->annot_kn->name);
      Node* U = dot(D, a->annot_u->name);
      Node* q = a->condition;
      Node* h = nullptr;
      switch (a->kind) {
        case SYNTH_ALARM_PLAIN: h = q; break;
        case SYNTH_ALARM_Y: h = Wff_make_opprec(nm, q); break;
        case SYNTH_ALARM_YN:
          h = q;
          // A bound of 2 nests two "previous" operators: Y Y q.
          for (int i = 0; i < a->bound; ++i) h = Wff_make_opprec(nm, h);
          break;
        case SYNTH_ALARM_O: h = Wff_make_once(nm, q); break;
        case SYNTH_ALARM_ON:
          h = q;
          // A bound of 2 unfolds to q | Y (q | Y q), that is, q now or in one of the last two
          // steps.
          for (int i = 0; i < a->bound; ++i) h = Wff_make_or(nm, q, Wff_make_opprec(nm, h));
          break;
        default: SYNTH_INVALID();
      }
      // First, K is given only if the condition holds; then, K is given whenever it holds. For
      // "once" the second property allows the verdict to come one step later.
      ltl(G(imp(K, h)));
      ltl(G(imp(h, a->kind == SYNTH_ALARM_O ? Wff_make_opnext(nm, K) : K)));
      ltl(G(imp(Kn, Wff_make_not(nm, h))));
      // A verdict that some location carries gets a reachability witness:
      // "never K" is expected to fail, showing the verdict can be given.
      if (a->annot_k->count > 0) invar(Wff_make_not(nm, K));
      if (a->annot_kn->count > 0) invar(Wff_make_not(nm, Kn));
      // U must hold exactly when neither K nor Kn does, and the next property excludes both at
      // once.
      invar(Wff_make_iff(nm, Wff_make_and(nm, Wff_make_not(nm, K), Wff_make_not(nm, Kn)), U));
      invar(Wff_make_not(nm, Wff_make_and(nm, K, Kn)));
    }
  }
  if (d != nullptr && fdir->spec != nullptr && fdir->spec->asynchronous == 0) {
    // The synchronous build adds a sink for initial observations that no belief covers; this
    // states that it is never entered.
    ltl(G(Wff_make_not(nm, dot(D, "__sink_state"))));
  }
  if (fdir->recoverers != nullptr) {
    // Maps each alarm's name to the diagnoser's K variable, so that plan expressions naming an
    // alarm are checked against the verdict.
    std::unordered_map<Node*, Node*> table;
    if (d != nullptr && d->alarms != nullptr) {
      for (SynthAlarmSpec* a : *d->alarms) {
        if (a->annot_k != nullptr) table[Compile_make_atom(env, a->name.c_str())] = dot(D, a->annot_k->name);
      }
    }
    Node* P = nullptr;
    if (fdir->spec != nullptr && fdir->spec->fdir_conf != nullptr) {
      P = NodeMgr_find_node(nm, DOT, instance, FDIRConf_instance_name(fdir->spec->fdir_conf));
    }
    for (SynthRecoverer* r : *fdir->recoverers) {
      SynthPlanSpec* p = r->plan_spec;
      Node* trigger = table.empty() ? p->trigger : synth_rewrite_with_params(env, p->trigger, table);
      Node* init = table.empty() ? p->init : synth_rewrite_with_params(env, p->init, table);
      Node* goal = table.empty() ? p->goal : synth_rewrite_with_params(env, p->goal, table);
      // Only the trigger is qualified with the instance name, and only after the substitution,
      // which works on the unqualified names.
      if (P != nullptr) trigger = NodeMgr_find_node(nm, DOT, P, trigger);
      ltl(G(ExprMgr_implies(em, ExprMgr_and(em, trigger, init), Wff_make_eventually(nm, goal))));
    }
  }
  // Reversing gives the order of a list built by pushing in front, newest first.
  return std::vector<Node*>(props.rbegin(), props.rend());
}

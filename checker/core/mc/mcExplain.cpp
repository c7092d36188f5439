// Witnesses and counterexamples of CTL formulae.
//
// `explain` extends a path (newest first) from its head state by walking
// the formula: each existential operator gets a path in the machine that
// demonstrates it, and the explanation continues with the operand from the
// state where that path ends. Universal operators are rewritten into the
// negated existential formula they denote, and NOT explains its operand, so
// a false AG p yields a path to a state violating p and a false AF p a fair
// lasso avoiding p.
//
// The searches run forward with sets of states (breadth-first frontiers
// recorded in the path), then narrow every recorded set to one state walking
// back from the end, each pick deterministic: this yields shortest
// witnesses. Fair EG follows the Emerson-Lei construction: from the head,
// visit every justice constraint inside the fair EG set and close a cycle
// back to the state where the round started.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/mc/mcInt.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

bdd_ptr head_of(const Node* path) { return mc_path_bdd(path); }

bool use_fair_states(PellumEnv* env) { return get_use_fair_states(env); }

// g, and the fair states when use_fair_states is set.
bdd_ptr fair_restricted(BddFsm* fsm, bdd_ptr g) {
  DDMgr* dd = mc_dd(fsm);
  if (!use_fair_states(mc_env(fsm))) return bdd_dup(g);
  BddHandle fair(dd, BddFsm_get_fair_states(fsm));
  return bdd_and(dd, g, fair.get());
}

void log_search_start(BddFsm* fsm) {
  PellumEnv* env = mc_env(fsm);
  if (mc_verbose_above(env, 1)) mc_log_context(env, "searching (counter)example for %N\n");
}

void log_iteration(BddFsm* fsm, const char* fmt, int iteration, bdd_ptr set) {
  PellumEnv* env = mc_env(fsm);
  if (!mc_verbose_above(env, 1)) return;
  Logger_log(mc_logger(env), fmt, iteration, BddEnc_count_states_of_bdd(mc_enc(fsm), set),
             bdd_size(mc_dd(fsm), set));
}

// One state of set, then one input leading from `from` to it: the two picks
// of a step that goes back from `to`.
void pick_predecessor(BddFsm* fsm, bdd_ptr candidates, bdd_ptr to, bdd_ptr* state,
                      bdd_ptr* input) {
  DDMgr* dd = mc_dd(fsm);
  BddEnc* enc = mc_enc(fsm);
  BddHandle p(dd, BddEnc_pick_one_state(enc, candidates));
  BddHandle inputs(dd, BddFsm_states_to_states_get_inputs(fsm, p.get(), to));
  *input = BddEnc_pick_one_input(enc, inputs.get());
  *state = p.release();
}

// Narrows the recorded frontiers between `head` (whose cell already holds
// one state) and `stop` (exclusive: the walk ends on that cell, narrowed
// too) to single states and inputs. At each step the predecessor is taken
// among the states of the previous frontier (and `extra` when given) from
// which the recorded inputs lead to the current state. Returns false when
// an intersection is empty (a malformed request).
bool narrow_back(BddFsm* fsm, Node* head, Node* stop, bdd_ptr extra, const char* caller) {
  DDMgr* dd = mc_dd(fsm);
  BddEnc* enc = mc_enc(fsm);
  for (Node* cell = head; cell != stop;) {
    bdd_ptr s = mc_path_bdd(cell);
    if (caller != nullptr) explain_check_state_reachable(fsm, enc, s, caller);
    Node* input_cell = cdr(cell);
    Node* prev_cell = cdr(input_cell);
    BddHandle pre(dd, BddFsm_get_constrained_backward_image(fsm, s, mc_path_bdd(input_cell)));
    BddHandle cand(dd, bdd_and(dd, pre.get(), mc_path_bdd(prev_cell)));
    if (extra != nullptr) cand.reset(bdd_and(dd, cand.get(), extra));
    if (cand.is_false()) return false;
    bdd_ptr p = nullptr;
    bdd_ptr i = nullptr;
    pick_predecessor(fsm, cand.get(), s, &p, &i);
    mc_path_set_bdd(dd, input_cell, i);
    mc_path_set_bdd(dd, prev_cell, p);
    cell = prev_cell;
  }
  return true;
}

// Number of states between the head and `stop` (two cells per state);
// -1 when `stop` is not on the list.
int states_until(Node* path, Node* stop) {
  int k = 0;
  for (Node* cell = path; cell != stop; cell = cdr(cdr(cell))) {
    if (cell == nullptr || cdr(cell) == nullptr) return -1;
    ++k;
  }
  return k;
}

// Prepends `count` copies of the head set (the frontier stopped changing).
Node* repeat_head(BddFsm* fsm, BddEnc* enc, Node* path, int count) {
  for (int i = 0; i < count; ++i) path = path_extend(fsm, enc, path, head_of(path), head_of(path));
  return path;
}

Node* find(NodeMgr* mgr, int type, Node* l, Node* r) { return NodeMgr_find_node(mgr, type, l, r); }

// What an identifier denotes for the explanation: the expression to
// continue with (and its context), or null to stop.
Node* resolve_identifier(BddFsm* fsm, BddEnc* enc, Node* n, Node** context) {
  PellumEnv* env = mc_env(fsm);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  SymbLookup* lookup = SymbTable_resolve_symbol(st, n, *context);
  if (SymbLookup_is_ambiguous(lookup)) SymbLookup_throw_error(lookup, env);
  Node* name = SymbLookup_get_resolved_name(lookup);
  if (SymbLookup_is_parameter(lookup)) {
    *context = SymbTable_get_actual_parameter_context(st, name);
    return SymbTable_get_actual_parameter(st, name);
  }
  if (SymbLookup_is_define(lookup)) {
    *context = SymbTable_get_define_context(st, name);
    return SymbTable_get_define_body(st, name);
  }
  if (SymbLookup_is_constant(lookup) || SymbLookup_is_var(lookup)) return nullptr;
  if (SymbLookup_is_undefined(lookup) && node_get_type(n) == ARRAY) {
    Node* flat = Compile_flatten_expr(st, n, *context);
    *context = nullptr;
    return flat;
  }
  if (SymbLookup_is_undefined(lookup)) ErrorMgr_error_undefined(mc_errmgr(env), n);
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------

// The frontier `to` after the head (`from`) of a search path. The input
// cell between them holds TRUE: every such cell is narrowed to one input
// once the search ends (`narrow_back`), and the predecessors it admits there
// are the same (a state of the previous frontier with a transition into the
// picked state takes an input between the two frontiers), so the inputs
// between whole frontiers, a costly image, are never computed.
Node* path_extend(BddFsm* fsm, BddEnc*, Node* path, bdd_ptr /*from*/, bdd_ptr to) {
  NodeMgr* mgr = mc_nodemgr(mc_env(fsm));
  path = mc_path_cons(mgr, bdd_true(mc_dd(fsm)), path);
  return mc_path_cons(mgr, bdd_dup(to), path);
}

Node* path_restrict_head(BddFsm* fsm, BddEnc* enc, Node* path, Node* formula, Node* context) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle f(dd, eval_ctl_spec(fsm, enc, formula, context));
  BddHandle restricted(dd, bdd_and(dd, head_of(path), f.get()));
  if (restricted.is_false()) return nullptr;
  mc_path_set_bdd(dd, path, restricted.release());
  return path;
}

void explain_check_state_reachable(BddFsm* fsm, BddEnc* enc, bdd_ptr state, const char* caller) {
  PellumEnv* env = mc_env(fsm);
  if (!mc_use_reachable(env)) return;
  DDMgr* dd = mc_dd(fsm);
  BddHandle reach(dd, BddFsm_get_reachable_states(fsm));
  if (bdd_entailed(dd, state, reach.get())) return;
  StreamMgr* streams = mc_streams(env);
  StreamMgr_print_error(streams, "Error: The following state is not reachable:\n");
  SymbTable* st = BaseEnc_get_symb_table(enc);
  SymbTableIter iter;
  SymbTable_gen_iter(st, &iter, STT_VAR);
  OwnedNodeSeq vars(SymbTable_iter_to_list(st, iter));
  BddEnc_print_bdd_begin(enc, vars.get(), false);
  BddEnc_print_bdd(enc, state, nullptr, StreamMgr_get_error_ostream(streams), nullptr);
  BddEnc_print_bdd_end(enc);
  vars.reset();
  ErrorMgr_internal_error(mc_errmgr(env), "%s: state not reachable", caller);
}

Node* ex_explain(BddFsm* fsm, BddEnc* enc, Node* path, bdd_ptr g) {
  if (path == nullptr) return nullptr;
  DDMgr* dd = mc_dd(fsm);
  NodeMgr* mgr = mc_nodemgr(mc_env(fsm));
  bdd_ptr s = head_of(path);
  BddHandle image(dd, BddFsm_get_forward_image(fsm, s));
  BddHandle target(dd, fair_restricted(fsm, g));
  BddHandle next(dd, bdd_and(dd, image.get(), target.get()));
  if (next.is_false()) return nullptr;
  BddHandle t(dd, BddEnc_pick_one_state(enc, next.get()));
  BddHandle inputs(dd, BddFsm_states_to_states_get_inputs(fsm, s, t.get()));
  path = mc_path_cons(mgr, BddEnc_pick_one_input(enc, inputs.get()), path);
  return mc_path_cons(mgr, t.release(), path);
}

Node* eu_explain(BddFsm* fsm, BddEnc* enc, Node* path, bdd_ptr f, bdd_ptr g) {
  if (path == nullptr) return nullptr;
  DDMgr* dd = mc_dd(fsm);
  NodeMgr* mgr = mc_nodemgr(mc_env(fsm));
  BddHandle target(dd, fair_restricted(fsm, g));
  log_search_start(fsm);

  BddHandle here(dd, bdd_and(dd, head_of(path), target.get()));
  if (!here.is_false()) {
    mc_path_set_bdd(dd, path, BddEnc_pick_one_state(enc, here.get()));
    return path;
  }
  BddHandle frontier(dd, bdd_and(dd, head_of(path), f));
  if (frontier.is_false()) return nullptr;
  BddHandle reached(dd, frontier.dup());
  Node* start = path;
  for (int i = 0;; ++i) {
    mc_check_interrupt(mc_env(fsm));
    log_iteration(fsm, "eu_explain: iteration %d: states = %g, BDD nodes = %d\n", i,
                  reached.get());
    frontier.reset(BddFsm_get_forward_image(fsm, frontier.get()));
    BddHandle hit(dd, bdd_and(dd, frontier.get(), target.get()));
    if (!hit.is_false()) {
      BddHandle t(dd, BddEnc_pick_one_state(enc, hit.get()));
      path = path_extend(fsm, enc, path, head_of(path), t.get());
      // The start cell may be a set that f does not cover entirely.
      BddHandle f_start(dd, bdd_and(dd, head_of(start), f));
      mc_path_set_bdd(dd, start, f_start.release());
      if (!narrow_back(fsm, path, start, nullptr, "eu_explain")) {
        mc_path_free_until(dd, mgr, path, start);
        return nullptr;
      }
      return path;
    }
    BddHandle not_reached(dd, bdd_not(dd, reached.get()));
    BddHandle fresh(dd, bdd_and(dd, frontier.get(), f));
    frontier.reset(bdd_and(dd, fresh.get(), not_reached.get()));
    reached.reset(bdd_or(dd, reached.get(), frontier.get()));
    if (frontier.is_false()) {
      mc_path_free_until(dd, mgr, path, start);
      return nullptr;
    }
    path = path_extend(fsm, enc, path, head_of(path), frontier.get());
  }
}

namespace {

// Extends path forward from its head for up to `steps` steps, each new head
// being the image of the previous one (restricted to `through` first when
// that is not null); once the frontier stops changing the head is repeated
// for the steps left. *done receives the steps computed up to that point
// (steps when it never stops). Null, with the new cells freed, when an image
// is empty.
Node* extend_prefix(BddFsm* fsm, BddEnc* enc, Node* path, bdd_ptr through, int steps, const char* log_fmt,
                    int* done) {
  DDMgr* dd = mc_dd(fsm);
  Node* start = path;
  *done = 0;
  if (steps <= 0) return path;
  BddHandle e(dd, bdd_dup(head_of(path)));
  for (int i = 0; i < steps; ++i, ++*done) {
    log_iteration(fsm, log_fmt, i, e.get());
    BddHandle old(dd, e.dup());
    BddHandle from(dd, through != nullptr ? bdd_and(dd, e.get(), through) : e.dup());
    e.reset(BddFsm_get_forward_image(fsm, from.get()));
    if (e.is_false()) {
      mc_path_free_until(dd, mc_nodemgr(mc_env(fsm)), path, start);
      return nullptr;
    }
    path = path_extend(fsm, enc, path, head_of(path), e.get());
    if (e.get() == old.get()) return repeat_head(fsm, enc, path, steps - i - 1);
  }
  return path;
}

}  // namespace

Node* ebu_explain(BddFsm* fsm, BddEnc* enc, Node* path, bdd_ptr f, bdd_ptr g, int inf, int sup) {
  if (path == nullptr) return nullptr;
  DDMgr* dd = mc_dd(fsm);
  NodeMgr* mgr = mc_nodemgr(mc_env(fsm));
  log_search_start(fsm);
  Node* start = path;
  int done = 0;
  path = extend_prefix(fsm, enc, path, f, inf, "ebu: iteration %d: states = %g, BDD nodes = %d\n", &done);
  if (path == nullptr) return nullptr;
  Node* prefix_head = path;
  Node* p = eu_explain(fsm, enc, path, f, g);
  if (p == nullptr) {
    mc_path_free_until(dd, mgr, path, start);
    return nullptr;
  }
  const int k = states_until(p, prefix_head);
  if (k < 0) ErrorMgr_internal_error(mc_errmgr(mc_env(fsm)), "ebu_explain: cannot get back to witness_path");
  if (k > sup - inf) {
    mc_path_free_until(dd, mgr, p, start);
    return nullptr;
  }
  // The prefix: every state before the until part satisfies f.
  if (!narrow_back(fsm, prefix_head, start, f, "ebu_explain")) {
    mc_path_free_until(dd, mgr, p, start);
    return nullptr;
  }
  explain_check_state_reachable(fsm, enc, head_of(start), "ebu_explain");
  return p;
}

Node* ebg_explain(BddFsm* fsm, BddEnc* enc, Node* path, bdd_ptr g, int inf, int sup) {
  if (path == nullptr) return nullptr;
  PellumEnv* env = mc_env(fsm);
  DDMgr* dd = mc_dd(fsm);
  NodeMgr* mgr = mc_nodemgr(env);
  log_search_start(fsm);
  Node* start = path;
  int iteration = 0;
  path = extend_prefix(fsm, enc, path, nullptr, inf, "ebg: iteration %d: states = %g, BDD nodes = %d\n",
                       &iteration);
  if (path == nullptr) return nullptr;
  BddHandle u(dd, fair_restricted(fsm, g));
  Node* window_start = path;
  if (inf < sup) {
    BddHandle e(dd, bdd_dup(head_of(path)));
    for (int i = 0; i < sup - inf; ++i, ++iteration) {
      if (mc_verbose_above(env, 1)) {
        StreamMgr_print_error(mc_streams(env), "ebg: iteration %d: states = %g, BDD nodes = %d\n",
                              iteration, BddEnc_count_states_of_bdd(enc, e.get()),
                              bdd_size(dd, e.get()));
      }
      BddHandle old(dd, e.dup());
      BddHandle ue(dd, bdd_and(dd, u.get(), e.get()));
      BddHandle image(dd, BddFsm_get_forward_image(fsm, ue.get()));
      e.reset(bdd_and(dd, image.get(), u.get()));
      if (e.is_false()) {
        mc_path_free_until(dd, mgr, path, start);
        return nullptr;
      }
      path = path_extend(fsm, enc, path, head_of(path), e.get());
      if (e.get() == old.get()) {
        path = repeat_head(fsm, enc, path, sup - inf - i - 1);
        break;
      }
    }
  }
  // Backward narrowing: a state of g at the end, then back through the
  // window (inside g) and the prefix.
  BddHandle last(dd, bdd_and(dd, u.get(), head_of(path)));
  bool ok = !last.is_false();
  if (ok) {
    mc_path_set_bdd(dd, path, BddEnc_pick_one_state(enc, last.get()));
    ok = narrow_back(fsm, path, window_start, u.get(), nullptr) &&
         narrow_back(fsm, window_start, start, nullptr, nullptr);
  }
  if (!ok) {
    mc_path_free_until(dd, mgr, path, start);
    return nullptr;
  }
  return path;
}

Node* eg_explain_reach_fairness(BddFsm* fsm, BddEnc* enc, Node* path, bdd_ptr f, bdd_ptr target,
                                bdd_ptr constraint) {
  DDMgr* dd = mc_dd(fsm);
  NodeMgr* mgr = mc_nodemgr(mc_env(fsm));
  BddHandle s(dd, BddFsm_states_inputs_to_states(fsm, target));
  Node* p = eu_explain(fsm, enc, path, f, s.get());
  if (p == nullptr || s.get() == target) return p;
  BddHandle paired(dd, bdd_and(dd, head_of(p), target));
  if (paired.get() == head_of(p)) return p;
  BddHandle inputs(dd, BddFsm_states_inputs_to_inputs(fsm, paired.get()));
  BddHandle i(dd, BddEnc_pick_one_input(enc, inputs.get()));
  BddHandle image(dd, BddFsm_get_constrained_forward_image(fsm, head_of(p), i.get()));
  BddHandle next(dd, bdd_and(dd, image.get(), constraint));
  if (next.is_false()) return p;
  p = mc_path_cons(mgr, i.release(), p);
  return mc_path_cons(mgr, BddEnc_pick_one_state(enc, next.get()), p);
}

Node* eg_explain(BddFsm* fsm, BddEnc* enc, Node* path, bdd_ptr g) {
  if (path == nullptr) return nullptr;
  DDMgr* dd = mc_dd(fsm);
  NodeMgr* mgr = mc_nodemgr(mc_env(fsm));
  BddHandle z(dd, eg_si(fsm, g));
  BddHandle eg_states(dd, eg(fsm, g));
  if (!bdd_entailed(dd, head_of(path), eg_states.get())) return nullptr;
  BddHandle fair_si(dd, BddFsm_get_fair_states_inputs(fsm));
  JusticeList* justice = BddFsm_get_justice(fsm);
  for (;;) {
    mc_check_interrupt(mc_env(fsm));
    BddHandle start(dd, bdd_dup(head_of(path)));
    BddHandle zs(dd, BddFsm_states_inputs_to_states(fsm, z.get()));
    for (FairnessListIterator it = justice != nullptr ? FairnessList_begin(justice) : nullptr;
         !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
      BddHandle j(dd, JusticeList_get_p(justice, it));
      BddHandle t(dd, bdd_and(dd, j.get(), fair_si.get()));
      t.reset(bdd_and(dd, t.get(), z.get()));
      Node* p = eg_explain_reach_fairness(fsm, enc, path, zs.get(), t.get(), zs.get());
      if (p != nullptr) path = p;
    }
    BddHandle pre(dd, ex(fsm, start.get()));
    BddHandle q(dd, bdd_and(dd, eg_states.get(), pre.get()));
    Node* p = eu_explain(fsm, enc, path, eg_states.get(), q.get());
    Node* closed = ex_explain(fsm, enc, p, start.get());
    if (closed != nullptr) return closed;
    if (p != nullptr) mc_path_free_until(dd, mgr, p, path);
    Node* next = ex_explain(fsm, enc, path, eg_states.get());
    if (next == nullptr) {
      ErrorMgr_internal_error(mc_errmgr(mc_env(fsm)), "eg_explain: witness_path == Nil");
    }
    path = next;
  }
}

Node* explain_and(BddFsm* fsm, BddEnc* enc, Node* path, Node* formula, Node* context) {
  PellumEnv* env = mc_env(fsm);
  DDMgr* dd = mc_dd(fsm);
  NodeMgr* mgr = mc_nodemgr(env);
  Node* r0 = path_restrict_head(fsm, enc, path, formula, context);
  if (r0 == nullptr) return nullptr;
  Node* c = mc_path_cons(mgr, bdd_dup(head_of(r0)), cdr(r0));
  Node* d = mc_path_cons(mgr, bdd_dup(head_of(r0)), cdr(r0));
  Node* l = explain(fsm, enc, c, car(formula), context);
  Node* r = explain(fsm, enc, d, cdr(formula), context);
  Node* tail = cdr(r0);
  auto drop = [&](Node* result, Node* fresh) {
    mc_path_free_until(dd, mgr, result != nullptr ? result : fresh, tail);
  };
  if (l == c && r == d) {
    drop(l, c);
    drop(r, d);
    return r0;
  }
  if (r != nullptr && r != d && l == c) {
    drop(l, c);
    return r;
  }
  if (l != nullptr && l != c && r == d) {
    drop(r, d);
    return l;
  }
  if (mc_verbose_above(env, 2)) {
    Logger_nlog(mc_logger(env), mc_wff_printer(env),
                "Warning: Witness generation terminated at branch point.\nWarning: Branch due to "
                "a conjunction.\nWarning: %N\n(Considering only extension of the right "
                "conjunct)\n",
                formula);
  }
  drop(l, c);
  if (r == nullptr) drop(r, d);
  return r;
}

Node* explain(BddFsm* fsm, BddEnc* enc, Node* path, Node* formula, Node* context) {
  PellumEnv* env = mc_env(fsm);
  DDMgr* dd = mc_dd(fsm);
  NodeMgr* mgr = mc_nodemgr(env);
  ErrorMgr* errmgr = mc_errmgr(env);
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  Node* n = formula;
  while (n != nullptr && path != nullptr) {
    pellum_yylineno = node_get_lineno(n);
    switch (node_get_type(n)) {
      case CONTEXT:
        context = car(n);
        n = cdr(n);
        continue;
      case ATOM:
      case DOT:
      case ARRAY: n = resolve_identifier(fsm, enc, n, &context); continue;
      case IMPLIES:
      case IFF:
      case OR:
      case NOT: {
        Node* r = explain(fsm, enc, path, car(n), context);
        if (r != nullptr) return r;
        n = cdr(n);
        continue;
      }
      case AND: return explain_and(fsm, enc, path, n, context);
      case EX: {
        BddHandle g(dd, eval_ctl_spec(fsm, enc, car(n), context));
        ErrorMgr_set_context_expr(errmgr, n);
        Node* p = ex_explain(fsm, enc, path, g.get());
        if (p == nullptr) return nullptr;
        Node* more = explain(fsm, enc, p, car(n), context);
        return more != nullptr ? more : p;
      }
      case EU: {
        BddHandle f(dd, eval_ctl_spec(fsm, enc, car(n), context));
        BddHandle g(dd, eval_ctl_spec(fsm, enc, cdr(n), context));
        ErrorMgr_set_context_expr(errmgr, n);
        Node* p = eu_explain(fsm, enc, path, f.get(), g.get());
        if (p == nullptr) return nullptr;
        Node* more = explain(fsm, enc, p, cdr(n), context);
        return more != nullptr ? more : p;
      }
      case EBU: {
        BddHandle f(dd, eval_ctl_spec(fsm, enc, car(car(n)), context));
        BddHandle g(dd, eval_ctl_spec(fsm, enc, cdr(car(n)), context));
        const int inf = BddEnc_eval_num(enc, car(cdr(n)), context);
        const int sup = BddEnc_eval_num(enc, cdr(cdr(n)), context);
        ErrorMgr_set_context_expr(errmgr, n);
        Node* p = ebu_explain(fsm, enc, path, f.get(), g.get(), inf, sup);
        if (p == nullptr) return nullptr;
        Node* more = explain(fsm, enc, p, cdr(car(n)), context);
        return more != nullptr ? more : p;
      }
      case EG: {
        BddHandle g(dd, eval_ctl_spec(fsm, enc, car(n), context));
        ErrorMgr_set_context_expr(errmgr, n);
        return eg_explain(fsm, enc, path, g.get());
      }
      case EBG: {
        BddHandle g(dd, eval_ctl_spec(fsm, enc, car(n), context));
        const int inf = BddEnc_eval_num(enc, car(cdr(n)), context);
        const int sup = BddEnc_eval_num(enc, cdr(cdr(n)), context);
        ErrorMgr_set_context_expr(errmgr, n);
        return ebg_explain(fsm, enc, path, g.get(), inf, sup);
      }
      case AU: {  // !(E[!g U (!f & !g)] | EG !g)
        Node* nf = find(mgr, NOT, car(n), nullptr);
        Node* ng = find(mgr, NOT, cdr(n), nullptr);
        Node* until = find(mgr, EU, ng, find(mgr, AND, nf, ng));
        n = find(mgr, NOT, find(mgr, OR, until, find(mgr, EG, ng, nullptr)), nullptr);
        continue;
      }
      case ABU: {
        // !(EBF 0..m-1 !f | EBG m..m (EBG 0..n-m !g | EBU 0..n-m (!g, !f & !g)))
        Node* f = car(car(n));
        Node* g = cdr(car(n));
        Node* m = car(cdr(n));
        Node* sup = cdr(cdr(n));
        Node* one = find(mgr, NUMBER, node_from_int(1), nullptr);
        Node* zero = find(mgr, NUMBER, node_from_int(0), nullptr);
        Node* nf = find(mgr, NOT, f, nullptr);
        Node* ng = find(mgr, NOT, g, nullptr);
        Node* window = find(mgr, TWODOTS, zero, find(mgr, MINUS, sup, m));
        Node* prefix = find(mgr, EBF, nf, find(mgr, TWODOTS, zero, find(mgr, MINUS, m, one)));
        Node* stay = find(mgr, EBG, ng, window);
        Node* fail = find(mgr, EBU, find(mgr, EU, ng, find(mgr, AND, nf, ng)), window);
        Node* at_m = find(mgr, EBG, find(mgr, OR, stay, fail), find(mgr, TWODOTS, m, m));
        n = find(mgr, NOT, find(mgr, OR, prefix, at_m), nullptr);
        continue;
      }
      case AX:  // !EX !f
        n = find(mgr, NOT, find(mgr, EX, find(mgr, NOT, car(n), nullptr), nullptr), nullptr);
        continue;
      case EF:  // E[TRUE U f]
        n = find(mgr, EU, ExprMgr_true(exprs), car(n));
        continue;
      case AF:  // !EG !f
        n = find(mgr, NOT, find(mgr, EG, find(mgr, NOT, car(n), nullptr), nullptr), nullptr);
        continue;
      case AG:  // !E[TRUE U !f]
        n = find(mgr, NOT, find(mgr, EU, ExprMgr_true(exprs), find(mgr, NOT, car(n), nullptr)),
                 nullptr);
        continue;
      case EBF:  // EBU (TRUE, f) range
        n = find(mgr, EBU, find(mgr, EU, ExprMgr_true(exprs), car(n)), cdr(n));
        continue;
      case ABF:  // !EBG !f
        n = find(mgr, NOT, find(mgr, EBG, find(mgr, NOT, car(n), nullptr), cdr(n)), nullptr);
        continue;
      case ABG:  // !EBF !f
        n = find(mgr, NOT, find(mgr, EBF, find(mgr, NOT, car(n), nullptr), cdr(n)), nullptr);
        continue;
      default: return nullptr;
    }
  }
  return nullptr;
}

// CTL evaluation: a formula becomes the BDD of the states of a BDD FSM that
// satisfy it under the machine's fairness.
//
// The evaluation is a recursion over the formula tree. Propositional
// subformulae go to the BDD encoding as a whole (and come from its cache);
// each temporal operator is one fixpoint on the machine; the universal
// operators are the negations of existential ones (AG f = !EF !f, AF f =
// !EG !f, AX f = !EX !f). EX, EU and the bounded operators reach
// predecessors only through `ex`, whose targets are fair states; fair EG is
// the Emerson-Lei fixpoint over state-input pairs, one EU per justice
// constraint per round. Convergence is tested by identity of BDD handles.
#include "checker/core/mc/mc.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/mcInt.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/Wff.h"

namespace {

bdd_ptr eval_as_atom(BddEnc* enc, Node* formula, Node* context) {
  bdd_ptr res = BddEnc_expr_to_bdd(enc, formula, context);
  if (res == nullptr) {
    ErrorMgr_report_error(mc_errmgr(mc_env_of_enc(enc)),
                          "eval_ctl_spec: res = NULL after a call to \"eval\".");
  }
  return res;
}

// The node under evaluation becomes the context expression of the logs.
void set_context_expr(BddFsm* fsm, Node* n) { ErrorMgr_set_context_expr(mc_errmgr(mc_env(fsm)), n); }

// Bounds of a bounded operator: the two children of its TWODOTS range.
void eval_bounds(BddEnc* enc, Node* range, Node* context, int* inf, int* sup) {
  *inf = BddEnc_eval_num(enc, car(range), context);
  *sup = BddEnc_eval_num(enc, cdr(range), context);
}

bool is_empty_range(int inf, int sup) { return sup < inf || inf < 0; }

void log_size(BddFsm* fsm, int iteration, bdd_ptr y) {
  PellumEnv* env = mc_env(fsm);
  if (!mc_verbose_above(env, 1)) return;
  Logger_log(mc_logger(env), "size of Y%d = %g states, %d BDD nodes\n", iteration,
             BddEnc_count_states_of_bdd(mc_enc(fsm), y), bdd_size(mc_dd(fsm), y));
}

void log_size_si(BddFsm* fsm, int iteration, bdd_ptr y) {
  PellumEnv* env = mc_env(fsm);
  if (!mc_verbose_above(env, 5)) return;
  Logger_log(mc_logger(env), "    size of Y%d = %g <states>x<inputs>, %d BDD nodes\n", iteration,
             BddEnc_count_states_inputs_of_bdd(mc_enc(fsm), y), bdd_size(mc_dd(fsm), y));
}

void log_start(BddFsm* fsm, const char* fmt) {
  PellumEnv* env = mc_env(fsm);
  if (mc_verbose_above(env, 1)) mc_log_context(env, fmt);
}

// g and the fair states, restricted to the reachable ones by option.
bdd_ptr fair_target(BddFsm* fsm, bdd_ptr g) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle fair(dd, BddFsm_get_fair_states(fsm));
  bdd_ptr y = bdd_and(dd, g, fair.get());
  mc_restrict_to_reach(fsm, &y);
  return y;
}

// not ex(not y): the states all of whose fair successors lie in y.
bdd_ptr ax(BddFsm* fsm, bdd_ptr y) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle not_y(dd, bdd_not(dd, y));
  BddHandle r(dd, ex(fsm, not_y.get()));
  return bdd_not(dd, r.get());
}

using StepFn = bdd_ptr (*)(BddFsm* fsm, bdd_ptr f, bdd_ptr y);

// One bounded fixpoint: `rounds` iterations of y := step(f, y), ending early
// when y does not change. *iteration runs on across the phases.
void bounded_phase(BddFsm* fsm, StepFn step, bdd_ptr f, BddHandle* y, int rounds, int* iteration) {
  for (int i = 0; i < rounds; ++i) {
    mc_check_interrupt(mc_env(fsm));
    log_size(fsm, (*iteration)++, y->get());
    bdd_ptr next = step(fsm, f, y->get());
    const bool unchanged = next == y->get();
    y->reset(next);
    if (unchanged) return;
  }
}

using PreFn = bdd_ptr (*)(BddFsm* fsm, bdd_ptr y);

// y | (f & pre(y)): the widening step of EBU (pre = ex) and ABU (pre = ax).
template <PreFn pre>
bdd_ptr step_widen(BddFsm* fsm, bdd_ptr f, bdd_ptr y) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle before(dd, pre(fsm, y));
  BddHandle fp(dd, bdd_and(dd, f, before.get()));
  return bdd_or(dd, y, fp.get());
}
// f & pre(y): the prefix step of EBU and ABU.
template <PreFn pre>
bdd_ptr step_prefix(BddFsm* fsm, bdd_ptr f, bdd_ptr y) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle before(dd, pre(fsm, y));
  return bdd_and(dd, f, before.get());
}
// The least fixpoint of y := y | (f & pre(frontier)) from start (the
// reference is taken), the frontier being what the previous round added;
// the rounds are logged from number `first` on.
bdd_ptr until_fixpoint(BddFsm* fsm, bdd_ptr f, bdd_ptr start, PreFn pre, int first,
                       void (*log)(BddFsm* fsm, int iteration, bdd_ptr y)) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle y(dd, start);
  BddHandle frontier(dd, y.dup());
  for (int i = first; !frontier.is_false(); ++i) {
    mc_check_interrupt(mc_env(fsm));
    log(fsm, i, y.get());
    BddHandle old(dd, y.dup());
    BddHandle before(dd, pre(fsm, frontier.get()));
    BddHandle step(dd, bdd_and(dd, f, before.get()));
    y.reset(bdd_or(dd, y.get(), step.get()));
    BddHandle not_old(dd, bdd_not(dd, old.get()));
    frontier.reset(bdd_and(dd, y.get(), not_old.get()));
  }
  return y.release();
}

bdd_ptr step_eg(BddFsm* fsm, bdd_ptr, bdd_ptr y) {  // y & ex(y)
  DDMgr* dd = mc_dd(fsm);
  BddHandle pre(dd, ex(fsm, y));
  return bdd_and(dd, y, pre.get());
}
bdd_ptr step_ex(BddFsm* fsm, bdd_ptr, bdd_ptr y) { return ex(fsm, y); }

// The two phases of EBU/ABU: widening within sup - inf steps, then inf
// steps of f-prefix.
bdd_ptr bounded_until(BddFsm* fsm, bdd_ptr f, bdd_ptr g, int inf, int sup, StepFn widen,
                      StepFn prefix, const char* start) {
  DDMgr* dd = mc_dd(fsm);
  if (is_empty_range(inf, sup)) return bdd_false(dd);
  BddHandle y(dd, fair_target(fsm, g));
  log_start(fsm, start);
  int iteration = 1;
  if (inf < sup) bounded_phase(fsm, widen, f, &y, sup - inf, &iteration);
  if (inf > 0) bounded_phase(fsm, prefix, f, &y, inf, &iteration);
  return y.release();
}

// Applies a unary operation to the evaluated operand.
bdd_ptr negate(DDMgr* dd, bdd_ptr b) { return bdd_not(dd, b); }

bdd_ptr eval_rec(BddFsm* fsm, BddEnc* enc, Node* n, Node* context);

bdd_ptr eval_binary(BddFsm* fsm, BddEnc* enc, Node* n, Node* context) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle f(dd, eval_rec(fsm, enc, car(n), context));
  BddHandle g(dd, eval_rec(fsm, enc, cdr(n), context));
  set_context_expr(fsm, n);
  switch (node_get_type(n)) {
    case EU: return eu(fsm, f.get(), g.get());
    case AU: return au(fsm, f.get(), g.get());
    case IMPLIES: {
      BddHandle nf(dd, negate(dd, f.get()));
      return bdd_or(dd, nf.get(), g.get());
    }
    case IFF: {
      BddHandle x(dd, bdd_xor(dd, f.get(), g.get()));
      return negate(dd, x.get());
    }
    case OR: return bdd_or(dd, f.get(), g.get());
    case XOR: return bdd_xor(dd, f.get(), g.get());
    case XNOR: {
      BddHandle ng(dd, negate(dd, g.get()));
      return bdd_xor(dd, f.get(), ng.get());
    }
    case AND: return bdd_and(dd, f.get(), g.get());
    default: PELLUM_INVALID_CODE("core/mc/mcEval");
  }
}

bdd_ptr eval_unary(BddFsm* fsm, BddEnc* enc, Node* n, Node* context) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle f(dd, eval_rec(fsm, enc, car(n), context));
  set_context_expr(fsm, n);
  switch (node_get_type(n)) {
    case NOT: return negate(dd, f.get());
    case EX: return ex(fsm, f.get());
    case EF: return ef(fsm, f.get());
    case EG: return eg(fsm, f.get());
    case AX:
    case AF:
    case AG: {
      BddHandle nf(dd, negate(dd, f.get()));
      const int type = node_get_type(n);
      BddHandle r(dd, type == AX ? ex(fsm, nf.get()) : type == AF ? eg(fsm, nf.get()) : ef(fsm, nf.get()));
      return negate(dd, r.get());
    }
    default: PELLUM_INVALID_CODE("core/mc/mcEval");
  }
}

bdd_ptr eval_bounded(BddFsm* fsm, BddEnc* enc, Node* n, Node* context) {
  DDMgr* dd = mc_dd(fsm);
  const int type = node_get_type(n);
  const bool is_until = type == EBU || type == ABU;
  Node* operand = car(n);
  BddHandle f(dd, eval_rec(fsm, enc, is_until ? car(operand) : operand, context));
  BddHandle g(dd, is_until ? eval_rec(fsm, enc, cdr(operand), context) : nullptr);
  int inf = 0;
  int sup = 0;
  eval_bounds(enc, cdr(n), context, &inf, &sup);
  set_context_expr(fsm, n);
  switch (type) {
    case EBU: return ebu(fsm, f.get(), g.get(), inf, sup);
    case ABU: return abu(fsm, f.get(), g.get(), inf, sup);
    case EBF: return ebf(fsm, f.get(), inf, sup);
    case EBG: return ebg(fsm, f.get(), inf, sup);
    case ABF:
    case ABG: {
      BddHandle nf(dd, negate(dd, f.get()));
      BddHandle r(dd, type == ABF ? ebg(fsm, nf.get(), inf, sup) : ebf(fsm, nf.get(), inf, sup));
      return negate(dd, r.get());
    }
    default: PELLUM_INVALID_CODE("core/mc/mcEval");
  }
}

bdd_ptr eval_rec(BddFsm* fsm, BddEnc* enc, Node* n, Node* context) {
  if (n == nullptr) return bdd_true(mc_dd(fsm));
  McLineScope line(node_get_lineno(n));
  if (Wff_is_propositional(BaseEnc_get_symb_table(enc), n, context, false)) {
    return eval_as_atom(enc, n, context);
  }
  switch (node_get_type(n)) {
    case CONTEXT: return eval_rec(fsm, enc, cdr(n), car(n));
    case EU:
    case AU:
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND: return eval_binary(fsm, enc, n, context);
    case NOT:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG: return eval_unary(fsm, enc, n, context);
    case EBU:
    case ABU:
    case EBF:
    case EBG:
    case ABF:
    case ABG: return eval_bounded(fsm, enc, n, context);
    default: return eval_as_atom(enc, n, context);
  }
}

}  // namespace

// ---------------------------------------------------------------------------

bdd_ptr eval_ctl_spec(BddFsm* fsm, BddEnc* enc, Node* formula, Node* context) {
  return eval_rec(fsm, enc, formula, context);
}

Node* eval_formula_list(BddFsm* fsm, BddEnc* enc, Node* list, Node* context) {
  if (list == nullptr) return nullptr;
  NodeMgr* mgr = mc_nodemgr(mc_env(fsm));
  if (node_get_type(list) == CONS) {
    Node* head = eval_formula_list(fsm, enc, car(list), context);
    Node* tail = eval_formula_list(fsm, enc, cdr(list), context);
    return NodeMgr_find_node(mgr, CONS, head, tail);
  }
  bdd_ptr b = eval_ctl_spec(fsm, enc, list, context);
  return NodeMgr_find_node(mgr, BDD, node_from_ptr(b), nullptr);
}

void free_formula_list(DDMgr* dd, Node* list) {
  if (list == nullptr) return;
  if (node_get_type(list) == CONS) {
    free_formula_list(dd, car(list));
    free_formula_list(dd, cdr(list));
    return;
  }
  const BddHandle owned(dd, node_to_ptr<dd::Node>(car(list)));  // the list's reference
}

// ---------------------------------------------------------------------------
// Fixpoints on states

bdd_ptr ex(BddFsm* fsm, bdd_ptr g) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle y(dd, fair_target(fsm, g));
  bdd_ptr r = BddFsm_get_backward_image(fsm, y.get());
  mc_restrict_to_reach(fsm, &r);
  return r;
}

bdd_ptr eu(BddFsm* fsm, bdd_ptr f, bdd_ptr g) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle y(dd, fair_target(fsm, g));
  log_start(fsm, "eu: computing fixed point approximations for %N ...\n");
  return until_fixpoint(fsm, f, y.release(), ex, 1, log_size);
}

bdd_ptr ef(BddFsm* fsm, bdd_ptr g) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle one(dd, bdd_true(dd));
  return eu(fsm, one.get(), g);
}

bdd_ptr eg(BddFsm* fsm, bdd_ptr g) {
  DDMgr* dd = mc_dd(fsm);
  if (bdd_is_true(dd, g)) return BddFsm_get_fair_states(fsm);
  BddHandle fair_si(dd, BddFsm_get_fair_states_inputs(fsm));
  BddHandle q0(dd, bdd_and(dd, fair_si.get(), g));
  BddHandle z(dd, eg_si(fsm, q0.get()));
  return BddFsm_states_inputs_to_states(fsm, z.get());
}

bdd_ptr au(BddFsm* fsm, bdd_ptr f, bdd_ptr g) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle ng(dd, bdd_not(dd, g));
  BddHandle nf(dd, bdd_not(dd, f));
  BddHandle nf_ng(dd, bdd_and(dd, nf.get(), ng.get()));
  BddHandle until(dd, eu(fsm, ng.get(), nf_ng.get()));
  BddHandle globally(dd, eg(fsm, ng.get()));
  BddHandle either(dd, bdd_or(dd, until.get(), globally.get()));
  return bdd_not(dd, either.get());
}

bdd_ptr ebu(BddFsm* fsm, bdd_ptr f, bdd_ptr g, int inf, int sup) {
  return bounded_until(fsm, f, g, inf, sup, step_widen<ex>, step_prefix<ex>,
                       "ebu: computing fixed point approximations for  %N ...\n");
}

bdd_ptr ebf(BddFsm* fsm, bdd_ptr g, int inf, int sup) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle one(dd, bdd_true(dd));
  return ebu(fsm, one.get(), g, inf, sup);
}

bdd_ptr abu(BddFsm* fsm, bdd_ptr f, bdd_ptr g, int inf, int sup) {
  return bounded_until(fsm, f, g, inf, sup, step_widen<ax>, step_prefix<ax>,
                       "abu: computing fixed point approximations for %N ...\n");
}

bdd_ptr ebg(BddFsm* fsm, bdd_ptr g, int inf, int sup) {
  DDMgr* dd = mc_dd(fsm);
  if (is_empty_range(inf, sup)) return bdd_true(dd);
  BddHandle y(dd, fair_target(fsm, g));
  log_start(fsm, "ebg: computing fixed point approximations for %N ...\n");
  int iteration = 1;
  if (inf < sup) bounded_phase(fsm, step_eg, nullptr, &y, sup - inf, &iteration);
  if (inf > 0) bounded_phase(fsm, step_ex, nullptr, &y, inf, &iteration);
  return y.release();
}

// ---------------------------------------------------------------------------
// Fixpoints on state-input pairs

bdd_ptr ex_si(BddFsm* fsm, bdd_ptr z) {
  DDMgr* dd = mc_dd(fsm);
  BddHandle states(dd, BddFsm_states_inputs_to_states(fsm, z));
  bdd_ptr r = BddFsm_get_weak_backward_image(fsm, states.get());
  mc_restrict_to_reach(fsm, &r);
  return r;
}

bdd_ptr eu_si(BddFsm* fsm, bdd_ptr f, bdd_ptr g) {
  bdd_ptr start = bdd_dup(g);
  mc_restrict_to_reach(fsm, &start);
  return until_fixpoint(fsm, f, start, ex_si, 0, log_size_si);
}

bdd_ptr eg_si(BddFsm* fsm, bdd_ptr q0) {
  DDMgr* dd = mc_dd(fsm);
  PellumEnv* env = mc_env(fsm);
  // The pairs with a legal successor (a reachable one, by option).
  BddHandle target(dd, mc_use_reachable(env) ? BddFsm_get_reachable_states(fsm) : bdd_true(dd));
  BddHandle legal(dd, BddFsm_get_weak_backward_image(fsm, target.get()));
  bdd_ptr q_start = bdd_and(dd, q0, legal.get());
  mc_restrict_to_reach(fsm, &q_start);
  BddHandle q(dd, q_start);

  JusticeList* justice = BddFsm_get_justice(fsm);
  BddHandle z(dd, bdd_true(dd));
  for (int k = 0;; ++k) {
    mc_check_interrupt(env);
    if (mc_verbose_above(env, 1)) {
      Logger_log(mc_logger(env), "  size of res%d = %g <states>x<input>, %d BDD nodes\n", k,
                 BddEnc_count_states_inputs_of_bdd(mc_enc(fsm), z.get()), bdd_size(dd, z.get()));
    }
    BddHandle old(dd, z.dup());
    BddHandle a(dd, z.dup());
    for (FairnessListIterator it = justice != nullptr ? FairnessList_begin(justice) : nullptr;
         !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
      BddHandle j(dd, JusticeList_get_p(justice, it));
      BddHandle zj(dd, bdd_and(dd, z.get(), j.get()));
      BddHandle reach_j(dd, eu_si(fsm, q.get(), zj.get()));
      a.reset(bdd_and(dd, a.get(), reach_j.get()));
    }
    BddHandle pre(dd, ex_si(fsm, a.get()));
    BddHandle zq(dd, bdd_and(dd, z.get(), pre.get()));
    z.reset(bdd_and(dd, zq.get(), q.get()));
    if (z.get() == old.get()) break;
  }
  return z.release();
}

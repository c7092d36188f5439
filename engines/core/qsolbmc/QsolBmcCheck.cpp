// SMT-based bounded checks of invariants and LTL properties (see
// QsolBmcCheck.h). The transition relation is unrolled once per run into one
// solver: frame t (INVAR, TRANS, next INVAR) is asserted for good when the
// bound passes t; the queries of each bound (initial condition with a
// violation, the induction step, a lasso) live between a push and a pop.
//
// Invariants: the base query asks for a violation at exactly k steps from
// an initial state; the step query asks for a simple path of k + 1 states,
// the invariant holding on the first k and failing on the last, from any
// state. Both unsatisfiable at k proves the invariant: a shortest path to a
// violation is simple, so either it is at most k long (base) or its last
// k + 1 states answer the step query.
//
// LTL: the negated formula is unrolled over a lasso of the states 0..k where
// the successor of k is l: G and F range over the positions the lasso
// reaches from a position, until and release follow the usual bounded
// semantics of loops. Negation is pushed to the propositional leaves while
// unrolling.
#include "engines/core/qsolbmc/QsolBmcCheck.h"

#include <cassert>
#include <functional>
#include <map>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/exec/SMTTraceExecutor.h"
#include "engines/core/quorin/models/models.h"

namespace {

bool contains_type(Node* e, int type) {
  if (e == nullptr) return false;
  const int t = node_get_type(e);
  if (t == type) return true;
  // leaves: their children, when any, are no nodes (word numbers, strings)
  switch (t) {
    case ATOM: case NUMBER: case TRUEEXP: case FALSEEXP: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case FAILURE:
      return false;
    default: break;
  }
  return contains_type(car(e), type) || contains_type(cdr(e), type);
}

bool is_future_op(int t) {
  return t == OP_NEXT || t == OP_GLOBAL || t == OP_FUTURE || t == UNTIL || t == RELEASES;
}
bool is_past_op(int t) {
  return t == OP_PREC || t == OP_NOTPRECNOT || t == OP_HISTORICAL || t == OP_ONCE || t == SINCE ||
         t == TRIGGERED;
}

bool is_temporal(Node* e) {
  if (e == nullptr) return false;
  const int t = node_get_type(e);
  if (is_future_op(t) || is_past_op(t)) return true;
  if (t == AND || t == OR || t == NOT || t == IMPLIES || t == IFF || t == XOR || t == XNOR) {
    return is_temporal(car(e)) || is_temporal(cdr(e));
  }
  return false;
}

bool has_past(Node* e) {
  if (e == nullptr) return false;
  const int t = node_get_type(e);
  if (is_past_op(t)) return true;
  if (!is_temporal(e)) return false;
  return has_past(car(e)) || has_past(cdr(e));
}

// One run's unrolling over an encoding: the frames asserted so far and the
// helpers that place expressions in time.
class Unroller {
 public:
  Unroller(PellumEnv* env, QsolEnc* enc, SexpFsm* fsm)
      : env_(env), enc_(enc), fsm_(fsm), st_(SexpFsm_get_symb_table(fsm)),
        em_(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER)), nm_(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR)) {
    frame_ = QsolBmc_without_set_values(nm_, Qsol_fsm_transition_frame(env, fsm));
    state_vars_ = QsolBmc_state_vars(fsm);
  }

  ExprMgr* em() const { return em_; }
  SymbTable* st() const { return st_; }
  SexpFsm* fsm() const { return fsm_; }
  Node* at(Node* e, int t) const { return QsolBmc_expr_at_time(em_, e, t); }
  void assert_expr(Node* timed) { QsolEnc_assert_expr(enc_, QsolEnc_add_var_masks(enc_, timed)); }
  bool sat() { return QsolEnc_solve(enc_) == QSOL_SAT; }
  // A backtrack point of the encoder: the assertions made while it is held
  // are undone on every exit.
  using Frame = ScopeExit<std::function<void()>>;
  [[nodiscard]] Frame frame() {
    QsolEnc_push_backtrack_point(enc_);
    return Frame([this] { QsolEnc_pop_backtrack_point(enc_); });
  }

  // Frames 0..k-1 asserted for good.
  void unroll_to(int k) {
    for (; frames_ < k; ++frames_) assert_expr(at(frame_, frames_));
  }
  Node* init() const { return QsolBmc_without_set_values(nm_, QsolBmc_init_at_time_zero(enc_, fsm_)); }
  Node* invar_at(int t) const {
    Node* invar = SexpFsm_get_invar(fsm_);
    return invar == nullptr ? ExprMgr_true(em_) : at(QsolBmc_without_set_values(nm_, invar), t);
  }
  // Some state variable differs between times i and j.
  Node* distinct(int i, int j) const {
    Node* result = ExprMgr_false(em_);
    for (Node* v : state_vars_) {
      result = ExprMgr_or(em_, result, ExprMgr_not(em_, ExprMgr_equal(em_, at(v, i), at(v, j), st_)));
    }
    return result;
  }
  Node* same(int i, int j) const {
    Node* result = ExprMgr_true(em_);
    for (Node* v : state_vars_) result = ExprMgr_and(em_, result, ExprMgr_equal(em_, at(v, i), at(v, j), st_));
    return result;
  }
  Trace* trace(int k, const char* description = "QSOL BMC counterexample") {
    return qsol_model_to_trace(enc_, SexpFsm_get_symbols_list(fsm_), TRACE_TYPE_CNTEXAMPLE, description, k);
  }

 private:
  [[maybe_unused]] PellumEnv* env_;  // the environment the check runs in
  QsolEnc* enc_;
  SexpFsm* fsm_;
  SymbTable* st_;
  ExprMgr* em_;
  NodeMgr* nm_;
  Node* frame_ = nullptr;
  int frames_ = 0;
  std::vector<Node*> state_vars_;
};

SexpFsm* fsm_of(PellumEnv* env, Prop* prop) {
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(prop);
  return fsm != nullptr ? fsm : Prop_compute_scalar_sexp_fsm(env, prop);
}

// Whether the expression reads an input variable (also through a define).
bool reads_inputs(SymbTable* st, Node* e) {
  Set_t vars = Compile_get_expr_vars(st, e, nullptr);
  const bool found = SymbTable_list_contains_input_var(st, Set_to_list(vars));
  Set_release(vars);
  return found;
}

// 2 proved, 3 violated (*trace filled when asked), 1 undecided up to bound.
// A property over inputs reads at step k the inputs of the transition that
// leaves state k: that transition is unrolled too, so that only inputs with
// which the state has a successor can violate it.
int invar_search(PellumEnv* env, Prop* prop, QsolEnc* enc, int bound, Trace** trace) {
  Unroller u(env, enc, fsm_of(env, prop));
  const Unroller::Frame run = u.frame();
  Node* p = QsolBmc_without_set_values(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR),
                                       Prop_get_flattened_expr(prop, u.st()));
  const int reach_next = contains_type(p, NEXT) || reads_inputs(u.st(), p) ? 1 : 0;
  Node* init = u.init();
  Node* distinct_so_far = ExprMgr_true(u.em());
  Node* holds_before = ExprMgr_true(u.em());
  for (int k = 0; k <= bound; ++k) {
    u.unroll_to(k + reach_next);
    {
      const Unroller::Frame base = u.frame();
      u.assert_expr(init);
      u.assert_expr(ExprMgr_not(u.em(), u.at(p, k)));
      if (u.sat()) {
        if (trace != nullptr) *trace = u.trace(k + reach_next);
        Prop_set_status(prop, Prop_False);
        return 3;
      }
    }
    for (int i = 0; i < k; ++i) distinct_so_far = ExprMgr_and(u.em(), distinct_so_far, u.distinct(i, k));
    const Unroller::Frame step = u.frame();
    u.assert_expr(u.invar_at(0));
    u.assert_expr(holds_before);
    u.assert_expr(distinct_so_far);
    u.assert_expr(ExprMgr_not(u.em(), u.at(p, k)));
    if (!u.sat()) {
      Prop_set_status(prop, Prop_True);
      return 2;
    }
    holds_before = ExprMgr_and(u.em(), holds_before, u.at(p, k));
  }
  return 1;
}

// The unrolling of an LTL formula over the lasso of states 0..k looping
// back to l, or (l = -1) over the finite path 0..k, on which "globally"
// never holds and "next" fails at k; `neg` asks for the negation.
class LassoUnroller {
 public:
  LassoUnroller(Unroller& u, int k, int l) : u_(u), em_(u.em()), k_(k), l_(l) {
    assert(k >= 0 && l >= -1 && l <= k && "LassoUnroller: states 0..k, looping back to l in 0..k or l = -1");
  }

  Node* formula(Node* f, int i, bool neg) {
    assert(i >= 0 && i <= k_ && "LassoUnroller::formula: positions of the lasso are 0..k");
    const auto key = std::make_tuple(f, i, neg);
    auto found = memo_.find(key);
    if (found != memo_.end()) return found->second;
    Node* r = compute(f, i, neg);
    memo_[key] = r;
    return r;
  }

  // Every justice condition somewhere in the loop; every compassion pair
  // (p, q): p nowhere in the loop or q somewhere in it.
  Node* fairness() {
    Node* result = ExprMgr_true(em_);
    for (Node* j = SexpFsm_get_justice(u_.fsm()); j != nullptr; j = cdr(j)) {
      result = ExprMgr_and(em_, result, somewhere_in_loop(car(j)));
    }
    for (Node* c = SexpFsm_get_compassion(u_.fsm()); c != nullptr; c = cdr(c)) {
      Node* pair = car(c);
      Node* p_never = ExprMgr_not(em_, somewhere_in_loop(car(pair)));
      result = ExprMgr_and(em_, result, ExprMgr_or(em_, p_never, somewhere_in_loop(cdr(pair))));
    }
    return result;
  }

 private:
  bool looping() const { return l_ >= 0; }
  int succ(int i) const { return i < k_ ? i + 1 : l_; }
  int span_start(int i) const { return !looping() || i < l_ ? i : l_; }

  Node* somewhere_in_loop(Node* p) {
    Node* r = ExprMgr_false(em_);
    for (int j = l_; j <= k_; ++j) r = ExprMgr_or(em_, r, u_.at(p, j));
    return r;
  }

  // a U b at i, with a and b unrolled in the given polarities.
  Node* until(Node* a, bool na, Node* b, bool nb, int i) {
    Node* r = ExprMgr_false(em_);
    Node* prefix = ExprMgr_true(em_);
    for (int j = i; j <= k_; ++j) {
      r = ExprMgr_or(em_, r, ExprMgr_and(em_, prefix, formula(b, j, nb)));
      prefix = ExprMgr_and(em_, prefix, formula(a, j, na));
    }
    for (int j = l_; looping() && j < i; ++j) {
      r = ExprMgr_or(em_, r, ExprMgr_and(em_, prefix, formula(b, j, nb)));
      prefix = ExprMgr_and(em_, prefix, formula(a, j, na));
    }
    return r;
  }

  // a R b at i: b holds up to and including a position where a holds, or
  // b holds at every position the lasso reaches.
  Node* release(Node* a, bool na, Node* b, bool nb, int i) {
    Node* always = looping() ? ExprMgr_true(em_) : ExprMgr_false(em_);
    for (int j = span_start(i); looping() && j <= k_; ++j) always = ExprMgr_and(em_, always, formula(b, j, nb));
    Node* r = always;
    Node* prefix = ExprMgr_true(em_);
    for (int j = i; j <= k_; ++j) {
      prefix = ExprMgr_and(em_, prefix, formula(b, j, nb));
      r = ExprMgr_or(em_, r, ExprMgr_and(em_, prefix, formula(a, j, na)));
    }
    for (int j = l_; looping() && j < i; ++j) {
      prefix = ExprMgr_and(em_, prefix, formula(b, j, nb));
      r = ExprMgr_or(em_, r, ExprMgr_and(em_, prefix, formula(a, j, na)));
    }
    return r;
  }

  Node* compute(Node* f, int i, bool neg) {
    if (!is_temporal(f)) return u_.at(neg ? ExprMgr_not(em_, f) : f, i);
    Node* a = car(f);
    Node* b = cdr(f);
    switch (node_get_type(f)) {
      case NOT: return formula(a, i, !neg);
      case AND:
        return neg ? ExprMgr_or(em_, formula(a, i, true), formula(b, i, true))
                   : ExprMgr_and(em_, formula(a, i, false), formula(b, i, false));
      case OR:
        return neg ? ExprMgr_and(em_, formula(a, i, true), formula(b, i, true))
                   : ExprMgr_or(em_, formula(a, i, false), formula(b, i, false));
      case IMPLIES:
        return neg ? ExprMgr_and(em_, formula(a, i, false), formula(b, i, true))
                   : ExprMgr_or(em_, formula(a, i, true), formula(b, i, false));
      case IFF: case XNOR: case XOR: {
        const bool equal = (node_get_type(f) == XOR) == neg;
        Node* both = ExprMgr_and(em_, formula(a, i, false), formula(b, i, !equal));
        Node* neither = ExprMgr_and(em_, formula(a, i, true), formula(b, i, equal));
        return ExprMgr_or(em_, both, neither);
      }
      case OP_NEXT:
        if (!looping() && i == k_) return ExprMgr_false(em_);
        return formula(a, succ(i), neg);
      case OP_GLOBAL: case OP_FUTURE: {
        const bool conj = (node_get_type(f) == OP_GLOBAL) != neg;
        if (conj && !looping()) return ExprMgr_false(em_);
        Node* r = conj ? ExprMgr_true(em_) : ExprMgr_false(em_);
        for (int j = span_start(i); j <= k_; ++j) {
          r = conj ? ExprMgr_and(em_, r, formula(a, j, neg)) : ExprMgr_or(em_, r, formula(a, j, neg));
        }
        return r;
      }
      case UNTIL: return neg ? release(a, true, b, true, i) : until(a, false, b, false, i);
      case RELEASES: return neg ? until(a, true, b, true, i) : release(a, false, b, false, i);
      default: break;
    }
    return u_.at(neg ? ExprMgr_not(em_, f) : f, i);
  }

  Unroller& u_;
  ExprMgr* em_;
  int k_;
  int l_;
  std::map<std::tuple<Node*, int, bool>, Node*> memo_;
};

// Whether a finite path may stand for a counterexample of an LTL property.
// It does only when every state of the machine has a successor, for then
// the path extends to an infinite one. An INVAR or a TRANS can leave states
// without successors, and so can a finite range a next value leaves (the
// assignment has no value then): there lassos are the only counterexamples,
// and a finite-state machine always has a lasso where it has a
// counterexample. A machine with an unbounded number or a real, written
// with assignments only, may violate a safety property on paths that never
// loop, so its finite paths are taken (a bounded range among its variables
// could still end such a path: that case is left to the user).
// The constraints are read from the model's own hierarchy (the machine's
// hierarchy holds the sections built from its assignments).
bool finite_paths_refute(PellumEnv* env, SexpFsm* fsm) {
  if (!PellumEnv_has_value(env, ENV_FLAT_HIERARCHY)) return false;
  auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  if (FlatHierarchy_get_invar(fh) != nullptr || FlatHierarchy_get_trans(fh) != nullptr) return false;
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  NodeSeq* vars = SexpFsm_get_vars_list(fsm);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    if (!SymbTable_is_symbol_state_var(st, v)) continue;
    if (SymbType_is_infinite_precision(SymbTable_get_var_type(st, v))) return true;
  }
  return false;
}

}  // namespace

Node* QsolBmc_without_set_values(NodeMgr* nm, Node* e) { return QsolEnc_without_set_values(nm, nullptr, e); }

int Qsol_Bmc_solve_invar(PellumEnv* env, Prop* prop, BddEnc* bdd_enc, int bound, Trace** trace) {
  if (trace != nullptr) *trace = nullptr;
  QsolBmcEnc owned(bdd_enc);
  const int status = invar_search(env, prop, owned.enc, bound, trace);
  if (status == 1) Prop_set_status(prop, Prop_Unchecked);
  return status;
}

int Qsol_Bmc_check_invar(PellumEnv* env, Prop* prop, QsolEnc* enc, int bound) {
  if (Prop_get_type(prop) != Prop_Invar) return 1;
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  OStream* out = StreamMgr_get_output_ostream(streams);
  Trace* trace = nullptr;
  const int status = invar_search(env, prop, enc, bound, &trace);
  OStream_printf(out, "-- invariant ");
  Prop_print(prop, out, get_prop_print_method(env));
  if (status == 2) {
    OStream_printf(out, " is true\n");
  } else if (status == 3) {
    OStream_printf(out, " is false\n");
    auto* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
    OStream_printf(out, "-- as demonstrated by the following execution sequence\n");
    TraceMgr_register_trace(traces, trace);
    TraceMgr_execute_plugin(traces, nullptr, TraceMgr_get_default_plugin(traces), -1);
    Prop_set_trace(prop, Trace_get_id(trace));
  } else {
    Prop_set_status(prop, Prop_Unchecked);
    OStream_printf(out, " could not be decided up to bound %d\n", bound);
  }
  return 0;
}

struct QsolLtlSearch::Impl {
  Impl(PellumEnv* e, QsolEnc* enc, SexpFsm* fsm, Node* formula, bool finite)
      : env(e), u(e, enc, fsm), f(formula), finite_paths(finite), run(u.frame()) {
    u.assert_expr(u.init());
  }
  PellumEnv* env;
  Unroller u;
  Node* f;
  bool finite_paths;
  Unroller::Frame run;
};

QsolLtlSearch::QsolLtlSearch(PellumEnv* env, QsolEnc* enc, SexpFsm* fsm, Node* formula, bool finite_paths)
    : impl_(std::make_unique<Impl>(env, enc, fsm, formula, finite_paths)) {}

QsolLtlSearch::~QsolLtlSearch() = default;

bool QsolLtlSearch::usable() const {
  if (!has_past(impl_->f)) return true;
  StreamMgr_print_error(PellumEnv_get<StreamMgr>(impl_->env, ENV_STREAM_MANAGER),
                        "The SMT bounded LTL check does not unroll past-time operators.\n");
  return false;
}

Trace* QsolLtlSearch::find(int k, const std::vector<Node*>& blocked, const char* description,
                           bool register_trace, int loopback) {
  // A loop start outside the path would select no shape: the search would
  // answer "no counterexample" for a question it never asked.
  assert(k >= 0 && (loopback == kAnyShape || (loopback >= kFinitePath && loopback <= k)) &&
         "QsolLtlSearch::find: the shape is any, the finite path, or a loop start in 0..k");
  Unroller& u = impl_->u;
  const bool no_fairness = SexpFsm_get_justice(u.fsm()) == nullptr && SexpFsm_get_compassion(u.fsm()) == nullptr;
  const bool finite = no_fairness && impl_->finite_paths;
  u.unroll_to(k + 1);
  // Index l + 1 holds the lasso looping back to l; index 0 the finite
  // path, a counterexample only when no fairness asks for a loop.
  std::vector<Node*> paths;
  Node* any = ExprMgr_false(u.em());
  auto wanted = [&](int l) { return loopback == kAnyShape || loopback == l; };
  for (int l = -1; l <= k; ++l) {
    LassoUnroller lasso(u, k, l);
    Node* q = ExprMgr_false(u.em());
    if (!wanted(l)) {
      // not a shape asked for
    } else if (l >= 0) {
      q = ExprMgr_and(u.em(), u.same(k + 1, l),
                      ExprMgr_and(u.em(), lasso.fairness(), lasso.formula(impl_->f, 0, true)));
    } else if (finite) {
      q = lasso.formula(impl_->f, 0, true);
    }
    const int last = l >= 0 ? k + 1 : k;
    for (Node* b : blocked) q = ExprMgr_and(u.em(), q, ExprMgr_not(u.em(), u.at(b, last)));
    paths.push_back(q);
    any = ExprMgr_or(u.em(), any, q);
  }
  const Unroller::Frame query = u.frame();
  u.assert_expr(any);
  if (!u.sat()) return nullptr;
  for (int l = -1; l <= k; ++l) {
    const Unroller::Frame one = u.frame();
    u.assert_expr(paths[static_cast<size_t>(l + 1)]);
    if (!u.sat()) continue;
    Trace* trace = u.trace(l >= 0 ? k + 1 : k, description);
    // A lasso repeats state l after state k: its loop starts at step l + 1.
    assert(Trace_get_length(trace) == (l >= 0 ? k + 1 : k) && "QsolLtlSearch::find: the trace has the path's steps");
    Trace_freeze(trace);
    if (l >= 0) Trace_step_force_loopback(trace, Trace_ith_step(trace, l + 1));
    if (register_trace) TraceMgr_register_trace(PellumEnv_get<TraceMgr>(impl_->env, ENV_TRACE_MGR), trace);
    return trace;
  }
  return nullptr;
}

Trace* QsolBmc_finite_path_violation(PellumEnv* env, QsolEnc* enc, Prop* prop, int bound, const char* description) {
  if (Prop_get_type(prop) != Prop_Ltl) return nullptr;
  SexpFsm* fsm = fsm_of(env, prop);
  if (!finite_paths_refute(env, fsm)) return nullptr;
  if (SexpFsm_get_justice(fsm) != nullptr || SexpFsm_get_compassion(fsm) != nullptr) return nullptr;
  Node* formula = Prop_get_flattened_expr(prop, SexpFsm_get_symb_table(fsm));
  if (has_past(formula)) return nullptr;
  QsolLtlSearch search(env, enc, fsm, formula, true);
  for (int k = 0; k <= bound; ++k) {
    Trace* trace = search.find(k, {}, description, false, QsolLtlSearch::kFinitePath);
    if (trace != nullptr) return trace;
  }
  return nullptr;
}

int Qsol_Sbmc_zigzag_incr(PellumEnv* env, QsolEnc* enc, Prop* prop, int bound, bool /*virtual_unrolling*/,
                          bool /*completeness*/) {
  if (Prop_get_type(prop) != Prop_Ltl) return 1;
  SexpFsm* fsm = fsm_of(env, prop);
  QsolLtlSearch search(env, enc, fsm, Prop_get_flattened_expr(prop, SexpFsm_get_symb_table(fsm)),
                       finite_paths_refute(env, fsm));
  Prop_set_status(prop, Prop_Unchecked);
  if (!search.usable()) return 0;
  for (int k = 0; k <= bound; ++k) {
    Trace* trace = search.find(k, {}, "QSOL BMC counterexample");
    if (trace == nullptr) continue;
    Prop_set_trace(prop, Trace_get_id(trace));
    Prop_set_status(prop, Prop_False);
    return 0;
  }
  return 0;
}

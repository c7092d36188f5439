// Checks of timed models (see Hasdel.h).
#include "engines/core/hasdel/Hasdel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/ic3/Ic3.h"
#include "engines/core/ic3/Ic3Smt.h"
#include "engines/core/quorin/enc/QsolEnc.h"

namespace {

// The value of a numeric constant node; false for any other node.
bool number_value(PellumEnv* env, Node* n, double* value) {
  // Integers are read straight from the node. Fractions, reals and exponent forms go through their
  // printed text, so the result is a double good enough for comparing sizes. The caller keeps the
  // node itself as the exact constant.
  switch (node_get_type(n)) {
    case NUMBER: *value = node_get_int(n); return true;
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: {
      const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n));
      std::string s = text.get();
      // A fraction can print with a leading f', which strtod cannot read, so these two characters
      // are dropped first.
      if (!s.empty() && s[0] == 'f' && s.size() > 1 && s[1] == '\'') s = s.substr(2);
      const std::size_t slash = s.find('/');
      if (slash != std::string::npos) {
        // strtod stops at the slash, so the same text yields both parts: "f'3/4" becomes "3/4",
        // the numerator reads as 3, the denominator as 4, and the value is 0.75. A zero
        // denominator gives 0 instead of a division.
        const double d = std::strtod(s.c_str() + slash + 1, nullptr);
        *value = d != 0 ? std::strtod(s.c_str(), nullptr) / d : 0;
      } else {
        *value = std::strtod(s.c_str(), nullptr);
      }
      return true;
    }
    default: return false;
  }
}

// The numeric constant below n with the greatest value (identifiers,
// Boolean and word constants and failures end the descent).
void collect_greatest_constant(PellumEnv* env, Node* n, std::unordered_set<Node*>& seen, Node** greatest,
                               double* max) {
  // Expressions share subterms, so the set of visited nodes keeps the walk linear in the number of
  // distinct nodes. It also stops at missing children.
  if (n == nullptr || !seen.insert(n).second) return;
  double v = 0;
  if (number_value(env, n, &v)) {
    // The comparison is strict, so the first node met with a given value is kept, and a constant
    // that does not exceed the starting maximum changes nothing. With a start of 1 and the
    // constants 0, 3/2 and 10, the result is the node for 10.
    if (v > *max) {
      *max = v;
      *greatest = n;
    }
    return;
  }
  // These kinds must not be walked into. A word constant, for instance, holds a WordNumber pointer
  // in its left child, which would be misread as a node. Stopping at ARRAY and BIT also means that
  // an index or bit position does not count as a constant of the model.
  switch (node_get_type(n)) {
    case ATOM: case DOT: case ARRAY: case BIT: case TRUEEXP: case FALSEEXP: case FAILURE:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
      return;
    default: break;
  }
  // Operators are passed through without regard to their meaning, so a constant 5 below a unary
  // minus counts as 5.
  collect_greatest_constant(env, node_get_left(n), seen, greatest, max);
  collect_greatest_constant(env, node_get_right(n), seen, greatest, max);
}

// This name must differ from kPatternLayer: a pattern check still holds its own layer when the
// k-zeno check creates this one.
constexpr char kKzenoLayer[] = "_kzeno_layer_";
constexpr char kArtifactsClass[] = "Artifacts Class";

// A layer of fresh real state variables for one check: declared in the
// symbol table, committed to the global SMT encoder and its base and
// Boolean encoders (so that the check's private encoder holds them too),
// and removed from all of them and from the table when the check ends, so
// that the check can run again.
class CheckLayer {
 public:
  // The layer is registered in the table and in the artifacts class at once, but no encoder knows
  // it until commit(). The name is kept as a pointer, so it must outlive the object; the callers
  // pass constant arrays.
  CheckLayer(PellumEnv* env, const char* name) : env_(env), name_(name) {
    st_ = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    layer_ = SymbTable_create_layer(st_, name, 3);
    SymbTable_add_layer_to_class(st_, name, kArtifactsClass);
  }
  ~CheckLayer() {
    // The encoders let go of the layer before the symbol table deletes it, since they refer to its
    // variables. The test for occurrence covers an object destroyed before commit() was reached.
    for (BaseEnc* e : encoders())
      if (BaseEnc_layer_occurs(e, name_)) BaseEnc_remove_layer(e, name_);
    SymbTable_remove_layer_from_class(st_, name_, kArtifactsClass);
    SymbTable_remove_layer(st_, layer_);
  }
  // A copy would remove the same layer a second time in its destructor, so copying is ruled out.
  CheckLayer(const CheckLayer&) = delete;
  CheckLayer& operator=(const CheckLayer&) = delete;

  Node* declare_real(const char* prefix) {
    // The prefix is just a starting point for the name. Callers must use the returned node, which
    // is a symbol not yet in the table.
    Node* v = SymbTable_get_fresh_symbol(st_, prefix);
    SymbLayer_declare_state_var(layer_, v, SymbType_create(env_, SYMB_TYPE_REAL, nullptr));
    return v;
  }
  // Once every variable is declared.
  void commit() {
    std::vector<BaseEnc*> all = encoders();
    // The list is walked backwards: Boolean encoder, base encoder, then the global SMT encoder
    // that hands out the other two. The destructor goes the opposite way, so the last to receive
    // the layer is the first to drop it.
    for (auto e = all.rbegin(); e != all.rend(); ++e) BaseEnc_commit_layer(*e, name_);
  }

 private:
  // The global SMT encoder, its base and its Boolean encoder.
  std::vector<BaseEnc*> encoders() {
    // The global encoder is created on first demand, so a check can run before anything else has
    // needed it.
    QsolEnc* global = QsolEnc_get_global(env_);
    if (global == nullptr) {
      QsolEnc_init_global(env_);
      global = QsolEnc_get_global(env_);
    }
    // The order matters to both users of this list: removal follows it, commitment reverses it.
    return {static_cast<BaseEnc*>(global), static_cast<BaseEnc*>(QsolEnc_get_base_enc(global)),
            static_cast<BaseEnc*>(global->bool_enc())};
  }

  PellumEnv* env_;
  const char* name_;
  SymbTable* st_;
  SymbLayer* layer_;
};

// What the k-zeno hook gives the IC3 handle.
struct KzenoHookData {
  // The object lives on the stack of Hasdel_check_ltlspec_kzeno and is reached through the hook's
  // untyped data pointer, so it is valid just for the duration of that engine call.
  Node* time_var;
  Node* factor;      // the real state variable used as the bound
  Node* constraint;  // fixes the factor
  bool klive_bmc;
  int bound_l;
};

// Turns an untimed expression into a solver term with its variables placed at the given step. The
// hook uses step 0 for the current state and step 1 for the next.
qsol_term term_at(QsolEnc* enc, ExprMgr* em, Node* expr, int time) {
  return QsolEnc_expr_to_term(enc, ExprMgr_attime(em, expr, time, nullptr));
}

// Gives the IC3 handle the time variable, the factor as the property's
// bound (a state variable held at its value by init and trans) and the
// K-liveness options.
int kzeno_hook(qsol_ic3* handle, QsolEnc* enc, int prop_index, void* data) {
  // The cast relies on the caller passing a KzenoHookData together with this hook.
  auto* d = static_cast<KzenoHookData*>(data);
  qsol_ic3 h = *handle;
  const qsol_term time = QsolEnc_find_var_term_at_time(enc, d->time_var, 0);
  // The bound is installed when the time variable has a term in this encoder and the handle
  // accepts it. The options further down are set in either case.
  if (!QSOL_ERROR_TERM(time) && qsol_ic3_set_kzeno_time_var(h, time) == 0) {
    ExprMgr* em = PellumEnv_get<ExprMgr>(QsolEnc_get_environment(enc), ENV_EXPR_MANAGER);
    // The factor gets a term here because its layer was committed to the global encoders before
    // the engine was started.
    const qsol_term factor = QsolEnc_find_var_term_at_time(enc, d->factor, 0);
    // The handle has to know the factor as a state variable, with its current and next terms,
    // before it serves as the property's bound.
    qsol_ic3_add_state_var(h, factor, QsolEnc_find_var_term_at_time(enc, d->factor, 1));
    qsol_ic3_add_kzeno_bound(h, prop_index, factor);
    const qsol_env qenv = QsolEnc_get_qsol_env(enc);
    // Nothing in the model restricts the factor, so without this constraint it could take any
    // value and change from step to step. With a greatest constant of 10, init gains 10 = factor
    // at step 0, and trans gains the same equation at steps 0 and 1, which holds the value along
    // the whole run.
    const qsol_term now = term_at(enc, em, d->constraint, 0);
    qsol_ic3_set_init(h, qsol_make_and(qenv, qsol_ic3_get_init(h), now));
    qsol_ic3_set_trans(
        h, qsol_make_and(qenv, qsol_ic3_get_trans(h), qsol_make_and(qenv, now, term_at(enc, em, d->constraint, 1))));
  }
  qsol_ic3_set_option(h, "klive.bmc", d->klive_bmc ? "true" : "false");
  // A bound of 0 is passed on as "0"; a negative bound leaves the handle's option untouched.
  if (d->bound_l >= 0) qsol_ic3_set_option(h, "klive.max_k", std::to_string(d->bound_l).c_str());
  return 0;
}

}  // namespace

// Puts back the defaults of the struct: no time variable, no traces, and both bounds at -1,
// meaning none.
void HasdelOptions_init(HasdelOptions* opts) { *opts = HasdelOptions(); }

int Hasdel_check_time_var(PellumEnv* env, SymbTable* st, Node* var) {
  // Declaration is tested first, so an unknown name gets its own message and is not reported as a
  // variable of the wrong kind.
  const char* problem = !SymbTable_is_symbol_declared(st, var)     ? "is not declared"
                        : !SymbTable_is_symbol_state_var(st, var) ? "is not a state variable"
                                                                   : nullptr;
  if (problem == nullptr) return 1;
  StreamMgr_nprint_error(streams_of(env), PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                         "Error: time variable %N %s.\n", var, problem);
  return 0;
}

// Builds the run options, picks the time bound from the constants in use, creates the factor
// variable, and hands everything to the K-liveness engine through kzeno_hook. The verdict lands in
// the property; the return value just tells whether the engine ran.
int Hasdel_check_ltlspec_kzeno(PellumEnv* env, Prop* prop, Node** factor, const HasdelOptions* opts) {
  Ic3SmtRunOptions run;
  Ic3_smt_options_init_live(&run, env);
  run.build_cex = opts->build_cex;
  run.verbosity = opts->verbosity;
  // Zero means no limit on frames, the same value check_invariant uses for a negative bound.
  run.max_frames = 0;
  run.klive_bmc = opts->klive_bmc;
  // The run options take no negative number, so "no bound" becomes 0 here. The hook still sees the
  // original bound_l and sets the option when it is 0 or more.
  run.klive_max_k = opts->bound_l < 0 ? 0 : opts->bound_l;
  SexpFsm* fsm = Prop_compute_scalar_sexp_fsm(env, prop);
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  // The bound: the greatest numeric constant of the model and the property,
  // at least 1 (any positive bound keeps the check sound).
  Node* greatest = ExprMgr_number(em, 1);
  double max = 1;
  // One set serves all four expressions, so a subterm shared by init, invar, trans and the
  // property is examined once.
  std::unordered_set<Node*> seen;
  for (Node* part : {SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm), SexpFsm_get_trans(fsm), Prop_get_expr_core(prop)})
    collect_greatest_constant(env, part, seen, &greatest, &max);
  // The caller receives the constant itself, not the state variable that stands for it, because
  // the variable disappears with the layer when this function returns.
  if (factor != nullptr) *factor = greatest;
  // The layer must stay alive until the engine returns, as the constraint and the hook's terms
  // refer to its variable. Its destructor runs after the return value has been computed.
  CheckLayer layer(env, kKzenoLayer);
  Node* var = layer.declare_real("factor");
  layer.commit();
  KzenoHookData data{opts->time_var, var, ExprMgr_equal(em, greatest, var, PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE)),
                     opts->klive_bmc, opts->bound_l};
  return Ic3_smt_check_ltlspec_klive(env, prop, &run, kzeno_hook, &data);
}

namespace {

// A temporary invariant property over the model; its status after the
// check, the trace number through *trace. -1 when the engine failed.
int check_invariant(PellumEnv* env, Node* expr, int bound_k, int verbosity, int* trace) {
  Ic3SmtRunOptions run;
  Ic3_smt_options_init(&run, env);
  run.build_cex = true;
  // This is a plain invariant check, so the liveness part of the engine is switched off.
  run.liveness = false;
  run.verbosity = verbosity;
  run.max_frames = bound_k < 0 ? 0 : bound_k;
  Prop* prop = Prop_create_with_type(env, expr, Prop_Invar);
  // Starting from 1 makes an error raised inside the engine count as a failure: the assignment is
  // then skipped and the function returns -1.
  int r = 1;
  ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                 [&] { r = Ic3_smt_check_invar(env, prop, &run, nullptr, nullptr); });
  // Status and trace number are read before the property is destroyed. The trace number goes to
  // the caller even when the check failed, so callers look at the return value first.
  const PropStatus status = Prop_get_status(prop);
  *trace = Prop_get_trace(prop);
  Prop_destroy(prop);
  return r != 0 ? -1 : static_cast<int>(status);
}

}  // namespace

// Works in two stages. An invariant check decides whether the state can be reached at all; if it
// can, the LTL check over time-divergent runs decides whether such a run reaches it. A true return
// means that an answer is in *result, possibly an incomplete one.
bool Hasdel_is_state_zeno(PellumEnv* env, Node* state, const HasdelOptions* opts, HasdelZenoResult* result) {
  *result = HasdelZenoResult();
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  StreamMgr* streams = streams_of(env);
  bool wellformed = false;
  // The type checker may raise an error on a bad expression. It is caught here and the flag stays
  // false, so that case ends in the same message as a non-Boolean state.
  ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    TypeChecker* checker = SymbTable_get_type_checker(st);
    wellformed = TypeChecker_is_expression_wellformed(checker, state, nullptr) &&
                 SymbType_is_boolean(TypeChecker_get_expression_type(checker, state, nullptr));
  });
  if (!wellformed) {
    StreamMgr_nprint_error(streams, printer, "The state %N is not well formed.\n", state);
    return false;
  }
  if (opts->time_var == nullptr || !SymbTable_is_symbol_state_var(st, opts->time_var)) {
    StreamMgr_nprint_error(streams, printer, "The symbol %N is not a state variable.\n", opts->time_var);
    return false;
  }
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  // The negated state is used twice: as the invariant of the first stage and under G in the
  // second. In both, a counterexample is a run that reaches the state.
  Node* never = ExprMgr_not(em, state);
  int trace = 0;
  const int reach = check_invariant(env, never, opts->bound_k, opts->verbosity, &trace);
  if (reach < 0) {
    StreamMgr_print_error(streams, "Failure calling IC3.\n");
    return false;
  }
  // No run reaches the state, so there is no trace to give and the second stage is pointless.
  if (reach == Prop_True) {
    result->kind = HasdelZenoResult::Unreachable;
    return true;
  }
  // Neither proved nor refuted, for example because bound_k ran out. The result keeps its default
  // kind, Incomplete.
  if (reach != Prop_False) return true;  // did not complete
  // This run may be a Zeno one. Its number stays in the result unless the second stage finds a
  // divergent run to replace it.
  result->trace = trace;
  HasdelOptions live = *opts;
  // The caller's options are copied because traces and the lasso search are needed here whatever
  // was asked. The bound of K is raised to at least 0 so that it can serve as a multiplier below.
  live.build_cex = true;
  live.klive_bmc = true;
  if (live.bound_l < 0) live.bound_l = 0;
  // G !state on divergent runs: if it holds although the state is reachable, then just Zeno runs
  // get there; if it fails, the counterexample is a divergent run through the state.
  Node* globally = NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), OP_GLOBAL, never, nullptr);
  Prop* prop = Prop_create_with_type(env, globally, Prop_Ltl);
  Node* factor = nullptr;
  int r = 1;
  ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                 [&] { r = Hasdel_check_ltlspec_kzeno(env, prop, &factor, &live); });
  const PropStatus status = Prop_get_status(prop);
  const int zeno_trace = Prop_get_trace(prop);
  Prop_destroy(prop);
  if (r != 0) {
    StreamMgr_print_error(streams, "Failure calling IC3.\n");
    return false;
  }
  if (status == Prop_True) {
    result->kind = HasdelZenoResult::Zeno;
  } else if (status == Prop_False) {
    result->kind = HasdelZenoResult::NonZeno;
    result->trace = zeno_trace;
  } else {
    result->kind = HasdelZenoResult::IncompleteUpToTime;
    // With bound_l 4 and a greatest constant of 10 the time bound is 4 times 10. The factor is set
    // at this point, because the k-zeno check stores it before starting the engine and r is 0.
    result->time_bound = ExprMgr_times(em, ExprMgr_number(em, live.bound_l), factor);
  }
  return true;
}

namespace {

constexpr char kPatternLayer[] = "_layer_hasdel_patterns";

enum class Pattern { Universality, Absence, Existence, Response, Precedence };

// The LTL property of a pattern over the clock c, the time t and the
// bound B (dt stands for next(c) - c = next(t) - t: c follows the time).
Node* pattern_ltl(PellumEnv* env, Pattern kind, Node* p, Node* q, Node* bound, Node* c, Node* t) {
  // All the formulas describe a violating run and negate it. The clock is an unconstrained
  // variable, so the checker may choose its values, but a choice counts as a violation just when
  // the clock keeps pace with the time over the stretch in question.
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto op = [&](int type, Node* a, Node* b = nullptr) { return NodeMgr_find_node(nodes, type, a, b); };
  auto delta = [&](Node* x) { return ExprMgr_minus(em, ExprMgr_next(em, x, st), x); };
  // Compares increments and not values, so the clock may be 0 at any moment: when the time goes
  // from 20 to 23, a clock at 0 must go to 3.
  Node* follows = ExprMgr_equal(em, delta(c), delta(t), st);
  Node* zero = ExprMgr_number(em, 0);
  Node* at_zero = ExprMgr_equal(em, c, zero, st);
  switch (kind) {
    // Absence of p is universality of !p, so the negated formula shares the next case.
    case Pattern::Absence: p = ExprMgr_not(em, p); [[fallthrough]];
    case Pattern::Universality:
      // A violation starts with c = 0 in the first state and follows the time to a state with c <=
      // B where p fails. With B = 5, a failure at c = 3 refutes the pattern, while one at c = 6
      // does not.
      return ExprMgr_implies(
          em, at_zero, ExprMgr_not(em, op(UNTIL, follows, ExprMgr_and(em, ExprMgr_le(em, c, bound, st), ExprMgr_not(em, p)))));
    case Pattern::Existence:
      // A violation sees no p in any state before the clock passes the bound. With B = 5 and
      // states at c = 0, 4 and 6, p at 4 is in time; p appearing first at 6 is too late, because
      // the until is already fulfilled there.
      return ExprMgr_implies(
          em, at_zero, ExprMgr_not(em, op(UNTIL, ExprMgr_and(em, follows, ExprMgr_not(em, p)), ExprMgr_gt(em, c, bound))));
    case Pattern::Response:
      // The F lets the clock start from 0 at any p, not just at the start of the run. Since !q is
      // also required in that first state, a q that holds together with p answers it. For B = 5
      // and p at time 20, a violation needs no q up to a state later than 25.
      return ExprMgr_not(
          em, op(OP_FUTURE, ExprMgr_and(em, ExprMgr_and(em, at_zero, p),
                                       op(UNTIL, ExprMgr_and(em, follows, ExprMgr_not(em, q)), ExprMgr_gt(em, c, bound)))));
    case Pattern::Precedence:
      // The same idea looking backwards: the clock is 0 at p and negative before it. For B = 5 and
      // p at time 20, a violation needs an earlier state with c < -5, such as time 14, and no q
      // after that state up to and including p. If the run began at time 18, the clock gets no
      // lower than -2, so that p cannot refute the pattern.
      return ExprMgr_not(
          em, op(OP_FUTURE,
                 ExprMgr_and(em, ExprMgr_and(em, ExprMgr_equal(em, zero, c, st), p),
                             op(SINCE, ExprMgr_and(em, op(OP_PREC, follows), ExprMgr_not(em, q)),
                                ExprMgr_lt(em, c, ExprMgr_unary_minus(em, bound))))));
  }
  return nullptr;
}

// Whether e is a well-formed expression of the model whose type is
// Boolean (or, with numeric, a number); else false after "The <what> %N is
// not well formed."
bool well_typed(PellumEnv* env, Node* e, bool numeric, const char* what) {
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  bool ok = false;
  ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    TypeChecker* checker = SymbTable_get_type_checker(st);
    // This return leaves just the lambda; ok is still false and the message below is printed.
    if (!TypeChecker_is_expression_wellformed(checker, e, nullptr)) return;
    SymbType* type = TypeChecker_get_expression_type(checker, e, nullptr);
    // A bound may be an integer or an infinite-precision number, while the formulas of a pattern
    // must be Boolean.
    ok = numeric ? SymbType_is_infinite_precision(type) || SymbType_is_integer(type) : SymbType_is_boolean(type);
  });
  if (!ok)
    StreamMgr_nprint_error(streams_of(env), PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                           "The %s %N is not well formed.\n", what, e);
  return ok;
}

bool check_pattern(PellumEnv* env, Pattern kind, Node* p, Node* q, Node* bound, const HasdelOptions* opts,
                   HasdelPatternResult* result) {
  *result = HasdelPatternResult();
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  StreamMgr* streams = streams_of(env);
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  // The tests stop at the first bad expression, so one message is printed. q is null for the
  // patterns over a single formula.
  if (!well_typed(env, p, false, "formula") || (q != nullptr && !well_typed(env, q, false, "formula")) ||
      !well_typed(env, bound, true, "bound"))
    return false;
  if (opts->time_var == nullptr || !SymbTable_is_symbol_state_var(st, opts->time_var)) {
    StreamMgr_nprint_error(streams, printer, "The symbol %N is not a state variable.\n", opts->time_var);
    return false;
  }
  int r = 1;
  ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    // The layer is the first object in the lambda and therefore the last to go: the property and
    // the machines that mention its variables are released before it.
    CheckLayer layer(env, kPatternLayer);
    std::vector<Node*> vars{layer.declare_real("hasdel_pattern_clock_")};
    if (kind == Pattern::Response || kind == Pattern::Precedence)
      vars.push_back(layer.declare_real("hasdel_pattern_t_"));
    layer.commit();
    // The first variable is the clock. The formula can be built after the commit, since it
    // declares nothing new.
    Node* formula = pattern_ltl(env, kind, p, q, bound, vars[0], opts->time_var);
    if (opt_verbose_level_at_least(env, 2)) StreamMgr_nprint_output(streams, printer, "LTL for the pattern: %N\n", formula);
    // The property over the product of the model with the pattern's
    // variables (no constraint on them).
    // Released in the reverse order of their making.
    const std::unique_ptr<Prop, void (*)(Prop*)> prop(Prop_create_with_type(env, formula, Prop_Ltl), Prop_destroy);
    // The model's machine does not contain the new variables, so it is combined below with a
    // second machine that does.
    SexpFsm* model = Prop_compute_scalar_sexp_fsm(env, prop.get());
    const std::unique_ptr<FlatHierarchy, void (*)(FlatHierarchy*)> hierarchy(FlatHierarchy_create(st),
                                                                             FlatHierarchy_destroy);
    for (Node* v : vars) FlatHierarchy_add_var(hierarchy.get(), v);
    const SexpFsmOwner pattern(SexpFsm_create(hierarchy.get(), FlatHierarchy_get_vars(hierarchy.get())));
    // The product is formed in place, hence the copy: the machine obtained from the property stays
    // as it was.
    const SexpFsmOwner product(SexpFsm_copy(model));
    SexpFsm_apply_synchronous_product(product.get(), pattern.get());
    // The property must carry the product before the check starts, or the clock in its formula
    // would be missing from the machine.
    Prop_set_scalar_sexp_fsm(prop.get(), product.get());
    HasdelOptions live = *opts;
    // Traces are forced because the number of the violating run is part of the result.
    live.build_cex = true;
    live.klive_bmc = true;
    r = Hasdel_check_ltlspec_kzeno(env, prop.get(), nullptr, &live);
    result->status = Prop_get_status(prop.get());
    // The trace number is taken while the property still exists, and just for a refuted pattern;
    // otherwise it remains -1.
    if (result->status == Prop_False) result->trace = Prop_get_trace(prop.get());
  });
  if (r != 0) {
    StreamMgr_print_error(streams, "Failure calling IC3.\n");
    return false;
  }
  return true;
}

}  // namespace

bool Hasdel_check_pattern_universality(PellumEnv* env, Node* p, Node* bound, const HasdelOptions* opts,
                                       HasdelPatternResult* result) {
  return check_pattern(env, Pattern::Universality, p, nullptr, bound, opts, result);
}

bool Hasdel_check_pattern_absence(PellumEnv* env, Node* p, Node* bound, const HasdelOptions* opts,
                                  HasdelPatternResult* result) {
  return check_pattern(env, Pattern::Absence, p, nullptr, bound, opts, result);
}

bool Hasdel_check_pattern_existence(PellumEnv* env, Node* p, Node* bound, const HasdelOptions* opts,
                                    HasdelPatternResult* result) {
  return check_pattern(env, Pattern::Existence, p, nullptr, bound, opts, result);
}

bool Hasdel_check_pattern_response(PellumEnv* env, Node* p, Node* q, Node* bound, const HasdelOptions* opts,
                                   HasdelPatternResult* result) {
  return check_pattern(env, Pattern::Response, p, q, bound, opts, result);
}

bool Hasdel_check_pattern_precedence(PellumEnv* env, Node* p, Node* q, Node* bound, const HasdelOptions* opts,
                                     HasdelPatternResult* result) {
  return check_pattern(env, Pattern::Precedence, p, q, bound, opts, result);
}

bool Hasdel_check_clock_divergence(PellumEnv* env, Node* clock, Node* bound, bool synthesis, int bound_k,
                                   int verbosity, HasdelDivergenceResult* result) {
  *result = HasdelDivergenceResult();
  // Synthesis is refused before any engine work, with the result at its defaults.
  if (synthesis) {
    StreamMgr_print_error(streams_of(env), "Synthesis is not implemented yet.\n");
    return false;
  }
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  int trace = 0;
  // Asks for the invariant clock <= bound. With a bound of 10, a reachable state where the clock
  // is 12 refutes it and the trace leads there.
  const int status =
      check_invariant(env, ExprMgr_le(em, clock, bound, PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE)), bound_k,
                      verbosity, &trace);
  if (status < 0) {
    StreamMgr_print_error(streams_of(env), "Failure calling IC3.\n");
    return false;
  }
  // An undecided check still returns true, but with complete false; bounded then says nothing
  // about the clock.
  result->complete = status == Prop_True || status == Prop_False;
  result->bounded = status == Prop_True;
  if (status == Prop_False) result->trace = trace;
  return true;
}

// Executing traces with the SMT encoding (see SMTTraceExecutor.h).
#include "engines/core/quorin/exec/SMTTraceExecutor.h"

#include <cassert>
#include <cstdio>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/exec/TraceStepParts.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/models/models.h"
#include "engines/core/quorin/quorinOpt.h"

namespace {

// Executes traces by turning their steps into formulas and asking the global SMT encoder whether
// they can hold. The complete executor keeps the transition frame asserted and tries one step at a
// time above it, while the partial one piles up steps at growing times so that the last model
// supplies the missing values. Both fetch the FSM and encoder through current_model and then reset
// the encoder, which drops earlier assertions. The count of steps becomes -1 when the first state
// is not an initial one.
constexpr unsigned kStatePart = TRACE_MASK_STATE_PART;
constexpr unsigned kInputPart = TRACE_MASK_INPUT_PART;
constexpr unsigned kTransitionPart = TRACE_MASK_COMBINATORIAL_PART;

// The FSM and encoder of the current model, or false after a message.
bool current_model(PellumEnv* env, std::FILE* err, SexpFsm** fsm, QsolEnc** enc) {
  *enc = QsolEnc_get_global(env);
  *fsm = PellumEnv_has_value(env, ENV_SEXP_FSM) ? PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM) : nullptr;
  // Both out pointers are written even when the answer is false, so callers may use them only
  // after true.
  if (*enc != nullptr && *fsm != nullptr && Qsol_check_model_built(env, nullptr) == 0) return true;
  std::fprintf(err, "SMT model not built. Use the 'go_qsol' command.\n");
  return false;
}

// A part the FSM does not have constrains nothing, so null turns into true and can be conjoined
// like the rest.
Node* or_true(ExprMgr* em, Node* e) { return e == nullptr ? ExprMgr_true(em) : e; }

// Any answer other than QSOL_SAT counts as a failed check.
bool satisfiable(QsolEnc* enc) { return QsolEnc_solve(enc) == QSOL_SAT; }

}  // namespace

Node* Qsol_fsm_transition_frame(PellumEnv* env, SexpFsm* fsm) {
  ExprMgr* em = exprs_of(env);
  Node* invar = or_true(em, SexpFsm_get_invar(fsm));
  Node* trans = or_true(em, SexpFsm_get_trans(fsm));
  // The invariant is put on both ends of the transition, so the state reached is checked as well
  // as the one left.
  return ExprMgr_and(em, ExprMgr_and(em, invar, trans), ExprMgr_next(em, invar, SexpFsm_get_symb_table(fsm)));
}

Node* SMTEvaluator::resolve(Node* node) {
  // The base evaluator goes first; only what it leaves as an operator or another typed expression
  // is worth a call to the encoder.
  Node* folded = BaseEvaluator::resolve(node);
  switch (node_get_type(folded)) {
    case FALSEEXP: case TRUEEXP: case ATOM: case NUMBER: case UNION: case UMINUS: case DOT:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    // The pieces of other nodes (the bounds of a bit selection, list
    // cells, ranges) have no type of their own to give to the encoder.
    case COLON: case CONS: case TWODOTS:
      return folded;
    default: break;
  }
  QsolEnc* enc = QsolEnc_get_global(env_);
  // Without a global encoder the folded node is the answer, even if it is not a constant.
  return enc == nullptr ? folded : QsolEnc_eval_expr(enc, folded);
}

bool SMTCompleteTraceExecutor::execute(const Trace* trace, int* n_steps) {
  PellumEnv* env = environment();
  // A variable without a value would be free for the solver to choose, and the check would then
  // pass for some completion of the trace instead of the trace itself.
  if (!Trace_is_complete(trace, Trace_get_state_frozen_vars(trace), false) ||
      !Trace_is_complete(trace, Trace_get_input_vars(trace), false)) {
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                            "%s:%d:%s: This executor does not support partial traces.",
                            "core/quorin/exec/SMTCompleteTraceExecutor", __LINE__, "smt_complete_trace_executor_execute");
  }
  std::FILE* out = TraceExecutorBase_get_output_stream(this);
  std::FILE* err = TraceExecutorBase_get_error_stream(this);
  const bool verbose = TraceExecutorBase_get_verbosity(this) > 0;
  SexpFsm* fsm = nullptr;
  QsolEnc* enc = nullptr;
  if (!current_model(env, err, &fsm, &enc)) return false;
  ExprMgr* em = exprs_of(env);
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  auto part = [&](TraceStep step, unsigned mask) { return TraceStepPart_to_formula(trace, step, mask); };

  TraceStep step = Trace_first_step(trace);
  int count = 0;
  QsolEnc_reset(enc);
  Node* first = part(step, kStatePart);
  QsolEnc_assert_expr(enc, ExprMgr_and(em, ExprMgr_and(em, or_true(em, SexpFsm_get_init(fsm)),
                                                       or_true(em, SexpFsm_get_invar(fsm))), first));
  if (!satisfiable(enc)) {
    std::fprintf(err, "Error: starting state is not initial state\n");
    // No trace has length -1, so this count leads to the failure exit below.
    count = -1;
  } else {
    // The initial condition must go before the steps are tried, since later steps do not start in
    // an initial state. Only the frame is asserted anew.
    QsolEnc_reset(enc);
    QsolEnc_assert_expr(enc, Qsol_fsm_transition_frame(env, fsm));
    // The point lies above the frame, so a pop removes the formula of one step and keeps the frame
    // for the next.
    QsolEnc_push_backtrack_point(enc);
    Node* previous = first;
    for (TraceStep next = Trace_step_next(trace, step); next != nullptr; next = Trace_step_next(trace, next)) {
      if (verbose) {
        std::fprintf(out, "-- executing step %d ... ", count + 1);
        std::fflush(out);
      }
      Node* state = part(next, kStatePart);
      // The source state is stated again for each step because the pop has removed it. The input
      // and transition values are stored at the step being entered, so they come from next and not
      // from the step before it.
      Node* step_formula = ExprMgr_and(
          em, previous,
          ExprMgr_and(em, part(next, kInputPart), ExprMgr_and(em, part(next, kTransitionPart), ExprMgr_next(em, state, st))));
      QsolEnc_assert_expr(enc, step_formula);
      const bool ok = satisfiable(enc);
      // The step is popped whatever the answer was; the truth of the check is already in ok.
      QsolEnc_pop_backtrack_point(enc);
      QsolEnc_push_backtrack_point(enc);
      if (!ok) {
        if (verbose) std::fprintf(out, "failed!\n");
        break;
      }
      if (verbose) std::fprintf(out, "ok\n");
      previous = state;
      ++count;
    }
    if (count == 0 && Trace_get_length(trace) == 0) std::fprintf(err, "Warning: trace has no transitions.\n");
  }
  // Written before the length and loopback checks, so a failed execution also reports how far it
  // got.
  if (n_steps != nullptr) *n_steps = count;
  // In a trace of three transitions whose third fails, count is 2 and the execution ends here.
  if (count != Trace_get_length(trace)) {
    std::fprintf(out, "-- Trace execution failed!(%d steps performed).\n", count);
    return false;
  }
  if (!CompleteTraceExecutor_check_loopbacks(this, trace)) return false;
  std::fprintf(out, "-- Trace execution completed succesfully(%d steps performed).\n", count);
  return true;
}

namespace {

// Asserts, for every loopback step of the trace inside the last segment
// (the last `segment` of the `total` transitions), that each state and
// frozen variable has at that step the value it has at the end; whether
// anything was asserted.
bool assert_loops(PellumEnv* env, SexpFsm* fsm, QsolEnc* enc, const Trace* trace, int total, int segment) {
  ExprMgr* em = exprs_of(env);
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  NodeSeq* vars = SexpFsm_get_vars_list(fsm);
  assert(segment >= 0 && segment <= total && "assert_loops: the last segment is a part of the transitions done");
  // Steps are numbered from the start of the trace, solver times from the start of the segment.
  // With total 5 and segment 2, start is 3, so a loopback at step 4 is time 1 and is made equal to
  // time 2.
  const int start = total - segment;
  bool any = false;
  int k = 0;
  for (TraceStep l = Trace_first_step(trace); l != nullptr; l = Trace_step_next(trace, l), ++k) {
    // The last step (k = total) would only be compared with itself, and steps before start have no
    // time in the encoder any more.
    if (!Trace_step_is_loopback(trace, l) || k >= total || k < start) continue;
    Node* same = ExprMgr_true(em);
    for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      Node* v = NodeSeq_get_elem_at(vars, it);
      // Inputs belong to transitions, so they may differ between the two ends of a loop.
      if (!SymbTable_is_symbol_state_frozen_var(st, v)) continue;
      same = ExprMgr_and(em, same, ExprMgr_equal(em, QsolBmc_expr_at_time(em, v, k - start),
                                                 QsolBmc_expr_at_time(em, v, segment), st));
    }
    QsolEnc_assert_expr(enc, same);
    any = true;
  }
  return any;
}

}  // namespace

Trace* SMTPartialTraceExecutor::execute(const Trace* trace, NodeSeq* language, int* n_steps) {
  PellumEnv* env = environment();
  std::FILE* out = TraceExecutorBase_get_output_stream(this);
  std::FILE* err = TraceExecutorBase_get_error_stream(this);
  const bool verbose = TraceExecutorBase_get_verbosity(this) > 0;
  SexpFsm* fsm = nullptr;
  QsolEnc* enc = nullptr;
  if (!current_model(env, err, &fsm, &enc)) return nullptr;
  ExprMgr* em = exprs_of(env);
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  auto part = [&](TraceStep step, unsigned mask) { return TraceStepPart_to_formula(trace, step, mask); };
  // Built once without times; the loop shifts it to the time of each step.
  Node* frame = Qsol_fsm_transition_frame(env, fsm);

  Trace* result = nullptr;
  int t = 0;      // transitions of the current segment
  int total = 0;  // transitions done
  bool failed = false;
  // Reads the encoder's current model, so it has to follow a satisfiable answer, before any reset.
  auto close_segment = [&](int type, const char* desc) {
    Trace* segment = qsol_model_to_trace(enc, language, type, desc, t);
    if (result == nullptr) {
      result = segment;
    } else {
      result = Trace_concat(result, &segment);
    }
  };

  QsolEnc_reset(enc);
  TraceStep step = Trace_first_step(trace);
  QsolEnc_assert_expr(enc, ExprMgr_and(em, QsolBmc_expr_at_time(em, part(step, kStatePart), 0),
                                       QsolBmc_init_at_time_zero(enc, fsm)));
  if (!satisfiable(enc)) {
    std::fprintf(err, "Error: starting state is not initial state\n");
    total = -1;
    failed = true;
  }
  for (TraceStep next = failed ? nullptr : Trace_step_next(trace, step); next != nullptr;
       next = Trace_step_next(trace, next)) {
    if (verbose) {
      std::fprintf(out, "-- executing step %d ... ", total + 1);
      std::fflush(out);
    }
    Node* formula = ExprMgr_and(em, ExprMgr_and(em, part(next, kInputPart), ExprMgr_next(em, part(next, kStatePart), st)),
                                ExprMgr_and(em, frame, part(next, kTransitionPart)));
    // Nothing is popped here: the formula speaks of times t and t + 1 and joins those of the
    // earlier steps, so the values the solver picks must fit the whole segment.
    QsolEnc_assert_expr(enc, QsolBmc_expr_at_time(em, formula, t));
    if (!satisfiable(enc)) {
      if (verbose) std::fprintf(out, "failed!\n");
      failed = true;
      break;
    }
    if (verbose) std::fprintf(out, "ok\n");
    ++t;
    ++total;
    assert(t <= total && "SMTPartialTraceExecutor::execute: a segment spans transitions done");
    if (restart_ && PartialTraceExecutor_is_complete_state(this, trace, next)) {
      if (verbose) std::fprintf(out, "-- complete state found, performing restart.\n");
      close_segment(TRACE_TYPE_UNSPECIFIED, nullptr);
      QsolEnc_reset(enc);
      // The state was just reached by a satisfiable unrolling and is fully assigned, so it can
      // stand alone at time 0 without the initial condition or the earlier steps.
      QsolEnc_assert_expr(enc, QsolBmc_expr_at_time(em, part(next, kStatePart), 0));
      t = 0;
    }
  }
  // A loopback of the partial trace is part of what the completion must
  // honour: the state at the loop step equals the last one (only loops
  // inside the last segment: earlier times are gone after a restart).
  if (!failed && total > 0 && assert_loops(env, fsm, enc, trace, total, t)) {
    // Solved again because the loops may rule out the model found last; close_segment below then
    // reads one that honours them.
    if (!satisfiable(enc)) {
      if (verbose) std::fprintf(out, "-- the loop of the trace cannot be closed.\n");
      failed = true;
    }
  }
  if (n_steps != nullptr) *n_steps = total;
  if (!failed) {
    if (total == 0) std::fprintf(err, "Warning: trace has no transitions.\n");
    // With restart, t = 0 means that no transition was added since the last cut, so there is no
    // open segment to read.
    if (!restart_ || t > 0) close_segment(restart_ ? TRACE_TYPE_UNSPECIFIED : TRACE_TYPE_EXECUTION, restart_ ? nullptr : "SMT Execution");
    if (result != nullptr) {
      Trace_set_type(result, TRACE_TYPE_EXECUTION);
      Trace_set_desc(result, "SMT Execution");
      // The joined segments must cover the whole trace: segments of 3 and 2 transitions make up a
      // trace of length 5.
      if (Trace_get_length(result) == Trace_get_length(trace) && PartialTraceExecutor_check_loopbacks(this, trace, result)) {
        std::fprintf(out, restart_ ? "-- Trace was succesfully completed.\n" : "-- Trace was successfully completed.\n");
        return result;
      }
    }
  }
  // Segments closed before a later failure are dropped, so the caller gets the whole completion or
  // null.
  if (result != nullptr) Trace_destroy(result);
  std::fprintf(out, "-- Trace could not be completed.\n");
  return nullptr;
}

SMTEvaluator* SMTEvaluator_create(QsolEnc* enc) { return new SMTEvaluator(QsolEnc_get_environment(enc)); }

SMTCompleteTraceExecutor* SMTCompleteTraceExecutor_create(SexpFsm* /*fsm*/, QsolEnc* enc) {
  return new SMTCompleteTraceExecutor(QsolEnc_get_environment(enc));
}

SMTPartialTraceExecutor* SMTPartialTraceExecutor_create(SexpFsm* /*fsm*/, QsolEnc* enc, bool restart) {
  return new SMTPartialTraceExecutor(QsolEnc_get_environment(enc), restart);
}

// Replaying traces on the BE FSM with an incremental SAT solver.
#include "checker/core/trace/exec/SATTraceExecutor.h"

#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/exec/TraceStepParts.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {

// Decides whether a trace fits the BE FSM by handing its assigned values, with the initial states,
// invariants and transition relation, to a SAT solver. Both execute methods fetch the current FSM
// and its encoding, own one Solver for the run and assert the steps as BEs in solver groups. The
// complete executor tests each transition alone on untimed variables, because fully assigned
// states leave nothing to carry over. The partial one unrolls the steps over times 0, 1, 2 and so
// on, so that a later step can still change the values chosen for earlier ones, and builds its
// result from the solver's model.
constexpr const char* kCompleteSource = "core/trace/exec/SATCompleteTraceExecutor";
constexpr const char* kPartialSource = "core/trace/exec/SATPartialTraceExecutor";

// Judges completeness against the trace's own variable lists, not against those of the FSM.
bool is_fully_assigned(const Trace* trace) {
  return Trace_is_complete(trace, Trace_get_state_frozen_vars(trace), false) &&
         Trace_is_complete(trace, Trace_get_input_vars(trace), false);
}

// An incremental solver owned for one execution.
class Solver {
 public:
  // When creation yields null the message is printed here and the object stays empty, so callers
  // must test ok() before they use get() or satisfiable().
  explicit Solver(PellumEnv* env) : env_(env), solver_(Sat_create_inc_solver(env, get_sat_solver(env))) {
    if (solver_ == nullptr) {
      StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                            "Incremental sat solver '%s' is not available.\n", get_sat_solver(env));
    }
  }
  ~Solver() { release(); }
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  bool ok() const { return solver_ != nullptr; }
  SatIncSolver* get() const { return solver_; }
  // Clearing the pointer lets the execute methods release early and the destructor run later
  // without destroying the solver twice.
  void release() {
    if (solver_ != nullptr) SatSolver_destroy(solver_);
    solver_ = nullptr;
  }
  // Solves over all groups alive at the moment, so a constraint counts until its group is
  // destroyed. Any result other than the two known ones goes to the failure routine, which must
  // not return, as no value follows it.
  bool satisfiable() {
    const int result = SatSolver_solve_all_groups(solver_);
    if (result == SAT_RESULT_SATISFIABLE) return true;
    if (result == SAT_RESULT_UNSATISFIABLE) return false;
    Bmc_Utils_solver_failure(env_, result, "SATTraceExecutor");
  }

 private:
  PellumEnv* env_;
  SatIncSolver* solver_;
};

// The BE FSM of the environment: the one the executor was made with may
// have been replaced by a later set-up (or destroyed by a quit).
BeFsm* current_fsm(PellumEnv* env, std::FILE* err) {
  auto* fsm = PellumEnv_has_value(env, ENV_BE_FSM) ? PellumEnv_get<BeFsm>(env, ENV_BE_FSM) : nullptr;
  if (fsm == nullptr) std::fprintf(err, "Error: the BMC model is not set up: use the command \"bmc_setup\".\n");
  return fsm;
}

}  // namespace

// A step without assignments gives TRUE, the neutral element of a conjunction, so the caller can
// and the result in without a special case. Otherwise the equalities are first made boolean with
// the BDD encoding and then converted with the BE encoding.
be_ptr Trace_step_to_be(const Trace* trace, TraceStep step, unsigned mask, BeEnc* be_enc, BddEnc* bdd_enc) {
  Node* equalities = Trace_step_to_equalities(trace, step, mask);
  if (equalities == nullptr) return Be_true(BeEnc_get_be_manager(be_enc));
  return Bmc_Conv_BexprToBe(be_enc, Compile_expr_to_bexpr(bdd_enc, equalities));
}

bool SATCompleteTraceExecutor::execute(const Trace* trace, int* n_steps) {
  PellumEnv* env = environment();
  if (!is_fully_assigned(trace)) {
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                            "%s:%d:%s: This executor does not support partial traces.", kCompleteSource, __LINE__,
                            __func__);
  }
  std::FILE* out = TraceExecutorBase_get_output_stream(this);
  std::FILE* err = TraceExecutorBase_get_error_stream(this);
  const bool verbose = TraceExecutorBase_get_verbosity(this) != 0;
  // The encoding is taken from the FSM just looked up, because the trace's values and the FSM's
  // formulas must be built over the same BE variables to be conjoined.
  fsm_ = current_fsm(env, err);
  if (fsm_ == nullptr) return false;
  be_enc_ = BeFsm_get_be_encoding(fsm_);
  Solver solver(env);
  if (!solver.ok()) return false;
  BeMgr* mgr = BeEnc_get_be_manager(be_enc_);
  SatIncSolver* s = solver.get();
  const SatSolverGroup permanent = SatSolver_get_permanent_group(s);
  auto step_be = [&](TraceStep step, unsigned mask) { return TraceStepPart_to_be(trace, step, mask, be_enc_, bdd_enc_); };

  TraceStep step = Trace_first_step(trace);
  int count = 0;
  be_ptr invar = BeFsm_get_invar(fsm_);
  // The initial condition lives in a group of its own that is destroyed after the test. Left in
  // place, it would force the source state of every later transition to be initial.
  SatSolverGroup group = SatIncSolver_create_group(s);
  Bmc_Utils_assert_in_group(s, group,
                            Be_and(mgr, step_be(step, TRACE_MASK_STATE_PART), Be_and(mgr, BeFsm_get_init(fsm_), invar)),
                            be_enc_);
  const bool initial = solver.satisfiable();
  SatIncSolver_destroy_group(s, group);
  if (!initial) {
    std::fprintf(err, "Error: starting state is not initial state\n");
    // The trace length can never equal -1, so this value also leads to the failure return below.
    count = -1;
  } else {
    // The transition relation, with the invariants on both of its ends, is the same for all steps.
    // It is asserted once in the permanent group, and only the values of the steps come and go.
    Bmc_Utils_assert_in_group(
        s, permanent, Be_and(mgr, invar, Be_and(mgr, BeFsm_get_trans(fsm_), BeEnc_shift_curr_to_next(be_enc_, invar))),
        be_enc_);
    for (TraceStep prev = step, next = Trace_step_next(trace, step); next != nullptr;
         prev = next, next = Trace_step_next(trace, next)) {
      if (verbose) {
        std::fprintf(out, "-- executing step %d ... ", count + 1);
        std::fflush(out);
      }
      group = SatIncSolver_create_group(s);
      // Only the state part of the next step is shifted to the next-state variables. Its input and
      // combinatorial parts stay unshifted, since a step holds the inputs that lead into its state
      // and these belong to the transition leaving prev.
      be_ptr constraint = Be_and(mgr, step_be(prev, TRACE_MASK_STATE_PART),
                                 Be_and(mgr, step_be(next, TRACE_MASK_COMBINATORIAL_PART),
                                        Be_and(mgr, step_be(next, TRACE_MASK_INPUT_PART),
                                               BeEnc_shift_curr_to_next(be_enc_, step_be(next, TRACE_MASK_STATE_PART)))));
      Bmc_Utils_assert_in_group(s, group, constraint, be_enc_);
      const bool reached = solver.satisfiable();
      // The group goes before the result is looked at, so the values of this pair of steps cannot
      // clash with those of the following pair.
      SatIncSolver_destroy_group(s, group);
      if (!reached) {
        if (verbose) std::fprintf(out, "failed!\n");
        break;
      }
      if (verbose) std::fprintf(out, "ok\n");
      ++count;
    }
    if (count == 0 && Trace_get_length(trace) == 0) std::fprintf(err, "Warning: trace has no transitions.\n");
  }
  solver.release();
  if (n_steps != nullptr) *n_steps = count;
  // With a trace of length 3 whose second transition is impossible, the loop stops with count 1;
  // *n_steps becomes 1 and 1 != 3 reports the failure.
  if (count != Trace_get_length(trace)) {
    std::fprintf(out, "Trace execution failed!\n");
    return false;
  }
  if (!CompleteTraceExecutor_check_loopbacks(this, trace)) return false;
  std::fprintf(out, "Trace %d execution completed successfully.\n%d steps performed.\n", Trace_get_id(trace), count);
  return true;
}

Trace* SATPartialTraceExecutor::execute(const Trace* trace, NodeSeq* language, int* n_steps) {
  PellumEnv* env = environment();
  std::FILE* out = TraceExecutorBase_get_output_stream(this);
  std::FILE* env_err = StreamMgr_get_error_stream(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER));
  const bool verbose = TraceExecutorBase_get_verbosity(this) != 0;
  fsm_ = current_fsm(env, env_err);
  if (fsm_ == nullptr) return nullptr;
  be_enc_ = BeFsm_get_be_encoding(fsm_);
  BeMgr* mgr = BeEnc_get_be_manager(be_enc_);
  auto step_be = [&](TraceStep step, unsigned mask) { return TraceStepPart_to_be(trace, step, mask, be_enc_, bdd_enc_); };
  auto timed = [&](be_ptr be, int t) { return BeEnc_untimed_expr_to_timed(be_enc_, be, t); };

  Solver solver(env);
  if (!solver.ok()) return nullptr;
  SatIncSolver* s = solver.get();
  // Restarting needs a group that can be destroyed to forget a finished segment. Without restart
  // there is a single segment, so the permanent group serves.
  SatSolverGroup group = restart_ ? SatIncSolver_create_group(s) : SatSolver_get_permanent_group(s);
  Trace* result = nullptr;
  int count = 0;   // transitions of the current segment
  int total = 0;   // transitions replayed
  bool failed = false;

  TraceStep step = Trace_first_step(trace);
  Bmc_Utils_assert_in_group(s, group, Be_and(mgr, timed(step_be(step, TRACE_MASK_STATE_PART), 0),
                                             Bmc_Model_GetInitAtTime0(fsm_)), be_enc_);
  if (!solver.satisfiable()) {
    std::fprintf(env_err, "Error: starting state is not initial state\n");
    total = -1;
    failed = true;
  }
  be_ptr invar = BeFsm_get_invar(fsm_);
  // Untimed form of one transition with the invariants at both ends; it is instantiated at a new
  // time for each step.
  be_ptr T = Be_and(mgr, invar, Be_and(mgr, BeFsm_get_trans(fsm_), BeEnc_shift_curr_to_next(be_enc_, invar)));
  // Reads the model of the current segment (count transitions) into the result.
  auto read_segment = [&]() {
    // Needs the model of a satisfiable call, so it must run before the group is destroyed or the
    // solver released. Segments are appended in trace order.
    Trace* segment = Bmc_Utils_trace_from_model(be_enc_, language, "BMC Execution", TRACE_TYPE_EXECUTION,
                                                SatSolver_get_model(s), count);
    if (result == nullptr) {
      result = segment;
    } else {
      result = Trace_concat(result, &segment);
    }
  };
  for (TraceStep next = failed ? nullptr : Trace_step_next(trace, step); next != nullptr;
       step = next, next = Trace_step_next(trace, next)) {
    if (verbose) {
      std::fprintf(out, "-- executing step %d ... ", total + 1);
      std::fflush(out);
    }
    // The state part of the current step is left out because it was already asserted, either at
    // the start, as the previous next state, or by a restart.
    be_ptr constraint = Be_and(mgr, T, Be_and(mgr, step_be(next, TRACE_MASK_INPUT_PART),
                                               Be_and(mgr, step_be(next, TRACE_MASK_COMBINATORIAL_PART),
                                                      BeEnc_shift_curr_to_next(be_enc_, step_be(next, TRACE_MASK_STATE_PART)))));
    // Placing the constraint at time count links the states at count and count + 1: the third
    // transition of a segment has count 2 and joins times 2 and 3.
    Bmc_Utils_assert_in_group(s, group, timed(constraint, count), be_enc_);
    if (!solver.satisfiable()) {
      if (verbose) std::fprintf(out, "failed!\n");
      failed = true;
      break;
    }
    if (verbose) std::fprintf(out, "ok\n");
    ++count;
    ++total;
    // A fully assigned state leaves the solver no choice there, so what follows does not depend on
    // how the earlier part was completed. The last step is excluded, which keeps the final segment
    // from being empty.
    if (restart_ && PartialTraceExecutor_is_complete_state(this, trace, next) && Trace_step_next(trace, next) != nullptr) {
      if (verbose) std::fprintf(out, "-- complete state found, performing restart.\n");
      read_segment();
      SatIncSolver_destroy_group(s, group);
      group = SatIncSolver_create_group(s);
      // The complete state becomes time 0 of the new segment. The initial condition is not
      // asserted again, since this state lies in the middle of the trace.
      Bmc_Utils_assert_in_group(s, group, timed(step_be(next, TRACE_MASK_STATE_PART), 0), be_enc_);
      count = 0;
    }
  }
  // A loopback of the partial trace is part of what the completion must
  // honour: the state at the loop step equals the last one. Without it the
  // solver may close the loop with other values outside the trace, and the
  // loopback check after the search would reject a trace that has a
  // completion. Across restarts the times of earlier segments are gone, so
  // only loops inside the last segment are asserted; the check catches the
  // others.
  if (!failed && total > 0) {
    // k numbers steps from 1, so step k has position k - 1. With total 5 and count 2 the segment
    // starts at position 3: a loopback at k = 4 ties time 2 to time 0, one at k = 2 lies in an
    // earlier segment, and k = 6 is the last state itself.
    int k = 1;
    const int segment_start = total - count;
    for (TraceStep l = Trace_first_step(trace); l != nullptr; l = Trace_step_next(trace, l), ++k) {
      if (!Trace_step_is_loopback(trace, l) || k - 1 >= total || k - 1 < segment_start) continue;
      Bmc_Utils_assert_in_group(s, group, Bmc_Tableau_GetLoopCondition(be_enc_, count, k - 1 - segment_start),
                                be_enc_);
    }
    // Solving again also renews the model, so the segment read below respects the loop conditions
    // just added.
    if (!solver.satisfiable()) {
      if (verbose) std::fprintf(out, "-- the loop of the trace cannot be closed.\n");
      failed = true;
    }
  }
  if (!failed) {
    if (total == 0) std::fprintf(env_err, "Warning: trace has no transitions.\n");
    // A trace with a single state has count 0 and no result yet; its one state is still read from
    // the model of the initial check.
    if (count > 0 || result == nullptr) read_segment();
  }
  solver.release();
  if (!failed && result != nullptr) {
    Trace_set_type(result, TRACE_TYPE_EXECUTION);
    // The result is handed to the caller only when all transitions were replayed and the loopbacks
    // agree. On the other paths it is destroyed below, including segments already read before a
    // later step failed.
    if (Trace_get_length(trace) == total && PartialTraceExecutor_check_loopbacks(this, trace, result)) {
      std::fprintf(out, "-- Trace was successfully completed.\n");
      if (n_steps != nullptr) *n_steps = total;
      return result;
    }
  }
  if (result != nullptr) Trace_destroy(result);
  std::fprintf(out, "-- Trace could not be completed.\n");
  if (n_steps != nullptr) *n_steps = total;
  return nullptr;
}

SATCompleteTraceExecutor* SATCompleteTraceExecutor_create(BeFsm* fsm, BeEnc* be_enc, BddEnc* bdd_enc) {
  // The null test must come first, because the environment is taken from be_enc on the next line.
  if (fsm == nullptr || be_enc == nullptr || bdd_enc == nullptr) PELLUM_INVALID_CODE(kCompleteSource);
  return new SATCompleteTraceExecutor(be_enc->environment(), fsm, be_enc, bdd_enc);
}

SATPartialTraceExecutor* SATPartialTraceExecutor_create(BeFsm* fsm, BeEnc* be_enc, BddEnc* bdd_enc, bool restart) {
  if (fsm == nullptr || be_enc == nullptr || bdd_enc == nullptr) PELLUM_INVALID_CODE(kPartialSource);
  return new SATPartialTraceExecutor(be_enc->environment(), fsm, be_enc, bdd_enc, restart);
}

// The BDD complete trace executor: the first state must satisfy INIT and
// INVAR, and each state must lie in the forward image of the previous one
// under the inputs and combinatorial values recorded for that transition
// (variables of the machine that the trace does not show take any value
// that keeps the run going).
// After a full replay the loopback marks are checked against the last state.
#include "checker/core/trace/exec/BDDCompleteTraceExecutor.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/exec/TraceStepParts.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

constexpr const char* kSource = "core/trace/exec/BDDCompleteTraceExecutor";

// Whether every step assigns every state, frozen and input variable.
bool is_fully_assigned(const Trace* trace) {
  return Trace_is_complete(trace, Trace_get_state_frozen_vars(trace), false) &&
         Trace_is_complete(trace, Trace_get_input_vars(trace), false);
}

}  // namespace

bool BDDCompleteTraceExecutor::execute(const Trace* trace, int* n_steps) {
  PellumEnv* env = environment();
  if (!is_fully_assigned(trace))
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                            "%s:%d:%s: This executor does not support partial traces.", kSource,
                            __LINE__, __func__);
  std::FILE* out = TraceExecutorBase_get_output_stream(this);
  std::FILE* err = TraceExecutorBase_get_error_stream(this);
  const bool verbose = TraceExecutorBase_get_verbosity(this) > 0;
  DDMgr* dd = BddEnc_get_dd_manager(enc_);

  auto part = [&](TraceStep step, unsigned mask) {
    return BddHandle(dd, TraceStepPart_to_bdd(trace, step, mask, enc_));
  };
  TraceStep step = Trace_first_step(trace);
  int count = 0;

  BddHandle initial = BddHandle(dd, BddFsm_get_init(fsm_)) & BddHandle(dd, BddFsm_get_state_constraints(fsm_));
  // The states the run may be in: the step's values, with any values the
  // machine allows for the variables the trace does not show (a monitor's
  // kept out of the trace's language). A trace that shows every variable
  // names one state, and this is that state or nothing. A state whose values
  // contradict each other (a define's value against its variables) is the
  // empty set: refused too.
  BddHandle current = part(step, TRACE_MASK_STATE_PART) & initial;
  const bool starts_initial = !current.is_false();

  if (!starts_initial) {
    std::fprintf(err, "Error: starting state is not initial state.\n");
    count = -1;
  } else {
    for (step = Trace_step_next(trace, step); step != nullptr; step = Trace_step_next(trace, step)) {
      if (verbose) {
        std::fprintf(out, "-- executing step %d ... ", count + 1);
        std::fflush(out);
      }
      BddHandle constraint = part(step, TRACE_MASK_INPUT_PART) & part(step, TRACE_MASK_COMBINATORIAL_PART);
      BddHandle image(dd, BddFsm_get_constrained_forward_image(fsm_, current.get(), constraint.get()));
      BddHandle next = part(step, TRACE_MASK_STATE_PART) & image;
      const bool reached = !next.is_false();
      if (!reached) {
        if (verbose) std::fprintf(out, "failed!\n");
        break;
      }
      if (verbose) std::fprintf(out, "done\n");
      ++count;
      current = std::move(next);
    }
    if (count == 0 && Trace_get_length(trace) == 0)
      std::fprintf(err, "Warning: trace has no transitions.\n");
  }

  if (n_steps != nullptr) *n_steps = count;
  if (count != Trace_get_length(trace)) {
    std::fprintf(out, "Trace execution failed!\n");
    return false;
  }
  if (!CompleteTraceExecutor_check_loopbacks(this, trace)) return false;
  std::fprintf(out, "Trace %d execution completed successfully.\n%d steps performed.\n",
               Trace_get_id(trace), count);
  return true;
}

BDDCompleteTraceExecutor* BDDCompleteTraceExecutor_create(BddFsm* fsm, BddEnc* enc) {
  if (fsm == nullptr || enc == nullptr) PELLUM_INVALID_CODE(kSource);
  return new BDDCompleteTraceExecutor(enc->environment(), fsm, enc);
}

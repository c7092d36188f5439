// The BDD complete trace executor: the first state must satisfy INIT and
// INVAR, and each state must lie in the forward image of the previous one
// under the inputs and combinatorial values recorded for that transition.
// After a full replay the loopback marks are checked against the last state.
#include "checker/core/trace/exec/BDDCompleteTraceExecutor.h"

#include "checker/core/cinit/PellumEnv.h"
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

  TraceStep step = Trace_first_step(trace);
  bdd_ptr current = TraceStepPart_to_bdd(trace, step, TRACE_MASK_STATE_PART, enc_);
  int count = 0;

  bdd_ptr init = BddFsm_get_init(fsm_);
  bdd_ptr invar = BddFsm_get_state_constraints(fsm_);
  bdd_ptr initial = bdd_and(dd, init, invar);
  bdd_free(dd, init);
  bdd_free(dd, invar);
  // A state whose values contradict each other (a define's value against
  // its variables) is the empty set, which every set contains: refuse it.
  const bool starts_initial = bdd_is_false(dd, current) == 0 && bdd_entailed(dd, current, initial) != 0;
  bdd_free(dd, initial);

  if (!starts_initial) {
    std::fprintf(err, "Error: starting state is not initial state.\n");
    count = -1;
  } else {
    for (step = Trace_step_next(trace, step); step != nullptr; step = Trace_step_next(trace, step)) {
      if (verbose) {
        std::fprintf(out, "-- executing step %d ... ", count + 1);
        std::fflush(out);
      }
      bdd_ptr constraint = TraceStepPart_to_bdd(trace, step, TRACE_MASK_INPUT_PART, enc_);
      bdd_ptr combinatorial = TraceStepPart_to_bdd(trace, step, TRACE_MASK_COMBINATORIAL_PART, enc_);
      bdd_and_accumulate(dd, &constraint, combinatorial);
      bdd_free(dd, combinatorial);
      bdd_ptr image = BddFsm_get_constrained_forward_image(fsm_, current, constraint);
      bdd_free(dd, constraint);
      bdd_ptr next = TraceStepPart_to_bdd(trace, step, TRACE_MASK_STATE_PART, enc_);
      const bool reached = bdd_is_false(dd, next) == 0 && bdd_entailed(dd, next, image) != 0;
      bdd_free(dd, image);
      if (!reached) {
        if (verbose) std::fprintf(out, "failed!\n");
        bdd_free(dd, next);
        break;
      }
      if (verbose) std::fprintf(out, "done\n");
      ++count;
      bdd_free(dd, current);
      current = next;
    }
    if (count == 0 && Trace_get_length(trace) == 0)
      std::fprintf(err, "Warning: trace has no transitions.\n");
  }
  bdd_free(dd, current);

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

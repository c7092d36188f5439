// Loopback consistency of replayed traces and the complete-state test of
// the partial executors: a step marked as loopback must hold the same state
// (frozen and state variables) as the last step of the trace.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/exec/TraceExecutor.h"
#include "checker/core/utils/Logger.h"

namespace {

constexpr unsigned kStateMask = TRACE_MASK_STATE_FROZEN_VARS;

// Whether the state parts of two steps (possibly of different traces) agree
// on every frozen and state variable of the first trace.
bool same_state(const Trace* ta, TraceStep a, const Trace* tb, TraceStep b) {
  TraceSectionIter it = Trace_section_iter(ta, kStateMask);
  for (Node* symbol; TraceSectionIter_next(&it, &symbol);) {
    if (!Trace_symbol_in_language(tb, symbol)) continue;
    if (Trace_step_get_value(ta, a, symbol) != Trace_step_get_value(tb, b, symbol)) return false;
  }
  return true;
}

void log_checking(const TraceExecutorBase* self) {
  PellumEnv* env = self->environment();
  if (opt_verbose_level_at_least(env, 4))
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "now checking loopbacks...\n");
}

bool report_inconsistent(const TraceExecutorBase* self, int step) {
  std::fprintf(TraceExecutorBase_get_error_stream(self),
               "*** Error ***\nInconsistent loopback information found at step %d.\n", step);
  return false;
}

}  // namespace

bool CompleteTraceExecutor_check_loopbacks(const CompleteTraceExecutor* self, const Trace* trace) {
  log_checking(self);
  TraceStep last = Trace_last_step(trace);
  int k = 1;
  for (TraceStep step = Trace_first_step(trace); step != nullptr;
       step = Trace_step_next(trace, step), ++k) {
    if (!Trace_step_is_loopback(trace, step)) continue;
    if (!same_state(trace, step, trace, last)) return report_inconsistent(self, k);
  }
  return true;
}

bool PartialTraceExecutor_check_loopbacks(const PartialTraceExecutor* self, const Trace* partial,
                                          const Trace* complete) {
  log_checking(self);
  TraceStep last = Trace_last_step(complete);
  int k = 1;
  for (TraceStep step = Trace_first_step(partial); step != nullptr;
       step = Trace_step_next(partial, step), ++k) {
    if (!Trace_step_is_loopback(partial, step)) continue;
    TraceStep twin = Trace_ith_step(complete, k);
    if (twin == nullptr || !same_state(complete, twin, complete, last))
      return report_inconsistent(self, k);
  }
  return true;
}

bool PartialTraceExecutor_is_complete_state(const PartialTraceExecutor*, const Trace* trace,
                                            TraceStep step) {
  TraceSectionIter it = Trace_section_iter(trace, kStateMask);
  for (Node* symbol; TraceSectionIter_next(&it, &symbol);)
    if (!Trace_step_is_assigned(trace, step, symbol)) return false;
  return true;
}

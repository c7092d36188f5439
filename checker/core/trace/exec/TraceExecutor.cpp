// The executor bases: streams, verbosity and the abstract execute slots.
#include "checker/core/trace/exec/TraceExecutor.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

// Supplies what trace executors share: stream and verbosity settings, deletion, free functions
// that forward to the virtual execute methods, and a check of a trace's stored defines. The
// execute bodies of the two bases only stop with an error, so a derived class has to override the
// one it inherits. Output and errors go to the executor's own streams if set, else to those of the
// environment.
void TraceExecutorBase::finalize(void*) { delete this; }

// There is no return value after the stop, so the macro must not come back.
bool CompleteTraceExecutor::execute(const Trace*, int*) {
  PELLUM_INVALID_CODE("core/trace/exec/CompleteTraceExecutor");
}

Trace* PartialTraceExecutor::execute(const Trace*, NodeSeq*, int*) {
  PELLUM_INVALID_CODE("core/trace/exec/PartialTraceExecutor");
}

int TraceExecutorBase_get_verbosity(const TraceExecutorBase* self) { return self->verbosity; }
void TraceExecutorBase_set_verbosity(TraceExecutorBase* self, int verbosity) {
  self->verbosity = verbosity;
}

// The environment's stream is looked up at each call and not stored, so a later change of it is
// followed.
std::FILE* TraceExecutorBase_get_output_stream(const TraceExecutorBase* self) {
  if (self->output_stream != nullptr) return self->output_stream;
  return StreamMgr_get_output_stream(
      PellumEnv_get<StreamMgr>(self->environment(), ENV_STREAM_MANAGER));
}

// Passing null goes back to the environment's stream. The executor does not close the stream it is
// given.
void TraceExecutorBase_set_output_stream(TraceExecutorBase* self, std::FILE* stream) {
  self->output_stream = stream;
}

std::FILE* TraceExecutorBase_get_error_stream(const TraceExecutorBase* self) {
  if (self->error_stream != nullptr) return self->error_stream;
  return StreamMgr_get_error_stream(
      PellumEnv_get<StreamMgr>(self->environment(), ENV_STREAM_MANAGER));
}

void TraceExecutorBase_set_error_stream(TraceExecutorBase* self, std::FILE* stream) {
  self->error_stream = stream;
}

// Accepts null. The destructors are protected, so outside code destroys an executor through this
// function and not with delete.
void TraceExecutor_destroy(TraceExecutorBase* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

bool CompleteTraceExecutor_execute(CompleteTraceExecutor* self, const Trace* trace, int* n_steps) {
  return self->execute(trace, n_steps);
}

Trace* PartialTraceExecutor_execute(PartialTraceExecutor* self, const Trace* trace,
                                    NodeSeq* language, int* n_steps) {
  return self->execute(trace, language, n_steps);
}

// Goes on after an inconsistent step, so one call reports all of them; the result is false if at
// least one step failed.
bool TraceExecutorBase_check_defines(TraceExecutorBase* self, Trace* trace) {
  PellumEnv* env = self->environment();
  Logger_log_verbose(PellumEnv_get<Logger>(env, ENV_LOGGER), opt_handler(env), 4,
                     "checking defines...\n");
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  std::FILE* err = TraceExecutorBase_get_error_stream(self);
  bool ok = true;
  // Steps are numbered from 1 in the messages, so the initial state is step 1.
  int k = 1;
  for (TraceStep step = Trace_first_step(trace); step != nullptr;
       step = Trace_step_next(trace, step), ++k) {
    // A fresh list for each step keeps messages from being repeated under later steps; its owner
    // frees it at the end of the iteration.
    OwnedNodeSeq owned_failures(NodeSeq_create());
    NodeSeq* failures = owned_failures.get();
    if (!Trace_step_check_defines(trace, step, failures)) {
      ok = false;
      std::fprintf(err, "*** Warning ***\nInconsistencies detected while analyzing the trace "
                        "(step %d)\n\n", k);
      for (NodeSeqIter it = NodeSeq_get_first_iter(failures); !NodeSeqIter_is_end(it);
           it = NodeSeqIter_get_next(it))
        std::fprintf(err, "%s\n",
                     ErrorMgr_failure_get_message(errmgr, NodeSeq_get_elem_at(failures, it)));
    }
  }
  return ok;
}

// Trace executors: objects that replay a trace on the model. A complete
// executor checks that a fully assigned trace is an execution of the FSM; a
// partial executor completes a partially assigned trace into a new one. The
// engines that own the FSMs derive from these bases and register their
// executors with the trace manager by name.
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/object.h"

class Trace;
class NodeSeq;
struct TraceStepRecord;
typedef TraceStepRecord* TraceStep;

class TraceExecutorBase : public EnvObject {
 public:
  explicit TraceExecutorBase(PellumEnv* env) : EnvObject(env) {}
  void finalize(void* arg) override;

  int verbosity = 0;
  std::FILE* output_stream = nullptr;
  std::FILE* error_stream = nullptr;

 protected:
  ~TraceExecutorBase() override = default;
};

class CompleteTraceExecutor : public TraceExecutorBase {
 public:
  explicit CompleteTraceExecutor(PellumEnv* env) : TraceExecutorBase(env) {}
  // Whether the trace is an execution; *n_steps (when given) receives the
  // number of steps replayed, -1 when the first state is not initial.
  virtual bool execute(const Trace* trace, int* n_steps);

 protected:
  ~CompleteTraceExecutor() override = default;
};

class PartialTraceExecutor : public TraceExecutorBase {
 public:
  explicit PartialTraceExecutor(PellumEnv* env) : TraceExecutorBase(env) {}
  // A complete trace compatible with the given one, or null.
  virtual Trace* execute(const Trace* trace, NodeSeq* language, int* n_steps);

 protected:
  ~PartialTraceExecutor() override = default;
};

int TraceExecutorBase_get_verbosity(const TraceExecutorBase* self);
void TraceExecutorBase_set_verbosity(TraceExecutorBase* self, int verbosity);
// The environment's streams while none was set.
std::FILE* TraceExecutorBase_get_output_stream(const TraceExecutorBase* self);
void TraceExecutorBase_set_output_stream(TraceExecutorBase* self, std::FILE* stream);
std::FILE* TraceExecutorBase_get_error_stream(const TraceExecutorBase* self);
void TraceExecutorBase_set_error_stream(TraceExecutorBase* self, std::FILE* stream);
void TraceExecutor_destroy(TraceExecutorBase* self);

bool CompleteTraceExecutor_execute(CompleteTraceExecutor* self, const Trace* trace, int* n_steps);
Trace* PartialTraceExecutor_execute(PartialTraceExecutor* self, const Trace* trace,
                                    NodeSeq* language, int* n_steps);

// Compares the stored define values of every step with computed ones and
// reports the inconsistencies on the executor's error stream.
bool TraceExecutorBase_check_defines(TraceExecutorBase* self, Trace* trace);

// Every step marked as loopback has the state of the last step; otherwise
// "Inconsistent loopback information" on the executor's error stream.
bool CompleteTraceExecutor_check_loopbacks(const CompleteTraceExecutor* self, const Trace* trace);
// The same for a partial trace, comparing its loopback steps with the
// completed trace's step at the same position against its last step.
bool PartialTraceExecutor_check_loopbacks(const PartialTraceExecutor* self, const Trace* partial,
                                          const Trace* complete);
// Whether the step assigns every frozen and state variable of the trace.
bool PartialTraceExecutor_is_complete_state(const PartialTraceExecutor* self, const Trace* trace,
                                            TraceStep step);

// Runs the executor on one trace for the trace manager: a complete
// execution needs every variable of the scalar FSM assigned ("Error: cannot
// execute incomplete trace." otherwise); a partial one registers the trace
// it completes over the language. 0 on success, 1 on failure.
int Trace_execute_complete_trace(PellumEnv* env, const Trace* trace,
                                 CompleteTraceExecutor* executor);
int Trace_execute_partial_trace(PellumEnv* env, const Trace* trace,
                                PartialTraceExecutor* executor, NodeSeq* language);

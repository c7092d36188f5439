// The trace manager: the environment's registry of traces, trace plug-ins,
// trace executors, the define evaluator and the symbol layers whose symbols
// traces show. Stored under ENV_TRACE_MGR ("+4_trace_mgr") by the trace
// package (TracePkg.h). Registered traces, plug-ins, executors and the
// evaluator belong to the manager and die with it.
#pragma once

#include <functional>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"
#include "checker/core/trace/Trace.h"

class TraceMgr;
class TracePlugin;
class BaseEvaluator;
class CompleteTraceExecutor;
class PartialTraceExecutor;
class NodeSeq;
struct TraceOpt;
struct array_t;

TraceMgr* TraceMgr_create(PellumEnv* env);
void TraceMgr_destroy(TraceMgr* self);
PellumEnv* TraceMgr_get_environment(const TraceMgr* self);

// Traces (0-based indices; a trace's id is its index + 1).
int TraceMgr_get_size(const TraceMgr* self);
int TraceMgr_register_trace(TraceMgr* self, Trace* trace);
// While set, every trace is given to the completion before it is registered:
// a completion that returns a new trace (and leaves the given one alone) has
// that trace's contents take the place of the given one's, in the same
// record; null keeps the trace as it is. An engine that checks a part of the
// model sets it for the time of a check, so that the counterexamples its
// inner checks register (and print) are runs of the whole model. Cleared
// with an empty function.
// Takes back the last registered trace (destroyed with it) when it is the
// given one: a counterexample found to be spurious right after it was
// registered. Whether it was taken back.
bool TraceMgr_withdraw_last_trace(TraceMgr* self, Trace* trace);
void TraceMgr_set_registration_completion(TraceMgr* self, std::function<Trace*(const Trace*)> completion);
// While set, the preparation is given the executor's name and each trace
// before that executor replays it: it may extend the executor's machine (and
// register the executor anew) so that the machine holds every variable of
// the trace, such as those of a monitor added for another engine. Cleared
// with an empty function.
void TraceMgr_set_execution_preparation(TraceMgr* self,
                                        std::function<void(const char* executor, const Trace* trace)> preparation);
void TraceMgr_prepare_execution(TraceMgr* self, const char* executor, const Trace* trace);
// Out of range is container misuse (exit 4): validate first.
Trace* TraceMgr_get_trace_at_index(const TraceMgr* self, int index);
int TraceMgr_get_current_trace(const TraceMgr* self);
void TraceMgr_set_current_trace(TraceMgr* self, int index);
inline int TraceMgr_get_current_trace_number(const TraceMgr* self) {
  return TraceMgr_get_current_trace(self);
}

// Plug-ins.
int TraceMgr_register_plugin(TraceMgr* self, TracePlugin* plugin);
int TraceMgr_get_plugin_size(const TraceMgr* self);
inline int TraceMgr_get_plugins_number(const TraceMgr* self) { return TraceMgr_get_plugin_size(self); }
TracePlugin* TraceMgr_get_plugin_at_index(const TraceMgr* self, int index);
int TraceMgr_get_default_plugin(const TraceMgr* self);
void TraceMgr_set_default_plugin(TraceMgr* self, int index);
bool TraceMgr_is_plugin_internal(const TraceMgr* self, int index);
int TraceMgr_get_internal_plugins_number(const TraceMgr* self);
void TraceMgr_set_internal_plugins_number(TraceMgr* self, int count);

// Visibility of symbols under the hiding prefix and regular expression, as
// the options are now (refresh false: as they were at the last refresh, for
// a caller testing many symbols at once).
bool TraceMgr_is_visible_symbol(TraceMgr* self, Node* symbol, bool refresh = true);
NodeSeq* Trace_get_visible_symbols(TraceMgr* self, NodeSeq* symbols);

// Layers whose symbols traces show.
void TraceMgr_register_layer(TraceMgr* self, const char* name);
void TraceMgr_unregister_layer(TraceMgr* self, const char* name);
bool TraceMgr_has_layer(const TraceMgr* self, const char* name);
// A new array_t of the registered names (char*, owned by the manager).
array_t* TraceMgr_get_registered_layers(const TraceMgr* self);

// Executors (the manager takes ownership).
void TraceMgr_register_complete_trace_executor(TraceMgr* self, const char* name,
                                               const char* desc, CompleteTraceExecutor* executor);
void TraceMgr_register_partial_trace_executor(TraceMgr* self, const char* name, const char* desc,
                                              PartialTraceExecutor* executor);
CompleteTraceExecutor* TraceMgr_get_complete_trace_executor(const TraceMgr* self, const char* name);
PartialTraceExecutor* TraceMgr_get_partial_trace_executor(const TraceMgr* self, const char* name);
const char* TraceMgr_get_complete_trace_executor_desc(const TraceMgr* self, const char* name);
const char* TraceMgr_get_partial_trace_executor_desc(const TraceMgr* self, const char* name);
// New array_t of const char* (interned names) in byte order; caller frees
// the array only.
array_t* TraceMgr_get_complete_trace_executor_ids(const TraceMgr* self);
array_t* TraceMgr_get_partial_trace_executor_ids(const TraceMgr* self);
CompleteTraceExecutor* TraceMgr_get_default_complete_trace_executor(const TraceMgr* self);
PartialTraceExecutor* TraceMgr_get_default_partial_trace_executor(const TraceMgr* self);
// The default executors' names; null when none is registered.
const char* TraceMgr_get_default_complete_trace_executor_name(const TraceMgr* self);
const char* TraceMgr_get_default_partial_trace_executor_name(const TraceMgr* self);

// Evaluator.
void TraceMgr_register_evaluator(TraceMgr* self, BaseEvaluator* evaluator);
void TraceMgr_unregister_evaluator(TraceMgr* self);
BaseEvaluator* TraceMgr_get_evaluator(const TraceMgr* self);

// Labels.
bool TraceMgr_is_label_valid(const TraceMgr* self, Node* label);
int TraceMgr_get_abs_index_from_label(const TraceMgr* self, Node* label);
TraceStep TraceMgr_get_iterator_from_label(const TraceMgr* self, Node* label);

// The manager's own dump options (refreshed from the options before use).
TraceOpt* TraceMgr_get_trace_opt(TraceMgr* self);

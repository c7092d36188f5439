// The trace package: life cycle of the trace manager and the cores of the
// trace commands (see TracePkg.h).
#include "checker/core/trace/TracePkg.h"

#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/trace/exec/TraceExecutor.h"
#include "checker/core/trace/loaders/TraceXmlLoader.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "checker/core/trace/plugins/XmlDumpPlugin.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// The 0-based slot of the plain XML dump in the plugin array of
// TraceMgr_register_standard_plugins. Moving that entry means changing this value too, or
// TraceMgr_show_traces leaves out its header for the wrong plug-in.
constexpr int kXmlDumpPlugin = 4;

// The language of traces read or executed without a scalar FSM: the
// variables and defines of the environment's symbol table, in its order.
NodeSeq* model_symbols(PellumEnv* env, unsigned mask) {
  // The caller owns the sequence. Without a symbol table it comes back empty, not null.
  NodeSeq* symbols = NodeSeq_create();
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  if (st == nullptr) return symbols;
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, mask); !SymbTable_iter_is_end(st, &iter);
       SymbTable_iter_next(st, &iter))
    NodeSeq_append(symbols, SymbTable_iter_get_symbol(st, &iter));
  return symbols;
}

// The language of completed traces: the scalar FSM's symbols when the flat
// model is built (the symbol table also holds the bits of booleanized
// variables, which traces never show); otherwise the symbol table's own
// variables and defines. A new sequence.
NodeSeq* model_language(PellumEnv* env) {
  auto* sexp = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  if (sexp == nullptr) return model_symbols(env, STT_VAR | STT_DEFINE);
  // Copied so that both branches hand over a sequence the caller may free; the FSM keeps its own
  // list.
  return NodeSeq_copy(SexpFsm_get_symbols_list(sexp));
}

// Has the same shape as execute_partial, so that execute_range can take either as `run`. A
// complete trace is replayed without a language, as it makes no new trace over one here.
int execute_complete(PellumEnv* env, Trace* trace, CompleteTraceExecutor* executor) {
  return Trace_execute_complete_trace(env, trace, executor);
}

int execute_partial(PellumEnv* env, Trace* trace, PartialTraceExecutor* executor) {
  // Built anew for each trace and released on return, so the language follows whichever of the FSM
  // or symbol table the environment holds at that moment.
  const OwnedNodeSeq owned_language(model_language(env));
  NodeSeq* language = owned_language.get();
  const int result = Trace_execute_partial_trace(env, trace, executor, language);
  return result;
}

// Replays traces `from` to `to`, numbered from 1 and both included, hence the n - 1 for the
// manager's 0-based index. The first non-zero result ends the loop, so later traces are not run,
// and it is reported as 1 whatever its value. An empty range, such as 1 to 0, succeeds.
template <class Executor, class Run>
int execute_range(TraceMgr* mgr, Executor* executor, int from, int to, Run run) {
  PellumEnv* env = TraceMgr_get_environment(mgr);
  for (int n = from; n <= to; ++n)
    if (run(env, TraceMgr_get_trace_at_index(mgr, n - 1), executor) != 0) return 1;
  return 0;
}

// Replays one trace, or all of them for number 0, with the verbosity and output stream lent to the
// executor for this run. With no trace registered, 0 becomes the range 1 to 0 and the result is 0.
// A null executor gives 1.
template <class Executor, class Run>
int execute_traces(TraceMgr* mgr, Executor* executor, std::FILE* out, int verbosity,
                   int trace_number, Run run) {
  if (executor == nullptr) return 1;
  const int from = trace_number == 0 ? 1 : trace_number;
  const int to = trace_number == 0 ? TraceMgr_get_size(mgr) : trace_number;
  // The executor belongs to the manager and serves later runs, so its settings are put back below.
  // The result is held until then, which restores them after a failed replay as well.
  const int saved_verbosity = TraceExecutorBase_get_verbosity(executor);
  std::FILE* saved_out = executor->output_stream;
  TraceExecutorBase_set_verbosity(executor, verbosity);
  TraceExecutorBase_set_output_stream(executor, out);
  const int result = execute_range(mgr, executor, from, to, run);
  TraceExecutorBase_set_verbosity(executor, saved_verbosity);
  TraceExecutorBase_set_output_stream(executor, saved_out);
  return result;
}

// Replays the traces (all of them for 0) on the named executor, or on the
// default one when none is named, after giving each to the manager's
// preparation for that executor. The preparation may register the executor
// anew, so its name is copied and the executor looked up again after it.
template <class Executor, class Run>
int execute_named(TraceMgr* mgr, const char* engine, const char* default_name,
                  Executor* (*get)(const TraceMgr*, const char*), std::FILE* out, int verbosity, int trace_number,
                  Run run) {
  const char* found = engine != nullptr ? engine : default_name;
  // An unknown name, or no name and no default, fails here before any trace is prepared.
  if (found == nullptr || get(mgr, found) == nullptr) return 1;
  const std::string name = found;
  const int from = trace_number == 0 ? 1 : trace_number;
  const int to = trace_number == 0 ? TraceMgr_get_size(mgr) : trace_number;
  // Every trace of the range is prepared before the first one is replayed. If the executor can't
  // be found after that, execute_traces receives null and returns 1.
  for (int n = from; n <= to; ++n)
    TraceMgr_prepare_execution(mgr, name.c_str(), TraceMgr_get_trace_at_index(mgr, n - 1));
  return execute_traces(mgr, get(mgr, name.c_str()), out, verbosity, trace_number, run);
}

}  // namespace

// Can be called again on the same environment: the earlier manager is taken out and destroyed
// before a new one is made. The standard plug-ins are the first to be registered on the new
// manager, which the fixed index kXmlDumpPlugin relies on.
void Trace_pkg_init(PellumEnv* env) {
  if (auto* old = static_cast<TraceMgr*>(PellumEnv_remove_value(env, ENV_TRACE_MGR)))
    TraceMgr_destroy(old);
  TraceMgr* mgr = TraceMgr_create(env);
  PellumEnv_set_value(env, ENV_TRACE_MGR, mgr);
  TraceMgr_register_standard_plugins(mgr);
  TraceMgr_register_evaluator(mgr, BaseEvaluator_create());
}

// Takes the manager out of the environment before destroying it, so no lookup there can find it
// afterwards.
void Trace_pkg_quit(PellumEnv* env) {
  auto* mgr = static_cast<TraceMgr*>(PellumEnv_remove_value(env, ENV_TRACE_MGR));
  TraceMgr_destroy(mgr);
}

void TraceMgr_register_standard_plugins(TraceMgr* mgr) {
  // The order must match kTraceStandardPluginKeys entry by entry, as the loop below pairs them by
  // position. The row table, for instance, is entry 3 and goes with "env_trace_table_row".
  TracePlugin* const plugins[] = {ExplainerPlugin_create(true),
                                  ExplainerPlugin_create(false),
                                  TablePlugin_create(TRACE_TABLE_TYPE_COLUMN),
                                  TablePlugin_create(TRACE_TABLE_TYPE_ROW),
                                  XmlDumpPlugin_create(false),
                                  CompactPlugin_create(),
                                  XmlDumpPlugin_create(true),
                                  EmptyPlugin_create()};
  PellumEnv* env = TraceMgr_get_environment(mgr);
  int i = 0;
  for (TracePlugin* plugin : plugins) {
    const int index = TraceMgr_register_plugin(mgr, plugin);
    // Stored one higher than the index, so a reader must subtract 1: the row table at index 3 is
    // kept as 4.
    PellumEnv_set_value(env, kTraceStandardPluginKeys[i++], node_from_int(index + 1));
  }
  // By now `i` has counted the plug-ins registered above.
  TraceMgr_set_internal_plugins_number(mgr, i);
}

// Negative indices are resolved first, so the default plug-in goes through the same bound check as
// a requested one. The trace index is not checked: it must name a registered trace, and a negative
// one needs at least one trace in the manager.
int TraceMgr_execute_plugin(TraceMgr* mgr, TraceOpt* opts, int plugin_index, int trace_index) {
  PellumEnv* env = TraceMgr_get_environment(mgr);
  if (trace_index < 0) trace_index = TraceMgr_get_size(mgr) - 1;
  if (plugin_index < 0) plugin_index = TraceMgr_get_default_plugin(mgr);
  if (plugin_index >= TraceMgr_get_plugin_size(mgr)) {
    StreamMgr_print_error(streams_of(env), "Warning: Requested plugin %d is not available.\n",
                          plugin_index);
    return 1;
  }
  // The manager's own options are refreshed from the environment on each call, so changed settings
  // take effect at the next print. Options given by the caller are used as they are.
  if (opts == nullptr) {
    opts = TraceMgr_get_trace_opt(mgr);
    TraceOpt_update_from_env(opts, env);
  }
  return TracePlugin_action(TraceMgr_get_plugin_at_index(mgr, plugin_index),
                            TraceMgr_get_trace_at_index(mgr, trace_index), opts);
}

int TraceMgr_show_traces(PellumEnv* env, int plugin_index, bool all, int trace_number,
                         TraceOpt* opts, int count, int from, int to) {
  TraceMgr* mgr = traces_of(env);
  StreamMgr* streams = streams_of(env);
  // The header is itself an XML comment, printed only ahead of internal plug-ins other than the
  // plain XML dump.
  const bool header = plugin_index != kXmlDumpPlugin && TraceMgr_is_plugin_internal(mgr, plugin_index);
  StreamMgr_set_indent_size(streams, 2);
  // Prints the first `count` traces; `trace_number`, `from` and `to` play no part, and no range is
  // set in `opts`.
  if (all) {
    for (int i = 0; i < count; ++i) {
      if (header)
        StreamMgr_print_output(streams,
                               "<!-- ################### Trace number: %d ################### -->\n",
                               i + 1);
      TraceMgr_execute_plugin(mgr, opts, plugin_index, i);
    }
    return 0;
  }
  const Trace* trace = TraceMgr_get_trace_at_index(mgr, trace_number - 1);
  const int length = Trace_get_length(trace);
  // A trace of length n has n + 1 states, numbered from 1, and negative numbers count back from
  // the last. With length 3, -1 becomes 3 + 2 - 1 = 4, the last state, and -4 becomes 1.
  if (from < 0) from = length + 2 + from;
  if (from > 0 && from > length + 1) {
    StreamMgr_print_error(streams, "Invalid starting state specified: %d\n", from);
    return 1;
  }
  TraceOpt_set_from_here(opts, from);
  if (to < 0) to = length + 2 + to;
  // An end of 0, or one that counts back past the first state, selects the single state `from`.
  // With length 3, -5 becomes 0 and lands here.
  if (to <= 0) {
    TraceOpt_set_to_here(opts, from);
  } else {
    if (to > length + 1) {
      StreamMgr_print_error(streams, "Invalid end state specified: %d\n", to);
      return 1;
    }
    TraceOpt_set_to_here(opts, to);
    // Compared after both ends are translated: with length 3, the range 3 to -3 becomes 3 to 2 and
    // is refused.
    if (to < from) {
      StreamMgr_print_error(streams, "Invalid state range specified: %d:%d\n", from, to);
      return 1;
    }
  }
  if (header)
    StreamMgr_print_output(streams,
                           "<!-- ################### Trace number: %d ################### -->\n",
                           trace_number);
  TraceMgr_execute_plugin(mgr, opts, plugin_index, trace_number - 1);
  return 0;
}

// A negative index lists everything, just as `all` does. An empty list is an error, not an empty
// print.
int TraceMgr_show_plugins(PellumEnv* env, bool all, int index) {
  TraceMgr* mgr = traces_of(env);
  StreamMgr* streams = streams_of(env);
  const int size = TraceMgr_get_plugin_size(mgr);
  auto print_one = [&](int i) {
    const char* desc = TracePlugin_get_desc(TraceMgr_get_plugin_at_index(mgr, i));
    // The number printed is the 0-based index that Trace_set_default_plugin accepts.
    if (i == TraceMgr_get_default_plugin(mgr)) {
      StreamMgr_print_output(streams, "[D]  %d\t %s\n", i, desc);
    } else {
      StreamMgr_print_output(streams, "     %d\t %s\n", i, desc);
    }
  };
  if (all || index < 0) {
    if (size == 0) {
      StreamMgr_print_error(streams, "There are no registered plugins to be shown\n");
      return 1;
    }
    for (int i = 0; i < size; ++i) print_one(i);
    return 0;
  }
  if (index >= size) {
    StreamMgr_print_error(streams, "Error: Plugin %d is not yet registered\n", index);
    return 1;
  }
  print_one(index);
  return 0;
}

// Accepts 0 up to the number of plug-ins minus 1. A refused index prints an error and leaves the
// current default in place.
bool Trace_set_default_plugin(TraceMgr* mgr, int index) {
  StreamMgr* streams = streams_of(TraceMgr_get_environment(mgr));
  if (index < 0) {
    StreamMgr_print_error(streams, "Error: Not a proper plugin to show a trace \n");
    return false;
  }
  if (index >= TraceMgr_get_plugin_size(mgr)) {
    StreamMgr_print_error(streams, "Error: Plugin %d is not currently available\n", index);
    StreamMgr_print_error(streams, "(the plugins are numbered 0 to %d: show_plugins lists them)\n",
                          TraceMgr_get_plugin_size(mgr) - 1);
    return false;
  }
  TraceMgr_set_default_plugin(mgr, index);
  return true;
}

int Trace_get_default_plugin(TraceMgr* mgr) { return TraceMgr_get_default_plugin(mgr); }

// Returns null without creating a loader when the environment has no symbol table. A list given by
// the caller stays the caller's; only the one made here is freed on return.
Trace* Trace_load_from_xml_file(PellumEnv* env, NodeSeq* symbols, const char* file,
                                bool halt_on_undefined, bool halt_on_wrong_section) {
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  if (st == nullptr) return nullptr;
  // The model's symbols are made here only when the caller gives none.
  OwnedNodeSeq model(symbols == nullptr ? model_symbols(env, STT_VAR | STT_DEFINE) : nullptr);
  NodeSeq* language = symbols != nullptr ? symbols : model.get();
  TraceLoader* loader = TraceXmlLoader_create(file, halt_on_undefined, halt_on_wrong_section);
  Trace* trace = TraceLoader_load(loader, st, language);
  Object_destroy(loader, nullptr);
  return trace;
}

// Uses the executor with the verbosity and stream it already has, and without the manager's
// preparation. Both bounds must be real trace numbers: 0 is read as every trace only in
// execute_named and execute_traces.
int TraceMgr_execute_all_traces(TraceMgr* mgr, CompleteTraceExecutor* executor, int from, int to) {
  return execute_range(mgr, executor, from, to, execute_complete);
}

// Takes its bounds as the complete variant does; execute_partial adds the language for each trace.
int TraceMgr_execute_all_partial_traces(TraceMgr* mgr, PartialTraceExecutor* executor, int from,
                                        int to) {
  return execute_range(mgr, executor, from, to, execute_partial);
}

// A null `engine` selects the manager's default complete executor. `env` is not needed, as
// execute_range gets the environment from the manager.
int Trace_execute_traces(PellumEnv* env, TraceMgr* mgr, std::FILE* out, const char* engine,
                         int verbosity, int trace_number) {
  (void)env;
  return execute_named(mgr, engine, TraceMgr_get_default_complete_trace_executor_name(mgr),
                       TraceMgr_get_complete_trace_executor, out, verbosity, trace_number, execute_complete);
}

// Differs from the complete variant in the default name, the lookup and the run function, which
// must all be of the partial kind.
int Trace_execute_partial_traces(PellumEnv* env, TraceMgr* mgr, std::FILE* out,
                                 const char* engine, int verbosity, int trace_number) {
  (void)env;
  return execute_named(mgr, engine, TraceMgr_get_default_partial_trace_executor_name(mgr),
                       TraceMgr_get_partial_trace_executor, out, verbosity, trace_number, execute_partial);
}

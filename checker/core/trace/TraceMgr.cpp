// The trace manager (see TraceMgr.h). Traces and plug-ins are kept in
// vectors by index; executors in ordered maps keyed by name, so the ids come
// out in byte order and the default executor is the first name.
#include "checker/core/trace/TraceMgr.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceLabel.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/trace/TracePrivate.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/trace/exec/TraceExecutor.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/object.h"

namespace {

// Keeps what the trace package shares within one environment: registered traces, output plug-ins,
// trace executors, one evaluator, layer names and the trace options. A trace handed to
// registration is first passed through an optional completion hook, then stored, and from then on
// it is found by its index, which labels of the form trace.state also resolve to. Traces,
// plug-ins, executors and the evaluator belong to the manager once given to it and are destroyed
// when replaced, withdrawn or at finalize. Visibility tests read the cached options, which are
// refreshed from the environment only on request.
template <class Executor> struct ExecutorEntry {
  const char* name;  // interned
  const char* desc;  // interned
  Executor* executor;
};

template <class Executor> using ExecutorTable = std::map<std::string, ExecutorEntry<Executor>>;

}  // namespace

class TraceMgr : public EnvObject {
 public:
  explicit TraceMgr(PellumEnv* env) : EnvObject(env) {}
  void finalize(void* arg) override;

  std::vector<Trace*> traces;
  std::vector<TracePlugin*> plugins;
  // Slots are reused, so the order of this vector need not be the order of registration.
  std::vector<CString> layer_names;  // null for a freed slot
  ExecutorTable<CompleteTraceExecutor> complete_executors;
  ExecutorTable<PartialTraceExecutor> partial_executors;
  BaseEvaluator* evaluator = nullptr;
  TraceOpt* opts = nullptr;
  // Index into traces, -1 while none is current.
  int current_trace = -1;
  int default_plugin = 0;
  // Plug-ins with an index below this count are the internal ones, so those must be registered
  // before the others.
  int internal_plugins = 0;
  // Empty when no completion is set. It may return null or its argument to leave the trace as it
  // is, or a new trace whose contents are then taken over.
  std::function<Trace*(const Trace*)> completion;
  std::function<void(const char*, const Trace*)> preparation;
  // Weak, so that remembering the last language does not keep it alive after the last trace or
  // reader holding it is gone.
  std::weak_ptr<const TraceLanguage> last_language;

 private:
  // Private: the object is deleted through finalize, which first releases what the raw pointers
  // own.
  ~TraceMgr() override = default;
};

namespace {

Logger* logger_of(const TraceMgr* self) {
  return PellumEnv_get<Logger>(self->environment(), ENV_LOGGER);
}
OptsHandler* opts_of(const TraceMgr* self) { return opt_handler(self->environment()); }

const char* intern(const TraceMgr* self, const char* text) {
  UStringMgr* strings = PellumEnv_get<UStringMgr>(self->environment(), ENV_USTRING_MANAGER);
  return UString_get_text(UStringMgr_find_string(strings, text));
}

// Takes ownership of the executor. A name already in the table keeps its entry, but the old
// executor is destroyed, so pointers to it obtained earlier must not be used afterwards.
template <class Executor>
void register_executor(TraceMgr* self, ExecutorTable<Executor>& table, const char* kind,
                       const char* name, const char* desc, Executor* executor) {
  const bool chatty = opt_verbose_level_at_least(opts_of(self), 4);
  auto it = table.find(name);
  if (it != table.end()) {
    if (chatty) Logger_log(logger_of(self), "Replacing %s trace executor '%s'\n", kind, name);
    TraceExecutor_destroy(it->second.executor);
    // The name needs no update: the entry was found under an equal key.
    it->second.desc = intern(self, desc);
    it->second.executor = executor;
    return;
  }
  if (chatty) Logger_log(logger_of(self), "Registering %s trace executor '%s'\n", kind, name);
  table.emplace(name, ExecutorEntry<Executor>{intern(self, name), intern(self, desc), executor});
}

template <class Executor>
Executor* find_executor(const ExecutorTable<Executor>& table, const char* name) {
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second.executor;
}

template <class Executor>
const char* find_desc(const ExecutorTable<Executor>& table, const char* name) {
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second.desc;
}

// The array holds the interned texts themselves, not copies, so its reader must not free them. The
// order is that of the table's keys.
template <class Executor> array_t* executor_ids(const ExecutorTable<Executor>& table) {
  array_t* ids = array_create(sizeof(const char*), static_cast<int>(table.size()));
  for (const auto& [key, entry] : table) array_insert_last(const char*, ids, entry.name);
  return ids;
}

// The name a symbol is judged by: the last component of a hierarchical name.
Node* visible_name_node(PellumEnv* env, Node* symbol) {
  // Each round strips one layer: an ARRAY gives its left side, dropping the index, and a CONTEXT
  // or DOT its right side. For example ARRAY(DOT(a, b), 3) goes to DOT(a, b) and then to the atom
  // b.
  for (;;) {
    switch (node_get_type(symbol)) {
      case ARRAY: symbol = node_get_left(symbol); break;
      case CONTEXT: symbol = node_get_right(symbol); break;
      case DOT:
        // A DOT ending in a number is returned whole, since the number alone is no name to judge
        // and NUMBER is not a kind this loop accepts.
        if (node_get_right(symbol) != nullptr && node_get_type(node_get_right(symbol)) == NUMBER)
          return symbol;
        symbol = node_get_right(symbol);
        break;
      case ATOM: case BIT: return symbol;
      default:
        (void)env;
        PELLUM_INVALID_CODE("core/trace/TraceMgr");
    }
  }
}

}  // namespace

// Releases all that the manager owns and then the manager itself, so self must not be touched
// after this returns. Traces are unregistered before they are destroyed, as in
// TraceMgr_withdraw_last_trace.
void TraceMgr::finalize(void*) {
  for (Trace* trace : traces) {
    Trace_unregister(trace);
    Trace_destroy(trace);
  }
  traces.clear();
  for (TracePlugin* plugin : plugins) Object_destroy(plugin, nullptr);
  plugins.clear();
  // Takes the standard plug-in keys out of the environment as well, so a later lookup by key does
  // not find an entry left from this manager.
  for (const char* key : kTraceStandardPluginKeys) PellumEnv_remove_value(environment(), key);
  layer_names.clear();
  for (auto& [key, entry] : complete_executors) TraceExecutor_destroy(entry.executor);
  for (auto& [key, entry] : partial_executors) TraceExecutor_destroy(entry.executor);
  BaseEvaluator_destroy(evaluator);
  TraceOpt_destroy(opts);
  delete this;
}

// Reads the options and the default plug-in index from the environment. The new manager is not
// stored in the environment here; trace_language_cache finds it only once it is there under
// ENV_TRACE_MGR.
TraceMgr* TraceMgr_create(PellumEnv* env) {
  auto* self = new TraceMgr(env);
  self->opts = TraceOpt_create_from_env(env);
  self->default_plugin = get_default_trace_plugin(opt_handler(env));
  return self;
}

void TraceMgr_destroy(TraceMgr* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

PellumEnv* TraceMgr_get_environment(const TraceMgr* self) { return self->environment(); }

int TraceMgr_get_size(const TraceMgr* self) { return static_cast<int>(self->traces.size()); }

// Null while the environment has no trace manager, so callers must be able to work without the
// cache. The pointer leads into the manager and is valid only as long as the manager lives.
std::weak_ptr<const TraceLanguage>* trace_language_cache(PellumEnv* env) {
  if (!PellumEnv_has_value(env, ENV_TRACE_MGR)) return nullptr;
  return &PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR)->last_language;
}

// Takes ownership of the trace and returns its 0-based index. The trace's own id is one higher:
// the first trace registered gets index 0 and id 1, the number users write in labels.
int TraceMgr_register_trace(TraceMgr* self, Trace* trace) {
  if (self->completion) {
    // Not re-entered: the completion registers nothing of its own.
    std::function<Trace*(const Trace*)> completion;
    // The hook is moved out for the duration of the call, so a registration made from within it
    // would see an empty hook and could not recurse. The swap after the call puts it back.
    completion.swap(self->completion);
    Trace* complete = completion(trace);
    self->completion.swap(completion);
    if (complete != nullptr && complete != trace) {
      // The caller's pointer must stay the registered trace, so the completed contents are moved
      // into it. The object destroyed next then carries the old, incomplete contents.
      trace_swap_contents(trace, complete);
      Trace_destroy(complete);
    }
  }
  // Taken after the completion has run, so the index matches the place push_back fills.
  const int index = static_cast<int>(self->traces.size());
  self->traces.push_back(trace);
  Trace_register(trace, index + 1);
  return index;
}

// An index out of range stops the process instead of giving null, so callers with an index from
// user input must check it first, as TraceMgr_is_label_valid does.
Trace* TraceMgr_get_trace_at_index(const TraceMgr* self, int index) {
  if (index < 0 || index >= TraceMgr_get_size(self)) {
    std::fprintf(stderr, "TraceMgr_get_trace_at_index: index %d out of range [0,%d)\n", index,
                 TraceMgr_get_size(self));
    Utils_stop_process(4);
  }
  return self->traces[static_cast<size_t>(index)];
}

int TraceMgr_get_current_trace(const TraceMgr* self) { return self->current_trace; }
void TraceMgr_set_current_trace(TraceMgr* self, int index) { self->current_trace = index; }

// Returns the new plug-in's index. No plug-in is removed before finalize, so the index stays good
// for the life of the manager.
int TraceMgr_register_plugin(TraceMgr* self, TracePlugin* plugin) {
  self->plugins.push_back(plugin);
  return static_cast<int>(self->plugins.size()) - 1;
}

int TraceMgr_get_plugin_size(const TraceMgr* self) { return static_cast<int>(self->plugins.size()); }

TracePlugin* TraceMgr_get_plugin_at_index(const TraceMgr* self, int index) {
  if (index < 0 || index >= TraceMgr_get_plugin_size(self)) {
    std::fprintf(stderr, "TraceMgr_get_plugin_at_index: index %d out of range [0,%d)\n", index,
                 TraceMgr_get_plugin_size(self));
    Utils_stop_process(4);
  }
  return self->plugins[static_cast<size_t>(index)];
}

int TraceMgr_get_default_plugin(const TraceMgr* self) { return self->default_plugin; }
// Stored without a range check; a wrong index shows only when TraceMgr_get_plugin_at_index is
// called with it.
void TraceMgr_set_default_plugin(TraceMgr* self, int index) { self->default_plugin = index; }
bool TraceMgr_is_plugin_internal(const TraceMgr* self, int index) {
  return index >= 0 && index < self->internal_plugins;
}
int TraceMgr_get_internal_plugins_number(const TraceMgr* self) { return self->internal_plugins; }
void TraceMgr_set_internal_plugins_number(TraceMgr* self, int count) {
  self->internal_plugins = count;
}

// Judges the last component of the name by two filters. The hiding prefix comes first and wins: a
// name that starts with it is hidden even if the regular expression would match. Otherwise the
// expression, if set, must match; with neither set, every symbol is visible.
bool TraceMgr_is_visible_symbol(TraceMgr* self, Node* symbol, bool refresh) {
  PellumEnv* env = self->environment();
  if (refresh) TraceOpt_update_from_env(self->opts, env);
  Node* name_node = visible_name_node(env, symbol);
  // An atom without an index prints as its text: read without the printer
  // (a trace of a circuit tests every gate's name).
  CString name;
  const char* text = nullptr;
  if (node_get_type(name_node) == ATOM && node_get_right(name_node) == nullptr) {
    text = UString_get_text(node_to_ptr<const UString>(node_get_left(name_node)));
  } else {
    name.reset(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), name_node));
    text = name.get();
  }
  if (text == nullptr) text = "";
  bool visible = true;
  const char* prefix = TraceOpt_hiding_prefix(self->opts);
  if (prefix != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0) {
    visible = false;
  } else if (TraceOpt_regexp(self->opts) != nullptr) {
    // regexec returns 0 on a match, and it searches anywhere in the text unless the pattern is
    // anchored: the pattern b shows abc, while ^b hides it.
    visible = regexec(TraceOpt_regexp(self->opts), text, 0, nullptr, 0) == 0;
  }
  return visible;
}

// Builds a new list in the order of the input, which is left unchanged.
NodeSeq* Trace_get_visible_symbols(TraceMgr* self, NodeSeq* symbols) {
  NodeSeq* result = NodeSeq_create();
  for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* symbol = NodeSeq_get_elem_at(symbols, it);
    if (TraceMgr_is_visible_symbol(self, symbol)) NodeSeq_append(result, symbol);
  }
  return result;
}

// Registering a name twice has no effect. The name is copied, so the caller keeps its own string.
// After registering a and b, removing a and registering c, the slots hold c, b.
void TraceMgr_register_layer(TraceMgr* self, const char* name) {
  if (TraceMgr_has_layer(self, name)) return;
  CString copy(strdup(name));
  bool stored = false;
  for (CString& slot : self->layer_names) {
    if (slot == nullptr) {
      slot = std::move(copy);
      stored = true;
      break;
    }
  }
  if (!stored) self->layer_names.push_back(std::move(copy));
  if (opt_verbose_level_above(opts_of(self), 1))
    Logger_log(logger_of(self), "TraceMgr: registered layer '%s'\n", name);
}

void TraceMgr_unregister_layer(TraceMgr* self, const char* name) {
  if (opt_verbose_level_above(opts_of(self), 1))
    Logger_log(logger_of(self), "TraceMgr: unregistering layer '%s'...\n", name);
  for (CString& slot : self->layer_names) {
    if (slot != nullptr && std::strcmp(slot.get(), name) == 0) {
      // The slot is emptied but not erased, so the other layers keep their positions and the next
      // registration can fill the gap.
      slot.reset();
      return;
    }
  }
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(self->environment(), ENV_ERROR_MANAGER),
                          "TraceMgr_unregister_layer: given layer had not been registered\n");
}

bool TraceMgr_has_layer(const TraceMgr* self, const char* name) {
  for (const CString& slot : self->layer_names)
    if (slot != nullptr && std::strcmp(slot.get(), name) == 0) return true;
  return false;
}

// One entry per slot, so the array has a null where a layer was unregistered and its reader must
// skip those. The texts stay owned by the manager and are freed when their layer is unregistered.
array_t* TraceMgr_get_registered_layers(const TraceMgr* self) {
  array_t* names = array_create(sizeof(char*), static_cast<int>(self->layer_names.size()));
  for (const CString& slot : self->layer_names) array_insert_last(char*, names, slot.get());
  return names;
}

void TraceMgr_register_complete_trace_executor(TraceMgr* self, const char* name, const char* desc,
                                               CompleteTraceExecutor* executor) {
  register_executor(self, self->complete_executors, "complete", name, desc, executor);
}

void TraceMgr_register_partial_trace_executor(TraceMgr* self, const char* name, const char* desc,
                                              PartialTraceExecutor* executor) {
  register_executor(self, self->partial_executors, "partial", name, desc, executor);
}

// Null when no executor has this name. The table builds a std::string for the lookup, so the name
// itself must not be null.
CompleteTraceExecutor* TraceMgr_get_complete_trace_executor(const TraceMgr* self, const char* name) {
  return find_executor(self->complete_executors, name);
}
PartialTraceExecutor* TraceMgr_get_partial_trace_executor(const TraceMgr* self, const char* name) {
  return find_executor(self->partial_executors, name);
}
const char* TraceMgr_get_complete_trace_executor_desc(const TraceMgr* self, const char* name) {
  return find_desc(self->complete_executors, name);
}
const char* TraceMgr_get_partial_trace_executor_desc(const TraceMgr* self, const char* name) {
  return find_desc(self->partial_executors, name);
}
array_t* TraceMgr_get_complete_trace_executor_ids(const TraceMgr* self) {
  return executor_ids(self->complete_executors);
}
array_t* TraceMgr_get_partial_trace_executor_ids(const TraceMgr* self) {
  return executor_ids(self->partial_executors);
}
// The default is the first name in byte order, not the first registered, so registering a further
// executor can change it: after "beta", adding "alpha" makes "alpha" the default.
CompleteTraceExecutor* TraceMgr_get_default_complete_trace_executor(const TraceMgr* self) {
  return self->complete_executors.empty() ? nullptr
                                          : self->complete_executors.begin()->second.executor;
}
PartialTraceExecutor* TraceMgr_get_default_partial_trace_executor(const TraceMgr* self) {
  return self->partial_executors.empty() ? nullptr
                                         : self->partial_executors.begin()->second.executor;
}
// Points at the text of the table's key, which stays valid because entries are not removed while
// the manager lives; replacing an executor keeps its key.
const char* TraceMgr_get_default_complete_trace_executor_name(const TraceMgr* self) {
  return self->complete_executors.empty() ? nullptr : self->complete_executors.begin()->first.c_str();
}
const char* TraceMgr_get_default_partial_trace_executor_name(const TraceMgr* self) {
  return self->partial_executors.empty() ? nullptr : self->partial_executors.begin()->first.c_str();
}

// Takes ownership. There is one evaluator at a time, and the previous one is destroyed here, so
// pointers to it from TraceMgr_get_evaluator end with this call.
void TraceMgr_register_evaluator(TraceMgr* self, BaseEvaluator* evaluator) {
  BaseEvaluator_destroy(self->evaluator);
  self->evaluator = evaluator;
  Logger_log_verbose(logger_of(self), opts_of(self), 4, "Registering evaluator\n");
}

void TraceMgr_unregister_evaluator(TraceMgr* self) {
  BaseEvaluator_destroy(self->evaluator);
  // Cleared so that finalize or a later registration does not destroy the same evaluator again.
  self->evaluator = nullptr;
}

BaseEvaluator* TraceMgr_get_evaluator(const TraceMgr* self) { return self->evaluator; }

bool TraceMgr_is_label_valid(const TraceMgr* self, Node* label) {
  const int index = TraceLabel_get_trace(label);
  if (index < 0 || index >= TraceMgr_get_size(self)) return false;
  // Back to the number the user wrote, counted from 1 or, if negative, from the end. A trace of
  // length 4 has 5 states, so 1 to 5 and -1 to -5 are valid, while 0 names no state.
  const int state = TraceLabel_get_state(label) + 1;
  const int steps = Trace_get_length(TraceMgr_get_trace_at_index(self, index)) + 1;
  return state != 0 && std::abs(state) <= steps;
}

// Turns the label's state into a 0-based step index. It does not validate the label: a result may
// be negative or past the end, which TraceMgr_is_label_valid rules out beforehand.
int TraceMgr_get_abs_index_from_label(const TraceMgr* self, Node* label) {
  const int state = TraceLabel_get_state(label);
  // States from 0 up are already indices. The value -1 comes from a written state 0 and is passed
  // on as an invalid index.
  if (state >= -1) return state;
  const Trace* trace = TraceMgr_get_trace_at_index(self, TraceLabel_get_trace(label));
  // The label stores the written state minus 1, hence the 2. With length 4, a written -1 is stored
  // as -2 and gives -2 + 4 + 2 = 4, the last step; a written -5 gives 0, the first.
  return state + Trace_get_length(trace) + 2;
}

// Walks from the first step, so the cost grows with the index.
TraceStep TraceMgr_get_iterator_from_label(const TraceMgr* self, Node* label) {
  const Trace* trace = TraceMgr_get_trace_at_index(self, TraceLabel_get_trace(label));
  const int index = TraceMgr_get_abs_index_from_label(self, label);
  TraceStep step = Trace_first_step(trace);
  for (int i = 0; i < index && step != nullptr; ++i) step = Trace_step_next(trace, step);
  // The negative index needs its own test: the loop does not run for it and step would still be
  // the first step.
  if (step == nullptr || index < 0)
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(self->environment(), ENV_ERROR_MANAGER),
                            "%s:%d:%s: invalid trace number (%d)", "core/trace/TraceMgr", __LINE__,
                            __func__, index);
  return step;
}

TraceOpt* TraceMgr_get_trace_opt(TraceMgr* self) { return self->opts; }

// An empty function turns completion off; traces already registered are not affected.
void TraceMgr_set_registration_completion(TraceMgr* self, std::function<Trace*(const Trace*)> completion) {
  self->completion = std::move(completion);
}

void TraceMgr_set_execution_preparation(TraceMgr* self,
                                        std::function<void(const char* executor, const Trace* trace)> preparation) {
  self->preparation = std::move(preparation);
}

// Does nothing without a preparation hook, an executor name or a trace, so callers need not test
// for these.
void TraceMgr_prepare_execution(TraceMgr* self, const char* executor, const Trace* trace) {
  if (self->preparation && executor != nullptr && trace != nullptr) self->preparation(executor, trace);
}

// Only the most recently registered trace can be withdrawn, which keeps the indices and ids of all
// others unchanged. On true the trace has been destroyed and the pointer is dead; on false nothing
// was changed and the trace still exists.
bool TraceMgr_withdraw_last_trace(TraceMgr* self, Trace* trace) {
  if (trace == nullptr || self->traces.empty() || self->traces.back() != trace) return false;
  self->traces.pop_back();
  // Forgets the current trace if it was the one removed: with three traces and index 2 current,
  // the size drops to 2 and the index becomes -1.
  if (self->current_trace >= static_cast<int>(self->traces.size())) self->current_trace = -1;
  Trace_unregister(trace);
  Trace_destroy(trace);
  return true;
}

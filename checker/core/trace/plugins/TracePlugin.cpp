// The plug-in base: the action frame (range check, visibility cache,
// anonymizer, error catch point) and the default printing operations.
#include "checker/core/trace/plugins/TracePlugin.h"

#include <cstdlib>
#include <cstring>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/TracePrivate.h"
#include "checker/core/trace/plugins/TraceAnonymizer.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/error_stops.h"

namespace {
// Runs one dump of one trace through a plug-in and supplies the default ways to print.
// TracePlugin_action lends the trace, the options, the visibility cache and an optional anonymizer
// to the plug-in, calls its virtual action under the error catch, then takes them back. The
// printing functions read those fields, so they depend on a dump being in progress. The defaults
// call one another through the virtual methods, so overriding print_symbol also changes how values
// and assignments come out.
constexpr const char* kSource = "core/trace/plugins/TracePlugin";

MasterPrinter* wff_printer(const TracePlugin* self) {
  return PellumEnv_get<MasterPrinter>(Trace_get_environment(self->trace), ENV_WFF_PRINTER);
}
}  // namespace

TracePlugin::TracePlugin(const char* text) : desc(text) {}
TracePlugin::~TracePlugin() = default;
void TracePlugin::finalize(void*) { PELLUM_INVALID_CODE(kSource); }
int TracePlugin::action() { PELLUM_INVALID_CODE(kSource); }
void TracePlugin::print_symbol(Node* node) { trace_plugin_print_symbol(this, node); }
void TracePlugin::print_value(Node* node) { trace_plugin_print_value(this, node); }
void TracePlugin::print_assignment(Node* symbol, Node* value) {
  trace_plugin_print_assignment(this, symbol, value);
}

int TracePlugin_action(TracePlugin* self, Trace* trace, TraceOpt* opts) {
  PellumEnv* env = Trace_get_environment(trace);
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  const int from = TraceOpt_from_here(opts);
  const int to = TraceOpt_to_here(opts);
  // Zero leaves an end open, so only two set ends are compared: 5 to 3 is an error, 5 to 0 is not.
  if (from != 0 && to != 0 && to < from)
    ErrorMgr_internal_error(errmgr, "%s:%d:%s: invalid range detected (%d-%d). Aborting dump",
                            kSource, __LINE__, __func__, from, to);
  // The hiding options as text: unset and empty differ.
  OptsHandler* options = opt_handler(env);
  const char* prefix = get_traces_hiding_prefix(options);
  const char* regexp = get_traces_regexp(options);
  std::string now = prefix != nullptr ? std::string("+") + prefix : std::string("-");
  // A zero character cannot occur inside either C string, so it keeps the two parts apart: prefix
  // a with no regexp gives +a, the separator, then -.
  now += '\0';
  now += regexp != nullptr ? std::string("+") + regexp : std::string("-");
  const std::shared_ptr<SymbTable> table = trace->lang != nullptr ? trace->lang->owned_st : nullptr;
  // Cached answers hold only for the same table and options. Holding the table in kept_table also
  // keeps its address from being reused by a new table, which would make stale entries look
  // current. A null table clears the cache on each dump.
  if (table == nullptr || table != self->kept_table || now != self->kept_options) {
    self->kept_visibility.clear();
    self->kept_table = table;
    self->kept_options = std::move(now);
  }
  self->visibility = &self->kept_visibility;
  self->options_read = false;
  self->trace = trace;
  self->opts = opts;
  TraceAnonymizer* anonymizer =
      TraceOpt_obfuscate(opts) ? new TraceAnonymizer(env, Trace_get_symb_table(trace)) : nullptr;
  self->anonymizer = anonymizer;
  int result = 0;
  // An error raised in action becomes -1 here, and the flush and clean-up below still run, so no
  // field keeps a pointer from the finished dump.
  if (!ErrorMgr_catch(errmgr, [&] { result = self->action(); })) result = -1;
  OStream_flush(TraceOpt_output_stream(opts));
  delete anonymizer;
  self->anonymizer = nullptr;
  self->visibility = nullptr;
  self->trace = nullptr;
  self->opts = nullptr;
  return result;
}

const char* TracePlugin_get_desc(const TracePlugin* self) { return self->desc.c_str(); }
void TracePlugin_print_symbol(TracePlugin* self, Node* node) { self->print_symbol(node); }
void TracePlugin_print_value(TracePlugin* self, Node* node) { self->print_value(node); }
void TracePlugin_print_assignment(TracePlugin* self, Node* symbol, Node* value) {
  self->print_assignment(symbol, value);
}

bool TracePlugin_is_visible(TracePlugin* self, Node* symbol) {
  if (self->visibility != nullptr) {
    auto it = self->visibility->find(symbol);
    if (it != self->visibility->end()) return it->second == 1;
  }
  TraceMgr* mgr = PellumEnv_get<TraceMgr>(Trace_get_environment(self->trace), ENV_TRACE_MGR);
  // The options cannot change during a dump: read once, by its first test.
  const bool refresh = self->visibility == nullptr || !self->options_read;
  self->options_read = true;
  const bool visible = mgr == nullptr || TraceMgr_is_visible_symbol(mgr, symbol, refresh);
  if (self->visibility != nullptr) (*self->visibility)[symbol] = visible ? 1 : -1;
  return visible;
}

void trace_plugin_print_symbol(TracePlugin* self, Node* node) {
  if (self->anonymizer != nullptr) node = self->anonymizer->map_expr(node);
  OStream_nprintf(TraceOpt_output_stream(self->opts), wff_printer(self), "%N", node);
}

void trace_plugin_print_value(TracePlugin* self, Node* node) {
  if (node == nullptr) return;
  // The left side is printed and the right side continues the list, so UNION(a, UNION(b, c))
  // prints as a, b, c.
  if (node_get_type(node) == UNION) {
    self->print_symbol(node_get_left(node));
    OStream_printf(TraceOpt_output_stream(self->opts), ", ");
    self->print_value(node_get_right(node));
    return;
  }
  self->print_symbol(node);
}

void trace_plugin_print_assignment(TracePlugin* self, Node* symbol, Node* value) {
  OStream* out = TraceOpt_output_stream(self->opts);
  OStream_printf(out, "  ");
  self->print_symbol(symbol);
  OStream_printf(out, " = ");
  self->print_value(value);
  OStream_printf(out, "\n");
}

char* trace_plugin_node_to_string(TracePlugin* self, Node* node) {
  if (self->anonymizer != nullptr) node = self->anonymizer->map_expr(node);
  char* text = MasterPrinter_node_to_string(wff_printer(self), node);
  // The caller frees the result, so the fallback is a heap copy and not a literal.
  return text != nullptr ? text : strdup("");
}

TracePluginRange trace_plugin_range(const TracePlugin* self) {
  const int from = TraceOpt_from_here(self->opts);
  const int to = TraceOpt_to_here(self->opts);
  TracePluginRange range{};
  range.first = from != 0 ? Trace_ith_step(self->trace, from) : Trace_first_step(self->trace);
  // The stop step is exclusive, so the one after the last wanted step is fetched: 2 to 4 gives
  // first step 2, stop step 5 and number 2. A null stop lets the dump run to the end of the trace.
  range.stop = to != 0 ? Trace_ith_step(self->trace, to + 1) : nullptr;
  range.number = from != 0 ? from : 1;
  return range;
}

OStream* trace_plugin_stream(const TracePlugin* self) { return TraceOpt_output_stream(self->opts); }

// Trace plug-ins: the printers of traces. A plug-in is registered with the
// trace manager by index; TracePlugin_action prints one trace with one set
// of dump options. Subclasses implement `action` and may override how a
// symbol, a value and an assignment are printed.
//
// Standard plug-ins: ExplainerPlugin (the counterexample listing, all values
// or changes only), TablePlugin (symbols on columns or rows), CompactPlugin,
// XmlDumpPlugin (XmlDumpPlugin.h) and EmptyPlugin.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "checker/core/node/Node.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/object.h"

struct TraceOpt;
class OStream;
class TraceAnonymizer;
class SymbTable;

class TracePlugin : public Object {
 public:
  explicit TracePlugin(const char* desc);
  // Subclasses free themselves; the base finalize is abstract.
  void finalize(void* arg) override;
  // Prints this->trace with this->opts; 0 on success.
  virtual int action();
  virtual void print_symbol(Node* node);
  virtual void print_value(Node* node);
  virtual void print_assignment(Node* symbol, Node* value);

  std::string desc;
  Trace* trace = nullptr;
  TraceOpt* opts = nullptr;
  std::unordered_map<Node*, int>* visibility = nullptr;
  TraceAnonymizer* anonymizer = nullptr;
  // The visibility of symbols, kept from one dump to the next while the
  // traces share one copy of the symbol table (held here) and the hiding
  // options stay the same; the options are read again by the first test of
  // each dump that is not kept.
  std::shared_ptr<SymbTable> kept_table;
  std::string kept_options;
  std::unordered_map<Node*, int> kept_visibility;
  bool options_read = false;

 protected:
  ~TracePlugin() override;
};

// Runs the plug-in on a trace: 0 on success, -1 when an error was raised
// during the dump (the output already written stays).
int TracePlugin_action(TracePlugin* self, Trace* trace, TraceOpt* opts);
const char* TracePlugin_get_desc(const TracePlugin* self);
void TracePlugin_print_symbol(TracePlugin* self, Node* node);
void TracePlugin_print_value(TracePlugin* self, Node* node);
void TracePlugin_print_assignment(TracePlugin* self, Node* symbol, Node* value);
bool TracePlugin_is_visible(TracePlugin* self, Node* symbol);

// The default operations (for derived plug-ins).
void trace_plugin_print_symbol(TracePlugin* self, Node* node);
void trace_plugin_print_value(TracePlugin* self, Node* node);
void trace_plugin_print_assignment(TracePlugin* self, Node* symbol, Node* value);
// The symbol or value as printed (through the anonymizer when obfuscating);
// the caller frees the text.
char* trace_plugin_node_to_string(TracePlugin* self, Node* node);

// The steps a dump prints: from `first` up to (excluding) `stop`, numbered
// from `number`.
struct TracePluginRange {
  TraceStep first;
  TraceStep stop;
  int number;
};
TracePluginRange trace_plugin_range(const TracePlugin* self);
OStream* trace_plugin_stream(const TracePlugin* self);

TracePlugin* ExplainerPlugin_create(bool changes_only);
TracePlugin* TablePlugin_create(int style);
TracePlugin* CompactPlugin_create();
TracePlugin* EmptyPlugin_create();

inline constexpr int TRACE_TABLE_TYPE_ROW = 0;
inline constexpr int TRACE_TABLE_TYPE_COLUMN = 1;

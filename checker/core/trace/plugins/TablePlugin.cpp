// The tabular plug-ins: the table with symbols on columns (a row per state,
// input and combinatorial part of each step), the table with symbols on rows
// (a column per part of each step) and the compact table (one row per
// step). Hidden symbols get neither a header nor a cell.
#include <vector>

#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "checker/core/utils/OStream.h"

namespace {

// Prints a trace as tab-separated text in one of three layouts, chosen by which plug-in is created
// and, for the table, by its style. Each action first collects the visible symbols for its section
// masks, then walks the steps of the plug-in's range, evaluating the defines of a step before its
// cells are read when the options show defines. Headers and cells are driven by the same symbol
// lists, which keeps them aligned, and a cell with no value or outside its part becomes a dash.
// The range's stop step is exclusive, and step numbers start from the range's own number.
struct Masks {
  unsigned input;
  unsigned state;
  unsigned comb;
};

// The masks of the compact form and of the table with symbols on columns.
Masks column_masks(const TraceOpt* opts) {
  const bool defines = TraceOpt_show_defines(opts);
  return Masks{defines ? TRACE_MASK_INPUT_PART : TRACE_MASK_INPUT_VARS,
               defines ? TRACE_MASK_STATE_PART : TRACE_MASK_STATE_FROZEN_VARS,
               defines ? TRACE_MASK_STATE_INPUT_DEFINES : 0u};
}

// The order is that of the section iterator. Callers keep the result and use it for headers, cells
// and dash counts alike, so hiding a symbol removes its whole column or row.
std::vector<Node*> visible_symbols(TracePlugin* plugin, unsigned mask) {
  std::vector<Node*> symbols;
  if (mask == 0) return symbols;
  TraceSectionIter iter = Trace_section_iter(plugin->trace, mask);
  Node* symbol = nullptr;
  while (TraceSectionIter_next(&iter, &symbol))
    if (TracePlugin_is_visible(plugin, symbol)) symbols.push_back(symbol);
  return symbols;
}

void print_dashes(OStream* out, size_t n) {
  for (size_t i = 0; i < n; ++i) OStream_printf(out, "-\t");
}

// The value of a symbol at a step, or "-"; followed by sep.
void print_cell(TracePlugin* plugin, TraceStep step, Node* symbol, const char* sep) {
  OStream* out = trace_plugin_stream(plugin);
  Node* value = Trace_step_get_value(plugin->trace, step, symbol);
  if (value != nullptr) {
    plugin->print_symbol(value);
  } else {
    OStream_printf(out, "-");
  }
  OStream_printf(out, "%s", sep);
}

void print_headers(TracePlugin* plugin, const std::vector<Node*>& symbols) {
  for (Node* symbol : symbols) {
    plugin->print_symbol(symbol);
    OStream_printf(trace_plugin_stream(plugin), "\t");
  }
}

class CompactPlugin : public TracePlugin {
 public:
  CompactPlugin() : TracePlugin("TRACE COMPACT PLUGIN - Shows the trace in a compact tabular fashion") {}
  // The plug-in owns itself: the private destructor rules out stack instances and outside deletes,
  // so it must come from new and end here.
  void finalize(void*) override { delete this; }
  int action() override;

 private:
  ~CompactPlugin() override = default;
};

int CompactPlugin::action() {
  OStream* out = trace_plugin_stream(this);
  const Masks masks = column_masks(opts);
  // Columns run inputs, then state, then combinatorial; the header and every row walk this one
  // vector.
  std::vector<Node*> columns = visible_symbols(this, masks.input);
  for (unsigned mask : {masks.state, masks.comb}) {
    std::vector<Node*> more = visible_symbols(this, mask);
    columns.insert(columns.end(), more.begin(), more.end());
  }
  OStream_printf(out, "Steps\\Vars\t");
  print_headers(this, columns);
  OStream_printf(out, "\n");
  const TracePluginRange range = trace_plugin_range(this);
  int k = range.number;
  for (TraceStep step = range.first; step != nullptr && step != range.stop;
       step = Trace_step_next(trace, step), ++k) {
    OStream_printf(out, "Step%d\t", k);
    // Must come before the cells of the row, which read the defines' values from the step.
    if (TraceOpt_show_defines(opts)) Trace_step_evaluate_defines(trace, step);
    for (Node* symbol : columns) print_cell(this, step, symbol, "\t");
    OStream_printf(out, "\n");
  }
  return 0;
}

class TablePlugin : public TracePlugin {
 public:
  explicit TablePlugin(int table_style)
      : TracePlugin(table_style == TRACE_TABLE_TYPE_COLUMN ? "TRACE TABLE PLUGIN - symbols on column"
                                                           : "TRACE TABLE PLUGIN - symbols on row"),
        style(table_style) {}
  void finalize(void*) override { delete this; }
  int action() override { return style == TRACE_TABLE_TYPE_COLUMN ? by_columns() : by_rows(); }

  // Any value other than TRACE_TABLE_TYPE_COLUMN selects the layout with symbols on rows.
  int style;

 private:
  ~TablePlugin() override = default;
  int by_columns();
  int by_rows();
};

int TablePlugin::by_columns() {
  OStream* out = trace_plugin_stream(this);
  const Masks masks = column_masks(opts);
  const std::vector<Node*> state = visible_symbols(this, masks.state);
  const std::vector<Node*> comb = visible_symbols(this, masks.comb);
  const std::vector<Node*> input = visible_symbols(this, masks.input);
  OStream_printf(out, "Name\t");
  print_headers(this, state);
  print_headers(this, comb);
  print_headers(this, input);
  OStream_printf(out, "\n");
  const TracePluginRange range = trace_plugin_range(this);
  int k = range.number;
  for (TraceStep step = range.first; step != nullptr && step != range.stop;
       step = Trace_step_next(trace, step), ++k) {
    if (TraceOpt_show_defines(opts)) Trace_step_evaluate_defines(trace, step);
    if (step != Trace_first_step(trace)) {
      OStream_printf(out, "C%d\t", k);
      print_dashes(out, state.size());
      for (Node* symbol : comb) print_cell(this, step, symbol, "\t");
      print_dashes(out, input.size());
      OStream_printf(out, "\n");
      OStream_printf(out, "I%d\t", k);
      print_dashes(out, comb.size() + state.size());
      for (Node* symbol : input) print_cell(this, step, symbol, "\t");
      OStream_printf(out, "\n");
    }
    OStream_printf(out, "S%d\t", k);
    for (Node* symbol : state) print_cell(this, step, symbol, "\t");
    print_dashes(out, input.size() + comb.size());
    OStream_printf(out, "\n");
  }
  return 0;
}

// Works in two passes, since a row needs one symbol's values at all steps: the first prints the
// header, evaluates defines and records the columns, the second prints a row per symbol.
int TablePlugin::by_rows() {
  enum Part { kComb, kInput, kState };
  // One printed column: the step to read and the only part whose symbols have cells there.
  struct Column {
    TraceStep step;
    Part part;
  };
  OStream* out = trace_plugin_stream(this);
  std::vector<Column> columns;
  OStream_printf(out, "Step\t");
  const TracePluginRange range = trace_plugin_range(this);
  int k = range.number;
  for (TraceStep step = range.first; step != nullptr && step != range.stop;
       step = Trace_step_next(trace, step), ++k) {
    if (TraceOpt_show_defines(opts)) Trace_step_evaluate_defines(trace, step);
    if (step != Trace_first_step(trace)) {
      // Header labels and recorded columns must be added in the same order. Two steps numbered
      // from 1, starting at the trace's first, give S1, C2, I2, S2.
      OStream_printf(out, "C%d\tI%d\t", k, k);
      columns.push_back({step, kComb});
      columns.push_back({step, kInput});
    }
    OStream_printf(out, "S%d\t", k);
    columns.push_back({step, kState});
  }
  OStream_printf(out, "\n");
  // Sets the order of the row groups: state, combinatorial, then input symbols.
  const std::pair<Part, unsigned> parts[] = {{kState, TRACE_MASK_STATE_PART},
                                             {kComb, TRACE_MASK_STATE_INPUT_DEFINES},
                                             {kInput, TRACE_MASK_INPUT_PART}};
  for (const auto& [part, mask] : parts) {
    for (Node* symbol : visible_symbols(this, mask)) {
      print_symbol(symbol);
      OStream_printf(out, "\t");
      for (size_t c = 0; c < columns.size(); ++c) {
        // The last cell takes no tab, so symbol rows end right at the newline, unlike the header
        // row.
        const char* sep = c + 1 < columns.size() ? "\t" : "";
        if (columns[c].part == part) {
          print_cell(this, columns[c].step, symbol, sep);
        } else {
          OStream_printf(out, "-%s", sep);
        }
      }
      OStream_printf(out, "\n");
    }
  }
  return 0;
}

}  // namespace

TracePlugin* CompactPlugin_create() { return new CompactPlugin(); }
TracePlugin* TablePlugin_create(int style) { return new TablePlugin(style); }

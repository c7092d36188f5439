// The XML dump plug-in. A <node> element holds the state of step k and the
// combinatorial and input sections of step k+1, so the writer closes the
// previous node only after writing the next step's transition sections.
// Symbols and values are written with XML escapes.
#include "checker/core/trace/plugins/XmlDumpPlugin.h"

#include <cstdlib>
#include <vector>

#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/utils.h"

namespace {

// Writes a trace as XML, either as a document or as an element for embedding. The action method
// walks the chosen steps and calls print_section for each group of symbols, which gathers the
// visible pairs and prints them through print_assignment. Symbol and value text ends in the
// overridden print_symbol, so escaping and anonymizing happen in one place.
class XmlDumpPlugin : public TracePlugin {
 public:
  explicit XmlDumpPlugin(bool embedded_element)
      : TracePlugin(embedded_element ? "TRACE XML EMBEDDED DUMP PLUGIN - an xml element"
                                     : "TRACE XML DUMP PLUGIN - an xml document"),
        embedded(embedded_element) {}
  void finalize(void*) override { delete this; }
  int action() override;
  void print_symbol(Node* node) override;
  void print_assignment(Node* symbol, Node* value) override;

  bool embedded;

 private:
  ~XmlDumpPlugin() override = default;
  void print_section(TraceStep step, unsigned mask, int tag, int k, bool always = false);
};

void XmlDumpPlugin::print_symbol(Node* node) {
  const CString text(trace_plugin_node_to_string(this, node));
  Utils_print_xml_escaped(text.get(), trace_plugin_stream(this));
}

void XmlDumpPlugin::print_assignment(Node* symbol, Node* value) {
  OStream* out = trace_plugin_stream(this);
  OStream_printf(out, "\t\t\t<%s variable=\"", kTraceXmlTags[TRACE_XML_TAG_VALUE]);
  print_symbol(symbol);
  OStream_printf(out, "\">");
  // The inherited print_value calls print_symbol for each member, so values are escaped too; a
  // null value leaves the element empty.
  print_value(value);
  OStream_printf(out, "</%s>\n", kTraceXmlTags[TRACE_XML_TAG_VALUE]);
}

// Writes one section of a step; unless always, only when it has a visible
// assigned value.
void XmlDumpPlugin::print_section(TraceStep step, unsigned mask, int tag, int k, bool always) {
  if (mask == 0 && !always) return;
  std::vector<std::pair<Node*, Node*>> pairs;
  TraceStepIter iter = Trace_step_iter(trace, step, mask);
  Node* symbol = nullptr;
  Node* value = nullptr;
  // The pairs are gathered first because the opening tag may be written only once a visible one is
  // known to exist. A zero mask never enters the loop.
  while (mask != 0 && TraceStepIter_next(&iter, &symbol, &value))
    if (TracePlugin_is_visible(this, symbol)) pairs.emplace_back(symbol, value);
  if (pairs.empty() && !always) return;
  OStream* out = trace_plugin_stream(this);
  OStream_printf(out, "\t\t<%s id=\"%d\">\n", kTraceXmlTags[tag], k);
  for (const auto& [s, v] : pairs) print_assignment(s, v);
  OStream_printf(out, "\t\t</%s>\n", kTraceXmlTags[tag]);
}

int XmlDumpPlugin::action() {
  OStream* out = trace_plugin_stream(this);
  const bool defines = TraceOpt_show_defines(opts);
  const unsigned state_mask = defines ? TRACE_MASK_STATE_PART : TRACE_MASK_STATE_FROZEN_VARS;
  const unsigned input_mask = defines ? TRACE_MASK_INPUT_PART : TRACE_MASK_INPUT_VARS;
  // A zero mask makes print_section return at once, so combinatorial sections appear only when
  // defines are shown.
  const unsigned comb_mask = defines ? TRACE_MASK_COMBINATORIAL_PART : 0u;
  if (!embedded) OStream_printf(out, "%s\n", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  OStream_printf(out, "<%s type=\"%d\" desc=\"%s\" >\n", kTraceXmlTags[TRACE_XML_TAG_TRACE],
                 Trace_get_type(trace), Trace_get_desc(trace));
  std::vector<int> loops;
  const TracePluginRange range = trace_plugin_range(this);
  int k = range.number;
  for (TraceStep step = range.first; step != nullptr && step != range.stop;
       step = Trace_step_next(trace, step), ++k) {
    // The defines must be evaluated before the sections of this step are read, or their values
    // could be absent from the output.
    if (defines) Trace_step_evaluate_defines(trace, step);
    if (Trace_step_is_loopback(trace, step)) loops.push_back(k);
    print_section(step, comb_mask, TRACE_XML_TAG_COMB, k);
    print_section(step, input_mask, TRACE_XML_TAG_INPUT, k);
    // For steps 1 and 2 the order is: open, state 1, transition sections of 2, close, open, state
    // 2. The first step has no earlier node to close.
    if (step != range.first) OStream_printf(out, "\t</%s>\n", kTraceXmlTags[TRACE_XML_TAG_NODE]);
    OStream_printf(out, "\t<%s>\n", kTraceXmlTags[TRACE_XML_TAG_NODE]);
    // The state section is forced, so each node carries its step number even when no symbol is
    // visible.
    print_section(step, state_mask, TRACE_XML_TAG_STATE, k, true);
  }
  // A node is closed only by the step after it, so the last one is still open here.
  OStream_printf(out, "\t</%s>\n", kTraceXmlTags[TRACE_XML_TAG_NODE]);
  OStream_printf(out, "\t<%s> ", kTraceXmlTags[TRACE_XML_TAG_LOOPS]);
  for (size_t i = 0; i < loops.size(); ++i) {
    // Loop steps 2 and 5 come out as "2 ,5 ", with a space after each number.
    if (i > 0) OStream_printf(out, ",");
    OStream_printf(out, "%d ", loops[i]);
  }
  OStream_printf(out, "</%s>\n", kTraceXmlTags[TRACE_XML_TAG_LOOPS]);
  OStream_printf(out, "</%s>\n", kTraceXmlTags[TRACE_XML_TAG_TRACE]);
  return 0;
}

}  // namespace

TracePlugin* XmlDumpPlugin_create(bool embedded) { return new XmlDumpPlugin(embedded); }

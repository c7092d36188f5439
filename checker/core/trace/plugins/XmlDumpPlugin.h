// The XML dump of traces: a whole document (with the XML declaration) or an
// element to embed in another document. The format is the one the XML trace
// loader (loaders/TraceXmlLoader.h) reads back.
#pragma once

class TracePlugin;

TracePlugin* XmlDumpPlugin_create(bool embedded);

// Element names of the format, shared with the loader, indexed by tag code.
inline constexpr const char* kTraceXmlTags[] = {"counter-example", "node",  "state", "combinatorial",
                                                "input",           "value", "loops"};
enum TraceXmlTag : int {
  TRACE_XML_TAG_INVALID = -1,
  TRACE_XML_TAG_TRACE = 0,
  TRACE_XML_TAG_NODE = 1,
  TRACE_XML_TAG_STATE = 2,
  TRACE_XML_TAG_COMB = 3,
  TRACE_XML_TAG_INPUT = 4,
  TRACE_XML_TAG_VALUE = 5,
  TRACE_XML_TAG_LOOPS = 6,
};

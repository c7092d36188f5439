// The XML trace loader (see TraceXmlLoader.h).
//
// The file is fed to a libxml2 push parser in blocks of 32768 bytes. The
// SAX callbacks track the current element (its tag code doubles as the
// section code), the current time (step number, from 1, advanced by the "id"
// attributes, appending steps as needed) and collect character data of
// <value> and <loops>. Each callback runs under an error catch point of its
// own, so an error raised below (parser, type checker) stops the parser
// cleanly instead of unwinding through libxml2.
#include "checker/core/trace/loaders/TraceXmlLoader.h"

#include <libxml/parser.h>
#include <libxml/SAX2.h>
#include <libxml/xmlerror.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/plugins/XmlDumpPlugin.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/SafeXml.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Turns an XML trace file into a new trace. load creates the trace and a push parser and feeds it
// block by block; the SAX handlers reach the loader through the parser context and call tag_begin,
// characters and tag_end. These share the current section, step, time and text buffers, and a
// value is stored only when its element closes. Once the error flag is set the tag handlers do
// nothing, the read loop ends and the trace is destroyed; otherwise load freezes the trace and
// then marks the collected loop steps.
constexpr int kReadBufferSize = 32768;
// Limits the assignment text that store_value assembles, counting the name, the separator, the
// value and the terminator.
constexpr int kExprBufferSize = 32768;
constexpr const char* kSource = "core/trace/loaders/TraceXmlLoader";

class TraceXmlLoader : public TraceLoader {
 public:
  TraceXmlLoader(const char* name, bool undefined, bool wrong_section)
      : TraceLoader("TRACE XML LOADER"),
        file_name(name),
        halt_on_undefined(undefined),
        halt_on_wrong_section(wrong_section) {}
  // The destructor is private, so an instance must come from new and ends here.
  void finalize(void*) override { delete this; }
  Trace* load(SymbTable* st, NodeSeq* symbols) override;

  // Callbacks (called from the SAX handlers).
  void tag_begin(const char* name, const char** attrs);
  void tag_end(const char* name);
  void characters(const char* text, int len);

  xmlParserCtxtPtr parser = nullptr;
  PellumEnv* env = nullptr;
  std::string file_name;
  // The "variable" attribute of the open value element; its text is also the key under which
  // report_invalid remembers a symbol.
  std::string symbol_buffer;
  std::string text_buffer;
  Trace* trace = nullptr;
  TraceStep step = nullptr;
  // Tag code of the element whose values are being read, or -1 when there is none. store_value
  // compares it with the section where the symbol belongs.
  int section = -1;
  bool error = false;
  // Moves together with step: step is the trace's step number time, and both only go forward.
  int time = 1;
  // Bytes handed to the parser so far: no document holds more steps than
  // bytes, so an id past that count (a hostile one that would append
  // billions of empty steps) is refused.
  long long bytes_fed = 0;
  bool collecting = false;
  // Step numbers wait here until the whole document is read, because a loop may name a step that
  // does not exist yet.
  std::vector<int> loops;
  std::unordered_set<std::string> reported;
  bool halt_on_undefined;
  bool halt_on_wrong_section;

 private:
  ~TraceXmlLoader() override = default;
  StreamMgr* streams() const { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }
  void store_value();
  Node* normalise_symbol(Node* node);
  Node* normalise_value(Node* node);
  void report_invalid(Node* symbol, bool undefined);
  TraceStep step_after(TraceStep s);
  // Runs body under a catch point; an error stops the parser.
  template <class F> void guarded(F&& body);
};

// The code is the index in kTraceXmlTags, which lets report_invalid turn a section back into its
// tag name.
int tag_code(const char* name) {
  const size_t len = std::strlen(name);
  for (int i = 0; i <= TRACE_XML_TAG_LOOPS; ++i)
    if (std::strncmp(name, kTraceXmlTags[i], len) == 0) return i;
  return TRACE_XML_TAG_INVALID;
}

// libxml2 passes names and values alternately with a null at the end, or a null array when the
// element has no attributes.
const char* attribute(const char** attrs, const char* name, size_t significant) {
  for (int i = 0; attrs != nullptr && attrs[i] != nullptr; i += 2)
    if (std::strncmp(attrs[i], name, significant) == 0) return attrs[i + 1];
  return nullptr;
}

// The parser is created with null user data, in which case libxml2 passes the parser context
// itself to the callbacks. The loader is then found in _private.
TraceXmlLoader* loader_of(void* ctx) {
  auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
  return static_cast<TraceXmlLoader*>(parser->_private);
}

void sax_start(void* ctx, const xmlChar* name, const xmlChar** attrs) {
  loader_of(ctx)->tag_begin(reinterpret_cast<const char*>(name),
                            reinterpret_cast<const char**>(attrs));
}
void sax_end(void* ctx, const xmlChar* name) {
  loader_of(ctx)->tag_end(reinterpret_cast<const char*>(name));
}
void sax_characters(void* ctx, const xmlChar* text, int len) {
  loader_of(ctx)->characters(reinterpret_cast<const char*>(text), len);
}

// Parser diagnostics are reported by the loader itself ("At line %d: %s"),
// never printed by the library behind the stream manager's back.
void sax_quiet(void*, const char*, ...) {}

// A return inside the body leaves only the lambda and counts as success here, so paths that refuse
// the input without raising an error must set the flag and stop the parser themselves.
template <class F> void TraceXmlLoader::guarded(F&& body) {
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  if (!ErrorMgr_catch(errmgr, std::forward<F>(body))) {
    error = true;
    xmlStopParser(parser);
  }
}

// The next step may exist already, because store_value can append one for a misplaced value.
// Reusing it keeps the step numbers in line with time.
TraceStep TraceXmlLoader::step_after(TraceStep s) {
  TraceStep next = Trace_step_next(trace, s);
  return next != nullptr ? next : Trace_append_step(trace);
}

void TraceXmlLoader::tag_begin(const char* name, const char** attrs) {
  if (error) return;
  guarded([&] {
    symbol_buffer.clear();
    text_buffer.clear();
    collecting = false;
    const int code = tag_code(name);
    int new_time = time;
    switch (code) {
      case TRACE_XML_TAG_TRACE: {
        if (const char* type = attribute(attrs, "type", 4)) Trace_set_type(trace, std::atoi(type));
        if (const char* desc = attribute(attrs, "desc", 4)) Trace_set_desc(trace, desc);
        break;
      }
      case TRACE_XML_TAG_NODE:
        break;
      case TRACE_XML_TAG_STATE:
      case TRACE_XML_TAG_COMB:
      case TRACE_XML_TAG_INPUT: {
        if (const char* id = attribute(attrs, "id", 2)) {
          // Read wide, so that an id beyond the range of int neither wraps
          // to a valid step nor skips the checks below.
          errno = 0;
          const long long value = std::strtoll(id, nullptr, 10);
          // With 500 bytes fed, id 500 passes and id 501 is refused. An id below the current time
          // can pass here and is caught after the switch.
          if (value > bytes_fed || value < INT_MIN || errno == ERANGE) {
            StreamMgr_print_error(streams(), "Invalid time : <%s> detected in XML File\n", id);
            error = true;
            xmlStopParser(parser);
            return;
          }
          new_time = static_cast<int>(value);
        }
        section = code;
        break;
      }
      case TRACE_XML_TAG_VALUE: {
        collecting = true;
        if (const char* var = attribute(attrs, "variable", 8)) symbol_buffer = var;
        break;
      }
      case TRACE_XML_TAG_LOOPS:
        collecting = true;
        section = TRACE_XML_TAG_LOOPS;
        break;
      default:
        StreamMgr_print_error(streams(), "Invalid TAG : <%s> Encountered in XML File\n", name);
        error = true;
        xmlStopParser(parser);
        return;
    }
    // Time may repeat but not go back: at time 3, an input element with id 3 stays on the same
    // step, while id 2 ends the load.
    if (new_time < time) {
      StreamMgr_print_error(streams(), "Invalid time : <%d> detected in XML File\n", new_time);
      error = true;
      xmlStopParser(parser);
      return;
    }
    // Going from time 2 to id 5 calls step_after three times, so steps 3 and 4 exist even if the
    // file gives them no values.
    while (time < new_time) {
      ++time;
      step = step_after(step);
    }
  });
}

// libxml2 may deliver one run of text in several calls and does not terminate it with a null, so
// the pieces are appended by length.
void TraceXmlLoader::characters(const char* text, int len) {
  if (collecting) text_buffer.append(text, static_cast<size_t>(len));
}

void TraceXmlLoader::tag_end(const char* name) {
  if (error) return;
  guarded([&] {
    switch (tag_code(name)) {
      case TRACE_XML_TAG_TRACE:
      case TRACE_XML_TAG_NODE:
        break;
      case TRACE_XML_TAG_STATE:
      case TRACE_XML_TAG_COMB:
      case TRACE_XML_TAG_INPUT:
        section = -1;
        break;
      case TRACE_XML_TAG_LOOPS: {
        size_t start = 0;
        // The bound includes the size itself so that the piece after the last comma is read: "2,5"
        // gives 2 from position 0 and 5 from position 2, then start is 4 and the loop ends. Empty
        // text yields one piece that converts to 0 and is dropped.
        while (start <= text_buffer.size()) {
          size_t comma = text_buffer.find(',', start);
          if (comma == std::string::npos) comma = text_buffer.size();
          const int n = std::atoi(text_buffer.substr(start, comma - start).c_str());
          if (n > 0) loops.push_back(n);
          start = comma + 1;
        }
        break;
      }
      case TRACE_XML_TAG_VALUE:
        store_value();
        break;
      default:
        error = true;
        ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                "trace_xml_loader_tag_end: unknown tag '%s'\n", name);
    }
    collecting = false;
  });
}

// The symbol table's flat form of a name: x is DOT(null, x), a.b is
// DOT(DOT(null, a), b), a[-1] is ARRAY(DOT(null, a), -1).
Node* TraceXmlLoader::normalise_symbol(Node* node) {
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  MasterNormalizer* norm = PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER);
  if (node == nullptr) return nullptr;
  const int type = node_get_type(node);
  if (type == ATOM || (type == DOT && node_get_left(node) == nullptr)) {
    Node* id = type == ATOM ? node : node_get_right(node);
    return MasterNormalizer_normalize_node(
        norm, NodeMgr_find_node(nodes, DOT, nullptr, MasterNormalizer_normalize_node(norm, id)));
  }
  if (type == DOT || type == ARRAY) {
    Node* right = node_get_right(node);
    // A negative index parses as UMINUS over a number; folding it to one constant gives the same
    // node form as the flat name.
    if (type == ARRAY && right != nullptr && node_get_type(right) == UMINUS)
      right = ExprMgr_unary_minus(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER),
                                  MasterNormalizer_normalize_node(norm, node_get_left(right)));
    // Only the left side is flattened further. For a[2].b the recursion goes from the DOT to the
    // ARRAY and then to a, while b and 2 are just normalised.
    return NodeMgr_find_node(nodes, type, normalise_symbol(node_get_left(node)),
                             MasterNormalizer_normalize_node(norm, right));
  }
  return MasterNormalizer_normalize_node(norm, node);
}

// Values are constants: symbolic constants stay identifiers, negative
// numbers are folded, sets are rebuilt element by element.
Node* TraceXmlLoader::normalise_value(Node* node) {
  if (node == nullptr) return nullptr;
  MasterNormalizer* norm = PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER);
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  switch (node_get_type(node)) {
    case UMINUS:
      return ExprMgr_unary_minus(exprs, normalise_value(node_get_left(node)));
    case UNION:
      return NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), UNION,
                               normalise_value(node_get_left(node)),
                               normalise_value(node_get_right(node)));
    case DOT:
    case ARRAY: {
      Node* name = normalise_symbol(node);
      return name;
    }
    // A plain ATOM comes here and is not wrapped in a DOT, unlike in normalise_symbol, so a
    // symbolic constant keeps its bare form.
    default:
      return MasterNormalizer_normalize_node(norm, node);
  }
}

void TraceXmlLoader::report_invalid(Node* symbol, bool undefined) {
  // Both kinds of problem share this set, so a name reported once as misplaced stays silent
  // afterwards. Only the message is skipped: store_value still drops, moves or refuses the value.
  if (!reported.insert(symbol_buffer).second) return;
  StreamMgr* s = streams();
  // This only picks the word in the message; store_value makes the decision to halt from the same
  // two flags.
  const bool halting = undefined ? halt_on_undefined : halt_on_wrong_section;
  const char* level = halting ? "Error" : "Warning";
  if (undefined) {
    StreamMgr_print_error(s, "%s: undefined symbol '", level);
  } else {
    StreamMgr_print_error(s, "%s: %s '", level,
                          trace_symb_category_to_string(trace_symbol_get_category(trace, symbol)));
  }
  StreamMgr_nprint_error(s, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), "%N", symbol);
  const char* section_name = section >= 0 ? kTraceXmlTags[section] : "none";
  StreamMgr_print_error(s, "' is in section %s (time %d).\n", section_name, time);
  StreamMgr_print_error(s, "(Each symbol is reported only once)\n\n");
}

// Rebuilds the assignment as text and lets the expression parser read it, so names and values
// follow the language's own syntax. The resulting tree is split into symbol and value, and the
// symbol's section in the trace decides which step receives the value.
void TraceXmlLoader::store_value() {
  char text[kExprBufferSize];
  // A comma marks a set of values: x with "3" becomes "x = 3", and x with "1, 2" becomes "x in {
  // 1, 2 }".
  const bool is_set = text_buffer.find(',') != std::string::npos;
  const int n = std::snprintf(text, sizeof text, is_set ? "%s in { %s }" : "%s = %s",
                              symbol_buffer.c_str(), text_buffer.c_str());
  // n is the length the full text needed, not the length written, which is how a cut-off text can
  // be told from a whole one.
  Utils_check_snprintf(n, sizeof text, kSource, __LINE__, "trace_xml_loader_tag_end");
  Node* tree = nullptr;
  if (Parser_read_simple_expr_from_string(env, text, &tree) != 0 || tree == nullptr) {
    // The parser is not stopped here. The flag makes the tag handlers ignore the rest of the
    // block, and load leaves its loop when xmlParseChunk returns.
    error = true;
    return;
  }
  Node* expr = node_get_left(tree);
  // The parser wraps the expression in a list cell or in a CONTEXT node.
  while (expr != nullptr && (node_get_type(expr) == CONS || node_get_type(expr) == CONTEXT))
    expr = node_get_type(expr) == CONS ? node_get_left(expr) : node_get_right(expr);
  // Only the two forms built above are assignments. Text that parses with another operator at the
  // top is refused.
  if (expr == nullptr || (node_get_type(expr) != EQUAL && node_get_type(expr) != SETIN)) {
    error = true;
    return;
  }
  Node* symbol = normalise_symbol(node_get_left(expr));
  Node* value = normalise_value(node_get_right(expr));
  const int found = trace_symbol_get_section(trace, symbol);
  // Section 0 means the trace does not know the symbol. Unless halting was asked for, its value is
  // dropped and loading goes on.
  if (found == 0) {
    report_invalid(symbol, true);
    if (halt_on_undefined) error = true;
    return;
  }
  // Defines of the sections not named below belong to the combinatorial element. The result is a
  // tag code, so it can be compared directly with section.
  int belongs = TRACE_XML_TAG_COMB;
  if (found == TRACE_SECTION_INPUT_VAR || found == TRACE_SECTION_INPUT_DEFINE) {
    belongs = TRACE_XML_TAG_INPUT;
  } else if (found == TRACE_SECTION_FROZEN_VAR || found == TRACE_SECTION_STATE_VAR ||
             found == TRACE_SECTION_STATE_DEFINE) {
    belongs = TRACE_XML_TAG_STATE;
  } else if (found > TRACE_SECTION_STATE_INPUT_NEXT_DEFINE) {
    PELLUM_INVALID_CODE(kSource);
  }
  TraceStep target = step;
  if (belongs != section) {
    report_invalid(symbol, false);
    if (halt_on_wrong_section) {
      error = true;
      return;
    }
    // At time 3, an input or combinatorial symbol found in a state element goes to step 4,
    // appended if needed, and a state symbol found outside a state element goes to step 2. Other
    // mismatches keep the current step.
    if (belongs == TRACE_XML_TAG_INPUT && section == TRACE_XML_TAG_STATE) {
      target = step_after(step);
    } else if (belongs == TRACE_XML_TAG_STATE) {
      target = Trace_step_prev(trace, step);
    } else if (belongs == TRACE_XML_TAG_COMB && section == TRACE_XML_TAG_STATE) {
      target = step_after(step);
    }
  }
  if (!Trace_step_put_value(trace, target, symbol, value)) error = true;
}

Trace* TraceXmlLoader::load(SymbTable* st, NodeSeq* symbols) {
  std::FILE* file = Utils_open_input_file(file_name.c_str(), "r");
  if (file == nullptr) {
    // env is not set yet, so the stream manager comes from the symbol table's environment. Opening
    // the file first means this failure has nothing to undo.
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(SymbTable_get_environment(st), ENV_STREAM_MANAGER),
                          "Cannot open the trace file '%s' (%s)\n", file_name.c_str(), std::strerror(errno));
    return nullptr;
  }
  env = SymbTable_get_environment(st);
  OptsHandler* opts = opt_handler(env);
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  xmlSAXHandler handler;
  // Callbacks left null are skipped by libxml2. The zeroed "initialized" field also selects the
  // SAX1 interface, so startElement and endElement are called, not their namespace-aware forms.
  std::memset(&handler, 0, sizeof handler);
  handler.startElement = sax_start;
  handler.endElement = sax_end;
  handler.characters = sax_characters;
  handler.warning = sax_quiet;
  handler.error = sax_quiet;
  handler.fatalError = sax_quiet;
  parser = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, file_name.c_str());
  if (parser == nullptr) {
    std::fclose(file);
    return nullptr;
  }
  SafeXml_use_options(parser);
  // Must be set before the first xmlParseChunk, since every active callback finds the loader
  // through it.
  parser->_private = this;
  error = false;
  trace = Trace_create(st, "(no description available)", TRACE_TYPE_UNSPECIFIED, symbols, false);
  step = Trace_first_step(trace);
  time = 1;
  bytes_fed = 0;
  collecting = false;
  section = -1;
  reported.clear();
  loops.clear();
  // The line number and the input file name are state shared with the rest of the program. Both
  // are changed for the load and put back before the normal return at the end.
  const int saved_line = pellum_yylineno;
  pellum_yylineno = -1;
  const char* old_input = get_input_file(opts);
  // The name is copied because the old pointer may not survive set_input_file. had_input records
  // whether there was a name at all, which the string cannot show.
  std::string saved_input = old_input != nullptr ? old_input : "";
  const bool had_input = old_input != nullptr;
  set_input_file(opts, file_name.c_str());
  Logger_log_verbose(PellumEnv_get<Logger>(env, ENV_LOGGER), opts, 4, "xml parser ready\n");

  // Becomes true only after the parser has accepted the end of the document, so an early return
  // for a read error, a parse error or a refusal counts as failure.
  bool complete = false;
  SafeXmlGuard guard;
  const bool no_unwind = ErrorMgr_catch(errmgr, [&] {
    std::vector<char> block(kReadBufferSize);
    for (;;) {
      const size_t n = std::fread(block.data(), 1, block.size(), file);
      if (std::ferror(file)) {
        StreamMgr_print_error(streams(), "I/O Error occurred while reading file '%s'\n",
                              file_name.c_str());
        return;
      }
      // Counted before parsing, because tag_begin compares ids with this total while the block is
      // being parsed.
      bytes_fed += static_cast<long long>(n);
      // A file of 40000 bytes comes as 32768 and then 7232 bytes, where end of file is seen and an
      // empty closing chunk follows. A file of exactly 32768 bytes needs a further read, which
      // returns 0 and closes the document through this call.
      const int rc = xmlParseChunk(parser, block.data(), static_cast<int>(n), n == 0 ? 1 : 0);
      if (rc != 0 || error || guard.refused()) return;
      if (n == 0 || std::feof(file)) {
        if (n != 0) {
          // Tell the parser the document ends, so unclosed elements are found.
          if (xmlParseChunk(parser, nullptr, 0, 1) != 0 || error || guard.refused()) return;
        }
        complete = true;
        return;
      }
    }
  });
  if (!no_unwind) complete = false;

  Trace* result = nullptr;
  if (!complete) {
    const xmlError* last = xmlCtxtGetLastError(parser);
    // A refusal by the guard takes precedence over the parser's last error. XML_ERR_USER_STOP is
    // left out because it only records that the loader stopped the parser itself. libxml2 messages
    // end with their own newline, so the second format has none.
    if (guard.refused())
      StreamMgr_print_error(streams(), "At line %d: %s\n",
                            guard.refusal_line() != 0 ? guard.refusal_line() : xmlSAX2GetLineNumber(parser),
                            guard.refusal().c_str());
    else if (last != nullptr && last->message != nullptr && last->code != XML_ERR_USER_STOP)
      StreamMgr_print_error(streams(), "At line %d: %s", last->line, last->message);
    Trace_destroy(trace);
  } else {
    Trace_freeze(trace);
    for (int n : loops) {
      // A loop number beyond the last step finds no step and is ignored.
      TraceStep s = Trace_ith_step(trace, n);
      if (s != nullptr) Trace_step_force_loopback(trace, s);
    }
    result = trace;
  }
  Logger_log_verbose(PellumEnv_get<Logger>(env, ENV_LOGGER), opts, 4, "xml parser reset\n");
  // The trace is now either destroyed or handed to the caller, so the loader must not keep a
  // pointer to it.
  trace = nullptr;
  step = nullptr;
  section = -1;
  error = false;
  // Freed only after the error report, since the last error belongs to the parser context.
  xmlFreeParserCtxt(parser);
  parser = nullptr;
  reported.clear();
  pellum_yylineno = saved_line;
  if (had_input) {
    set_input_file(opts, saved_input.c_str());
  } else {
    reset_input_file(opts);
  }
  std::fclose(file);
  env = nullptr;
  return result;
}

}  // namespace

// The file is not opened until load, so a bad path shows up only there. The name is copied, and
// the caller releases the loader through finalize.
TraceLoader* TraceXmlLoader_create(const char* file_name, bool halt_on_undefined,
                                   bool halt_on_wrong_section) {
  return new TraceXmlLoader(file_name, halt_on_undefined, halt_on_wrong_section);
}

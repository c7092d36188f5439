// Issues of the fault-extension checker, the document checks (stage 1) and
// the issue printers.
#include "safety/core/fault_ext/FeCheck.h"

#include <libxml/parser.h>
#include <libxml/valid.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cinit/ToolIdentity.h"
#include "checker/core/node/Node.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/parserInt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/SafeXml.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils.h"
#include "safety/core/fault_ext/FeNames.h"
#include "safety/core/fault_ext/FeXml.h"

namespace {

// Gathers the problems of a fault-extension document in a FeCheckResult and prints them as text or
// XML. The main check validates the document against a DTD, then looks for repeated names and
// unbound events, then runs the model parser over the expression texts inside the elements. All of
// them report through fe_check_create_issue, which finds the place, builds the traceback and sets
// the flags; an odd kind is an error and an even one a warning. The syntax checks share the
// parser's global state (error list, line counter, parsed tree), so they reset or restore it
// around each text.
constexpr char kSource[] = "core/fault_ext/FeCheck";
// Longest message in characters; buffers are declared one larger for the terminating zero.
constexpr size_t kMessageMax = 4095;

// Uses up the argument list, so a caller must start a new one for each call. A formatting failure
// gives an empty message.
std::string vformat(const char *fmt, va_list args) {
  char buf[kMessageMax + 1];
  const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  if (n < 0)
    return "";
  return buf; // longer messages are cut at 4095 characters
}

std::string cut(std::string text, size_t max) {
  if (text.size() > max)
    text.resize(max);
  return text;
}

// Placement of an element: (file, line).
std::pair<std::string, int> place(FeCheckResult *result, xmlNodePtr element) {
  if (element != nullptr && FeXml_has_prop(element, "lineno")) {
    int line = 0;
    Utils_parse_int(FeXml_get_prop(element, "lineno").c_str(), &line);
    return {result->has_text_file ? result->text_file : "<unknown file>", line};
  }
  return {result->document_file, FeXml_line(element)};
}

// Puts a visible marker in place of an empty value, so a traceback line does not show bare quotes.
std::string attr_or_empty(xmlNodePtr e, const char *name) {
  std::string v = FeXml_get_prop(e, name);
  if (v.empty())
    return std::string("(empty attribute <") + name + ">)";
  return v;
}

// ---------------------------------------------------------------------------
// DTD validation

struct ValidationState {
  // Borrowed; reaches the two callbacks through the validation context's userData.
  FeCheckResult *result;
};

void validity_issue(void *data, int kind, const char *prefix, const char *fmt, va_list args) {
  auto *st = static_cast<ValidationState *>(data);
  std::string msg = vformat(fmt, args);
  // Validation messages end in a newline, which would break the one-line form of the printed
  // issues.
  while (!msg.empty() && msg.back() == '\n')
    msg.pop_back();
  // The callback receives no node, so the element is taken from the error that libxml2 recorded
  // last.
  const xmlError *last = xmlGetLastError();
  xmlNodePtr node =
      last != nullptr && last->node != nullptr ? static_cast<xmlNodePtr>(last->node) : nullptr;
  // Placement and traceback read element attributes, so another kind of node is dropped and the
  // issue falls back to the document file.
  if (node != nullptr && node->type != XML_ELEMENT_NODE)
    node = nullptr;
  // The message is passed as an argument and not as the format, since it may contain percent signs
  // of its own.
  fe_check_create_issue(st->result, kind, node, "%s%s", prefix, msg.c_str());
}

void on_validity_error(void *data, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // Kind 11 is odd and so counts as an error; the warning callback below passes 2, which is even.
  validity_issue(data, 11, "DTD Error: ", fmt, args);
  va_end(args);
}

void on_validity_warning(void *data, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  validity_issue(data, 2, "DTD Warning: ", fmt, args);
  va_end(args);
}

// The DTD to validate against: the -p directory's fe.dtd, else the library
// directory's fe.dtd when there is one, else the built-in text.
xmlDtdPtr load_dtd(PellumEnv *env) {
  std::string dir;
  bool required = false;
  // A directory set in the environment is binding, while the library directory is only a first
  // choice before the built-in text.
  if (PellumEnv_has_value(env, FE_CHECK_DTD_PATH)) {
    dir = static_cast<const char *>(PellumEnv_get_value(env, FE_CHECK_DTD_PATH));
    required = true;
  } else {
    const CString lib(PellumCore_get_library_path());
    if (lib != nullptr) dir = lib.get();
  }
  const std::string path = dir + "/" + "fe.dtd";
  // The test for an empty directory avoids probing /fe.dtd at the file system's root. A file that
  // is readable but cannot be parsed gives null, with no fallback to the built-in text; validate
  // reports that.
  if (!dir.empty() && access(path.c_str(), R_OK) == 0)
    return SafeXml_parse_dtd_file(path.c_str());
  // The report unwinds out of the whole check, so a directory given with -p does not fall through
  // to the built-in DTD. The guard in fe_load_document frees the document on the way.
  if (required)
    ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                          "Unable to find 'fe.dtd' in path '%s'\n", path.c_str());
  return SafeXml_parse_dtd_text(kFeDtd, std::strlen(kFeDtd));
}

void validate(PellumEnv *env, xmlDocPtr doc, FeCheckResult *result) {
  xmlDtdPtr dtd = load_dtd(env);
  // Being unable to validate is itself recorded as an error, so the document is not accepted
  // unchecked.
  if (dtd == nullptr) {
    fe_check_create_issue(result, 11, nullptr, "DTD Error: %s",
                          "the DTD 'fe.dtd' cannot be parsed");
    return;
  }
  xmlValidCtxtPtr ctxt = xmlNewValidCtxt();
  if (ctxt == nullptr) {
    // The DTD belongs to this function, so this early return has to free it too.
    xmlFreeDtd(dtd);
    fe_check_create_issue(result, 11, nullptr, "DTD Error: %s", "no validation context");
    return;
  }
  // Lives on the stack and is used by the callbacks, so it must stay in scope until the validation
  // call has returned.
  ValidationState st{result};
  ctxt->userData = &st;
  ctxt->error = on_validity_error;
  ctxt->warning = on_validity_warning;
  {
    SafeXmlGuard guard; // validation never loads anything either
    // The return value is not needed, because each problem arrives through the callbacks.
    xmlValidateDtd(ctxt, doc, dtd);
  }
  xmlFreeValidCtxt(ctxt);
  xmlFreeDtd(dtd);
}

// ---------------------------------------------------------------------------
// Unique names and bindings

void check_unique(FeCheckResult *result, const std::vector<xmlNodePtr> &elements,
                  const char *attribute, const char *fmt) {
  std::set<std::string> seen;
  for (xmlNodePtr e : elements) {
    // An element without the attribute is skipped, so several unnamed elements do not count as
    // repeats of each other.
    if (!FeXml_has_prop(e, attribute))
      continue;
    const std::string v = FeXml_get_prop(e, attribute);
    // The first use of a value is accepted and each later one reported: for the names a, b, a, a
    // there are two issues, placed at the third and fourth elements. The format must take exactly
    // one string.
    if (!seen.insert(v).second)
      fe_check_create_issue(result, 3, e, fmt, v.c_str());
  }
}

void check_names(xmlNodePtr root, FeCheckResult *result) {
  if (!FeXml_is(root, "fault_extension"))
    return; // the DTD reports it
  // Modules, fault models and common causes are compared across the whole document, whereas fault
  // modes and events are compared within their own parent.
  const auto nces = FeXml_path(root, {"extensions", "nominal_component_extensions"});
  check_unique(result, nces, "module", "Redeclation of nominal component extension '%s'");
  const auto fms = FeXml_path(
      root, {"extensions", "nominal_component_extensions", "fault_models", "fault_model"});
  check_unique(result, fms, "name", "Redeclation of Fault Model '%s'");
  check_unique(result, FeXml_path(root, {"common_causes", "cause"}), "name",
               "Redeclaration of common cause '%s'");
  // One call per fault model, each with a fresh set, so two models may both have a mode named
  // "stuck".
  for (xmlNodePtr fm : fms)
    check_unique(result, FeXml_path(fm, {"fault_modes", "fault_mode"}), "name",
                 "Redeclation of fault mode '%s'");
  // The same name may be declared again under a different "events" element.
  for (xmlNodePtr events : FeXml_descendants(root, "events"))
    check_unique(result, FeXml_path(events, {"event"}), "name", "Redeclation of event '%s'");
  for (xmlNodePtr ev : FeXml_descendants(root, "event")) {
    // The value is compared without regard to case, so "Yes" counts as well. Kind 13 is odd, which
    // makes an unbound connected event an error.
    if (Utils_strcasecmp(FeXml_get_prop(ev, "connected").c_str(), "yes") == 0 &&
        !FeXml_has_prop(ev, "binds"))
      fe_check_create_issue(result, 13, ev, "Connected event '%s' has no defined binding",
                            FeXml_get_prop(ev, "name").c_str());
  }
}

// ---------------------------------------------------------------------------
// Syntax of the expression texts

void add_parsing_errors(PellumEnv *env, FeCheckResult *result, int kind, const char *section_fmt,
                        int offset, xmlNodePtr element) {
  // Turns each entry of the parser's error list into an issue of its own. The offset is subtracted
  // from the parser's line number; check_text passes 0 because it restarts the line counter
  // itself.
  for (Node *l = Parser_get_syntax_errors_list(env); l != nullptr; l = cdr(l)) {
    const char *file = nullptr;
    const char *token = nullptr;
    const char *message = nullptr;
    int line = 0;
    parser_error_get_fields(car(l), &file, &line, &token, &message);
    char text[kMessageMax + 1];
    std::snprintf(text, sizeof text, "%s at token '%s' in line %d",
                  message != nullptr ? message : "", token != nullptr ? token : "", line - offset);
    fe_check_create_issue(result, kind, element, section_fmt, text);
  }
}

using Reader = int (*)(PellumEnv *, const char *, Node **);

void check_text(PellumEnv *env, FeCheckResult *result, xmlNodePtr element, const std::string &text,
                Reader reader, const char *section_fmt) {
  // An empty text is accepted without being parsed; whether the element may be empty is not
  // decided here.
  if (text.empty())
    return;
  // The error list is kept in the environment across calls, so without this reset the errors of an
  // earlier text would be reported again for this one.
  Parser_reset_syntax_errors(env);
  // Lines of a text are counted from 1, as in the document's element.
  pellum_yylineno = 1;
  Node *tree = nullptr;
  // Starts as failed, because a reader that unwinds through the error manager never assigns it.
  // Both a normal return and a zero status are needed to pass; the tree itself is not used.
  int failed = 1;
  const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                        [&] { failed = reader(env, text.c_str(), &tree); });
  if (completed && failed == 0)
    return;
  const size_t before = result->issues.size();
  add_parsing_errors(env, result, 5, section_fmt, 0, element);
  // The reader can fail without leaving an entry in the list. The count taken before shows this,
  // and a general issue is added so that the failure is not lost.
  if (result->issues.size() == before)
    fe_check_create_issue(result, 5, element, section_fmt, "syntax error");
}

// A raw text as a model file after "MODULE main".
void check_raw(PellumEnv *env, FeCheckResult *result, xmlNodePtr element) {
  const std::string text = FeXml_node_text(element);
  if (text.empty())
    return;
  char *made = nullptr;
  std::FILE *f = Utils_open_temp_file_in_dir(nullptr, "fe_raw_XXXXXX", &made);
  // Takes over the generated path, which is needed twice more: to parse the file and to remove it.
  const CString name(made);
  if (f == nullptr) {
    fe_check_create_issue(result, 5, element, "Raw section contents error: %s",
                          "cannot create a temporary file");
    return;
  }
  // The parser entry used here reads a whole model file, so the fragment gets a module header in
  // front of it.
  std::fputs("MODULE main\n", f);
  std::fwrite(text.data(), 1, text.size(), f);
  // Must be closed before parsing, since the parser opens the file by name and would not see text
  // still in the buffer.
  std::fclose(f);
  // The global tree may belong to a model that is already loaded; parsing the fragment must not
  // leave its own tree there.
  Node *saved = parsed_tree;
  Parser_reset_syntax_errors(env);
  int failed = 1;
  const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                        [&] { failed = Parser_parse_model_file(env, name.get()); });
  // The tree is restored and the file removed before the outcome is looked at, so both happen on
  // success, on failure and after an unwound parse.
  parsed_tree = saved;
  std::remove(name.get());
  if (completed && failed == 0)
    return;
  const size_t before = result->issues.size();
  add_parsing_errors(env, result, 5, "Raw section contents error: %s", 2, element);
  if (result->issues.size() == before)
    fe_check_create_issue(result, 5, element, "Raw section contents error: %s", "syntax error");
}

void check_syntax(PellumEnv *env, xmlNodePtr root, FeCheckResult *result) {
  // Entering and during, in document order.
  const std::vector<xmlNodePtr> all = FeXml_descendants(root, {"entering", "during"});
  // Each kind of element is read with the parser entry for its own grammar: here a next-state
  // expression, below an identifier for triggers, a simple expression for guards and inputs, and a
  // type for outputs. Issues thus come grouped by kind of element and not in overall document
  // order.
  for (xmlNodePtr e : all)
    check_text(env, result, e, FeXml_node_text(e), Parser_read_next_expr_from_string,
               "Entering/during section contents error: %s");
  for (xmlNodePtr e : FeXml_descendants(root, "raw"))
    check_raw(env, result, e);
  for (xmlNodePtr e : FeXml_descendants(root, "trigger"))
    check_text(env, result, e, FeXml_node_text(e), Parser_read_compid_from_string,
               "Trigger section contents error: %s");
  for (xmlNodePtr e : FeXml_descendants(root, "guard"))
    check_text(env, result, e, FeXml_node_text(e), Parser_read_simple_expr_from_string,
               "Guard section contents error: %s");
  // Inputs and outputs carry their text in an attribute, "value" or "type", and not in the
  // element's contents.
  for (xmlNodePtr e : FeXml_descendants(root, "input"))
    check_text(env, result, e, FeXml_get_prop(e, "value"), Parser_read_simple_expr_from_string,
               "Input section contents error: %s");
  for (xmlNodePtr e : FeXml_descendants(root, "output"))
    check_text(env, result, e, FeXml_get_prop(e, "type"), Parser_read_type_from_string,
               "Output_Type section contents error: %s");
}

// ---------------------------------------------------------------------------
// Printers

void print_text(FeCheckResult *, const FeCheckIssue &issue, OStream *out) {
  const bool error = (issue.kind & 1) != 0;
  // The traceback is empty for issues without an element and for elements with no ancestor worth
  // naming; the heading is then left out.
  if (!issue.context.empty()) {
    OStream_printf(out, "[%s %s:%d] %s\n  Complete %s traceback:\n%s\n",
                   error ? "ERROR" : "WARNING", issue.file.c_str(), issue.line,
                   issue.message.c_str(), error ? "error" : "warning", issue.context.c_str());
  } else {
    OStream_printf(out, "[%s %s:%d] %s\n", error ? "ERROR" : "WARNING", issue.file.c_str(),
                   issue.line, issue.message.c_str());
  }
}

// The text with the XML markup characters escaped, so that messages quoting
// expressions ("a & b", "x < 3") keep the result well-formed; quotes only
// in attribute values.
std::string xml_escaped(const std::string &text, bool attribute) {
  // The result is built character by character from the original text, so an ampersand that
  // belongs to an inserted escape is not escaped a second time.
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '\'':
      out += attribute ? "&apos;" : "'";
      break;
    case '"':
      out += attribute ? "&quot;" : "\"";
      break;
    default:
      out += c;
    }
  }
  return out;
}

void print_xml(FeCheckResult *, const FeCheckIssue &issue, OStream *out) {
  const char *word = (issue.kind & 1) != 0 ? "error" : "warning";
  // The file name stands between single quotes, so it is escaped as an attribute. The traceback is
  // not written in this format.
  OStream_printf(out, "<%s file='%s' lineno='%d'>\n", word, xml_escaped(issue.file, true).c_str(),
                 issue.line);
  OStream_printf(out, "%s\n", xml_escaped(issue.message, false).c_str());
  OStream_printf(out, "</%s>\n", word);
}

} // namespace

// Reads the two file names that placement relies on: the document's own, and the text file named
// by "fei_txt" on the root. A null document leaves both at their defaults.
FeCheckResult::FeCheckResult(xmlDocPtr doc) : document(doc) {
  if (doc != nullptr && doc->URL != nullptr)
    document_file = reinterpret_cast<const char *>(doc->URL);
  xmlNodePtr root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
  if (root != nullptr && FeXml_has_prop(root, "fei_txt")) {
    text_file = FeXml_get_prop(root, "fei_txt");
    has_text_file = true;
  }
}

FeCheckResult *FeCheckResult_create(xmlDocPtr doc) { return new FeCheckResult(doc); }
// Null is accepted, which fe_load_doc relies on when parsing failed before a result was made.
void FeCheckResult_destroy(FeCheckResult *self) { delete self; }

FeCheckIssue &fe_check_create_issue(FeCheckResult *result, int kind, xmlNodePtr element,
                                    const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string message = vformat(fmt, args);
  va_end(args);
  auto [file, line] = place(result, element);
  // Without an element there is no traceback to build.
  std::string context = element != nullptr ? fe_get_context_list_string_repr(result, element) : "";
  // The low bit decides: 3, 5, 11 and 13 set the error flag, 2 sets the warning flag. Callers read
  // these flags to accept or refuse the document.
  if ((kind & 1) != 0) {
    result->has_errors = true;
  } else {
    result->has_warnings = true;
  }
  // The issue holds plain text and no node, so it can still be printed after the document has been
  // freed, as happens when a check fails during a load.
  result->issues.push_back({kind, file, line, context, message});
  return result->issues.back();
}

std::string fe_get_context_list_string_repr(FeCheckResult *result, xmlNodePtr element) {
  std::string text;
  // Starts at the parent, so the element itself is not listed, and goes outwards until it leaves
  // the elements. For a guard the transition comes first and the fault extension last.
  for (xmlNodePtr a = element->parent; a != nullptr && a->type == XML_ELEMENT_NODE; a = a->parent) {
    std::string d;
    if (FeXml_is(a, "fault_model")) {
      d = "fault model '" + attr_or_empty(a, "name") + "'";
    } else if (FeXml_is(a, "fault_mode")) {
      d = "fault mode '" + attr_or_empty(a, "name") + "'";
    } else if (FeXml_is(a, "nominal_component_extensions")) {
      d = "extension of '" + attr_or_empty(a, "module") + "'";
    } else if (FeXml_is(a, "fault_extension")) {
      d = "fault extension '" + attr_or_empty(a, "name") + "' of '" + attr_or_empty(a, "smv_file") +
          "'";
    } else if (FeXml_is(a, "local_dynamics_model")) {
      d = "local dynamics '" + attr_or_empty(a, "name") + "'";
    } else if (FeXml_is(a, "transition")) {
      d = "transition from '" + attr_or_empty(a, "from") + "' to '" + attr_or_empty(a, "to") + "'";
    } else if (FeXml_is(a, "event")) {
      d = "event '" + attr_or_empty(a, "name") + "'";
    } else if (FeXml_is(a, "cause")) {
      d = "cause '" + attr_or_empty(a, "name") + "'";
    } else if (FeXml_is(a, "global_dynamics_model")) {
      d = "in global dynamics";
    } else if (FeXml_is(a, "cc_module")) {
      d = "cause module '" + attr_or_empty(a, "name") + "'";
    } else {
      // Plain containers add nothing; so do elements the document format
      // does not have (the DTD reports those).
      continue;
    }
    auto [file, line] = place(result, a);
    // The description is limited to 1023 characters and the whole line to 2047, so a single long
    // name cannot fill the traceback.
    text += cut("  `- [" + file + ":" + std::to_string(line) + "] " + cut(d, 1023) + "\n", 2047);
  }
  // The outermost ancestors were added last, so they are the first to be lost when the text is too
  // long.
  return cut(text, 4095);
}

FeCheckResult *fe_check_against_dtd(PellumEnv *env, xmlDocPtr doc, FeCheckResult *result) {
  // A result created here is known to the caller only through the return value.
  if (result == nullptr)
    result = FeCheckResult_create(doc);
  validate(env, doc, result);
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (root == nullptr)
    return result;
  // Runs even if validation found errors, as do the syntax checks, so one call reports everything
  // these stages can find.
  check_names(root, result);
  check_syntax(env, root, result);
  return result;
}

int FeCheckResultPrinterType_from_string(const char *text) {
  if (text == nullptr)
    return FE_CHECK_PRINTER_NONE;
  // The comparison is exact: "XML" in capitals is not a format and gives FE_CHECK_PRINTER_NONE.
  if (std::strcmp(text, "text") == 0)
    return FE_CHECK_PRINTER_TEXT;
  if (std::strcmp(text, "xml") == 0)
    return FE_CHECK_PRINTER_XML;
  return FE_CHECK_PRINTER_NONE;
}

const char *FeCheckResultPrinterType_to_string(int type) {
  switch (type) {
  case FE_CHECK_PRINTER_NONE:
    // There is no word for this value, so a caller has to expect null.
    return nullptr;
  case FE_CHECK_PRINTER_TEXT:
    return "text";
  case FE_CHECK_PRINTER_XML:
    return "xml";
  default:
    PELLUM_INVALID_CODE(kSource);
  }
}

int FeCheckResult_print(PellumEnv * /*env*/, FeCheckResult *result, int type, OStream *out) {
  const bool xml = type == FE_CHECK_PRINTER_XML;
  // FE_CHECK_PRINTER_NONE is not accepted here; fe_load_doc turns it away before it loads
  // anything.
  if (!xml && type != FE_CHECK_PRINTER_TEXT)
    PELLUM_INVALID_CODE(kSource);
  if (xml) {
    // The declaration and the outer element are written even when there are no issues, so the
    // output is a complete document in that case too.
    OStream_printf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    OStream_printf(out, "<fe_check_result xmlns=\"http://vantor.dev/schemas/fe_check_result\">\n");
  }
  for (const FeCheckIssue &issue : result->issues)
    (xml ? print_xml : print_text)(result, issue, out);
  if (xml)
    OStream_printf(out, "</%s>\n", "fe_check_result");
  return 0;
}

// Reading XML files without reaching outside them (see SafeXml.h).
//
// libxml2 asks one process-wide entity loader for every resource outside the
// text it parses; the guard swaps in a loader that answers every request with
// nothing and notes the name. The files themselves are read here and handed
// to the parser as memory, so the loader never has to tell the document
// apart from what the document refers to.
//
// A reference to an entity that no declaration the parser has seen defines is
// refused as well. libxml2 takes it for an error only when the document has
// no external DTD subset; with one (not read here) it only warns and drops
// the reference, so "fm&undefined;2" would reach a reader as "fm2". Every
// context that gets the safe options asks its entities through
// `lookup_entity`, which notes a name that nothing defines.
#include "checker/core/utils/SafeXml.h"
#include "checker/core/utils/utils.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct GuardState {
  int depth = 0;
  xmlExternalEntityLoader previous = nullptr;
  bool refused = false;
  std::string first_refused;
  bool undefined_entity = false; // the first refusal was an undefined entity
  int refused_line = 0;          // its line, 0 when unknown
  // The context that got the safe options last: its entity store and line.
  xmlParserCtxtPtr current = nullptr;
};

GuardState &state() {
  static GuardState s;
  return s;
}

xmlParserInputPtr refuse_resource(const char *url, const char *id, xmlParserCtxtPtr) {
  GuardState &s = state();
  if (!s.refused) {
    s.refused = true;
    s.first_refused = url != nullptr ? url : id != nullptr ? id : "";
  }
  return nullptr;
}

// The parser's entity lookup: the document's own declarations when the
// parser keeps them (its user data is the context itself), otherwise none;
// a name found nowhere is refused.
xmlEntityPtr lookup_entity(void *user, const xmlChar *name) {
  GuardState &s = state();
  if (s.current != nullptr && user == s.current) {
    if (xmlEntityPtr found = xmlSAX2GetEntity(user, name))
      return found;
  }
  if (!s.refused) {
    s.refused = true;
    s.undefined_entity = true;
    s.first_refused = name != nullptr ? reinterpret_cast<const char *>(name) : "";
    s.refused_line = s.current != nullptr ? xmlSAX2GetLineNumber(s.current) : 0;
  }
  return nullptr;
}

// Blank or NUL bytes a file may start with before its first other byte.
constexpr std::size_t kMaxLeadingBlanks = std::size_t(1) << 20;

// The whole file, unless it cannot be an XML document: more than
// kMaxLeadingBlanks blank or NUL bytes before anything else (a UTF-16 text
// has NUL bytes, but among others) end the reading, so that /dev/zero or a
// huge blank file is refused without being buffered; so does a file past
// 2 GiB. `why` says which.
bool read_whole_file(const char *file, std::vector<char> &bytes, std::string *why) {
  std::FILE *in = file != nullptr ? Utils_open_input_file(file, "rb") : nullptr;
  if (in == nullptr) {
    *why = "cannot read the file";
    return false;
  }
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
  char block[8192];
  std::size_t leading = 0;  // blank bytes before the first other one
  bool content = false;
  bool ok = true;
  for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) {
    for (size_t i = 0; i < n && !content; ++i) {
      content = !blank(block[i]);
      leading += content ? 0 : 1;
    }
    if (leading > kMaxLeadingBlanks) {
      *why = "no markup in the first 1 MiB of the file: it is not an XML document";
      ok = false;
      break;
    }
    if (bytes.size() + n > static_cast<std::size_t>(INT_MAX)) {
      *why = "the file is larger than 2 GiB";
      ok = false;
      break;
    }
    bytes.insert(bytes.end(), block, block + n);
  }
  if (ok && std::ferror(in) != 0) {
    *why = "cannot read the file";
    ok = false;
  }
  std::fclose(in);
  return ok;
}

std::string trimmed(const char *message) {
  std::string text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

} // namespace

SafeXmlGuard::SafeXmlGuard() {
  GuardState &s = state();
  if (s.depth++ == 0) {
    s.refused = false;
    s.undefined_entity = false;
    s.refused_line = 0;
    s.first_refused.clear();
    s.previous = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(refuse_resource);
  }
}

SafeXmlGuard::~SafeXmlGuard() {
  GuardState &s = state();
  if (--s.depth == 0) {
    xmlSetExternalEntityLoader(s.previous);
    s.current = nullptr;
  }
}

bool SafeXmlGuard::refused() const { return state().refused; }

std::string SafeXmlGuard::refusal() const {
  const GuardState &s = state();
  if (!s.refused)
    return "";
  if (s.undefined_entity)
    return "Entity '" + s.first_refused + "' not defined";
  return "external entity '" + s.first_refused + "' is not read";
}

int SafeXmlGuard::refusal_line() const { return state().refused ? state().refused_line : 0; }

void SafeXml_use_options(xmlParserCtxtPtr ctxt) {
  if (ctxt == nullptr)
    return;
  xmlCtxtUseOptions(ctxt, kSafeXmlParseOptions);
  if (ctxt->sax != nullptr)
    ctxt->sax->getEntity = lookup_entity;
  state().current = ctxt;
}

xmlDocPtr SafeXml_read_file(const char *file, std::string *why) {
  std::vector<char> bytes;
  std::string unread;
  if (!read_whole_file(file, bytes, &unread)) {
    if (why != nullptr) *why = unread;
    return nullptr;
  }
  SafeXmlGuard guard;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) {
    if (why != nullptr)
      *why = "cannot create the XML parser";
    return nullptr;
  }
  SafeXml_use_options(ctxt);
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), file,
                                    nullptr, kSafeXmlParseOptions);
  std::string reason;
  if (guard.refused()) {
    reason = guard.refusal();
  } else if (doc == nullptr) {
    const xmlError *err = xmlCtxtGetLastError(ctxt);
    reason = err != nullptr && err->message != nullptr ? trimmed(err->message)
                                                       : "not a well-formed XML document";
  }
  state().current = nullptr;
  xmlFreeParserCtxt(ctxt);
  if (!reason.empty()) {
    if (doc != nullptr)
      xmlFreeDoc(doc);
    if (why != nullptr)
      *why = reason;
    return nullptr;
  }
  return doc;
}

xmlDtdPtr SafeXml_parse_dtd_text(const char *text, std::size_t length) {
  if (text == nullptr)
    return nullptr;
  SafeXmlGuard guard;
  xmlParserInputBufferPtr buffer =
      xmlParserInputBufferCreateMem(text, static_cast<int>(length), XML_CHAR_ENCODING_NONE);
  if (buffer == nullptr)
    return nullptr;
  // The buffer belongs to the DTD parser from here on, also on failure.
  xmlDtdPtr dtd = xmlIOParseDTD(nullptr, buffer, XML_CHAR_ENCODING_NONE);
  if (dtd != nullptr && guard.refused()) {
    xmlFreeDtd(dtd);
    return nullptr;
  }
  return dtd;
}

xmlDtdPtr SafeXml_parse_dtd_file(const char *path) {
  std::vector<char> bytes;
  std::string unread;
  if (!read_whole_file(path, bytes, &unread)) return nullptr;
  return SafeXml_parse_dtd_text(bytes.data(), bytes.size());
}

// Reading XML files without reaching outside them.
//
// Every XML file the system reads (XML traces, task files, fault-extension
// documents and the fault-extension DTD) is parsed with one set of options
// and under one guard:
// - character, predefined and internal entities are substituted, so that
//   "&amp;" in an attribute reaches the reader as "&";
// - nothing is fetched from the network;
// - no external resource is loaded: while a `SafeXmlGuard` lives, libxml2's
//   entity loader refuses every request (external general and parameter
//   entities, external DTD subsets) and records the first name it
//   refused, so that the reader fails with a message instead of reading (and
//   echoing) another file;
// - a reference to an entity that nothing in the document declares is
//   refused too ("Entity 'NAME' not defined"), also when the document names
//   an external DTD subset (which is never read, so it cannot define it).
// A format's own DTD is read by its reader from a file it names itself and
// parsed from memory (`SafeXml_parse_dtd_file`), so validation against it
// keeps working under the guard.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <string>

// The parser options of every XML read: entities substituted (the external
// ones are refused by the guard's loader), no network, no libxml2 messages
// (readers report errors themselves).
constexpr int kSafeXmlParseOptions =
    XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Installs, for its lifetime, an entity loader that refuses every external
// resource; the previous loader comes back when the outermost guard ends.
// Guards nest; the refusal record is shared by the nested guards and cleared
// when an outermost guard starts.
class SafeXmlGuard {
public:
  SafeXmlGuard();
  ~SafeXmlGuard();
  SafeXmlGuard(const SafeXmlGuard &) = delete;
  SafeXmlGuard &operator=(const SafeXmlGuard &) = delete;

  // Whether a resource was refused since the outermost guard started.
  bool refused() const;
  // The message for the first refused resource ("" when none was refused):
  // "external entity 'NAME' is not read", or "Entity 'NAME' not defined" for
  // a reference to an entity that nothing declares.
  std::string refusal() const;
  // The line of the document where an undefined entity was met (0 when not
  // known, or for other refusals).
  int refusal_line() const;
};

// Sets the options on a parser context (push parsers made by the caller) and
// makes it refuse references to undefined entities. Until the outermost guard
// ends, this context is the one whose line the refusal records.
void SafeXml_use_options(xmlParserCtxtPtr ctxt);

// Reads and parses an XML file with the options under a guard. The document
// (its URL is the file name), or null when the file cannot be read, is not
// well-formed or refers to an external resource; then *why (when given) holds
// the reason: "cannot read the file", the parser's message, or the refusal.
xmlDocPtr SafeXml_read_file(const char *file, std::string *why = nullptr);

// Parses a DTD held in memory, under a guard: null when it does not parse or
// refers to an external resource.
xmlDtdPtr SafeXml_parse_dtd_text(const char *text, std::size_t length);
// Reads a DTD file into memory and parses it as SafeXml_parse_dtd_text does;
// null also when the file cannot be read.
xmlDtdPtr SafeXml_parse_dtd_file(const char *path);

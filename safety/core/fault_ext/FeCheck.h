// The fault-extension checker: the issues (errors and warnings) found in a
// fault-extension document, the document checks (DTD validation, unique
// names, bindings of connected events, syntax of every expression text) and
// the semantic checks against the nominal model, and the text and XML
// printers of the issues.
//
// An issue is placed at an element: at the element's "lineno" in the root's
// "fei_txt" file when the element has a lineno, else at its line in the XML
// file; its context lists the enclosing fault models, fault modes,
// extensions, transitions, events and causes, innermost first.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <libxml/tree.h>

#include <string>
#include <vector>

class OStream;
class HrcNode;
class FeMaps;

struct FeCheckIssue {
  int kind; // bit 0 set: error, clear: warning
  std::string file;
  int line;
  std::string context; // empty: none
  std::string message;
};

class FeCheckResult {
public:
  explicit FeCheckResult(xmlDocPtr doc);
  std::string document_file;
  std::string text_file;
  bool has_text_file = false;
  std::vector<FeCheckIssue> issues;
  bool has_errors = false;
  bool has_warnings = false;
  xmlDocPtr document; // not owned
};

enum FeCheckResultPrinterType {
  FE_CHECK_PRINTER_NONE = 0,
  FE_CHECK_PRINTER_TEXT = 1,
  FE_CHECK_PRINTER_XML = 2
};

FeCheckResult *FeCheckResult_create(xmlDocPtr doc);
void FeCheckResult_destroy(FeCheckResult *self);
inline bool FeCheckResult_has_errors(const FeCheckResult *self) { return self->has_errors; }
inline bool FeCheckResult_has_warnings(const FeCheckResult *self) { return self->has_warnings; }
inline bool FeCheckResult_has_issues(const FeCheckResult *self) {
  return self->has_errors || self->has_warnings;
}

// Adds an issue (printf-style message of at most 4095 characters) placed at
// the element (may be null).
FeCheckIssue &fe_check_create_issue(FeCheckResult *result, int kind, xmlNodePtr element,
                                    const char *fmt, ...) __attribute__((format(printf, 4, 5)));
// The context text of an element: one line per named ancestor.
std::string fe_get_context_list_string_repr(FeCheckResult *result, xmlNodePtr element);

// Stage 1: the DTD (directory "fe_check_dtd_file_path" when set, else the
// library directory's "fe.dtd" when present, else the built-in DTD), unique
// names, connected-event bindings and expression syntax. A DTD directory that
// lacks "fe.dtd" raises the user error "Unable to find 'fe.dtd' in path
// '%s'\n" through the error manager.
FeCheckResult *fe_check_against_dtd(PellumEnv *env, xmlDocPtr doc, FeCheckResult *result);
// Stage 2: the document against the module hierarchy.
FeCheckResult *FeCheck_check_semantics(PellumEnv *env, HrcNode *root, FeMaps *maps,
                                       FeCheckResult *result);

// "text" 1, "xml" 2, anything else 0.
int FeCheckResultPrinterType_from_string(const char *text);
const char *FeCheckResultPrinterType_to_string(int type);
// Prints every issue (warnings included) in the format; 0.
int FeCheckResult_print(PellumEnv *env, FeCheckResult *result, int type, OStream *out);

// The built-in DTD of fault-extension documents.
extern const char kFeDtd[];

// Environment key of the DTD directory given to fe_load_doc with -p.
#define FE_CHECK_DTD_PATH "fe_check_dtd_file_path"

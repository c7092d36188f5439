// Private parts of the start-up spine shared by its files: the command-line
// flag records and the tool identity record that owns them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "checker/core/cinit/Cmdline.h"
#include "checker/core/cinit/ToolIdentity.h"

namespace cinit {

// One registered command-line flag.
struct CmdlineFlag {
  std::string name;                   // with the leading "-"
  std::string help;
  bool has_arg = false;
  std::string arg_name;               // meaningful when has_arg
  std::string option_name;            // empty when the flag has a callback
  PellumCoreCmdlineCallback callback = nullptr;
  bool is_public = true;
  bool is_deprecated = false;
  std::string required;               // empty: none
  std::vector<std::string> incompatible;  // in registration order, no duplicates
  // Every occurrence counts (instead of only the first): a flag whose
  // callback accumulates its arguments.
  bool repeatable = false;
};

// The process-wide tool identity. Every text field is empty when never set;
// `set` records which ones were set, so getters can answer "none".
struct ToolIdentityRecord {
  enum Field {
    ToolName,
    RcFileName,
    Version,
    BuildDate,
    Prompt,
    Email,
    Website,
    BugReport,
    Addons,
    LibName,
    LibVersion,
    LibBuildDate,
    LibEmail,
    LibWebsite,
    LibBugReport,
    NumFields
  };
  std::string text[NumFields];
  bool set[NumFields] = {};
  PellumCoreBannerPrinter banner_printer = nullptr;
  PellumCoreBatchProcedure batch_procedure = nullptr;
  std::map<std::string, CmdlineFlag> flags;
};

// The identity record, created on first use.
ToolIdentityRecord& tool_identity();

// Base-identity library fields are not settable through the public setters.
void set_identity_field(ToolIdentityRecord::Field field, const char* text);

}  // namespace cinit

// The tool identity record and its accessors.
//
// One record per process, created by the first accessor call, so the program
// can install its identity before the environment exists. The init-file name
// follows the tool name (".%src" applied to the lower-cased name).
#include "checker/core/cinit/ToolIdentity.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

#include "checker/core/cinit/Banner.h"
#include "checker/core/cinit/Batch.h"
#include "checker/core/cinit/cinitInt.h"
#include "checker/core/utils/utils.h"

namespace {

// Configuration values of the base layer.
constexpr const char* kBaseName = "Pellum";
constexpr const char* kBaseVersion = "2.5.trunk";
constexpr const char* kBaseBuildDate = "Thu Apr 16 14:02:37 2015";
constexpr const char* kBasePrompt = "Pellum > ";
constexpr const char* kBaseEmail = "pellum-users@vantor-tools.org";
constexpr const char* kBaseWebsite = "https://pellum.vantor-tools.org";
constexpr const char* kBaseBugAddress = "pellum-bugs@vantor-tools.org";
constexpr const char* kBaseAddons = "tressel";

// Built-in library directory, used when <TOOL>_LIBRARY_PATH is not set.
constexpr const char* kDefaultLibraryPath = "/usr/local/share/vantor";

std::unique_ptr<cinit::ToolIdentityRecord>& identity_slot() {
  static std::unique_ptr<cinit::ToolIdentityRecord> slot;
  return slot;
}

const char* get_field(cinit::ToolIdentityRecord::Field field) {
  cinit::ToolIdentityRecord& id = cinit::tool_identity();
  return id.set[field] ? id.text[field].c_str() : nullptr;
}

std::string lower_case(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string upper_case(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

namespace cinit {

ToolIdentityRecord& tool_identity() {
  std::unique_ptr<ToolIdentityRecord>& slot = identity_slot();
  if (!slot) slot = std::make_unique<ToolIdentityRecord>();
  return *slot;
}

void set_identity_field(ToolIdentityRecord::Field field, const char* text) {
  ToolIdentityRecord& id = tool_identity();
  id.set[field] = text != nullptr;
  id.text[field] = text != nullptr ? text : "";
}

}  // namespace cinit

using cinit::ToolIdentityRecord;

void PellumCore_set_tool_name(const char* name) {
  cinit::set_identity_field(ToolIdentityRecord::ToolName, name);
  if (name == nullptr) {
    cinit::set_identity_field(ToolIdentityRecord::RcFileName, nullptr);
    return;
  }
  const std::string rc = std::string(".").append(lower_case(name)).append("rc");
  cinit::set_identity_field(ToolIdentityRecord::RcFileName, rc.c_str());
}

void PellumCore_set_tool_version(const char* v) { cinit::set_identity_field(ToolIdentityRecord::Version, v); }
void PellumCore_set_build_date(const char* d) { cinit::set_identity_field(ToolIdentityRecord::BuildDate, d); }
void PellumCore_set_prompt_string(const char* p) { cinit::set_identity_field(ToolIdentityRecord::Prompt, p); }
void PellumCore_set_email(const char* e) { cinit::set_identity_field(ToolIdentityRecord::Email, e); }
void PellumCore_set_website(const char* w) { cinit::set_identity_field(ToolIdentityRecord::Website, w); }
void PellumCore_set_bug_report_message(const char* m) {
  cinit::set_identity_field(ToolIdentityRecord::BugReport, m);
}
void PellumCore_set_linked_addons(const char* a) { cinit::set_identity_field(ToolIdentityRecord::Addons, a); }

void PellumCore_set_banner_printer(PellumCoreBannerPrinter printer) {
  cinit::tool_identity().banner_printer = printer;
}

void PellumCore_set_batch_procedure(PellumCoreBatchProcedure procedure) {
  cinit::tool_identity().batch_procedure = procedure;
}

const char* PellumCore_get_tool_name() { return get_field(ToolIdentityRecord::ToolName); }
const char* PellumCore_get_tool_rc_file_name() { return get_field(ToolIdentityRecord::RcFileName); }
const char* PellumCore_get_tool_version() { return get_field(ToolIdentityRecord::Version); }
const char* PellumCore_get_build_date() { return get_field(ToolIdentityRecord::BuildDate); }
const char* PellumCore_get_prompt_string() { return get_field(ToolIdentityRecord::Prompt); }
const char* PellumCore_get_email() { return get_field(ToolIdentityRecord::Email); }
const char* PellumCore_get_website() { return get_field(ToolIdentityRecord::Website); }
const char* PellumCore_get_bug_report_message() { return get_field(ToolIdentityRecord::BugReport); }
const char* PellumCore_get_linked_addons() { return get_field(ToolIdentityRecord::Addons); }
const char* PellumCore_get_library_name() { return get_field(ToolIdentityRecord::LibName); }
const char* PellumCore_get_library_version() { return get_field(ToolIdentityRecord::LibVersion); }
const char* PellumCore_get_library_build_date() { return get_field(ToolIdentityRecord::LibBuildDate); }
const char* PellumCore_get_library_email() { return get_field(ToolIdentityRecord::LibEmail); }
const char* PellumCore_get_library_website() { return get_field(ToolIdentityRecord::LibWebsite); }
const char* PellumCore_get_library_bug_report_message() {
  return get_field(ToolIdentityRecord::LibBugReport);
}

PellumCoreBannerPrinter PellumCore_get_banner_printer() { return cinit::tool_identity().banner_printer; }
PellumCoreBatchProcedure PellumCore_get_batch_procedure() {
  return cinit::tool_identity().batch_procedure;
}

void PellumCore_set_base_identity() {
  const std::string bug_report = std::string("Please report bugs to <") + kBaseBugAddress + ">";

  PellumCore_set_tool_name(kBaseName);
  PellumCore_set_tool_version(kBaseVersion);
  PellumCore_set_build_date(kBaseBuildDate);
  PellumCore_set_prompt_string(kBasePrompt);
  PellumCore_set_email(kBaseEmail);
  PellumCore_set_website(kBaseWebsite);
  PellumCore_set_bug_report_message(bug_report.c_str());
  PellumCore_set_linked_addons(kBaseAddons);

  cinit::set_identity_field(ToolIdentityRecord::LibName, kBaseName);
  cinit::set_identity_field(ToolIdentityRecord::LibVersion, kBaseVersion);
  cinit::set_identity_field(ToolIdentityRecord::LibBuildDate, kBaseBuildDate);
  cinit::set_identity_field(ToolIdentityRecord::LibEmail, kBaseEmail);
  cinit::set_identity_field(ToolIdentityRecord::LibWebsite, kBaseWebsite);
  cinit::set_identity_field(ToolIdentityRecord::LibBugReport, bug_report.c_str());

  PellumCore_set_banner_printer(PellumCore_print_base_banner);
  PellumCore_set_batch_procedure(PellumCore_batch);
}

char* PellumCore_get_library_path() {
  const char* tool = PellumCore_get_tool_name();
  const char* from_env = nullptr;
  if (tool != nullptr) {
    const std::string var = upper_case(tool) + "_LIBRARY_PATH";
    from_env = std::getenv(var.c_str());
  }
  return Utils_tilde_expand(from_env != nullptr ? from_env : kDefaultLibraryPath);
}

void PellumCore_free_identity() { identity_slot().reset(); }

// Vantor's identity over the base layer's defaults.
#include "app/VantorIdentity.h"

#include <string>

#include "app/VantorBanner.h"
#include "app/VantorBatch.h"
#include "checker/core/cinit/ToolIdentity.h"

namespace {

// Configuration values of the Vantor program.
constexpr const char* kToolName = "Vantor";
constexpr const char* kVersion = "1.0.0";
constexpr const char* kPrompt = "Vantor > ";
constexpr const char* kBuildDate = "Thu Apr 16 14:03:54 2015";
constexpr const char* kWebsite = "https://vantor-tools.org";
constexpr const char* kEmail = "vantor@vantor-tools.org";
constexpr const char* kBugTracker = "https://vantor-tools.org/bugs";

}  // namespace

// The base identity must be installed first, because the setters below replace its values; run
// calls this before it creates the environment.
void Vantor_install_identity() {
  PellumCore_set_base_identity();

  PellumCore_set_tool_name(kToolName);
  PellumCore_set_website(kWebsite);
  PellumCore_set_email(kEmail);
  PellumCore_set_tool_version(kVersion);
  PellumCore_set_prompt_string(kPrompt);
  PellumCore_set_build_date(kBuildDate);
  PellumCore_set_banner_printer(Vantor_print_banner);
  // The batch procedure receives only the environment, so this entry fetches the options handler
  // itself before calling Vantor_batch.
  PellumCore_set_batch_procedure(Vantor_batch_entry);

  // The banner puts "*** " before the message and a blank line after it, so the first line carries
  // no stars, the second brings its own, and no newline ends the text.
  const std::string bug_report = std::string("Please to report bugs access at ") + kBugTracker +
                                 "\n*** Alternatively write to <" + kEmail + ">.";
  PellumCore_set_bug_report_message(bug_report.c_str());
}

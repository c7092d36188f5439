// The banners of the base layer: the tool lines, the "linked to" lines of the
// Pellum library, of the decision-diagram package and of the SAT solver.
//
// Banners are written straight to the FILE they are given (the output or the
// error stream's file); afterwards every C output stream is flushed, so
// nothing printed before through the stream manager comes out after them.
#include "checker/core/cinit/Banner.h"

#include <cstdio>

#include "checker/core/cinit/ToolIdentity.h"

namespace {

// Version of our own decision-diagram package (dd/).
constexpr const char* kDdPackageVersion = "1.0";

const char* or_empty(const char* text) { return text != nullptr ? text : ""; }

void flush_all_outputs(std::FILE* out) {
  std::fflush(out);
  std::fflush(nullptr);
}

}  // namespace

void PellumCore_print_banner(std::FILE* out, bool with_library) {
  const char* tool = or_empty(PellumCore_get_tool_name());
  const char* addons = PellumCore_get_linked_addons();

  std::fprintf(out, "*** This is %s %s (compiled on %s)\n", tool,
               or_empty(PellumCore_get_tool_version()), or_empty(PellumCore_get_build_date()));
  if (addons != nullptr && addons[0] != '\0') {
    std::fprintf(out, "*** Enabled addons are: %s\n", addons);
  }
  std::fprintf(out, "*** For more information on %s see <%s>\n", tool,
               or_empty(PellumCore_get_website()));
  std::fprintf(out, "*** or email to <%s>.\n", or_empty(PellumCore_get_email()));
  std::fprintf(out, "*** %s\n\n", or_empty(PellumCore_get_bug_report_message()));
  std::fprintf(out, "*** Copyright (c) The Pellum developers.\n\n");

  if (with_library) PellumCore_print_library_banner(out);
  PellumCore_print_bdd_package_banner(out);
  PellumCore_print_sat_solver_banner(out);
  flush_all_outputs(out);
}

void PellumCore_print_base_banner(std::FILE* out) { PellumCore_print_banner(out, false); }

void PellumCore_print_library_banner(std::FILE* out) {
  const char* library = or_empty(PellumCore_get_library_name());
  std::fprintf(out, "*** This version of %s is linked to %s %s.\n",
               or_empty(PellumCore_get_tool_name()), library,
               or_empty(PellumCore_get_library_version()));
  std::fprintf(out, "*** For more information on %s see <%s>\n", library,
               or_empty(PellumCore_get_library_website()));
  std::fprintf(out, "*** or email to <%s>.\n", or_empty(PellumCore_get_library_email()));
  std::fprintf(out, "*** Copyright (c) The Pellum developers.\n\n");
}

void PellumCore_print_bdd_package_banner(std::FILE* out) {
  std::fprintf(out, "*** This version of %s is linked to the Vantor DD package version %s\n",
               or_empty(PellumCore_get_tool_name()), kDdPackageVersion);
  std::fprintf(out, "*** Copyright (c) The Vantor developers.\n\n");
  flush_all_outputs(out);
}

void PellumCore_print_sat_solver_banner(std::FILE* out) {
  std::fprintf(out, "*** This version of %s is linked to the LumiSat SAT solver. \n",
               or_empty(PellumCore_get_tool_name()));
  std::fprintf(out, "*** See https://vantor-tools.org/lumisat for more information.\n");
  std::fprintf(out, "*** LumiSat is an incremental SAT solver recording resolution proofs.\n");
  std::fprintf(out, "*** Copyright (c) The Vantor developers.\n\n");
  flush_all_outputs(out);
}

// Vantor's banner: the tool lines, then the lines of every library it is
// linked to (the base layer, the decision-diagram package, the SAT solver and
// the SMT solver).
#include "app/VantorBanner.h"

#include "checker/core/cinit/Banner.h"
#include "checker/core/cinit/ToolIdentity.h"

namespace {

const char* or_empty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

void Vantor_print_banner(std::FILE* out) {
  const char* tool = or_empty(PellumCore_get_tool_name());
  std::fprintf(out, "*** This is %s %s (compiled on %s)\n", tool, or_empty(PellumCore_get_tool_version()),
               or_empty(PellumCore_get_build_date()));
  std::fprintf(out, "*** Copyright (c) The Vantor developers.\n\n");
  std::fprintf(out, "*** For more information on %s see %s\n", tool, or_empty(PellumCore_get_website()));
  std::fprintf(out, "*** or email to <%s>.\n", or_empty(PellumCore_get_email()));
  std::fprintf(out, "*** %s\n\n", or_empty(PellumCore_get_bug_report_message()));

  PellumCore_print_library_banner(out);
  PellumCore_print_bdd_package_banner(out);
  PellumCore_print_sat_solver_banner(out);

  std::fprintf(out, "*** This version of %s is linked to Quorin\n", tool);
  std::fprintf(out, "*** Quorin is an SMT solver for equality, arithmetic, arrays, bit-vectors and floats.\n");
  std::fprintf(out, "*** Copyright (c) The Vantor developers.\n");
  std::fprintf(out, "*** See https://vantor-tools.org/quorin for more information.\n\n");

  std::fflush(out);
  std::fflush(nullptr);
  std::fflush(nullptr);
}

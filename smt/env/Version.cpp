// The version banner.
#include "smt/env/Version.h"

#include <gmp.h>

#include <sstream>

#ifndef QSOL_REVISION
// Fallback used unless the build defines QSOL_REVISION; version_line() streams the value, so it
// must be a valid expression such as a quoted string.
#define QSOL_REVISION "000000000000"
#endif

namespace qsol {

std::string version_notice()
{
    return "Quorin5 SMT solver library, part of the Vantor toolset.\n"
           "Distributed with Vantor under the terms of its licence; no warranty.\n"
           "Report problems to the Vantor maintainers.\n";
}

std::string version_authors() { return "The Vantor developers"; }

std::string version_product() { return "Quorin5"; }

std::string version_line()
{
    std::ostringstream out;
    // __DATE__ and __TIME__ are fixed when this file is compiled, so rebuilding changes the line,
    // while gmp_version comes from the GMP library itself.
    out << version_product() << " version " << QSOL_REVISION << " (" << __DATE__ << " " << __TIME__ << ", gmp "
        << gmp_version;
#if defined(__GNUC__)
    out << ", gcc " << __GNUC__ << "." << __GNUC_MINOR__ << "." << __GNUC_PATCHLEVEL__;
#endif
#if defined(__x86_64__)
    out << ", 64-bit";
#elif defined(__i386__)
    out << ", 32-bit";
#endif
    out << ")";
    return out.str();
}

} // namespace qsol

#pragma once
// The texts that identify the library.
#include <string>

namespace qsol {

std::string version_notice();
std::string version_authors();
std::string version_product();
// "Quorin5 version <revision> (<date> <time>, gmp <v>, gcc <a.b.c>, 64-bit)"
std::string version_line();

} // namespace qsol

// The banners of the Pellum layer and of the packages it is linked to.
#pragma once

#include <cstdio>

// The default banner printer of the base identity (no library lines).
void PellumCore_print_base_banner(std::FILE* out);
// The Pellum banner, with the "linked to" library lines when asked.
void PellumCore_print_banner(std::FILE* out, bool with_library);
// "This version of <tool> is linked to <library> ..." lines.
void PellumCore_print_library_banner(std::FILE* out);
// The lines naming the decision-diagram package.
void PellumCore_print_bdd_package_banner(std::FILE* out);
// The lines naming the SAT solver.
void PellumCore_print_sat_solver_banner(std::FILE* out);

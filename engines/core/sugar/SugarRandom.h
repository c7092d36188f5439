// Random PSL properties and SEREs as text over the atoms p0 .. p(k-1), for
// testing the translations on many shapes. Draws from the standard library's
// process-wide generator (std::rand): seed it with std::srand to repeat.
//
// Example:
//   std::srand(7);
//   std::string f = Sugar_random_psl_formula(6, 3, 1);  // e.g. "[(p0)U(X!(!p2))]"
#pragma once

#include <string>

// mode nonzero: a property; 0: a SERE; negative: a positive atom. size counts
// operators and atoms (1 or less: one atom).
std::string Sugar_random_psl_formula(int size, int atoms, int mode);
// An integer in 0 .. n-1 from the generator.
int sugar_random_int(int n);
// The scaling behind sugar_random_int: value (0 .. 2147483647) to 0 .. n-1.
int sugar_random_scale(long value, int n);

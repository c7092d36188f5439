// The random PSL formula generator: properties spend one unit of size per
// operator and split the rest between the operands; SERE operators split
// their whole size, so an operand may be a lone atom.
#include "engines/core/sugar/SugarRandom.h"

#include <cstdlib>

namespace {

// Builds a formula as text by recursion: the entry function turns a size of 1 or less into an atom
// and otherwise picks the property or the SERE builder by mode, and both builders call back into
// it for their operands. Draws come from one shared generator, so for a given seed the order of
// the calls decides the text.
std::string paren(const std::string& s) { return "(" + s + ")"; }

// A range "low", "low..high", "..high" or "low..", with low from 0 or 1.
std::string range(int low, int extra) {
  if (extra == 0) return std::to_string(low);
  // Two of the four draws fall to the default, so both bounds appear about half the time. With low
  // 2 and extra 3 the results are "..5", "2.." and "2..5".
  switch (sugar_random_int(4)) {
    case 0: return ".." + std::to_string(low + extra);
    case 3: return std::to_string(low) + "..";
    default: return std::to_string(low) + ".." + std::to_string(low + extra);
  }
}

std::string atom(int atoms, int mode) {
  const int positive = mode < 0 ? 1 : sugar_random_int(2);
  // One value beyond the atoms stands for a constant: with 3 atoms the draw is 0 to 3, and 3 gives
  // TRUE or FALSE.
  const int e = sugar_random_int(atoms + 1);
  if (e >= atoms) return positive != 0 ? "TRUE" : "FALSE";
  return (positive != 0 ? "p" : "!p") + std::to_string(e);
}

std::string property(int n, int atoms, int mode) {
  // Size 2 leaves room for one operand only; the binary branch would have to draw from
  // sugar_random_int(0).
  if (n == 2) return "X!(" + Sugar_random_psl_formula(1, atoms, mode) + ")";
  if (sugar_random_int(3) < 2) {
    const int d = sugar_random_int(10);
    const int e = sugar_random_int(n - 2);
    // The operand sizes add up to n - 1: for n = 5 and e = 1 both are 2. A d of 8 makes the left
    // operand a SERE, and 9 makes both SEREs. Separate statements keep the order of the draws
    // fixed.
    const std::string q = Sugar_random_psl_formula(e + 1, atoms, d < 8 ? 1 : 0);
    const std::string r = Sugar_random_psl_formula(n - e - 2, atoms, d < 9 ? 1 : 0);
    if (d < 2) return "[" + paren(q) + "U" + paren(r) + "]";
    if (d < 4) return "[" + paren(q) + "V" + paren(r) + "]";
    if (d < 6) return paren(q) + "||" + paren(r);
    if (d < 8) return paren(q) + "&&" + paren(r);
    if (d == 8) return "{" + q + "}" + paren(r);
    return "{" + q + "}|" + (sugar_random_int(2) != 0 ? "-" : "=") + ">{" + r + "}!";
  }
  const int d = sugar_random_int(6);
  if (d < 3) return "X!(" + Sugar_random_psl_formula(n - 1, atoms, mode) + ")";
  const char* const keyword = d == 3 ? "always" : d == 4 ? "eventually!" : "never";
  // The inner parentheses make a std::string first; keyword + "{" alone would add two pointers.
  return keyword + ("{" + Sugar_random_psl_formula(n - 1, atoms, 0) + "}");
}

std::string sere(int n, int atoms) {
  if (n == 2 && sugar_random_int(5) == 1) {
    const std::string a = Sugar_random_psl_formula(1, atoms, -1);
    const char* const mark = sugar_random_int(2) <= 0 ? "=" : "->";
    const int low = sugar_random_int(7) + 1;
    return a + "[" + mark + range(low, sugar_random_int(8)) + "]";
  }
  const int d = sugar_random_int(10);
  if (d < 8) {
    const int e = sugar_random_int(n);
    const std::string q = Sugar_random_psl_formula(e, atoms, 0);
    const std::string r = Sugar_random_psl_formula(n - e, atoms, 0);
    if (d < 4) return q + ";" + r;
    const char* const op = d == 4 ? ":" : d == 5 ? "&&" : d == 6 ? "|" : "&";
    return "{" + q + "}" + op + "{" + r + "}";
  }
  const std::string body = "{" + Sugar_random_psl_formula(n - 1, atoms, 0) + "}";
  if (sugar_random_int(3) != 0) return body + (sugar_random_int(2) != 0 ? "[*]" : "[+]");
  const int low = sugar_random_int(8);
  return body + "[*" + range(low, sugar_random_int(8)) + "]";
}

}  // namespace

int sugar_random_scale(long value, int n) {
  const int r = static_cast<int>(static_cast<double>(value) / 2147483647.0 * n);
  // The generator's maximum would give n itself: an atom outside the set.
  return r >= n ? n - 1 : r;
}

int sugar_random_int(int n) { return sugar_random_scale(std::rand(), n); }

std::string Sugar_random_psl_formula(int size, int atoms, int mode) {
  if (size <= 1) return atom(atoms, mode);
  return mode != 0 ? property(size, atoms, mode) : sere(size, atoms);
}

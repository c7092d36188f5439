// Option classes and the set of built-in options with their names, ranges
// and defaults: the "SIMP" options first, then the "CORE" ones.
#include "satsolver/Options.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace Lumisat {

namespace {

// Moves *text past prefix when it starts with it.
bool matchPrefix(const char*& text, const char* prefix) {
  // On a mismatch text stays where it was, so a caller can go on to test another prefix at the
  // same place.
  size_t n = std::strlen(prefix);
  if (std::strncmp(text, prefix, n) != 0) return false;
  text += n;
  return true;
}

// Matches "-<name>=" and leaves text at the value.
bool matchAssignment(const char*& text, const char* name) {
  // Works on a copy so that a partial match leaves text untouched. With name "sub-lim", the word
  // "-sub-lim=5" leaves text at "5", while "-sub-lim" fails for want of the "=".
  const char* p = text;
  if (!matchPrefix(p, "-") || !matchPrefix(p, name) || !matchPrefix(p, "=")) return false;
  text = p;
  return true;
}

// Ends the process with status 1, so code after a range check can rely on the number being in
// range. A word that names no option is reported by a false return instead.
[[noreturn]] void rangeError(const char* value, const char* name, bool tooLarge) {
  std::fprintf(stderr, "ERROR! value <%s> is too %s for option \"%s\".\n", value, tooLarge ? "large" : "small", name);
  std::exit(1);
}

}  // namespace

// Keeps the pointers and not copies of the strings, so the texts must outlive the option; string
// literals do.
Option::Option(const char* n, const char* d, const char* c, const char* t)
    : name(n), description(d), category(c), typeName(t) {}

// The derived constructors take the category first, while the base takes the name first; the
// arguments are reordered here.
BoolOption::BoolOption(const char* c, const char* n, const char* d, bool v)
    : Option(n, d, c, "<bool>"), value(v) {}

bool BoolOption::parseArgument(const char* text) {
  const char* p = text;
  if (!matchPrefix(p, "-")) return false;
  // When "no-" is absent p does not move. "-no-elim" thus gives on = false with p at "elim", and
  // "-elim" gives on = true with p at the same text.
  bool on = !matchPrefix(p, "no-");
  // The whole rest must equal the name, so "-elim=1" is no match. The value is written after this
  // test, so a foreign word changes nothing.
  if (std::strcmp(p, name) != 0) return false;
  value = on;
  return true;
}

void BoolOption::printHelp(bool verbose) const {
  std::fprintf(stderr, "  -%s, -no-%s", name, name);
  // The name is printed twice, hence the factor 2. For "elim" the pad is 32 - 8 = 24 spaces; a
  // name of 16 or more characters gets none, and the single space written after the loop still
  // separates the columns.
  int pad = 32 - 2 * static_cast<int>(std::strlen(name));
  for (int i = 0; i < pad; i++) std::fputc(' ', stderr);
  std::fputc(' ', stderr);
  std::fprintf(stderr, "(default: %s)\n", value ? "on" : "off");
  if (verbose) std::fprintf(stderr, "\n        %s\n\n", description);
}

IntOption::IntOption(const char* c, const char* n, const char* d, int32_t v, int32_t lo, int32_t hi)
    : Option(n, d, c, "<int32>"), minimum(lo), maximum(hi), value(v) {}

bool IntOption::parseArgument(const char* text) {
  const char* p = text;
  if (!matchAssignment(p, name)) return false;
  char* end = nullptr;
  errno = 0;
  long long raw = std::strtoll(p, &end, 10);
  // No digits after the "=" counts as no match, and the value keeps its old setting.
  if (end == p) return false;
  int64_t n = raw;
  // Clamping to 32 bits comes before the range test, which makes the final cast lossless.
  // "-cl-lim=99999999999" becomes INT32_MAX and is accepted, since that is its maximum; the same
  // number for "ccmin-mode" still exceeds 2 and ends in rangeError.
  if (n > INT32_MAX) n = INT32_MAX;
  if (n < INT32_MIN) n = INT32_MIN;
  if (n > maximum) rangeError(p, name, true);
  if (n < minimum) rangeError(p, name, false);
  value = static_cast<int32_t>(n);
  return true;
}

void IntOption::printHelp(bool verbose) const {
  std::fprintf(stderr, "  -%-12s = %-8s [", name, typeName);
  // The extreme 32-bit values stand for an open end and print as words: "grow" shows [imin ..
  // imax], "cl-lim" shows [  -1 .. imax].
  if (minimum == INT32_MIN)
    std::fprintf(stderr, "imin");
  else
    std::fprintf(stderr, "%4d", minimum);
  std::fprintf(stderr, " .. ");
  if (maximum == INT32_MAX)
    std::fprintf(stderr, "imax");
  else
    std::fprintf(stderr, "%4d", maximum);
  std::fprintf(stderr, "] (default: %d)\n", value);
  if (verbose) std::fprintf(stderr, "\n        %s\n\n", description);
}

DoubleOption::DoubleOption(const char* c, const char* n, const char* d, double v, double lo, double hi, bool loIn,
                           bool hiIn)
    : Option(n, d, c, "<double>"), minimum(lo), maximum(hi), minimumInclusive(loIn), maximumInclusive(hiIn), value(v) {}

bool DoubleOption::parseArgument(const char* text) {
  const char* p = text;
  if (!matchAssignment(p, name)) return false;
  char* end = nullptr;
  double x = std::strtod(p, &end);
  if (end == p) return false;
  // A value equal to a bound passes if that bound is inclusive. So 1 is accepted for "rnd-freq"
  // but refused for "var-decay". An exclusive maximum of HUGE_VAL admits every finite number above
  // the minimum and refuses infinity, which is also what strtod returns on overflow.
  if (x >= maximum && !(maximumInclusive && x == maximum)) rangeError(p, name, true);
  if (x <= minimum && !(minimumInclusive && x == minimum)) rangeError(p, name, false);
  value = x;
  return true;
}

void DoubleOption::printHelp(bool verbose) const {
  // Square brackets mark an inclusive bound and round ones an exclusive bound, matching the tests
  // in parseArgument.
  std::fprintf(stderr, "  -%-12s = %-8s %c%4.2g .. %4.2g%c (default: %g)\n", name, typeName, minimumInclusive ? '[' : '(',
               minimum, maximum, maximumInclusive ? ']' : ')', value);
  if (verbose) std::fprintf(stderr, "\n        %s\n\n", description);
}

namespace {
const char* const kSimp = "SIMP";
const char* const kCore = "CORE";
}  // namespace

SolverOptions::SolverOptions()
    : asymm(kSimp, "asymm", "Shrink clauses by asymmetric branching.", false),
      rcheck(kSimp, "rcheck", "Check if a clause is already implied. (costly)", false),
      elim(kSimp, "elim", "Perform variable elimination.", true),
      grow(kSimp, "grow", "Allow a variable elimination step to grow by a number of clauses.", 0, INT32_MIN, INT32_MAX),
      clLim(kSimp, "cl-lim",
            "Variables are not eliminated if it produces a resolvent with a length above this limit. -1 means no "
            "limit",
            20, -1, INT32_MAX),
      subLim(kSimp, "sub-lim", "Do not check if subsumption against a clause larger than this. -1 means no limit.",
             1000, -1, INT32_MAX),
      simpGcFrac(kSimp, "simp-gc-frac",
                 "The fraction of wasted memory allowed before a garbage collection is triggered during "
                 "simplification.",
                 0.5, 0, HUGE_VAL, false, false),
      varDecay(kCore, "var-decay", "The variable activity decay factor", 0.95, 0, 1, false, false),
      claDecay(kCore, "cla-decay", "The clause activity decay factor", 0.999, 0, 1, false, false),
      rndFreq(kCore, "rnd-freq", "The frequency with which the decision heuristic tries to choose a random variable", 0,
              0, 1, true, true),
      rndSeed(kCore, "rnd-seed", "Used by the random variable selection", 91648253, 0, HUGE_VAL, false, false),
      ccminMode(kCore, "ccmin-mode", "Controls conflict clause minimization (0=none, 1=basic, 2=deep)", 2, 0, 2),
      phaseSaving(kCore, "phase-saving", "Controls the level of phase saving (0=none, 1=limited, 2=full)", 2, 0, 2),
      rndInit(kCore, "rnd-init", "Randomize the initial activity", false),
      luby(kCore, "luby", "Use the Luby restart sequence", true),
      rfirst(kCore, "rfirst", "The base restart interval", 100, 1, INT32_MAX),
      rinc(kCore, "rinc", "Restart interval increase factor", 2, 1, HUGE_VAL, false, false),
      gcFrac(kCore, "gc-frac", "The fraction of wasted memory allowed before a garbage collection is triggered", 0.2, 0,
             HUGE_VAL, false, false),
      minLearnts(kCore, "min-learnts", "Minimum learnt clause limit", 0, 0, INT32_MAX) {
  // parseArgument and all() see just what is listed here, so a new member must be added to this
  // list as well as to the initializers. The pointers refer to members of this object, which is
  // why it cannot be copied.
  for (Option* o : std::initializer_list<Option*>{&asymm, &rcheck, &elim, &grow, &clLim, &subLim, &simpGcFrac,
                                                  &varDecay, &claDecay, &rndFreq, &rndSeed, &ccminMode, &phaseSaving,
                                                  &rndInit, &luby, &rfirst, &rinc, &gcFrac, &minLearnts})
    all_.push(o);
}

bool SolverOptions::parseArgument(const char* text) {
  // The first option that accepts the word ends the search, so names must be distinct. Setting an
  // option again overwrites the earlier value.
  for (Option* o : all_)
    if (o->parseArgument(text)) return true;
  return false;
}

}  // namespace Lumisat

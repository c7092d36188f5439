// Solver names and the factories that create SAT solvers by name.
#include "checker/core/sat/sat.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/solvers/SatLumisat.h"
#include "checker/core/utils/Logger.h"

namespace {

// Turns a solver name into a solver object and lists or normalises the names on offer. The four
// public factories go through createByName, which compares names without regard to case, logs the
// steps when verbose and returns null for a name that is not available, so callers must test the
// result.
const char* const kSolverNames[] = {"LumiSat"};
// A name once offered, now known and never available.
const char* const kRetiredSolver = "Chaffel";

void logLine(PellumEnv* env, const char* fmt, const char* name) {
  if (!opt_verbose_level_above(env, 0)) return;
  Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  if (logger != nullptr) Logger_log(logger, fmt, name);
}

// The adapter for the name, or null when the name is not available.
SatLumisat* createByName(PellumEnv* env, const char* name, bool withProof, bool incremental) {
  logLine(env, incremental ? "Creating an incremental SAT solver instance '%s'...\n"
                           : "Creating a SAT solver instance '%s' ...\n",
          name);
  SatLumisat* solver = nullptr;
  // The null test comes first because strcasecmp needs two valid strings.
  if (name != nullptr && strcasecmp(name, kRetiredSolver) != 0 && strcasecmp(name, "LumiSat") == 0)
    solver = SatLumisat_create(env, "LumiSat", withProof);
  if (solver == nullptr) {
    logLine(env, "Failed: '%s' is not available\n", name != nullptr ? name : "");
    return nullptr;
  }
  logLine(env, incremental ? "Created an incremental SAT solver instance '%s'\n" : "Created an SAT solver instance '%s'\n",
          name);
  return solver;
}

}  // namespace

// Each name takes its length plus one for the space after it, and the initial 1 is for the final
// zero: "LumiSat" gives 7 + 1 + 1 = 9 bytes. The text ends in a space, comes from malloc and is
// the caller's to free.
char* Sat_get_available_solvers() {
  size_t length = 1;
  for (const char* n : kSolverNames) length += std::strlen(n) + 1;
  char* text = static_cast<char*>(std::malloc(length));
  if (text == nullptr) std::abort();
  text[0] = '\0';
  for (const char* n : kSolverNames) {
    std::strcat(text, n);
    std::strcat(text, " ");
  }
  return text;
}

void Sat_print_available_solvers(std::FILE* file) {
  std::fprintf(file, "The available SAT solvers are: ");
  for (const char* n : kSolverNames) std::fprintf(file, "%s ", n);
  std::fprintf(file, "\n");
}

// Returns the table's own spelling, so "lumisat" gives "LumiSat"; the pointer is to static text
// and must not be freed. Null and unknown names both give null.
const char* Sat_normalize_solver_name(const char* name) {
  if (name == nullptr) return nullptr;
  for (const char* n : kSolverNames)
    if (strcasecmp(n, name) == 0) return n;
  return nullptr;
}

// The four factories differ only in two flags: the first asks for a proof, the second only changes
// the wording of the log. Each one creates a SatLumisat, returned through the base type that the
// caller needs.
SatSolver* Sat_create_solver(PellumEnv* env, const char* name) { return createByName(env, name, false, false); }
SatSolver* Sat_create_proof_solver(PellumEnv* env, const char* name) { return createByName(env, name, true, false); }
SatIncSolver* Sat_create_inc_solver(PellumEnv* env, const char* name) { return createByName(env, name, false, true); }
SatIncSolver* Sat_create_inc_proof_solver(PellumEnv* env, const char* name) {
  return createByName(env, name, true, true);
}

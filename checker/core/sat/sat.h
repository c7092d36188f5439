// The SAT package: the names of the available SAT solvers and the factories
// that create a solver by name. Names compare ignoring case; a created
// solver always carries the canonical name ("LumiSat"). The proof factories
// make solvers that record resolution proofs, which interpolation needs.
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/sat/SatSolver.h"

// Every available solver name followed by a blank, newly allocated (free it).
char* Sat_get_available_solvers();
// "The available SAT solvers are: " and each name with a blank, then a newline.
void Sat_print_available_solvers(std::FILE* file);
// The canonical name of a solver, or null when none matches.
const char* Sat_normalize_solver_name(const char* name);

SatSolver* Sat_create_solver(PellumEnv* env, const char* name);
SatSolver* Sat_create_proof_solver(PellumEnv* env, const char* name);
SatIncSolver* Sat_create_inc_solver(PellumEnv* env, const char* name);
SatIncSolver* Sat_create_inc_proof_solver(PellumEnv* env, const char* name);

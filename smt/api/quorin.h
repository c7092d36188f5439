#pragma once
/* The whole flat interface of the Quorin SMT library: environments, terms
 * and solving, the integer-literal SAT solver, the incremental Boolean
 * search and the operating-system helpers. Programs written by the API-call
 * tracer include this header. */
#include "smt/api/qsol.h"
#include "smt/api/qsol_bool_search.h"
#include "smt/api/qsol_os.h"
#include "smt/api/qsol_sat.h"

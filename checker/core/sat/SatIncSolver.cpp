// The SatIncSolver base: abstract group operations and the solve wrappers.
#include "checker/core/sat/SatIncSolver.h"

#include <cstdlib>

#include "checker/core/utils/error_stops.h"

namespace {

// Gives the group operations a base body that stops the process with the operation's name, so a
// concrete class has to override those it is used for. The free functions forward to these virtual
// methods; the two solves do so inside timedSolve, which drops the cached model and conflict list
// first.
const char* const kSource = "core/sat/SatIncSolver";

}  // namespace

void SatIncSolver::finalize(void*) {
  // The name and the cached lists are released before the stop, since nothing after it runs.
  name.reset();
  dropCaches();
  Utils_stop_invalid_code(kSource, __LINE__, "sat_inc_solver_finalize");
}

SatSolverGroup SatIncSolver::create_group() { Utils_stop_invalid_code(kSource, __LINE__, "sat_inc_solver_create_group"); }
void SatIncSolver::destroy_group(SatSolverGroup) {
  Utils_stop_invalid_code(kSource, __LINE__, "sat_inc_solver_destroy_group");
}
void SatIncSolver::move_to_permanent_and_destroy_group(SatSolverGroup) {
  Utils_stop_invalid_code(kSource, __LINE__, "sat_inc_solver_move_to_permanent_and_destroy_group");
}
SatSolverResult SatIncSolver::solve_groups(const Olist*) {
  Utils_stop_invalid_code(kSource, __LINE__, "sat_inc_solver_solve_groups");
}
SatSolverResult SatIncSolver::solve_without_groups(const Olist*) {
  Utils_stop_invalid_code(kSource, __LINE__, "sat_inc_solver_solve_without_groups");
}

void SatIncSolver_destroy(SatIncSolver* self) { SatSolver_destroy(self); }
SatSolverGroup SatIncSolver_create_group(SatIncSolver* self) { return self->create_group(); }
void SatIncSolver_destroy_group(SatIncSolver* self, SatSolverGroup group) { self->destroy_group(group); }
void SatIncSolver_move_to_permanent_and_destroy_group(SatIncSolver* self, SatSolverGroup group) {
  self->move_to_permanent_and_destroy_group(group);
}

// Unlike the solves of every group, this one does not consult unsatisfiableGroups: the override is
// called even when a listed group is recorded there.
SatSolverResult SatIncSolver_solve_groups(SatIncSolver* self, const Olist* groups) {
  return self->timedSolve([self, groups]() { return self->solve_groups(groups); });
}

// `groups` names the groups left out of the solve, not those taken in.
SatSolverResult SatIncSolver_solve_without_groups(SatIncSolver* self, const Olist* groups) {
  return self->timedSolve([self, groups]() { return self->solve_without_groups(groups); });
}

// The SatSolver base: initialisation and de-initialisation, the abstract
// operation slots, the cached model and conflict lists, constant CNFs and the
// timed solve frame shared with SatIncSolver.
#include "checker/core/sat/SatSolver.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/EnvTimers.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/error_stops.h"

namespace {

// Puts a common layer between callers and a concrete solver: the free functions handle constants,
// caching and logging, then call the virtual methods that do the work. Clauses and polarities come
// in first, then a solve runs inside timedSolve, and the model or conflict list is built only when
// asked for and kept until the next solve. A group made false by a constant is recorded in
// unsatisfiableGroups, which lets the solves of every group answer without a search.
const char* const kSource = "core/sat/SatSolver";

// Being noreturn, it lets the slots below that have a result type end without a return statement.
[[noreturn]] void abstractOperation(int line, const char* operation) {
  Utils_stop_invalid_code(kSource, line, operation);
}

// Prints only above verbosity 0 and when the environment has a logger. `arg` fills the one %s of
// `fmt`; a fixed message is passed as `arg` with the format "%s".
void logVerbose(PellumEnv* env, const char* fmt, const char* arg) {
  if (!opt_verbose_level_above(env, 0)) return;
  Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  if (logger != nullptr) Logger_log(logger, fmt, arg);
}

// The copy includes the terminating zero, so a name of 7 characters takes 8 bytes. It comes from
// malloc and belongs to the caller; running out of memory ends the process.
char* copyText(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy == nullptr) std::abort();
  std::memcpy(copy, text, n);
  return copy;
}

}  // namespace

SatSolver::SatSolver(PellumEnv* env, const char* solverName)
    : EnvObject(env),
      name(copyText(solverName != nullptr ? solverName : "Unknown")),
      existingGroups(Olist_create()),
      unsatisfiableGroups(Olist_create()) {
  // The permanent group must be the first entry, because SatSolver_get_permanent_group reads the
  // head of this list. Further groups may only go after it.
  Olist_append(existingGroups, SatSolver_int_to_ptr(-1));
}

SatSolver::~SatSolver() {
  dropCaches();
  // The elements are group numbers stored as pointers, so only the lists themselves need freeing.
  Olist_destroy(existingGroups);
  Olist_destroy(unsatisfiableGroups);
}

// Returns the caches to their "not built" state. The pointers must go back to null, both because
// the getters test for it and because a second call, as in the destructor after finalize, would
// otherwise free the lists again.
void SatSolver::dropCaches() {
  if (model != nullptr) LinkedStack_destroy(model);
  if (conflicts != nullptr) LinkedStack_destroy(conflicts);
  model = nullptr;
  conflicts = nullptr;
  model_literals.clear();
  has_model_literals = false;
}

// The abstract finalize de-initialises the record before stopping.
void SatSolver::finalize(void*) {
  name.reset();
  dropCaches();
  abstractOperation(__LINE__, "sat_solver_finalize");
}

// These operations have no default: reaching one means that the concrete class does not override
// it. Optional hints such as reserve have empty bodies in the header instead and may be called on
// any solver.
void SatSolver::add(BeCnf*, SatSolverGroup) { abstractOperation(__LINE__, "sat_solver_add"); }
void SatSolver::add_clauses(const int*, size_t, SatSolverGroup) { abstractOperation(__LINE__, "sat_solver_add_clauses"); }
void SatSolver::set_polarity(BeCnf*, int, SatSolverGroup) { abstractOperation(__LINE__, "sat_solver_set_polarity"); }
SatSolverResult SatSolver::solve_all_groups() { abstractOperation(__LINE__, "sat_solver_solve_all_groups"); }
SatSolverResult SatSolver::solve_all_groups_assume(LinkedStack*) {
  abstractOperation(__LINE__, "sat_solver_solve_all_groups_assume");
}
SatSolverResult SatSolver::solve_all_groups_under(const std::vector<int>&) {
  abstractOperation(__LINE__, "sat_solver_solve_all_groups_under");
}
SatSolverResult SatSolver::resume_paused() { abstractOperation(__LINE__, "sat_solver_resume_paused"); }
LinkedStack* SatSolver::make_model() { abstractOperation(__LINE__, "sat_solver_make_model"); }
// Goes through SatSolver_get_model rather than make_model, so the list it walks is cached and
// owned by the solver. It appends without clearing, and so counts on getting an empty vector.
void SatSolver::make_model_literals(std::vector<int>* literals) {
  LinkedStack* list = SatSolver_get_model(this);
  for (LinkedStackIter it = LinkedStack_first(list); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it)) {
    literals->push_back(static_cast<int>(SatSolver_ptr_to_int(LinkedStackIter_element(it))));
  }
}
// Only positive literals are collected, so a variable that is negative in the model and one
// missing from it both give 0. With model literals 3 and -5, the variables 3, 5, 8 give 1, 0, 0.
// The results stand in the order of cnf_vars, duplicates included.
void SatSolver::model_values_of(const std::vector<int>& cnf_vars, std::vector<signed char>* values) {
  std::unordered_set<int> on;
  for (const int literal : SatSolver_get_model_literals(this))
    if (literal > 0) on.insert(literal);
  values->clear();
  for (const int var : cnf_vars) values->push_back(on.count(var) != 0 ? 1 : 0);
}
int SatSolver::get_cnf_var(int) { abstractOperation(__LINE__, "sat_solver_get_cnf_var"); }
LinkedStack* SatSolver::get_conflicts() { abstractOperation(__LINE__, "sat_solver_get_conflicts"); }
void SatSolver::set_random_mode(double) { abstractOperation(__LINE__, "sat_solver_set_random_mode"); }
void SatSolver::set_polarity_mode(int) { abstractOperation(__LINE__, "sat_solver_set_polarity_mode"); }
int SatSolver::get_polarity_mode() { abstractOperation(__LINE__, "sat_solver_get_polarity_mode"); }
SatSolverGroup SatSolver::curr_itp_group() { abstractOperation(__LINE__, "sat_solver_curr_itp_group"); }
SatSolverGroup SatSolver::new_itp_group() { abstractOperation(__LINE__, "sat_solver_new_itp_group"); }
void* SatSolver::extract_interpolant(int, SatSolverGroup*, SatItpCallbacks*, void*) {
  abstractOperation(__LINE__, "sat_solver_extract_interpolant");
}

SatSolverResult SatSolver::timedSolve(const std::function<SatSolverResult()>& call) {
  // The caches describe the previous solve, so they go before the call; lists handed out earlier
  // become invalid at this point, even if the new solve finds no answer.
  dropCaches();
  logVerbose(environment(), "Invoking solver '%s'...\n", name.get());
  // The solve is timed only for the log: reading the process's CPU time
  // costs a system call, some tenth of a short solve's time.
  const bool logged = opt_verbose_level_above(environment(), 0);
  // `logged` is read once and used again after the call, so the end time is never set against a
  // start that was not taken.
  const long started = logged ? EnvTimers_cpu_time_ms() : 0;
  SatSolverResult result = call();
  // A search stopped by an interrupt answered nothing: the command ends here.
  Cmd_check_interrupt(environment());
  if (logged) {
    const long spent = EnvTimers_cpu_time_ms() - started;
    Logger* logger = PellumEnv_get<Logger>(environment(), ENV_LOGGER);
    if (logger != nullptr)
      Logger_log(logger, "Solver '%s' returned after %f secs \n", name.get(), static_cast<double>(spent) / 1000);
  }
  return result;
}

void SatSolver_destroy(SatSolver* self) {
  // The environment is fetched first because the closing log line needs it after the solver is
  // gone.
  PellumEnv* env = self->environment();
  logVerbose(env, "Destroying a SAT solver instance '%s'\n", self->name.get());
  Object_destroy(self, nullptr);
  if (opt_verbose_level_above(env, 0)) {
    Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
    if (logger != nullptr) Logger_log(logger, "Done\n");
  }
}

void SatSolver_add(SatSolver* self, BeCnf* cnf, SatSolverGroup group) {
  // A constant has no formula literal, so nothing is added here; its truth value takes effect in
  // SatSolver_set_polarity.
  if (BeCnf_get_formula_literal(cnf) == INT_MAX) return;
  self->add(cnf, group);
}

void SatSolver_add_clauses(SatSolver* self, const int* lits, size_t count, SatSolverGroup group) {
  self->add_clauses(lits, count, group);
}

void SatSolver_stop_preprocessing(SatSolver* self) { self->stop_preprocessing(); }
void SatSolver_save_phases(SatSolver* self) { self->save_phases(); }
void SatSolver_set_variable_decay(SatSolver* self, double decay) { self->set_variable_decay(decay); }
void SatSolver_set_learnt_literal_factor(SatSolver* self, double factor) { self->set_learnt_literal_factor(factor); }
void SatSolver_reserve(SatSolver* self, int vars, long long literals) { self->reserve(vars, literals); }

void SatSolver_set_polarity(SatSolver* self, BeCnf* cnf, int polarity, SatSolverGroup group) {
  if (BeCnf_get_formula_literal(cnf) != INT_MAX) {
    self->set_polarity(cnf, polarity, group);
    return;
  }
  // A constant: no clause is true, one empty clause is false.
  int sign = LinkedStack_is_empty(BeCnf_get_clauses(cnf)) ? 1 : -1;
  // A product of 1 means that the constant already has the value asked for: the false constant
  // (sign -1) with polarity -1 needs no clause. With polarity 1 the product is -1, and the group
  // cannot be satisfied.
  if (polarity * sign == 1) {
    logVerbose(self->environment(), "%s", "The true constant has been added to a solver\n");
    return;
  }
  logVerbose(self->environment(), "%s", "The false constant has been added to a solver\n");
  // With interpolation on, the contradiction is handed to the solver instead of being recorded, so
  // it does not make solve_every_group skip the search.
  if (self->interpolation) {
    self->set_polarity(cnf, polarity, group);
    return;
  }
  // Each group is recorded once, however often it is made false.
  if (!Olist_contains(self->unsatisfiableGroups, SatSolver_int_to_ptr(group)))
    Olist_append(self->unsatisfiableGroups, SatSolver_int_to_ptr(group));
}

SatSolverGroup SatSolver_get_permanent_group(const SatSolver* self) {
  return static_cast<SatSolverGroup>(SatSolver_ptr_to_int(self->existingGroups->first->element));
}

namespace {

// A timed solve of every group, unsatisfiable at once where a group is
// known to be (a pause asked for this solve ends with it).
template <class Solve>
SatSolverResult solve_every_group(SatSolver* self, const Solve& solve) {
  // The test sits inside the timed frame, so the immediate answer also drops the old caches, is
  // logged and checks for an interrupt. Capturing `solve` by reference is sound because timedSolve
  // makes the call before it returns.
  return self->timedSolve([self, &solve]() -> SatSolverResult {
    if (!Olist_is_empty(self->unsatisfiableGroups)) {
      // The solver itself is not called on this path, so a pause asked for earlier has to be
      // cancelled here or it would carry over to a later solve.
      self->pause_after_conflicts(-1);
      return SAT_RESULT_UNSATISFIABLE;
    }
    return solve();
  });
}

}  // namespace

SatSolverResult SatSolver_solve_all_groups(SatSolver* self) {
  return solve_every_group(self, [self] { return self->solve_all_groups(); });
}

SatSolverResult SatSolver_solve_all_groups_assume(SatSolver* self, LinkedStack* assumptions) {
  return solve_every_group(self, [self, assumptions] { return self->solve_all_groups_assume(assumptions); });
}

SatSolverResult SatSolver_solve_all_groups_under(SatSolver* self, const std::vector<int>& cnf_literals) {
  return solve_every_group(self, [self, &cnf_literals] { return self->solve_all_groups_under(cnf_literals); });
}

void SatSolver_pause_after_conflicts(SatSolver* self, long long conflicts) { self->pause_after_conflicts(conflicts); }

void SatSolver_keep_trail(SatSolver* self, bool on) { self->keep_trail(on); }
void SatSolver_set_chronological_backtracking(SatSolver* self, int levels) {
  self->set_chronological_backtracking(levels);
}

// Does not look at unsatisfiableGroups: a solve of every group that paused had already passed that
// test. It still counts as a solve, so cached lists are dropped.
SatSolverResult SatSolver_resume_paused(SatSolver* self) {
  return self->timedSolve([self]() { return self->resume_paused(); });
}

// Builds the list on the first request after a solve and returns the same one from then on. The
// solver keeps ownership, so the caller must not destroy it.
LinkedStack* SatSolver_get_model(SatSolver* self) {
  if (self->model == nullptr) self->model = self->make_model();
  return self->model;
}

const std::vector<int>& SatSolver_get_model_literals(SatSolver* self) {
  // A flag marks the vector as built, since an empty vector can be a valid result and would
  // otherwise be built again on each call.
  if (!self->has_model_literals) {
    self->make_model_literals(&self->model_literals);
    self->has_model_literals = true;
  }
  return self->model_literals;
}

void SatSolver_get_model_values_of(SatSolver* self, const std::vector<int>& cnf_vars,
                                   std::vector<signed char>* values) {
  self->model_values_of(cnf_vars, values);
}

LinkedStack* SatSolver_get_conflicts(SatSolver* self) {
  // The virtual method builds a list and this function caches it. dropCaches later destroys that
  // list, so an override must return one that it gives up.
  if (self->conflicts == nullptr) self->conflicts = self->get_conflicts();
  return self->conflicts;
}

int SatSolver_get_cnf_var(SatSolver* self, int var) { return self->get_cnf_var(var); }
void SatSolver_set_random_mode(SatSolver* self, double seed) { self->set_random_mode(seed); }
void SatSolver_set_polarity_mode(SatSolver* self, int mode) { self->set_polarity_mode(mode); }
int SatSolver_get_polarity_mode(SatSolver* self) { return self->get_polarity_mode(); }
void SatSolver_set_preferred_variables(SatSolver* self, LinkedStack* vars) { self->set_preferred_variables(vars); }
void SatSolver_clear_preferred_variables(SatSolver* self) { self->clear_preferred_variables(); }
void SatSolver_set_preferred_off_by_activity(SatSolver* self, bool on) { self->set_preferred_off_by_activity(on); }
void SatSolver_defer_preferred_variables(SatSolver* self, const int* cnf_vars, size_t count) {
  self->defer_preferred_variables(cnf_vars, count);
}
SatSolverGroup SatSolver_curr_itp_group(SatSolver* self) { return self->curr_itp_group(); }

SatSolverGroup SatSolver_new_itp_group(SatSolver* self) {
  // Set before the first interpolation group is made and not reset in this class; from here on
  // SatSolver_set_polarity passes false constants to the solver.
  self->interpolation = true;
  return self->new_itp_group();
}

void* SatSolver_extract_interpolant(SatSolver* self, int count, SatSolverGroup* groups, SatItpCallbacks* callbacks,
                                    void* user) {
  return self->extract_interpolant(count, groups, callbacks, user);
}

// The text belongs to the solver and is valid only while the solver exists.
const char* SatSolver_get_name(const SatSolver* self) { return self->name.get(); }

// SatSolver: the SAT interface through which the engines of the model checker
// use a solver. It takes CNFs of boolean expressions (BeCnf), organises
// clauses into groups (the permanent group -1 and groups made by an
// incremental solver), solves, and hands back models, failed assumptions and
// interpolants in terms of CNF variables. Models and conflict lists are cached
// per solve and owned by the solver: a list handed out is valid until the next
// solve or destroy.
//
// The operation slots of the class are virtual functions; the base versions
// are abstract and end the process as internal errors. The one concrete class
// is SatLumisat (solvers/SatLumisat.h), made by the factories of sat.h.
//
//   SatSolver* s = Sat_create_solver(env, get_sat_solver(env));
//   SatSolver_add(s, cnf, SatSolver_get_permanent_group(s));
//   SatSolver_set_polarity(s, cnf, 1, SatSolver_get_permanent_group(s));
//   if (SatSolver_solve_all_groups(s) == SAT_RESULT_SATISFIABLE) model = SatSolver_get_model(s);
//   SatSolver_destroy(s);
#pragma once

#include <vector>

#include <climits>
#include <cstdio>
#include <functional>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/object.h"

// The CNF of a boolean expression, made by the boolean-expression layer: a
// list of zero-terminated clauses of signed CNF literals and the formula
// literal, INT_MAX for a constant (no clause: true; one empty clause: false).
class BeCnf;
typedef BeCnf* BeCnf_ptr;
int BeCnf_get_formula_literal(BeCnf* self);
LinkedStack* BeCnf_get_clauses(BeCnf* self);

typedef int SatSolverResult;
enum {
  SAT_RESULT_INTERNAL_ERROR = -1,
  SAT_RESULT_OUT_OF_TIME = 0,
  SAT_RESULT_OUT_OF_MEMORY = 1,
  SAT_RESULT_SATISFIABLE = 2,
  SAT_RESULT_UNSATISFIABLE = 3,
  // Only after SatSolver_pause_after_conflicts: the search stopped, to be
  // resumed or dropped.
  SAT_RESULT_PAUSED = 4,
};

typedef int SatSolverGroup;

// Builds an interpolant in the caller's expression type; every callback takes
// the user data as its last argument.
struct SatItpCallbacks {
  void* (*make_false)(void* user);
  void* (*make_true)(void* user);
  void* (*make_and)(void* a, void* b, void* user);
  void* (*make_or)(void* a, void* b, void* user);
  void* (*make_not)(void* a, void* user);
  void* (*make_var)(int solverVar, void* user);
};

class SatSolver : public EnvObject {
 public:
  // SatSolver_init: a name (copied; "Unknown" for null) and only the permanent group.
  SatSolver(PellumEnv* env, const char* name);

  void finalize(void* arg) override;

  virtual void add(BeCnf* cnf, SatSolverGroup group);
  // Clauses over CNF literals laid out one after the other, each closed by 0.
  virtual void add_clauses(const int* lits, size_t count, SatSolverGroup group);
  // Drops the solver's own preprocessing before each solve (no-op by default).
  virtual void stop_preprocessing() {}
  // Decides each variable again with the value it last had (searches that
  // each extend the last one by a few frames find their way back to it).
  virtual void save_phases() {}
  // The factor by which the activities of the variables outside the latest
  // conflicts fall behind (0 < decay < 1); a solver without activities
  // ignores it.
  virtual void set_variable_decay(double /*decay*/) {}
  // Bounds the literals of the learnt clauses at this factor times the
  // problem clauses' literals as well as their number (0: their number
  // only); a solver without learnt-clause reduction ignores it.
  virtual void set_learnt_literal_factor(double /*factor*/) {}
  // Room for `vars` more variables and `literals` more clause literals (no-op by default).
  virtual void reserve(int /*vars*/, long long /*literals*/) {}
  virtual void set_polarity(BeCnf* cnf, int polarity, SatSolverGroup group);
  virtual void set_preferred_variables(LinkedStack* vars) = 0;
  virtual void clear_preferred_variables() = 0;
  // The preferred variables decided by activity among them and false first
  // (on), or in their order with the usual polarity (off, the default); a
  // solver without the first way keeps the second.
  virtual void set_preferred_off_by_activity(bool /*on*/) {}
  // See SatSolver_defer_preferred_variables; a solver without the order by
  // activity ignores it.
  virtual void defer_preferred_variables(const int* /*cnf_vars*/, size_t /*count*/) {}
  virtual SatSolverResult solve_all_groups();
  virtual SatSolverResult solve_all_groups_assume(LinkedStack* assumptions);
  // See SatSolver_solve_all_groups_under.
  virtual SatSolverResult solve_all_groups_under(const std::vector<int>& cnf_literals);
  // The next solve may pause past that many conflicts (see
  // SatSolver_pause_after_conflicts); a solver that cannot pause ignores it.
  virtual void pause_after_conflicts(long long /*conflicts*/) {}
  // See SatSolver_keep_trail; a solver that cannot keep it ignores it.
  virtual void keep_trail(bool /*on*/) {}
  // See SatSolver_set_chronological_backtracking; a solver without it
  // ignores it.
  virtual void set_chronological_backtracking(int /*levels*/) {}
  virtual SatSolverResult resume_paused();
  virtual LinkedStack* make_model();
  // The model's CNF literals in the order a walk of make_model's list gives
  // (built from that list by default).
  virtual void make_model_literals(std::vector<int>* literals);
  // Per CNF variable of the list, 1 where the model holds its positive
  // literal, else 0 (read off the model's literals by default).
  virtual void model_values_of(const std::vector<int>& cnf_vars, std::vector<signed char>* values);
  virtual int get_cnf_var(int var);
  virtual LinkedStack* get_conflicts();
  virtual void set_random_mode(double seed);
  virtual void set_polarity_mode(int mode);
  virtual int get_polarity_mode();
  virtual SatSolverGroup curr_itp_group();
  virtual SatSolverGroup new_itp_group();
  virtual void* extract_interpolant(int count, SatSolverGroup* groups, SatItpCallbacks* callbacks, void* user);

  // Fields shared with the concrete classes.
  CString name;
  LinkedStack* model = nullptr;
  std::vector<int> model_literals;
  bool has_model_literals = false;
  LinkedStack* conflicts = nullptr;
  Olist* existingGroups;
  Olist* unsatisfiableGroups;
  bool interpolation = false;

  // Frees the cached model and conflict list.
  void dropCaches();
  // The shared frame of every solve: drops the caches and logs (with the
  // call's CPU time when the log is verbose).
  SatSolverResult timedSolve(const std::function<SatSolverResult()>& call);

 protected:
  // SatSolver_deinit: the name, the cached lists and both group lists.
  ~SatSolver() override;
};

void SatSolver_destroy(SatSolver* self);
void SatSolver_add(SatSolver* self, BeCnf* cnf, SatSolverGroup group);
void SatSolver_set_polarity(SatSolver* self, BeCnf* cnf, int polarity, SatSolverGroup group);
// Adds `count` CNF literals forming 0-terminated clauses (the CNF numbering of
// the BE manager, as in a BeCnf) to `group`.
void SatSolver_add_clauses(SatSolver* self, const int* lits, size_t count, SatSolverGroup group);
// For long incremental runs of many small solves (bounded model checking):
// the solver no longer preprocesses its clauses before each solve.
void SatSolver_stop_preprocessing(SatSolver* self);
void SatSolver_save_phases(SatSolver* self);
void SatSolver_set_variable_decay(SatSolver* self, double decay);
void SatSolver_set_learnt_literal_factor(SatSolver* self, double factor);
// A hint: about `vars` variables and `literals` clause literals are still to
// come; the solver makes room for them at once instead of growing step by step.
void SatSolver_reserve(SatSolver* self, int vars, long long literals);
SatSolverGroup SatSolver_get_permanent_group(const SatSolver* self);
SatSolverResult SatSolver_solve_all_groups(SatSolver* self);
SatSolverResult SatSolver_solve_all_groups_assume(SatSolver* self, LinkedStack* assumptions);
// Solves every group (as SatSolver_solve_all_groups) under the CNF literals
// as assumptions. A pause asked before applies to it; the assumptions hold
// for its resume.
SatSolverResult SatSolver_solve_all_groups_under(SatSolver* self, const std::vector<int>& cnf_literals);
// The next solve, past that many conflicts of its own (-1: never), may stop
// at a point it can go on from and answer SAT_RESULT_PAUSED. Then
// SatSolver_resume_paused, called next with nothing added or changed in
// between, goes on with it: together they make the same search, answer and
// model as the solve without a pause. Any other solve drops the paused one.
void SatSolver_pause_after_conflicts(SatSolver* self, long long conflicts);
// Off by default. On: after a model the solver keeps its assignments, and
// the clauses added next and the next solve undo only what they change, so
// that successive solves that differ by a few clauses go on from the last
// one's decisions. The answers are the same; the models may differ from a
// solver without it (either is a model of the clauses).
void SatSolver_keep_trail(SatSolver* self, bool on);
// Off (-1) by default. Else a backjump that would undo more than `levels`
// decision levels keeps them, and a clause added on a kept trail undoes
// only the levels from its highest literal on: a search per blocked model
// then decides again only what the block changed. Answers and models are
// those of the plain search in all but its course; a solver with a proof
// keeps it off.
void SatSolver_set_chronological_backtracking(SatSolver* self, int levels);
SatSolverResult SatSolver_resume_paused(SatSolver* self);
LinkedStack* SatSolver_get_model(SatSolver* self);
// The same model as a vector of CNF literals (no list cells built): valid
// until the next solve.
const std::vector<int>& SatSolver_get_model_literals(SatSolver* self);
// The model's value of each CNF variable of the list (1: its positive
// literal is one of the model's literals, else 0), without the list of
// every literal where the solver reads them one by one.
void SatSolver_get_model_values_of(SatSolver* self, const std::vector<int>& cnf_vars, std::vector<signed char>* values);
LinkedStack* SatSolver_get_conflicts(SatSolver* self);
int SatSolver_get_cnf_var(SatSolver* self, int var);
void SatSolver_set_random_mode(SatSolver* self, double seed);
void SatSolver_set_polarity_mode(SatSolver* self, int mode);
int SatSolver_get_polarity_mode(SatSolver* self);
// The stack holds CNF variables; an entry -v asks for v decided true first
// (where the solver decides preferred variables false first otherwise),
// and decided in every model even when no clause reads it.
void SatSolver_set_preferred_variables(SatSolver* self, LinkedStack* vars);
void SatSolver_clear_preferred_variables(SatSolver* self);
// For searches of models minimal in the preferred variables: with `on`, the
// preferred variables are decided before any other, by activity among them,
// each false first, so a model sets true only preferred variables that the
// clauses force after the false ones decided before; a set of them true in
// the model then holds no smaller set that the clauses allow with the other
// preferred variables false. Clears the preferred variables.
void SatSolver_set_preferred_off_by_activity(SatSolver* self, bool on);
// With the preferred variables decided by activity: the listed CNF
// variables among them decided after every other preferred variable, in
// the order of the list and after those deferred before (one deferred
// again moves to the end); the others keep their order by activity. The
// models stay minimal in the preferred variables whatever the order, and a
// kept trail stays: a search that blocks each model by a clause over the
// preferred variables it sets and defers those variables undoes little of
// the trail at the next block.
void SatSolver_defer_preferred_variables(SatSolver* self, const int* cnf_vars, size_t count);
SatSolverGroup SatSolver_curr_itp_group(SatSolver* self);
SatSolverGroup SatSolver_new_itp_group(SatSolver* self);
void* SatSolver_extract_interpolant(SatSolver* self, int count, SatSolverGroup* groups, SatItpCallbacks* callbacks,
                                    void* user);
const char* SatSolver_get_name(const SatSolver* self);

// Literal and group ids travel in the lists as pointer-sized integers.
inline void* SatSolver_int_to_ptr(long i) { return reinterpret_cast<void*>(i); }
inline long SatSolver_ptr_to_int(void* p) { return reinterpret_cast<long>(p); }

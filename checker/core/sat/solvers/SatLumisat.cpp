// SatLumisat: CNF literal translation, clause groups and interpolation
// groups as activation literals, solving under group assumptions, models and
// conflicts in CNF terms, and McMillan interpolation over the resolution
// proof (two explicit-stack walks: one to find the variables of B clauses,
// one post-order to build the partial interpolants).
#include "checker/core/sat/solvers/SatLumisat.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "checker/core/utils/error_stops.h"

namespace {

// Clauses come in as CNF literals, are renumbered into solver literals, get the literals of their
// groups appended and go to the CDCL core. A solve then assumes the negated variables of the
// chosen groups and of the interpolation groups, which switches their clauses on. Models and
// conflicts travel back through the reverse map, in which group variables have no CNF entry. The
// group lists are inherited state that both the group methods and the solve methods read. A pause
// has to be asked for before the solve it applies to, because that solve uses it up. Interpolants
// are read from the proof an unsatisfiable solve leaves behind.
const char* const kSource = "core/sat/solvers/SatLumisat";

int asInt(void* p) { return static_cast<int>(SatSolver_ptr_to_int(p)); }

bool listContains(const Olist* list, int value) {
  for (const OlistCell* c = list->first; c != nullptr; c = c->next)
    if (asInt(c->element) == value) return true;
  return false;
}

}  // namespace

// The clause buffer starts with ten slots and never shrinks. addClause enlarges it on demand,
// while set_polarity relies on this minimum.
SatLumisat::SatLumisat(PellumEnv* env, const char* solverName, bool withProof)
    : SatIncSolver(env, solverName), core_(Cdcl_create(withProof ? 1 : 0)), clauseBuffer_(10) {}

SatLumisat::~SatLumisat() { Cdcl_delete(core_); }

// The destructor is protected, so outside code cannot delete the object directly; this is where it
// ends, and the destructor then gives back the core.
void SatLumisat::finalize(void*) { delete this; }

SatLumisat* SatLumisat_create(PellumEnv* env, const char* name, bool withProof) {
  return new SatLumisat(env, name, withProof);
}

void SatLumisat_destroy(SatLumisat* self) { SatSolver_destroy(self); }

// The two maps are filled together so that they stay inverse to each other. If CNF literal -7 is
// the first use of variable 7 and the core hands out variable 3, then cnfToSolver_[7] = 3,
// solverToCnf_[3] = 7 and the result is -3. The literal must not be 0, which ends clauses and
// marks empty map entries.
int SatLumisat::cnfLiteralToInternal(int cnfLit) {
  const auto var = static_cast<size_t>(std::abs(cnfLit));
  // Grown by the vector's own policy: the room past the size is not
  // written, so it takes no memory until it is used.
  if (var >= cnfToSolver_.size()) cnfToSolver_.resize(var + 1, 0);
  int solverVar = cnfToSolver_[var];
  if (solverVar == 0) {
    solverVar = Cdcl_new_var(core_);
    cnfToSolver_[var] = solverVar;
    const auto s = static_cast<size_t>(solverVar);
    // Group variables come from the same core numbering but are not entered here, so the gaps they
    // leave are filled with 0 and read as having no CNF counterpart.
    if (s >= solverToCnf_.size()) solverToCnf_.resize(s + 1, 0);
    solverToCnf_[s] = static_cast<int>(var);
  }
  return cnfLit > 0 ? solverVar : -solverVar;
}

// The sign is carried over: with solver variable 3 mapped to CNF variable 7, -3 gives -7. The
// bounds test covers solver variables newer than the last one mapped, such as a group created
// after it.
int SatLumisat::cnfVarOf(int solverLit) const {
  const auto s = static_cast<size_t>(std::abs(solverLit));
  const int cnf = s < solverToCnf_.size() ? solverToCnf_[s] : 0;
  return solverLit > 0 ? cnf : -cnf;
}

// Adds at most two literals, and the caller must have left room for them. The permanent group has
// no literal, so its clauses hold in every solve unless an interpolation group is current, whose
// literal then tags them as well.
void SatLumisat::appendGroupLiterals(SatSolverGroup group) {
  if (group != SatSolver_get_permanent_group(this)) clauseBuffer_[bufferUsed_++] = group;
  SatSolverGroup itp = SatSolver_curr_itp_group(this);
  if (itp != 0) clauseBuffer_[bufferUsed_++] = itp;
}

void SatLumisat::addBuffer(int) { Cdcl_add_clause(core_, clauseBuffer_.data(), bufferUsed_); }

void SatLumisat::addClause(const int* lits, int n, SatSolverGroup group) {
  unsigned capacity = static_cast<unsigned>(clauseBuffer_.size());
  // Keeps spare slots for the group literals. With capacity 10, a clause of 5 literals fits as it
  // is, while one of 6 grows the buffer to 21. The comparison is signed so that subtracting 4
  // cannot wrap around.
  if (static_cast<long>(n) >= static_cast<long>(capacity) - 4) {
    while (capacity < static_cast<unsigned>(n) + 5) capacity = 2 * capacity + 1;
    clauseBuffer_.resize(capacity);
  }
  bufferUsed_ = 0;
  // Translation may create solver variables, so it has to be done before the core receives the
  // clause.
  for (int i = 0; i < n; i++) clauseBuffer_[bufferUsed_++] = cnfLiteralToInternal(lits[i]);
  appendGroupLiterals(group);
  addBuffer(bufferUsed_);
}

void SatLumisat::add(BeCnf* cnf, SatSolverGroup group) {
  LinkedStack* clauses = BeCnf_get_clauses(cnf);
  // Each clause is an int array ended by 0, so its length is counted before it is handed on.
  for (LinkedStackIter it = LinkedStack_first(clauses); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it)) {
    const int* clause = static_cast<const int*>(LinkedStackIter_element(it));
    int n = 0;
    while (clause[n] != 0) n++;
    addClause(clause, n, group);
  }
}

// The input is a flat run of clauses, each ended by 0: {1, -2, 0, 3, 0} with count 5 adds {1, -2}
// and then {3}. Literals after the last 0 are not added, and two zeros in a row give an empty
// clause that holds just its group literals.
void SatLumisat::add_clauses(const int* lits, size_t count, SatSolverGroup group) {
  size_t start = 0;
  for (size_t i = 0; i < count; i++) {
    if (lits[i] != 0) continue;
    addClause(lits + start, static_cast<int>(i - start), group);
    start = i + 1;
  }
}

// Polarity multiplies the formula literal, so 1 asserts the formula and -1 its negation, within
// the given group. The buffer needs no growth here, since one formula literal and two group
// literals are the maximum.
void SatLumisat::set_polarity(BeCnf* cnf, int polarity, SatSolverGroup group) {
  bufferUsed_ = 0;
  int formula = BeCnf_get_formula_literal(cnf);
  if (formula != INT_MAX) clauseBuffer_[bufferUsed_++] = cnfLiteralToInternal(formula * polarity);
  appendGroupLiterals(group);
  addBuffer(bufferUsed_);
}

void SatLumisat::set_preferred_variables(LinkedStack* vars) {
  for (LinkedStackIter it = LinkedStack_first(vars); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it)) {
    const int entry = asInt(LinkedStackIter_element(it));
    // A negative entry creates its solver variable if there is none yet, whereas a positive entry
    // without one is skipped below. The preferred-variable calls count variables from 0, hence the
    // -1 on a numbering that starts at 1.
    if (entry < 0) {
      // Decided in every model, whether a clause reads it or not.
      Cdcl_add_preferred_var_true_first(core_, cnfLiteralToInternal(-entry) - 1);
      continue;
    }
    const auto var = static_cast<size_t>(entry);
    if (var < cnfToSolver_.size() && cnfToSolver_[var] != 0) Cdcl_add_preferred_var(core_, cnfToSolver_[var] - 1);
  }
}

void SatLumisat::clear_preferred_variables() { Cdcl_clear_preferred_vars(core_); }

void SatLumisat::set_preferred_off_by_activity(bool on) { Cdcl_set_preferred_by_activity(core_, on ? 1 : 0); }

void SatLumisat::defer_preferred_variables(const int* cnf_vars, size_t count) {
  // The scratch vector is kept between calls to reuse its memory, so it must be emptied first.
  // Signs are dropped, and variables the solver has not met are left out.
  deferScratch_.clear();
  for (size_t i = 0; i < count; i++) {
    const auto var = static_cast<size_t>(std::abs(cnf_vars[i]));
    if (var < cnfToSolver_.size() && cnfToSolver_[var] != 0) deferScratch_.push_back(cnfToSolver_[var] - 1);
  }
  Cdcl_defer_preferred_vars(core_, deferScratch_.data(), static_cast<int>(deferScratch_.size()));
}

SatSolverGroup SatLumisat::create_group() {
  // The group's identity is its solver variable. It never enters solverToCnf_, which keeps groups
  // out of models.
  int g = Cdcl_new_var(core_);
  Olist_append(existingGroups, SatSolver_int_to_ptr(g));
  return g;
}

void SatLumisat::destroy_group(SatSolverGroup group) {
  Olist_remove(existingGroups, SatSolver_int_to_ptr(group));
  Olist_remove(unsatisfiableGroups, SatSolver_int_to_ptr(group));
  // Making the group's variable true satisfies every clause that carries its literal, so those
  // clauses stop constraining anything for good. The variable must not be assumed false
  // afterwards, which is why the group leaves the lists first.
  int unit[] = {group};
  Cdcl_add_clause(core_, unit, 1);
}

void SatLumisat::move_to_permanent_and_destroy_group(SatSolverGroup group) {
  SatSolverGroup permanent = SatSolver_get_permanent_group(this);
  // Unsatisfiability known for the group must pass to the permanent group, because its clauses now
  // belong there. This has to be read before the group is taken off the lists.
  if (listContains(unsatisfiableGroups, group) && !listContains(unsatisfiableGroups, permanent))
    Olist_prepend(unsatisfiableGroups, SatSolver_int_to_ptr(permanent));
  Olist_remove(existingGroups, SatSolver_int_to_ptr(group));
  Olist_remove(unsatisfiableGroups, SatSolver_int_to_ptr(group));
  // The opposite of destroy_group: with the variable fixed to false, the group's literal can no
  // longer satisfy its clauses, so they hold in every later solve without an assumption.
  // Simplifying afterwards lets the core use the new unit.
  int unit[] = {-group};
  Cdcl_add_clause(core_, unit, 1);
  Cdcl_simplify(core_);
}

bool SatLumisat::groupAssumptions(const Olist* groups, std::vector<int>* assumptions) const {
  SatSolverGroup permanent = SatSolver_get_permanent_group(this);
  // Permanent clauses take part in each solve, so once they are known to be unsatisfiable no
  // choice of groups can help, even if the list does not name the permanent group.
  if (listContains(unsatisfiableGroups, permanent)) return false;
  assumptions->reserve(assumptions->size() + static_cast<size_t>(groups->size) + itpGroups_.size());
  for (const OlistCell* c = groups->first; c != nullptr; c = c->next) {
    int g = asInt(c->element);
    if (listContains(unsatisfiableGroups, g)) return false;
    if (g != permanent) assumptions->push_back(-g);
  }
  // Interpolation groups are assumed in every solve, whichever groups were asked for.
  for (int v : itpGroups_) assumptions->push_back(-v);
  return true;
}

SatSolverResult SatLumisat::solve_groups(const Olist* groups) {
  // The pause is taken before anything can return, so a request never leaks into a later solve,
  // even when this one ends early on a group known to be unsatisfiable.
  const long long pause = std::exchange(pauseAfter_, -1);
  std::vector<int> assumptions;
  if (!groupAssumptions(groups, &assumptions)) return SAT_RESULT_UNSATISFIABLE;
  return solveAssuming(assumptions, pause);
}

SatSolverResult SatLumisat::solve_all_groups_under(const std::vector<int>& cnf_literals) {
  const long long pause = std::exchange(pauseAfter_, -1);
  std::vector<int> assumptions;
  if (!groupAssumptions(existingGroups, &assumptions)) return SAT_RESULT_UNSATISFIABLE;
  // The extra literals are mere assumptions and bind this solve only. A CNF variable not seen
  // before gets a solver variable here.
  for (const int literal : cnf_literals) assumptions.push_back(cnfLiteralToInternal(literal));
  return solveAssuming(assumptions, pause);
}

SatSolverResult SatLumisat::solveAssuming(const std::vector<int>& assumptions, long long pause) {
  const bool pausing = pause >= 0;
  if (pausing) Cdcl_pause_after_conflicts(core_, pause);
  const int r = Cdcl_solve_assume(core_, static_cast<int>(assumptions.size()), assumptions.data());
  if (r == 1) return SAT_RESULT_SATISFIABLE;
  // An answer other than 1 means either unsatisfiable or stopped at the limit. The core is asked
  // which one just when this solve set a limit.
  return pausing && Cdcl_paused(core_) != 0 ? SAT_RESULT_PAUSED : SAT_RESULT_UNSATISFIABLE;
}

SatSolverResult SatLumisat::resume_paused() {
  const long long pause = std::exchange(pauseAfter_, -1);
  // Without a new request no new limit is set here. The answer is read from the sign: 1 is
  // satisfiable, a negative value is paused again, anything else is unsatisfiable.
  if (pause >= 0) Cdcl_pause_after_conflicts(core_, pause);
  const int r = Cdcl_resume(core_);
  if (r == 1) return SAT_RESULT_SATISFIABLE;
  return r < 0 ? SAT_RESULT_PAUSED : SAT_RESULT_UNSATISFIABLE;
}

void SatLumisat::keep_trail(bool on) { Cdcl_keep_trail(core_, on ? 1 : 0); }

SatSolverResult SatLumisat::solve_all_groups() { return solve_groups(existingGroups); }

SatSolverResult SatLumisat::solve_without_groups(const Olist* groups) {
  // The complement is built as a temporary list that borrows the group entries; solve_groups is
  // done with it when it returns, so it is destroyed here.
  Olist* keep = Olist_create();
  for (const OlistCell* c = existingGroups->first; c != nullptr; c = c->next)
    if (!listContains(groups, asInt(c->element))) Olist_append(keep, c->element);
  SatSolverResult r = solve_groups(keep);
  Olist_destroy(keep);
  return r;
}

SatSolverResult SatLumisat::solve_all_groups_assume(LinkedStack* assumptions) {
  // Every group, as its name says: the groups alive take part through their
  // own assumptions, as in solve_all_groups_under.
  dropCaches();
  std::vector<int> literals;
  for (LinkedStackIter it = LinkedStack_first(assumptions); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it))
    literals.push_back(asInt(LinkedStackIter_element(it)));
  return solve_all_groups_under(literals);
}

LinkedStack* SatLumisat::make_model() {
  LinkedStack* result = LinkedStack_create();
  int vars = Cdcl_num_vars(core_);
  for (int v = 1; v <= vars; v++) {
    int c = cnfVarOf(v);
    // Variables without a CNF counterpart, such as those of groups, are left out. Unassigned ones,
    // with value -1, are left out too, so the model can be partial.
    if (c == 0) continue;
    switch (Cdcl_get_value(core_, v)) {
      case 0:
        LinkedStack_push(result, SatSolver_int_to_ptr(-c));
        break;
      case 1:
        LinkedStack_push(result, SatSolver_int_to_ptr(c));
        break;
      case -1:
        break;
      default:
        Utils_stop_invalid_code(kSource, __LINE__, "sat_lumisat_make_model");
    }
  }
  return result;
}

void SatLumisat::make_model_literals(std::vector<int>* literals) {
  const int vars = Cdcl_num_vars(core_);
  literals->reserve(static_cast<size_t>(vars));
  // The values in one call: a model is read once per path of a bounded
  // search, over every variable.
  modelValues_.resize(static_cast<size_t>(vars));
  Cdcl_get_values(core_, vars, modelValues_.data());
  // The list of make_model is a stack: its first element is the last pushed.
  for (int v = vars; v >= 1; v--) {
    const int c = cnfVarOf(v);
    if (c == 0) continue;
    // The bulk read stores variable v at index v - 1, while the core numbers variables from 1.
    switch (modelValues_[static_cast<size_t>(v) - 1]) {
      case 0: literals->push_back(-c); break;
      case 1: literals->push_back(c); break;
      case -1: break;
      default: Utils_stop_invalid_code(kSource, __LINE__, "sat_lumisat_make_model_literals");
    }
  }
}

// Each variable's value read by its solver variable: a CNF variable the
// solver has none for, or one past the solver's, is not in the model.
void SatLumisat::model_values_of(const std::vector<int>& cnf_vars, std::vector<signed char>* values) {
  values->resize(cnf_vars.size());
  Cdcl_get_truths_through(core_, cnfToSolver_.data(), static_cast<int>(cnfToSolver_.size()), cnf_vars.data(),
                          static_cast<int>(cnf_vars.size()), values->data());
}

LinkedStack* SatLumisat::get_conflicts() {
  int n = Cdcl_conflict_size(core_);
  std::vector<int> lits(static_cast<size_t>(n));
  if (n > 0) Cdcl_get_conflict(core_, lits.data());
  LinkedStack* result = LinkedStack_create();
  // Signs survive the translation. Pushing onto a stack reverses the order, so the first element
  // of the result is the last literal the core reported.
  for (int l : lits) LinkedStack_push(result, SatSolver_int_to_ptr(cnfVarOf(l)));
  return result;
}

int SatLumisat::get_cnf_var(int var) { return cnfVarOf(var); }

void SatLumisat::set_random_mode(double seed) {
  // A seed of 0 leaves the core's random seed untouched and changes just the polarity mode.
  if (seed != 0) {  // NaN counts as not 0
    Cdcl_set_random_seed(core_, seed);
    Cdcl_set_polarity_mode(core_, 3);
  } else {
    Cdcl_set_polarity_mode(core_, 2);
  }
}

void SatLumisat::set_polarity_mode(int mode) { Cdcl_set_polarity_mode(core_, mode); }
int SatLumisat::get_polarity_mode() { return Cdcl_get_polarity_mode(core_); }

// Solver variables start at 1, so 0 can stand for no current group.
SatSolverGroup SatLumisat::curr_itp_group() { return itpGroups_.empty() ? 0 : itpGroups_.back(); }

// Clauses added from here on carry this group's literal until the next call. Earlier groups stay
// in the list, because solving assumes them all and extraction needs them to split the clauses.
SatSolverGroup SatLumisat::new_itp_group() {
  int v = Cdcl_new_var(core_);
  itpGroups_.push_back(v);
  return v;
}

void* SatLumisat::extract_interpolant(int count, SatSolverGroup* groups, SatItpCallbacks* cb, void* user) {
  CdclProofNode root = Cdcl_proof_root(core_);
  if (root == nullptr) return nullptr;  // no unsatisfiable solve with a proof
  // The groups passed in form the A side; every other interpolation group is B. A leaf without a B
  // literal counts as A.
  std::set<int> bGroups(itpGroups_.begin(), itpGroups_.end());
  for (int i = 0; i < count; i++) bGroups.erase(groups[i]);
  std::set<int> bVars;
  // Ordinary group variables are treated as shared, so that their unit leaves become true in the
  // second pass and resolving on them uses the conjunction.
  for (const OlistCell* c = existingGroups->first; c != nullptr; c = c->next) bVars.insert(asInt(c->element));

  auto isBClause = [&](CdclProofNode leaf) {
    int n = Cdcl_proof_size(core_, leaf);
    for (int i = 0; i < n; i++)
      if (bGroups.count(std::abs(Cdcl_proof_literal(core_, leaf, i)))) return true;
    return false;
  };

  // First pass: the variables of every B clause.
  std::unordered_set<CdclProofNode> visited{root};
  std::vector<CdclProofNode> work{root};
  while (!work.empty()) {
    CdclProofNode n = work.back();
    work.pop_back();
    if (Cdcl_proof_is_chain(core_, n)) {
      int size = Cdcl_proof_size(core_, n);
      for (int i = 0; i < size; i++) {
        int pivot = 0;
        CdclProofNode ant = nullptr;
        Cdcl_proof_step(core_, n, i, &pivot, &ant);
        // Proof nodes are shared between chains, so each one is queued once; otherwise the walk
        // could repeat whole subproofs.
        if (visited.insert(ant).second) work.push_back(ant);
      }
      continue;
    }
    if (!isBClause(n)) continue;
    int size = Cdcl_proof_size(core_, n);
    for (int i = 0; i < size; i++) bVars.insert(std::abs(Cdcl_proof_literal(core_, n, i)));
  }

  // Second pass: partial interpolants, children first.
  std::unordered_map<CdclProofNode, void*> itp;
  work.assign(1, root);
  while (!work.empty()) {
    CdclProofNode n = work.back();
    // A node can be on the stack several times when several chains wait for it. The later copies
    // are dropped here.
    if (itp.count(n)) {
      work.pop_back();
      continue;
    }
    if (!Cdcl_proof_is_chain(core_, n)) {
      work.pop_back();
      int size = Cdcl_proof_size(core_, n);
      if (isBClause(n) || (size == 1 && bVars.count(std::abs(Cdcl_proof_literal(core_, n, 0))))) {
        itp[n] = cb->make_true(user);
        continue;
      }
      void* result = cb->make_false(user);
      for (int i = 0; i < size; i++) {
        int l = Cdcl_proof_literal(core_, n, i);
        int x = std::abs(l);
        // An A leaf keeps just its literals over B variables. Activation variables have no CNF
        // counterpart and must not show up in the interpolant. The callback receives the solver
        // variable, which get_cnf_var translates.
        if (!bVars.count(x) || cnfVarOf(x) == 0) continue;
        void* lit = cb->make_var(x, user);
        if (l < 0) lit = cb->make_not(lit, user);
        result = cb->make_or(result, lit, user);
      }
      itp[n] = result;
      continue;
    }
    int size = Cdcl_proof_size(core_, n);
    std::vector<std::pair<int, CdclProofNode>> steps(static_cast<size_t>(size));
    bool ready = true;
    for (int i = 0; i < size; i++) {
      Cdcl_proof_step(core_, n, i, &steps[i].first, &steps[i].second);
      if (!itp.count(steps[i].second)) {
        ready = false;
        work.push_back(steps[i].second);
      }
    }
    // The chain stays on the stack below its unfinished antecedents and is looked at again once
    // they have their interpolants.
    if (!ready) continue;
    work.pop_back();
    void* result = itp[steps[0].second];
    // Step 0 is the starting clause, so its pivot is not used. Take A = {x, y}, {-x, y} and B =
    // {-y}: resolving on x, which B lacks, gives y or y; resolving on y, which B has, gives that
    // and true, so the interpolant is y.
    for (int i = 1; i < size; i++) {
      void* other = itp[steps[i].second];
      result = bVars.count(steps[i].first) ? cb->make_and(result, other, user) : cb->make_or(result, other, user);
    }
    itp[n] = result;
  }
  return itp[root];
}

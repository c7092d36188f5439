// Flat interface over Lumisat::Solver (proof handles, tagged with the low
// bit) and Lumisat::SimpSolver: handle tagging, literal conversion, polarity
// modes, solving under assumptions and read access to the proof.
#include "satsolver/Cdcl.h"

#include <atomic>
#include <cassert>
#include <cstdlib>

#include "satsolver/ProofStore.h"
#include "satsolver/SimpSolver.h"

using namespace Lumisat;

namespace {

// The tag can be tested without touching the object, so this works before the solver's type is
// known.
bool isProofHandle(CdclHandle h) { return (reinterpret_cast<uintptr_t>(h) & 1u) != 0; }

// Clears the tag, and leaves an untagged handle as it is. Both branches of Cdcl_create store the
// address as a Solver*, so this cast gets back the very pointer that was stored.
Solver* solverOf(CdclHandle h) {
  return reinterpret_cast<Solver*>(reinterpret_cast<uintptr_t>(h) & ~static_cast<uintptr_t>(1));
}

// The downcast holds only because Cdcl_create makes every untagged handle from a SimpSolver;
// behind a tagged one stands a plain Solver.
SimpSolver* simpOf(CdclHandle h) {
  assert(!isProofHandle(h) && "a simplifying handle");
  return static_cast<SimpSolver*>(solverOf(h));
}

ProofStore& storeOf(CdclHandle h) {
  Solver* s = solverOf(h);
  assert(isProofHandle(h) && s->proofStore != nullptr && "proof operations need a proof handle");
  return *s->proofStore;
}

// Shifts to 0-based variables and turns the sign into a flag: -3 becomes variable 2, negated. 0
// would give variable -1, so callers assert isKnownLiteral first.
SatLit toSolverLit(int l) { return makeLit(std::abs(l) - 1, l <= 0); }

[[maybe_unused]] bool isKnownLiteral(const Solver* s, int l) { return l != 0 && std::abs(l) <= s->nextVariable; }
// Inverse of toSolverLit: variable 2 negated gives -3. Adding 1 before negating lets variable 0
// carry a sign.
int toInterfaceLit(SatLit l) { return litSign(l) ? -(litVar(l) + 1) : litVar(l) + 1; }

// Every case writes both fields, so nothing of the previous mode survives. Cdcl_get_polarity_mode
// reads the mode back from the same two fields.
void setMode(Solver* s, int mode) {
  switch (mode) {
    case 0:
      s->randomPolarity = false;
      s->polarityMode = kFalse;
      break;
    case 1:
      s->randomPolarity = false;
      s->polarityMode = kTrue;
      break;
    case 3:
      s->randomPolarity = true;
      s->polarityMode = kUndef;
      break;
    // Mode 2 and any unlisted number land here, and all read back as 2.
    default:
      s->randomPolarity = false;
      s->polarityMode = kUndef;
      break;
  }
}

void switchBudgetsOff(Solver* s) {
  s->conflictBudget = -1;
  s->propagationBudget = -1;
  s->decisionBudget = -1;
}

}  // namespace

CdclHandle Cdcl_create(unsigned char withProof) {
  if (withProof) {
    Solver* s = new Solver(true);
    setMode(s, 1);
    static_assert(alignof(Solver) >= 2, "the handle tag needs a free low bit");
    // The tag goes on after construction and setMode, which need the real address.
    return reinterpret_cast<CdclHandle>(reinterpret_cast<uintptr_t>(s) | 1u);
  }
  SimpSolver* s = new SimpSolver();
  setMode(s, 1);
  // The conversion to Solver* must come before the one to void*, because solverOf casts the void*
  // straight back to Solver*.
  return static_cast<Solver*>(s);
}

void Cdcl_delete(CdclHandle h) {
  // The tag must be masked off first: delete needs the address that new returned.
  Solver* s = solverOf(h);
  delete s;  // virtual destructor
}

int Cdcl_num_vars(CdclHandle h) { return solverOf(h)->nextVariable; }

int Cdcl_num_clauses(CdclHandle h) { return static_cast<int>(solverOf(h)->problemClauseCount); }

int Cdcl_new_var(CdclHandle h) {
  if (isProofHandle(h)) return solverOf(h)->newVariable(kUndef, true) + 1;
  SimpSolver* s = simpOf(h);
  SatVar v = s->newVariable(kUndef, true);
  // Frozen before its number reaches the caller, since any later clause or assumption may name it.
  s->freezeVariable(v, true);
  return v + 1;
}

namespace {
// The clauses given to every handle so far in the process.
std::atomic<long long> clausesOfProcess{0};
}  // namespace

int Cdcl_add_clause(CdclHandle h, const int* lits, int count) {
  // Relaxed order is enough for a plain total that guards no other data. Each call counts,
  // whatever becomes of the clause.
  clausesOfProcess.fetch_add(1, std::memory_order_relaxed);
  Solver* s = solverOf(h);
  // The solver's own buffer is reused, so adding many clauses does not allocate one for each.
  s->addScratch.clear();
  for (int i = 0; i < count; i++) {
    assert(isKnownLiteral(s, lits[i]) && "Cdcl_add_clause: literal of an existing variable");
    s->addScratch.push(toSolverLit(lits[i]));
  }
  if (isProofHandle(h)) {
    s->addProblemClause(s->addScratch);
  } else {
    simpOf(h)->addProblemClause(s->addScratch);
  }
  // 0 means the clauses are already contradictory without any assumption.
  return s->ok ? 1 : 0;
}

int Cdcl_solve_assume(CdclHandle h, int count, const int* lits) {
  Solver* s = solverOf(h);
  // Root simplification runs only at level 0. After a kept trail the level can be higher, and the
  // step is skipped so that the trail survives into this solve.
  if (s->decisionLevel() == 0 && !s->simplifyAtRoot()) return 0;
  Vector<SatLit> tmp;
  for (int i = 0; i < count; i++) {
    assert(isKnownLiteral(s, lits[i]) && "Cdcl_solve_assume: literal of an existing variable");
    tmp.push(toSolverLit(lits[i]));
  }
  switchBudgetsOff(s);
  s->assumptions.clear();
  for (int i = 0; i < tmp.size(); i++) s->assumptions.push(tmp[i]);
  TruthValue r = isProofHandle(h) ? s->solveCore() : simpOf(h)->solveSimplified(true, false);
  // Anything but kTrue answers 0, a paused search included; Cdcl_paused tells the two apart.
  return r == kTrue ? 1 : 0;
}

int Cdcl_solve(CdclHandle h) {
  Solver* s = solverOf(h);
  switchBudgetsOff(s);
  // Assumptions stay in the solver after Cdcl_solve_assume and would otherwise constrain this
  // solve too.
  s->assumptions.clear();
  TruthValue r = isProofHandle(h) ? s->solveCore() : simpOf(h)->solveSimplified(true, false);
  return r == kTrue ? 1 : 0;
}

void Cdcl_pause_after_conflicts(CdclHandle h, long long conflicts) { solverOf(h)->pauseAfterConflicts(conflicts); }

int Cdcl_paused(CdclHandle h) { return solverOf(h)->paused() ? 1 : 0; }

int Cdcl_resume(CdclHandle h) {
  Solver* s = solverOf(h);
  // Unlike the two solve functions, this leaves budgets and assumptions alone, as they belong to
  // the search being continued.
  const TruthValue r = s->resumePaused();
  // As after a solve of a simplifying handle: the eliminated variables' values.
  if (r == kTrue && !isProofHandle(h) && simpOf(h)->extendModel) simpOf(h)->completeModel();
  if (r == kTrue) return 1;
  return s->paused() ? -1 : 0;
}

int Cdcl_simplify(CdclHandle h) {
  Solver* s = solverOf(h);
  // A kept trail may have left the solver above level 0, where Cdcl_solve_assume too avoids
  // simplifyAtRoot.
  s->settleAtRoot();
  return s->simplifyAtRoot() ? 1 : 0;
}

void Cdcl_keep_trail(CdclHandle h, int on) { solverOf(h)->keepTrailAfterModels(on != 0); }

void Cdcl_set_chronological_above(CdclHandle h, int levels) {
  Solver* s = solverOf(h);
  // A proof handle gets -1 whatever the caller asks for.
  s->setChronologicalAbove(s->withProof ? -1 : levels);
}

void Cdcl_reserve(CdclHandle h, int vars, long long literals) {
  Solver* s = solverOf(h);
  s->settleAtRoot();
  s->reserveRoom(vars, literals);
}

void Cdcl_stop_preprocessing(CdclHandle h) {
  // The proof test comes first because simpOf must not see a tagged handle.
  if (isProofHandle(h) || !simpOf(h)->useSimplification) return;
  simpOf(h)->settleAtRoot();
  simpOf(h)->preprocess(true);
  // Satisfied problem clauses stay: dropping them rescans the clauses and
  // compacts the arena again and again when units come in solve by solve.
  simpOf(h)->removeSatisfied = false;
}

// Tells an unknown variable from one without a value. With 5 variables and a model of 3, variable
// 6 gives -1 and variable 4, made after that model, gives 0. An undefined value also gives 0.
int Cdcl_get_value(CdclHandle h, int var) {
  Solver* s = solverOf(h);
  if (var > s->nextVariable) return -1;
  if (var < 1 || var > s->model.size()) return 0;
  return s->model[var - 1] == kTrue ? 1 : 0;
}

void Cdcl_get_values(CdclHandle h, int count, int* out) {
  Solver* s = solverOf(h);
  const int known = s->nextVariable;
  const int held = s->model.size();
  for (int var = 1; var <= count; var++) {
    int value = -1;
    // The held test guards the read: variables newer than the model get 0 without indexing past
    // its end.
    if (var <= known) value = var <= held && s->model[var - 1] == kTrue ? 1 : 0;
    out[var - 1] = value;
  }
}

void Cdcl_get_truths_through(CdclHandle h, const int* map, int mapSize, const int* keys, int count, signed char* out) {
  Solver* s = solverOf(h);
  // A variable past the solver's has no value even where the model held one.
  const int known = s->nextVariable < s->model.size() ? s->nextVariable : s->model.size();
  // With an empty model, known is 0 and this pointer is never read.
  const TruthValue* model = s->model.data();
  for (int i = 0; i < count; i++) {
    const int key = keys[i];
    // The key is checked before map is read, and an unusable key becomes variable 0, which the
    // next line rejects. With map {0, 4, 2} and mapSize 3, key 2 gives variable 2, while key 3
    // gives 0.
    const int var = key > 0 && key < mapSize ? map[key] : 0;
    out[i] = var >= 1 && var <= known && model[var - 1] == kTrue ? 1 : 0;
  }
}

long long Cdcl_propagations_of_process() { return static_cast<long long>(Lumisat::propagationsOfProcess()); }
long long Cdcl_conflicts_of_process() { return static_cast<long long>(Lumisat::conflictsOfProcess()); }
long long Cdcl_decisions_of_process() { return static_cast<long long>(Lumisat::decisionsOfProcess()); }
long long Cdcl_clauses_of_process() { return clausesOfProcess.load(std::memory_order_relaxed); }

int Cdcl_conflict_size(CdclHandle h) { return solverOf(h)->conflict.size(); }

// The caller provides room for Cdcl_conflict_size entries. Each literal is negated on the way out:
// a stored negation of variable 2 comes out as 3.
void Cdcl_get_conflict(CdclHandle h, int* out) {
  Solver* s = solverOf(h);
  for (int i = 0; i < s->conflict.size(); i++) out[i] = toInterfaceLit(litNeg(s->conflict[i]));
}

void Cdcl_set_polarity_mode(CdclHandle h, int mode) { setMode(solverOf(h), mode); }

void Cdcl_set_phase_saving(CdclHandle h, int mode) {
  Solver* s = solverOf(h);
  s->phaseSavingMode = mode;
  // A fixed polarity would take the place of the saved one.
  if (mode > 0) setMode(s, 2);
}

void Cdcl_set_variable_decay(CdclHandle h, double decay) {
  assert(decay > 0 && decay < 1 && "Cdcl_set_variable_decay: the decay lies strictly between 0 and 1");
  solverOf(h)->variableDecay = decay;
}

void Cdcl_set_learnt_literal_factor(CdclHandle h, double factor) {
  assert(factor >= 0 && "Cdcl_set_learnt_literal_factor: the factor is not negative");
  solverOf(h)->learntLiteralFactor = factor;
}

int Cdcl_get_polarity_mode(CdclHandle h) {
  Solver* s = solverOf(h);
  // Must be tested first: mode 3 also sets polarityMode to kUndef and would otherwise read back as
  // 2.
  if (s->randomPolarity) return 3;
  if (s->polarityMode == kTrue) return 1;
  if (s->polarityMode == kFalse) return 0;
  return 2;
}

void Cdcl_set_random_seed(CdclHandle h, double seed) { solverOf(h)->randomSeed = seed; }

// The variable is 0-based here, one less than the number Cdcl_new_var returned.
void Cdcl_add_preferred_var(CdclHandle h, int var0) { solverOf(h)->addPreferredVariable(var0); }

void Cdcl_add_preferred_var_true_first(CdclHandle h, int var0) {
  Solver* s = solverOf(h);
  // Indexed directly, so the variable must already exist.
  s->userPolarity[var0] = kFalse;  // the negative literal is not the first value
  s->addPreferredVariable(var0);
}

void Cdcl_clear_preferred_vars(CdclHandle h) { solverOf(h)->clearPreferredVariables(); }

void Cdcl_defer_preferred_vars(CdclHandle h, const int* vars0, int count) {
  solverOf(h)->deferPreferredVariables(vars0, count);
}

void Cdcl_set_preferred_by_activity(CdclHandle h, int by_activity) {
  solverOf(h)->settleAtRoot();
  solverOf(h)->setPreferredByActivity(by_activity != 0);
}

// A handle without a proof store has no proof: null, like a store without root.
CdclProofNode Cdcl_proof_root(CdclHandle h) { return isProofHandle(h) ? storeOf(h).root : nullptr; }

int Cdcl_proof_is_chain(CdclHandle, CdclProofNode node) {
  return ProofStore::isLeaf(static_cast<ProofNode*>(node)) ? 0 : 1;
}

// For a chain this is the number of its antecedents, for a leaf the number of literals in its
// clause. Only the leaf case reads the store and so needs a proof handle.
int Cdcl_proof_size(CdclHandle h, CdclProofNode node) {
  ProofNode* n = static_cast<ProofNode*>(node);
  if (!ProofStore::isLeaf(n)) return ProofStore::chainLength(n);
  return storeOf(h).clauseOf(n)->size();
}

int Cdcl_proof_literal(CdclHandle h, CdclProofNode leaf, int i) {
  const Clause* c = storeOf(h).clauseOf(static_cast<ProofNode*>(leaf));
  assert(c != nullptr && "literals are read from a leaf");
  return toInterfaceLit((*c)[i]);
}

// Step 0 only names the starting clause, so its pivot is 0. Step i > 0 resolves with antecedent i
// on stored pivot i - 1, given as a 1-based variable: stored 4 comes out as 5.
void Cdcl_proof_step(CdclHandle, CdclProofNode chain, int i, int* pivot, CdclProofNode* antecedent) {
  ProofNode* n = static_cast<ProofNode*>(chain);
  // A leaf has no steps, and both outputs keep what the caller put there.
  if (ProofStore::isLeaf(n)) return;
  *pivot = i == 0 ? 0 : ProofStore::pivot(n, i - 1) + 1;
  *antecedent = ProofStore::antecedent(n, i);
}

// Simplification of the problem clauses at level 0: occurrence tracking,
// backward subsumption and self-subsuming strengthening, asymmetric
// branching, bounded variable elimination with its eliminated-clause store
// and model completion, substitution, and compaction of the occurrence data.
#include "satsolver/SimpSolver.h"

#include <cassert>
#include <cstdio>

#include "satsolver/Options.h"

namespace Lumisat {

// A simplifying solver passes false for proofs to its base. The two functors keep pointers to
// arena and occurrenceCount, so they see current marks and counts rather than copies.
SimpSolver::SimpSolver(const SolverOptions& options)
    : Solver(false, options),
      grow(options.grow.value),
      clauseLimit(options.clLim.value),
      subsumptionLimit(options.subLim.value),
      simpGarbageFraction(options.simpGcFrac.value),
      useAsymm(options.asymm.value),
      useRcheck(options.rcheck.value),
      useElim(options.elim.value),
      occurrences(ClauseDeleted{&arena}),
      eliminationHeap(CostLess{&occurrenceCount}) {
  // Set before the first allocation, so that unitScratch also gets the extra word that
  // computeAbstraction fills later.
  arena.keepExtraWord = true;
  SatLit none = kNoLit;
  unitScratch = arena.allocClause(&none, 1, false);
  removeSatisfied = false;
}

SimpSolver::~SimpSolver() = default;

SatVar SimpSolver::newVariable(TruthValue userPol, bool decision) {
  SatVar v = Solver::newVariable(userPol, decision);
  frozen.insert(v, 0, 0);
  eliminated.insert(v, 0, 0);
  // A variable index can be one used before, so each insert resets its entry. The counts come
  // before the heap insertion because the heap orders variables by them.
  if (useSimplification) {
    occurrenceCount.insert(makeLit(v, false), 0, 0);
    occurrenceCount.insert(makeLit(v, true), 0, 0);
    occurrences.init(v);
    touched.insert(v, 0, 0);
    eliminationHeap.insert(v);
  }
  return v;
}

// While simplification is on, or for a variable that existed when it was turned off, the literal
// is only fixed by a unit clause and its index is not handed on for reuse: records in
// eliminatedClauses may still name it.
void SimpSolver::releaseVariable(SatLit l) {
  if (!useSimplification && litVar(l) >= maxSimpVariable) {
    Solver::releaseVariable(l);
    return;
  }
  addScratch.clear();
  addScratch.push(l);
  Solver::addProblemClause(addScratch);
}

// A variable already in the heap is moved to fit its new cost whatever its state. One outside
// enters only when it is a candidate: not frozen, not eliminated and unassigned.
void SimpSolver::updateEliminationHeap(SatVar v) {
  if (eliminationHeap.inHeap(v) || (!frozen[v] && !eliminated[v] && isUndefined(values[v])))
    eliminationHeap.update(v);
}

bool SimpSolver::addProblemClause(Vector<SatLit>& lits) {
  int before = problemClauses.size();
  if (useRcheck) {
    // Implied by the clauses alone: a kept trail's assignments would make
    // the test answer for them too and drop a clause they only satisfy.
    settleAtRoot();
    if (isImplied(lits)) return true;
  }
  if (!Solver::addProblemClause(lits)) return false;
  // The base also returns true without storing anything, for a tautology, a clause satisfied at
  // level 0 or a unit it propagated. Only a grown problemClauses means there is a new clause to
  // index here.
  if (!useSimplification || problemClauses.size() != before + 1) return true;
  ClauseRef cr = problemClauses.last();
  subsumptionQueue.insert(cr);
  const Clause& c = arena[cr];
  for (int i = 0; i < c.size(); i++) {
    SatVar v = litVar(c[i]);
    occurrences[v].push(cr);
    occurrenceCount[c[i]]++;
    touched[v] = 1;
    touchedCount++;
    if (eliminationHeap.inHeap(v)) eliminationHeap.increase(v);
  }
  return true;
}

// Counts are corrected at once, but the occurrence lists are only smudged and drop the clause at
// their next cleaning. This comes before the base call because the literals are read while the
// clause is still live.
void SimpSolver::deleteClause(ClauseRef cr) {
  if (useSimplification) {
    const Clause& c = arena[cr];
    for (int i = 0; i < c.size(); i++) {
      occurrenceCount[c[i]]--;
      updateEliminationHeap(litVar(c[i]));
      occurrences.smudge(litVar(c[i]));
    }
  }
  Solver::deleteClause(cr);
}

void SimpSolver::freezeVariable(SatVar v, bool frozenFlag) {
  frozen[v] = frozenFlag ? 1 : 0;
  if (!frozenFlag && useSimplification) updateEliminationHeap(v);
}

// Assumes every literal false on a temporary level; the clause is implied if propagation then
// conflicts or a literal is already true. A tautology is caught too: for (a, not a), the first
// step makes not a true and the second finds it so. Must be called at level 0, where it also
// returns.
bool SimpSolver::isImplied(const Vector<SatLit>& lits) {
  newDecisionLevel();
  for (int i = 0; i < lits.size(); i++) {
    TruthValue val = valueOf(lits[i]);
    if (val == kTrue) {
      backtrackTo(0);
      return true;
    }
    if (isUndefined(val)) assignLiteral(litNeg(lits[i]), ClauseRef_Undef);
  }
  bool result = propagateUnits() != ClauseRef_Undef;
  backtrackTo(0);
  return result;
}

// Strengthens a clause by dropping l, and returns false when that makes the problem contradictory.
// The clause is queued again because, being shorter, it may now subsume others.
bool SimpSolver::removeLiteral(ClauseRef cr, SatLit l) {
  subsumptionQueue.insert(cr);
  // Two literals leave a unit, which lives on the trail and not as a clause. Deletion comes first,
  // so the counts and watch lists are corrected for both literals; the queued reference is skipped
  // later by its mark.
  if (arena[cr].size() == 2) {
    deleteClause(cr);
    arena[cr].removeLiteralKeepOrder(l);
  } else {
    // The clause stays alive, so lazy cleaning by the deleted mark would not drop its old watches;
    // they are removed eagerly. This must precede the removal, since the watched literals and the
    // counters depend on the old literals and size: three literals are subtracted, then two added.
    unwatchClause(cr, true);
    arena[cr].removeLiteralKeepOrder(l);
    watchClause(cr);
    Vector<ClauseRef>& occ = occurrences[litVar(l)];
    int i = 0;
    while (i < occ.size() && occ[i] != cr) i++;
    if (i < occ.size()) {
      for (; i < occ.size() - 1; i++) occ[i] = occ[i + 1];
      occ.pop();
    }
    occurrenceCount[l]--;
    updateEliminationHeap(litVar(l));
  }
  const Clause& c = arena[cr];
  if (c.size() != 1) return true;
  SatLit u = c[0];
  if (valueOf(u) == kFalse) return false;
  if (isUndefined(valueOf(u))) assignLiteral(u, ClauseRef_Undef);
  return propagateUnits() == ClauseRef_Undef;
}

// Tells whether c subsumes d, or would with one literal negated. For c = (a, b) and d = (not a, b,
// e) it returns a, and the caller may drop not a from d. A second negated literal finds result
// already taken and ends in kNoRelation.
SatLit SimpSolver::subsumptionTest(const Clause& c, const Clause& d) const {
  if (d.size() < c.size()) return kNoRelation;
  // Cheap rejection before the quadratic comparison: a bit in c's abstraction that d's lacks rules
  // out both answers.
  if ((c.abstraction() & ~d.abstraction()) != 0) return kNoRelation;
  SatLit result = kSubsumes;
  for (int i = 0; i < c.size(); i++) {
    SatLit x = c[i];
    bool accepted = false;
    for (int j = 0; j < d.size() && !accepted; j++) {
      if (d[j] == x) {
        accepted = true;
      } else if (result == kSubsumes && d[j] == litNeg(x)) {
        result = x;
        accepted = true;
      }
    }
    if (!accepted) return kNoRelation;
  }
  return result;
}

// Queues the clauses of touched variables, each once. Mark 2 stands for already queued while this
// runs and is put back to 0 at the end, since subsumeBackward skips any clause with a nonzero
// mark. Deleted clauses keep mark 1 throughout.
void SimpSolver::queueTouchedClauses() {
  if (touchedCount == 0) return;
  for (int i = 0; i < subsumptionQueue.size(); i++) {
    Clause& c = arena[subsumptionQueue[i]];
    if (c.mark() == 0) c.setMark(2);
  }
  for (SatVar v = 0; v < nextVariable; v++) {
    if (!touched[v]) continue;
    Vector<ClauseRef>& occ = occurrences.lookup(v);
    for (int k = 0; k < occ.size(); k++) {
      Clause& c = arena[occ[k]];
      if (c.mark() != 0) continue;
      subsumptionQueue.insert(occ[k]);
      c.setMark(2);
    }
    touched[v] = 0;
  }
  for (int i = 0; i < subsumptionQueue.size(); i++) {
    Clause& c = arena[subsumptionQueue[i]];
    if (c.mark() == 2) c.setMark(0);
  }
  touchedCount = 0;
}

bool SimpSolver::subsumeBackward(bool verbose) {
  int steps = 0;
  int subsumed = 0;
  int deletedLiterals = 0;
  assert(decisionLevel() == 0 && "subsumption runs at level 0");
  while (subsumptionQueue.size() > 0 || subsumedTrailPrefix < trail.size()) {
    // Giving up is not a contradiction, so the result is true; the pending work is dropped to let
    // the loops of the callers end.
    if (interrupted) {
      subsumptionQueue.clear();
      subsumedTrailPrefix = trail.size();
      return true;
    }
    // With the queue empty, the next level-0 literal is tried as a one-literal clause in
    // unitScratch. It deletes the clauses containing it and strips its negation from the others.
    if (subsumptionQueue.size() == 0) {
      Clause& u = arena[unitScratch];
      u[0] = trail[subsumedTrailPrefix++];
      u.computeAbstraction();
      subsumptionQueue.insert(unitScratch);
    }
    ClauseRef cr = subsumptionQueue.peek();
    subsumptionQueue.pop();
    if (arena[cr].mark() != 0) continue;
    if (verbose && verbosity >= 2 && steps++ % 1000 == 0)
      std::printf("subsumption left: %10d (%10d subsumed, %10d deleted literals)\r", subsumptionQueue.size(), subsumed,
                  deletedLiterals);

    const Clause& c0 = arena[cr];
    // A clause that c0 subsumes or strengthens contains all of its variables, so scanning the list
    // of any one of them is enough; the shortest is cheapest.
    SatVar best = litVar(c0[0]);
    for (int i = 1; i < c0.size(); i++)
      if (occurrences[litVar(c0[i])].size() < occurrences[best].size()) best = litVar(c0[i]);

    Vector<ClauseRef>& occ = occurrences.lookup(best);
    for (int j = 0; j < occ.size(); j++) {
      if (arena[cr].mark() != 0) break;
      ClauseRef dr = occ[j];
      // Without the test against cr itself, the clause would subsume itself and be deleted.
      if (arena[dr].mark() != 0 || dr == cr) continue;
      if (subsumptionLimit != -1 && arena[dr].size() >= subsumptionLimit) continue;
      SatLit x = subsumptionTest(arena[cr], arena[dr]);
      if (x == kSubsumes) {
        subsumed++;
        deleteClause(dr);
      } else if (x != kNoRelation) {
        deletedLiterals++;
        if (!removeLiteral(dr, litNeg(x))) return false;
        // removeLiteral shifted this list left by one, so the same index now holds the next
        // clause. If the clause was deleted instead, the list is unchanged and the repeated index
        // is skipped by its mark.
        if (litVar(x) == best) j--;
      }
    }
  }
  return true;
}

// Tries to drop v's literal from the clause: if making the other literals false leads to a
// conflict, those others already form an implied clause. Literals false at level 0 need no
// assumption, and l may end as one of them, which can be dropped just as well.
bool SimpSolver::branchAsymmetrically(SatVar v, ClauseRef cr) {
  if (arena[cr].mark() != 0 || isSatisfied(arena[cr])) return true;
  newDecisionLevel();
  SatLit l = kNoLit;
  const Clause& c = arena[cr];
  for (int i = 0; i < c.size(); i++) {
    SatLit p = c[i];
    if (litVar(p) != v && valueOf(p) != kFalse)
      assignLiteral(litNeg(p), ClauseRef_Undef);
    else
      l = p;
  }
  if (propagateUnits() != ClauseRef_Undef) {
    // Back to level 0 first, because removeLiteral may assign a unit that has to hold permanently.
    backtrackTo(0);
    asymmLiterals++;
    return removeLiteral(cr, l);
  }
  backtrackTo(0);
  return true;
}

bool SimpSolver::branchAsymmetricallyOn(SatVar v) {
  Vector<ClauseRef>& occ = occurrences.lookup(v);
  if (!isUndefined(values[v]) || occ.size() == 0) return true;
  for (int i = 0; i < occ.size(); i++)
    if (!branchAsymmetrically(v, occ[i])) return false;
  return subsumeBackward(false);
}

// Computes the length of the resolvent on v without building it, or returns false for a tautology.
// With p of 4 literals and q = (not v, a, b), where p contains a, only b is extra: 4 - 1 + 1 = 4.
bool SimpSolver::resolventSize(ClauseRef a, ClauseRef b, SatVar v, int& size) {
  resolventCount++;
  const Clause& ca = arena[a];
  const Clause& cb = arena[b];
  bool aLonger = ca.size() >= cb.size();
  const Clause& p = aLonger ? ca : cb;
  const Clause& q = aLonger ? cb : ca;
  int extra = 0;
  for (int i = 0; i < q.size(); i++) {
    if (litVar(q[i]) == v) continue;
    bool found = false;
    for (int j = 0; j < p.size(); j++) {
      if (litVar(p[j]) != litVar(q[i])) continue;
      if (p[j] == litNeg(q[i])) return false;
      found = true;
      break;
    }
    if (!found) extra++;
  }
  size = p.size() - 1 + extra;
  return true;
}

// Builds the resolvent that resolventSize measures: literals of the shorter clause missing from
// the longer, then the longer without v, so no literal appears twice.
bool SimpSolver::resolve(ClauseRef a, ClauseRef b, SatVar v, Vector<SatLit>& out) {
  resolventCount++;
  out.clear();
  bool aLonger = arena[a].size() >= arena[b].size();
  ClauseRef pr = aLonger ? a : b;
  ClauseRef qr = aLonger ? b : a;
  const Clause& p = arena[pr];
  const Clause& q = arena[qr];
  for (int i = 0; i < q.size(); i++) {
    if (litVar(q[i]) == v) continue;
    bool found = false;
    for (int j = 0; j < p.size(); j++) {
      if (litVar(p[j]) != litVar(q[i])) continue;
      if (p[j] == litNeg(q[i])) return false;
      found = true;
      break;
    }
    if (!found) out.push(q[i]);
  }
  for (int j = 0; j < p.size(); j++)
    if (litVar(p[j]) != v) out.push(p[j]);
  return true;
}

// A record is the literals, with v's swapped to the front, followed by their number: (a, v, b)
// becomes v, a, b, 3. The length stands last because completeModel reads the store from its end.
void SimpSolver::storeEliminatedClause(SatVar v, const Clause& c) {
  int first = eliminatedClauses.size();
  int at = -1;
  for (int i = 0; i < c.size(); i++) {
    eliminatedClauses.push(static_cast<uint32_t>(c[i]));
    if (litVar(c[i]) == v) at = first + i;
  }
  assert(at >= 0 && "an eliminated clause contains its variable");
  uint32_t tmp = eliminatedClauses[at];
  eliminatedClauses[at] = eliminatedClauses[first];
  eliminatedClauses[first] = tmp;
  eliminatedClauses.push(static_cast<uint32_t>(c.size()));
}

void SimpSolver::storeEliminatedUnit(SatLit x) {
  eliminatedClauses.push(static_cast<uint32_t>(x));
  eliminatedClauses.push(1u);
}

bool SimpSolver::eliminateVariable(SatVar v) {
  assert(!frozen[v] && !eliminated[v] && isUndefined(values[v]) && "variable may be eliminated");
  Vector<ClauseRef>& occ = occurrences.lookup(v);
  Vector<ClauseRef> pos;
  Vector<ClauseRef> neg;
  for (int i = 0; i < occ.size(); i++) {
    const Clause& c = arena[occ[i]];
    bool positive = false;
    for (int k = 0; k < c.size(); k++)
      if (c[k] == makeLit(v, false)) positive = true;
    (positive ? pos : neg).push(occ[i]);
  }
  const int clauses = occ.size();
  int count = 0;
  for (int i = 0; i < pos.size(); i++)
    for (int j = 0; j < neg.size(); j++) {
      int size = 0;
      if (!resolventSize(pos[i], neg[j], v, size)) continue;
      // Returning true here means v is kept and nothing has changed. With grow 0, two positive and
      // three negative clauses allow 5 resolvents; a sixth that is no tautology stops the attempt.
      if (++count > clauses + grow || (clauseLimit != -1 && size > clauseLimit)) return true;
    }

  // Set before the deletions below, whose heap updates would otherwise put v back as a candidate.
  eliminated[v] = 1;
  markDecisionVariable(v, false);
  eliminatedVariables++;
  // Only the smaller side is stored. The unit pushed last is read first and gives v the value that
  // satisfies the other side; a stored clause that is otherwise false then flips it.
  if (pos.size() > neg.size()) {
    for (int i = 0; i < neg.size(); i++) storeEliminatedClause(v, arena[neg[i]]);
    storeEliminatedUnit(makeLit(v, false));
  } else {
    for (int i = 0; i < pos.size(); i++) storeEliminatedClause(v, arena[pos[i]]);
    storeEliminatedUnit(makeLit(v, true));
  }
  Vector<ClauseRef> all;
  for (int i = 0; i < occ.size(); i++) all.push(occ[i]);
  for (int i = 0; i < all.size(); i++) deleteClause(all[i]);

  // The parents are already deleted but their literals are still read through the old references,
  // so no garbage collection may run before this loop ends.
  for (int i = 0; i < pos.size(); i++)
    for (int j = 0; j < neg.size(); j++)
      if (resolve(pos[i], neg[j], v, addScratch) && !addProblemClause(addScratch)) return false;

  occurrences[v].clear(true);
  for (int s = 0; s < 2; s++)
    if (watches[makeLit(v, s != 0)].size() == 0) watches[makeLit(v, s != 0)].clear(true);
  return subsumeBackward(false);
}

bool SimpSolver::preprocess(bool turnOff) {
  if (!Solver::simplifyAtRoot()) return false;
  if (!useSimplification) return true;

  // Repeats until nothing is pending, since resolvents touch further variables and new units
  // extend the trail.
  while (touchedCount > 0 || subsumedTrailPrefix < trail.size() || !eliminationHeap.empty()) {
    queueTouchedClauses();
    if ((subsumptionQueue.size() > 0 || subsumedTrailPrefix < trail.size()) && !subsumeBackward(true)) {
      ok = false;
      break;
    }
    if (interrupted) {
      eliminationHeap.clear();
      break;
    }
    bool failed = false;
    for (int taken = 0; !eliminationHeap.empty(); taken++) {
      if (interrupted) break;
      SatVar v = eliminationHeap.removeMin();
      if (eliminated[v] || !isUndefined(values[v])) continue;
      if (verbosity >= 2 && taken % 100 == 0) std::printf("elimination left: %10d\r", eliminationHeap.size());
      if (useAsymm) {
        char wasFrozen = frozen[v];
        // Frozen for the duration, so that count changes during the branching do not put v back
        // into the heap it was just taken from.
        frozen[v] = 1;
        bool good = branchAsymmetricallyOn(v);
        frozen[v] = wasFrozen;
        if (!good) {
          failed = true;
          break;
        }
      }
      // The value is tested again because asymmetric branching may have fixed v.
      if (useElim && isUndefined(values[v]) && !frozen[v] && !eliminateVariable(v)) {
        failed = true;
        break;
      }
      collectGarbageIfWasteful(simpGarbageFraction);
    }
    if (failed) {
      ok = false;
      break;
    }
    if (interrupted) {
      eliminationHeap.clear();
      break;
    }
  }

  if (turnOff) {
    touched.clear(true);
    occurrences.clear(true);
    occurrenceCount.clear(true);
    eliminationHeap.clear(true);
    subsumptionQueue.clear(true);
    // Both flags change before the final collection: the clauses are copied without the extra
    // word, and relocateReferences no longer follows the occurrence data just released.
    useSimplification = false;
    removeSatisfied = true;
    arena.keepExtraWord = false;
    maxSimpVariable = nextVariable;
    rebuildDecisionHeap();
    collectGarbage();
  } else {
    collectGarbageIfWasteful(garbageFraction);
  }
  if (verbosity >= 1 && eliminatedClauses.size() > 0)
    std::printf("|  Eliminated clauses:     %10.2f Mb                                      |\n",
                eliminatedClauses.size() * sizeof(uint32_t) / 1048576.0);
  return ok;
}

TruthValue SimpSolver::solveSimplified(bool doSimplify, bool turnOffSimplification) {
  Vector<SatVar> extraFrozen;
  TruthValue result = kTrue;
  doSimplify = doSimplify && useSimplification;
  if (doSimplify) {
    settleAtRoot();  // preprocessing works at level 0 only
    for (int i = 0; i < assumptions.size(); i++) {
      SatVar v = litVar(assumptions[i]);
      assert(!eliminated[v] && "an assumption on an eliminated variable");
      // Only variables frozen here are recorded, so a freeze set by the caller survives the call.
      if (frozen[v]) continue;
      frozen[v] = 1;
      extraFrozen.push(v);
    }
    if (!preprocess(turnOffSimplification)) result = kFalse;
  }
  if (result == kTrue)
    result = solveCore();
  else if (verbosity >= 1)
    std::printf("===============================================================================\n");
  if (result == kTrue && extendModel) completeModel();
  if (doSimplify)
    for (int i = 0; i < extraFrozen.size(); i++) freezeVariable(extraFrozen[i], false);
  return result;
}

// Walks the records from last to first, because a clause stored early may contain variables
// eliminated later, whose values must be settled by then. For v, a, b, 3, not v, 1 the unit first
// makes v false; then, if a and b are both false, v becomes true.
void SimpSolver::completeModel() {
  int i = eliminatedClauses.size() - 1;
  while (i > 0) {
    int n = static_cast<int>(eliminatedClauses[i]);
    int first = i - n;
    bool satisfied = false;
    for (int k = first + 1; k < i && !satisfied; k++)
      if (modelValue(static_cast<SatLit>(eliminatedClauses[k])) != kFalse) satisfied = true;
    if (!satisfied) {
      SatLit x = static_cast<SatLit>(eliminatedClauses[first]);
      model[litVar(x)] = litSign(x) ? kFalse : kTrue;
    }
    i = first - 1;
  }
}

bool SimpSolver::substituteVariable(SatVar v, SatLit x) {
  if (!ok) return false;
  eliminated[v] = 1;
  markDecisionVariable(v, false);
  Vector<ClauseRef>& occ = occurrences.lookup(v);
  for (int i = 0; i < occ.size(); i++) {
    ClauseRef cr = occ[i];
    if (arena[cr].mark() != 0) continue;
    addScratch.clear();
    const Clause& c = arena[cr];
    for (int k = 0; k < c.size(); k++) {
      SatLit p = c[k];
      // The low bit of a literal is its sign, so the xor carries p's sign over to x: with x = 6, v
      // becomes 6 and not v becomes 7.
      addScratch.push(litVar(p) == v ? (x ^ (p & 1)) : p);
    }
    deleteClause(cr);
    if (!addProblemClause(addScratch)) {
      ok = false;
      return false;
    }
  }
  return true;
}

void SimpSolver::relocateReferences(ClauseArena& to) {
  if (!useSimplification) return;
  for (SatVar v = 0; v < nextVariable; v++) {
    // Deleted clauses must leave the list before its references are moved.
    occurrences.clean(v);
    Vector<ClauseRef>& occ = occurrences[v];
    for (int k = 0; k < occ.size(); k++) arena.relocate(occ[k], to);
  }
  // One full turn of the queue: the count is taken beforehand because survivors are pushed back,
  // in their old order, while deleted clauses drop out.
  int n = subsumptionQueue.size();
  for (int i = 0; i < n; i++) {
    ClauseRef cr = subsumptionQueue.peek();
    subsumptionQueue.pop();
    if (arena[cr].mark() != 0) continue;
    arena.relocate(cr, to);
    subsumptionQueue.insert(cr);
  }
  arena.relocate(unitScratch, to);
}

// Copies the live clauses into a new arena and swaps it in. Every reference kept here and in the
// base must be rewritten before moveTo, as old references mean nothing afterwards.
void SimpSolver::collectGarbage() {
  ClauseArena to;
  to.keepExtraWord = arena.keepExtraWord;
  to.reserve(arena.size() - arena.wasted());
  relocateReferences(to);
  Solver::relocateReferences(to);
  if (verbosity >= 2)
    std::printf("|  Garbage collection:   %12d bytes => %12d bytes             |\n",
                static_cast<int>(arena.size() * 4u), static_cast<int>(to.size() * 4u));
  to.moveTo(arena);
}

}  // namespace Lumisat

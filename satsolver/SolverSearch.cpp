// The driving half of the solver: solveCore with Luby (or geometric)
// restarts and budgets, one search cycle between restarts, level-0
// simplification (with retirement of released variables), learnt-clause
// reduction by activity, compaction of the clause arena with relocation of
// every reference, and the DIMACS and statistics outputs.
#include <atomic>
#include <cassert>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "satsolver/ProofStore.h"
#include "satsolver/Solver.h"
#include "satsolver/SystemUtils.h"

namespace Lumisat {

namespace {

// Luby value of y at index i: y to the power of the i-th term's exponent.
double lubyValue(double y, int i) {
  int size = 1;
  int exponent = 0;
  while (size < i + 1) {
    exponent++;
    size = 2 * size + 1;
  }
  while (size - 1 != i) {
    size = (size - 1) >> 1;
    exponent--;
    i = i % size;
  }
  return std::pow(y, exponent);
}

std::atomic<uint64_t> processPropagations{0};
std::atomic<uint64_t> processConflicts{0};
std::atomic<uint64_t> processDecisions{0};

const char* const kRule = "===============================================================================";

}  // namespace

uint64_t propagationsOfProcess() { return processPropagations.load(std::memory_order_relaxed); }
uint64_t conflictsOfProcess() { return processConflicts.load(std::memory_order_relaxed); }
uint64_t decisionsOfProcess() { return processDecisions.load(std::memory_order_relaxed); }

TruthValue Solver::solveCore() {
  model.clear();
  conflict.clear();
  stopSeen = false;
  pausedSearch = PausedSearch{};
  if (!ok) {
    pauseAfter = -1;
    return kFalse;
  }
  if (withProof) proofStore->clearRoot();
  solves++;
  learntLimit = problemClauseCount * learntSizeFactor;
  if (learntLimit < minLearntLimit) learntLimit = minLearntLimit;
  learntLiteralLimit = static_cast<double>(problemLiteralCount) * learntLiteralFactor;
  adjustInterval = adjustStart;
  adjustCountdown = static_cast<int32_t>(adjustInterval);
  reuseKeptTrail();

  if (verbosity >= 1) {
    std::printf("============================[ Search Statistics ]==============================\n");
    std::printf("| Conflicts |          ORIGINAL         |          LEARNT          | Progress |\n");
    std::printf("|           |    Vars  Clauses Literals |    Limit  Clauses Lit/Cl |          |\n");
    std::printf("%s\n", kRule);
  }

  return runRestartCycles(0, conflicts);
}

TruthValue Solver::resumePaused() {
  assert(paused() && "Solver::resumePaused: no paused search");
  model.clear();
  conflict.clear();
  stopSeen = false;
  const PausedSearch from = pausedSearch;
  pausedSearch = PausedSearch{};
  // A clause added in between may have made the clauses unsatisfiable: the
  // search would go on without it.
  if (!ok) {
    pauseAfter = -1;
    return kFalse;
  }
  return runRestartCycles(from.cycle, from.startConflicts);
}

// The restart cycles of a solve from the given one on, and its end.
TruthValue Solver::runRestartCycles(int firstCycle, uint64_t startConflicts) {
  const int64_t pauseAt = pauseAfter;
  pauseAfter = -1;
  TruthValue status = kUndef;
  for (int cycle = firstCycle; isUndefined(status); cycle++) {
    double factor = useLuby ? lubyValue(restartGrowth, cycle) : std::pow(restartGrowth, cycle);
    status = searchUntilRestart(static_cast<int>(factor * restartBase));
    if (!isUndefined(status)) break;
    if (interrupted || stopSeen || budgetsExhausted()) break;
    // A restart leaves the search at level 0 with nothing but the next
    // cycle's number to remember.
    if (pauseAt >= 0 && conflicts - startConflicts >= static_cast<uint64_t>(pauseAt)) {
      pausedSearch = PausedSearch{cycle + 1, startConflicts};
      break;
    }
  }

  if (verbosity >= 1) std::printf("%s\n", kRule);

  if (status == kTrue) {
    assert(values.size() >= nextVariable && "a variable without a value slot");
    model.assign(values.raw().data(), nextVariable);
  } else if (status == kFalse && conflict.size() == 0) {
    ok = false;
  }
  processPropagations.fetch_add(propagations - propagationsReported, std::memory_order_relaxed);
  propagationsReported = propagations;
  processConflicts.fetch_add(conflicts - conflictsReported, std::memory_order_relaxed);
  conflictsReported = conflicts;
  processDecisions.fetch_add(decisions - decisionsReported, std::memory_order_relaxed);
  decisionsReported = decisions;
  if (!paused()) {
    lostDecisions.clear();
    lostDecisionsHead = 0;
    lostPreferred.clear();
    lostPreferredHead = 0;
  }
  if (status == kTrue && keepTrail) {
    keptAssumptions.clear();
    for (int i = 0; i < assumptions.size(); i++) keptAssumptions.push(assumptions[i]);
  } else {
    backtrackTo(0);
  }
  return status;
}

int Solver::chronologicalTarget(int low, int high) const {
  if (chronologicalAbove < 0 || high - low <= chronologicalAbove) return low;
  // Preferred variables in their order: the levels go. By activity, they
  // may stay: every preferred decision variable is assigned before any
  // other decision, and a backtrack that unassigns one undoes every level
  // above it, so no other decision lies below an unassigned preferred
  // variable, and a literal put below its level sets none of them on
  // another decision's account.
  return preferred.size() == 0 || preferredByActivity ? high : low;
}

bool Solver::decidedAhead(SatLit l, SatVar best, bool abovePreferred) const {
  const SatVar v = litVar(l);
  if (!decisionFlags[v]) return false;  // no longer decided at all
  const bool preferredVar = preferredByActivity && preferredMark.has(v) && preferredMark[v] != 0;
  // Preferred variables come before any other decision, in any order among
  // them: one kept at its first value keeps the models minimal in them.
  if (preferredVar) return l == makeLit(v, userPolarity[v] != kFalse);
  if (!abovePreferred || (best >= 0 && !(activity[v] > activity[best]))) return false;
  if (!isUndefined(userPolarity[v])) return litSign(l) == (userPolarity[v] == kTrue);
  if (!isUndefined(polarityMode)) return litSign(l) == (polarityMode == kTrue);
  if (randomPolarity) return false;
  // Full phase saving keeps the value the variable has now.
  return phaseSavingMode > 1 || litSign(l) == (savedPolarity[v] != 0);
}

void Solver::reuseKeptTrail() {
  if (decisionLevel() == 0) return;
  assert(keepTrail && !withProof && "a kept trail without trail reuse");
  bool same = assumptions.size() == keptAssumptions.size() && randomFrequency <= 0 &&
              (preferredByActivity || preferred.size() == 0);
  for (int i = 0; same && i < assumptions.size(); i++) same = assumptions[i] == keptAssumptions[i];
  if (!same) {
    backtrackTo(0);
    return;
  }
  // The best unassigned decision variable, as the decisions would take it
  // (the assigned ones at the heaps' tops are dropped, as they would be).
  SatVar best = -1;
  bool bestPreferred = false;
  if (preferredByActivity) {
    while (!preferredHeap.empty()) {
      const SatVar v = preferredHeap[0];
      if (preferredMark[v] == kPreferredByHeap && isUndefined(values[v]) && decisionFlags[v]) {
        best = v;
        bestPreferred = true;
        break;
      }
      preferredHeap.removeTop();
    }
    if (best < 0 && deferredLive > 0) {
      best = nextDeferred();
      bestPreferred = best >= 0;
    }
  }
  if (best < 0) settleDecisionHeap();
  while (best < 0 && !activityHeap.empty()) {
    const SatVar v = activityHeap[0];
    if (isUndefined(values[v]) && decisionFlags[v]) {
      best = v;
      break;
    }
    activityHeap.removeTop();
  }
  // Another decision stays only above every preferred variable: a
  // preferred one assigned at its level or above it (a clause added on the
  // trail may have put it there) is decided first by a solve from level 0.
  int preferredTop = bestPreferred ? decisionLevel() : 0;
  for (int i = 0; preferredByActivity && !bestPreferred && i < preferred.size(); i++) {
    const SatVar v = preferred[i];
    if (preferredMark[v] && !isUndefined(values[v]) && levelOf(v) > preferredTop) preferredTop = levelOf(v);
  }
  // (the levels of preferred decisions at their first value that the last
  // reuse found pass again: see keptPreferredLevels)
  int keep = assumptions.size();
  if (keptPreferredLevels > keep) keep = keptPreferredLevels < decisionLevel() ? keptPreferredLevels : decisionLevel();
  int preferredEnd = -1;
  while (keep < decisionLevel()) {
    const SatLit decision = trail[levelStarts[keep]];
    if (preferredEnd < 0 && !preferredAtFirstValue(decision)) preferredEnd = keep;
    if (!decidedAhead(decision, best, keep + 1 > preferredTop)) break;
    keep++;
  }
  keptPreferredLevels = preferredEnd < 0 ? keep : preferredEnd;
  keepLostDecisions(keep);
  backtrackTo(keep);
}

TruthValue Solver::searchUntilRestart(int limit) {
  assert(ok && "search on an unsatisfiable solver");
  restarts++;
  int cycleConflicts = 0;
  // Nothing in the search sets a budget: without any, only the stop is asked.
  const bool budgeted = conflictBudget >= 0 || propagationBudget >= 0 || decisionBudget >= 0;
  Vector<SatLit> learnt;
  for (;;) {
    ClauseRef confl = propagateUnits();
    if (confl != ClauseRef_Undef) {
      conflicts++;
      cycleConflicts++;
      if (decisionLevel() == 0) {
        if (withProof) proofStore->buildFinalProof(confl);
        return kFalse;
      }
      if (outOfOrderFrom < trail.size()) {
        // Literals below the current level may conflict below it: the
        // analysis runs at the conflict's own level (with a single literal
        // of that level, it learns the conflict again, asserting there).
        const Clause& c = arena[confl];
        int high = 0;
        for (int k = 0; k < c.size(); k++)
          if (levelOf(litVar(c[k])) > high) high = levelOf(litVar(c[k]));
        if (high == 0) return kFalse;
        backtrackTo(high);
      }
      learnt.clear();
      int btLevel = 0;
      ProofNode* node = analyzeConflict(confl, learnt, btLevel);
      backtrackTo(chronologicalTarget(btLevel, decisionLevel() - 1));
      if (!withProof) {
        if (learnt.size() == 1) {
          assignLiteralAt(learnt[0], ClauseRef_Undef, 0);
        } else {
          ClauseRef cr = arena.allocClause(learnt, true);
          learntClauses.push(cr);
          watchClause(cr);
          bumpClause(arena[cr]);
          assignLiteralAt(learnt[0], cr, btLevel);
        }
      } else {
        ClauseRef cr = arena.allocClause(learnt, true);
        learntClauses.push(cr);
        if (learnt.size() >= 2) {
          watchClause(cr);
          bumpClause(arena[cr]);
        }
        assignLiteral(learnt[0], cr);
        proofStore->insert(cr, node);
      }
      variableIncrement *= 1 / variableDecay;
      clauseIncrement *= 1 / clauseDecay;
      if (--adjustCountdown == 0) {
        adjustInterval *= adjustGrowth;
        adjustCountdown = static_cast<int32_t>(adjustInterval);
        learntLimit *= learntSizeGrowth;
        learntLiteralLimit *= learntSizeGrowth;
        if (verbosity >= 1) {
          int fixed = decisionLevel() == 0 ? trail.size() : levelStarts[0];
          std::printf("| %9d | %7d %8d %8d | %8d %8d %6.0f | %6.3f %% |\n", static_cast<int>(conflicts),
                      static_cast<int>(decisionVars) - fixed, static_cast<int>(problemClauseCount),
                      static_cast<int>(problemLiteralCount), static_cast<int>(learntLimit),
                      static_cast<int>(learntClauseCount),
                      learntClauseCount ? static_cast<double>(learntLiteralCount) / learntClauseCount : 0.0,
                      estimateProgress() * 100);
        }
      }
      continue;
    }

    if ((limit >= 0 && cycleConflicts >= limit) || interrupted || pollStop() || (budgeted && budgetsExhausted())) {
      progress = estimateProgress();
      backtrackTo(0);
      return kUndef;
    }
    if (decisionLevel() == 0 && !simplifyAtRoot()) return kFalse;
    reduceLearntsAtTheirBounds();

    SatLit next = kNoLit;
    while (decisionLevel() < assumptions.size()) {
      SatLit a = assumptions[decisionLevel()];
      TruthValue val = valueOf(a);
      if (val == kTrue) {
        newDecisionLevel();
        continue;
      }
      if (val == kFalse) {
        explainFailure(litNeg(a), conflict);
        if (withProof) {
          ClauseRef cr = arena.allocClause(&a, 1, true);
          proofStore->insert(cr, proofStore->mkLeaf(cr));
          learntClauses.push(cr);
          proofStore->buildFinalProof(cr);
        }
        return kFalse;
      }
      next = a;
      break;
    }
    if (next == kNoLit) {
      decisions++;
      next = pickDecisionLiteral();
      if (next == kNoLit) return kTrue;
      if (unwatched(next)) {
        QuietEnd end = takeQuietDecisions(next);
        if (end == QuietEnd::kAllAssigned) return kTrue;
        if (end == QuietEnd::kStopped) {
          progress = estimateProgress();
          backtrackTo(0);
          return kUndef;
        }
      }
    }
    newDecisionLevel();
    assignLiteral(next, ClauseRef_Undef);
  }
}

bool Solver::simplifyAtRoot() {
  assert(decisionLevel() == 0 && "level-0 simplification above level 0");
  if (!ok) return false;
  ClauseRef confl = propagateUnits();
  if (confl != ClauseRef_Undef) {
    if (withProof) proofStore->buildFinalProof(confl);
    ok = false;
    return false;
  }
  if (trail.size() == simplifyAssigns || simplifyBudget > 0) return true;

  dropSatisfied(learntClauses);
  if (removeSatisfied) {
    dropSatisfied(problemClauses);
    // A proof solver keeps released variables fixed: clauses it must keep for
    // the proof still mention them, so they are never handed out again.
    if (!withProof && released.size() > 0) {
      for (int i = 0; i < released.size(); i++) seen[released[i]] = 1;
      int j = 0;
      for (int i = 0; i < trail.size(); i++)
        if (!seen[litVar(trail[i])]) trail[j++] = trail[i];
      trail.shrink(trail.size() - j);
      propagationHead = trail.size();
      for (int i = 0; i < released.size(); i++) {
        seen[released[i]] = 0;
        freeVariables.push(released[i]);
      }
      released.clear();
    }
  }
  collectGarbageIfWasteful(garbageFraction);
  rebuildDecisionHeap();
  simplifyAssigns = trail.size();
  simplifyBudget = static_cast<int64_t>(problemLiteralCount + learntLiteralCount);
  return true;
}

void Solver::dropSatisfied(Vector<ClauseRef>& list) {
  const TruthValue* value = values.raw().data();
  int j = 0;
  for (int i = 0; i < list.size(); i++) {
    ClauseRef cr = list[i];
    Clause& c = arena[cr];
    const SatLit* lits = c.lits();
    const int size = c.size();
    // Most clauses hold no assigned literal (every value has its undefined
    // bit set): a pass without branches tells them apart.
    TruthValue unassigned = kUndef;
    for (int k = 0; k < size; k++) unassigned &= value[litVar(lits[k])];
    if (isUndefined(unassigned)) {
      list[j++] = cr;
      continue;
    }
    // One pass finds whether a literal is true and whether one past the
    // watched two is false.
    bool satisfied = false;
    bool falseBeyondWatches = false;
    for (int k = 0; k < size; k++) {
      const TruthValue v = static_cast<TruthValue>(value[litVar(lits[k])] ^ (lits[k] & 1));
      if (v == kTrue) {
        satisfied = true;
        break;
      }
      if (v == kFalse && k >= 2) falseBeyondWatches = true;
    }
    if (satisfied) {
      deleteClause(cr);
      continue;
    }
    if (falseBeyondWatches && !withProof) {
      for (int k = 2; k < c.size(); k++)
        if (valueOf(c[k]) == kFalse) {
          c[k] = c[c.size() - 1];
          c.shrinkBy(1);
          // (the counts are those of the attached literals: the reduction
          // and the learnt-literal bound compare them)
          if (c.learnt())
            learntLiteralCount--;
          else
            problemLiteralCount--;
          k--;
        }
    }
    list[j++] = cr;
  }
  list.shrink(list.size() - j);
}

void Solver::reduceLearnts() {
  double threshold = clauseIncrement / learntClauses.size();
  sortArray(learntClauses, [this](ClauseRef x, ClauseRef y) {
    const Clause& cx = arena[x];
    const Clause& cy = arena[y];
    return cx.size() > 2 && (cy.size() == 2 || cx.activity() < cy.activity());
  });
  int half = learntClauses.size() / 2;
  int j = 0;
  for (int i = 0; i < learntClauses.size(); i++) {
    ClauseRef cr = learntClauses[i];
    const Clause& c = arena[cr];
    if (c.size() > 2 && !isLocked(c, cr) && (i < half || c.activity() < threshold))
      deleteClause(cr);
    else
      learntClauses[j++] = cr;
  }
  learntClauses.shrink(learntClauses.size() - j);
  collectGarbageIfWasteful(garbageFraction);
}

bool Solver::reduceLearntsAtTheirBounds() {
  if (learntClauses.size() - trail.size() >= learntLimit) {
    reduceLearnts();
    return true;
  }
  if (learntLiteralLimit <= 0 || static_cast<double>(learntLiteralCount) < learntLiteralLimit) return false;
  reduceLearnts();
  // What the reduction keeps (binary and locked clauses, the most active
  // half) may still be above the bound: the bound then moves above it, so
  // that the next reduction waits for new clauses.
  const double kept = static_cast<double>(learntLiteralCount) * learntSizeGrowth;
  if (kept > learntLiteralLimit) learntLiteralLimit = kept;
  return true;
}

void Solver::rebuildDecisionHeap() {
  heapPending.clear();
  const char* decision = decisionFlags.raw().data();
  const TruthValue* value = values.raw().data();
  activityHeap.buildFromRange(
      nextVariable, [decision, value](int v) { return decision[v] && isUndefined(value[v]); }, activity.raw().data());
}

void Solver::relocateRef(ClauseRef& ref, ClauseArena& to) {
  if (!withProof || arena[ref].relocated()) {
    arena.relocate(ref, to);
    return;
  }
  ClauseRef old = ref;
  arena.relocate(ref, to);
  if (proofStore->hasEntry(old)) proofStore->relocate(ref, old);
}

void Solver::relocateReferences(ClauseArena& to) {
  if (withProof) proofStore->beginRelocation();
  watches.cleanAll();
  for (int v = 0; v < nextVariable; v++)
    for (int s = 0; s < 2; s++) {
      WatchList& ws = watches[makeLit(v, s != 0)];
      for (int k = 0; k < ws.size(); k++) {
        ClauseRef r = ws[k].ref();
        relocateRef(r, to);
        ws[k].clause = ws[k].binary() ? r | kBinaryWatch : r;
      }
    }
  for (int i = 0; i < trail.size(); i++) {
    SatVar v = litVar(trail[i]);
    ClauseRef& r = varInfo[v].reason;
    if (r == ClauseRef_Undef) continue;
    if (withProof || arena[r].relocated() || isLocked(arena[r], r))
      relocateRef(r, to);
    else
      r = ClauseRef_Undef;  // a stale level-0 reason must not point into the new arena
  }
  for (Vector<ClauseRef>* list : {&learntClauses, &problemClauses}) {
    int j = 0;
    for (int i = 0; i < list->size(); i++) {
      ClauseRef cr = (*list)[i];
      if (arena[cr].mark() == 1) continue;
      relocateRef(cr, to);
      (*list)[j++] = cr;
    }
    list->shrink(list->size() - j);
  }
  if (withProof) proofStore->endRelocation();
}

void Solver::collectGarbage() {
  ClauseArena to;
  to.reserve(arena.size() - arena.wasted());
  relocateReferences(to);
  if (verbosity >= 2)
    std::printf("|  Garbage collection:   %12d bytes => %12d bytes             |\n",
                static_cast<int>(arena.size() * 4u), static_cast<int>(to.size() * 4u));
  to.moveTo(arena);
}

double Solver::estimateProgress() const {
  double result = 0;
  double f = 1.0 / nextVariable;
  for (int l = 0; l <= decisionLevel(); l++) {
    int begin = l == 0 ? 0 : levelStarts[l - 1];
    int end = l == decisionLevel() ? trail.size() : levelStarts[l];
    result += std::pow(f, l) * (end - begin);
  }
  return result / nextVariable;
}

void Solver::writeDimacs(FILE* out, const Vector<SatLit>& assumps) {
  if (!ok) {
    std::fprintf(out, "p cnf 1 2\n1 0\n-1 0\n");
    return;
  }
  Vector<int> number;
  number.growTo(nextVariable, -1);
  int vars = 0;
  int clauses = 0;
  for (int i = 0; i < problemClauses.size(); i++) {
    const Clause& c = arena[problemClauses[i]];
    if (isSatisfied(c)) continue;
    clauses++;
    for (int k = 0; k < c.size(); k++)
      if (valueOf(c[k]) != kFalse && number[litVar(c[k])] < 0) number[litVar(c[k])] = vars++;
  }
  for (int i = 0; i < assumps.size(); i++)
    if (number[litVar(assumps[i])] < 0) number[litVar(assumps[i])] = vars++;
  std::fprintf(out, "p cnf %d %d\n", vars, clauses + assumps.size());
  for (int i = 0; i < assumps.size(); i++)
    std::fprintf(out, "%s%d 0\n", litSign(assumps[i]) ? "-" : "", number[litVar(assumps[i])] + 1);
  for (int i = 0; i < problemClauses.size(); i++) {
    const Clause& c = arena[problemClauses[i]];
    if (isSatisfied(c)) continue;
    for (int k = 0; k < c.size(); k++)
      if (valueOf(c[k]) != kFalse) std::fprintf(out, "%s%d ", litSign(c[k]) ? "-" : "", number[litVar(c[k])] + 1);
    std::fprintf(out, "0\n");
  }
  if (verbosity > 0) std::printf("Wrote DIMACS with %d variables and %d clauses.\n", vars, clauses + assumps.size());
}

void Solver::writeDimacs(const char* path, const Vector<SatLit>& assumps) {
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "could not open file %s\n", path);
    std::exit(1);
  }
  writeDimacs(f, assumps);
  std::fclose(f);
}

void Solver::printStatistics() const {
  double cpu = cpuSeconds();
  double mem = peakMemoryMb();
  std::printf("restarts              : %" PRIu64 "\n", restarts);
  std::printf("conflicts             : %-12" PRIu64 "   (%.0f /sec)\n", conflicts, conflicts / cpu);
  std::printf("decisions             : %-12" PRIu64 "   (%4.2f %% random) (%.0f /sec)\n", decisions,
              static_cast<double>(static_cast<float>(randomDecisions) * 100 / static_cast<float>(decisions)),
              decisions / cpu);
  std::printf("propagations          : %-12" PRIu64 "   (%.0f /sec)\n", propagations, propagations / cpu);
  std::printf("conflict literals     : %-12" PRIu64 "   (%4.2f %% deleted)\n", totalLiterals,
              (maxLiterals - totalLiterals) * 100 / static_cast<double>(maxLiterals));
  if (mem != 0) std::printf("Memory used           : %.2f MB\n", mem);
  std::printf("CPU time              : %g s\n", cpu);
}

}  // namespace Lumisat

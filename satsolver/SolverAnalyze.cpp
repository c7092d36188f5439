// Conflict analysis and decisions: first-UIP learning, basic and deep
// (explicit-stack) clause minimisation, the resolution chain of a learnt
// clause in proof mode, the explanation of a failed assumption, activity
// bumping with rescaling, and the choice of the next decision literal.
#include <cassert>

#include "satsolver/ProofStore.h"
#include "satsolver/Solver.h"

namespace Lumisat {

void Solver::bumpVariable(SatVar v) {
  activity[v] += variableIncrement;
  if (activity[v] > 1e100) {
    for (int i = 0; i < nextVariable; i++) activity[i] *= 1e-100;
    activityHeap.scale(1e-100);
    preferredHeap.scale(1e-100);
    variableIncrement *= 1e-100;
  }
  if (activityHeap.inHeap(v)) activityHeap.raise(v, activity[v]);
  if (preferredHeap.inHeap(v)) preferredHeap.raise(v, activity[v]);
}

void Solver::bumpClause(Clause& c) {
  float bumped = static_cast<float>(static_cast<double>(c.activity()) + clauseIncrement);
  c.setActivity(bumped);
  if (bumped <= 1e20f) return;
  for (int i = 0; i < learntClauses.size(); i++) {
    Clause& d = arena[learntClauses[i]];
    d.setActivity(static_cast<float>(d.activity() * 1e-20));
  }
  clauseIncrement *= 1e-20;
}

ProofNode* Solver::analyzeConflict(ClauseRef confl, Vector<SatLit>& out, int& btLevel) {
  assert(decisionLevel() > 0 && "conflict analysis runs above level 0");
  int pathCount = 0;
  SatLit p = kNoLit;
  int index = trail.size() - 1;
  out.push(kNoLit);
  if (withProof) {
    proofPivots.clear();
    proofAntecedents.clear();
    proofAntecedents.push(proofStore->nodeOf(confl));
  }
  const int current = decisionLevel();
  do {
    Clause& c = arena[confl];
    if (c.learnt()) bumpClause(c);
    for (int j = (p == kNoLit) ? 0 : 1; j < c.size(); j++) {
      SatLit q = c[j];
      SatVar v = litVar(q);
      if (seen[v] || (!withProof && levelOf(v) == 0)) continue;
      bumpVariable(v);
      seen[v] = 1;
      if (levelOf(v) >= current)
        pathCount++;
      else
        out.push(q);
    }
    // (a literal below the current level may lie above those of it: it is
    // in the clause already)
    if (outOfOrderFrom < trail.size()) {
      while (!seen[litVar(trail[index])] || levelOf(litVar(trail[index])) < current) index--;
    } else {
      while (!seen[litVar(trail[index])]) index--;
    }
    p = trail[index];
    index--;
    confl = reasonOf(litVar(p));
    seen[litVar(p)] = 0;
    pathCount--;
    if (withProof && pathCount > 0 && confl != ClauseRef_Undef) {
      proofPivots.push(litVar(p));
      proofAntecedents.push(proofStore->nodeOf(confl));
    }
  } while (pathCount > 0);
  out[0] = litNeg(p);

  toClear.clear();
  if (!withProof)
    for (int i = 0; i < out.size(); i++) toClear.push(out[i]);

  int i = 1;
  int j = 1;
  if (minimizeMode == 2) {
    for (; i < out.size(); i++)
      if (reasonOf(litVar(out[i])) == ClauseRef_Undef || !isRedundant(out[i])) out[j++] = out[i];
  } else if (minimizeMode == 1) {
    for (; i < out.size(); i++) {
      ClauseRef r = reasonOf(litVar(out[i]));
      if (r == ClauseRef_Undef) {
        out[j++] = out[i];
        continue;
      }
      const Clause& c = arena[r];
      bool keep = false;
      for (int k = 1; k < c.size(); k++) {
        SatVar w = litVar(c[k]);
        if (!seen[w] && (withProof || levelOf(w) > 0)) {
          keep = true;
          break;
        }
      }
      if (keep)
        out[j++] = out[i];
      else if (withProof)
        toClear.push(out[i]);
    }
  } else {
    i = j = out.size();
  }
  maxLiterals += out.size();
  out.shrink(i - j);
  totalLiterals += out.size();

  if (withProof) {
    sortArray(toClear, [this](SatLit a, SatLit b) { return trailPosition[litVar(a)] > trailPosition[litVar(b)]; });
    for (int k = 0; k < toClear.size(); k++) {
      SatVar v = litVar(toClear[k]);
      if (seen[v] == 3) continue;
      proofPivots.push(v);
      proofAntecedents.push(proofStore->nodeOf(reasonOf(v)));
    }
    for (int k = 0; k < out.size(); k++) toClear.push(out[k]);
  }

  if (out.size() == 1) {
    btLevel = 0;
  } else {
    int best = 1;
    for (int k = 2; k < out.size(); k++)
      if (levelOf(litVar(out[k])) > levelOf(litVar(out[best]))) best = k;
    SatLit tmp = out[best];
    out[best] = out[1];
    out[1] = tmp;
    btLevel = levelOf(litVar(tmp));
  }

  for (int k = 0; k < toClear.size(); k++) seen[litVar(toClear[k])] = 0;

  if (!withProof) return nullptr;
  if (proofPivots.size() > 0) return proofStore->mkChain(proofPivots, proofAntecedents);
  return proofAntecedents[0];
}

bool Solver::isRedundant(SatLit start) {
  enum : char { kSource = 1, kRemovable = 2, kFailed = 3 };
  minimizeStack.clear();
  const int top = toClear.size();
  SatLit p = start;
  ClauseRef cr = reasonOf(litVar(p));
  int i = 1;
  for (;;) {
    const Clause& c = arena[cr];
    if (i < c.size()) {
      SatLit l = c[i];
      SatVar v = litVar(l);
      if ((!withProof && levelOf(v) == 0) || seen[v] == kSource || seen[v] == kRemovable) {
        i++;
        continue;
      }
      if (reasonOf(v) == ClauseRef_Undef || seen[v] == kFailed) {
        minimizeStack.push(MinimizeEntry{0, p});
        for (int k = 0; k < minimizeStack.size(); k++) {
          SatLit m = minimizeStack[k].lit;
          if (seen[litVar(m)] == 0) {
            seen[litVar(m)] = kFailed;
            toClear.push(m);
          }
        }
        if (withProof)
          for (int k = top; k < toClear.size(); k++) seen[litVar(toClear[k])] = kFailed;
        return false;
      }
      minimizeStack.push(MinimizeEntry{static_cast<uint32_t>(i), p});
      p = l;
      cr = reasonOf(v);
      i = 1;
      continue;
    }
    if (seen[litVar(p)] == 0) {
      seen[litVar(p)] = kRemovable;
      toClear.push(p);
    }
    if (minimizeStack.size() == 0) {
      if (withProof) toClear.push(start);
      return true;
    }
    MinimizeEntry e = minimizeStack.last();
    minimizeStack.pop();
    p = e.lit;
    cr = reasonOf(litVar(p));
    i = static_cast<int>(e.position) + 1;
  }
}

void Solver::explainFailure(SatLit p, IndexSet<SatLit>& out) {
  out.clear();
  out.insert(p);
  // (false at level 0, also above it with chronological backtracking, the
  // assumption fails alone)
  if (decisionLevel() == 0 || levelOf(litVar(p)) == 0) return;
  seen[litVar(p)] = 1;
  for (int t = trail.size() - 1; t >= levelStarts[0]; t--) {
    SatLit l = trail[t];
    SatVar x = litVar(l);
    if (!seen[x]) continue;
    ClauseRef r = reasonOf(x);
    if (r == ClauseRef_Undef) {
      assert(levelOf(x) > 0 && "an unexplained assignment lies above level 0");
      out.insert(litNeg(l));
      if (withProof) {
        ClauseRef h = arena.allocClause(&l, 1, false);
        proofStore->insert(h, proofStore->mkLeaf(h));
        varInfo[x].reason = h;
      }
    } else {
      const Clause& c = arena[r];
      for (int k = 1; k < c.size(); k++)
        if (levelOf(litVar(c[k])) > 0) seen[litVar(c[k])] = 1;
    }
    seen[x] = 0;
  }
  seen[litVar(p)] = 0;
}

void Solver::deferPreferredVariables(const SatVar* vars, int count) {
  if (!preferredByActivity) return;
  for (int i = 0; i < count; i++) {
    const SatVar v = vars[i];
    if (!isPreferred(v)) continue;
    deferredAt.reserve(v, -1);
    if (deferredAt[v] >= 0) {
      deferredLive--;
    }
    preferredMark[v] = kPreferredDeferred;
    deferredAt[v] = deferred.size();
    deferred.push(v);
    deferredLive++;
    // Unassigned, it is the next one to decide after those before it.
    if (isUndefined(values[v]) && deferredHead > deferredAt[v]) deferredHead = deferredAt[v];
  }
  // Mostly stale entries: the live ones moved up in their order.
  if (deferred.size() > 2 * deferredLive + 64) {
    int live = 0;
    for (int i = 0; i < deferred.size(); i++) {
      const SatVar v = deferred[i];
      if (deferredAt[v] != i) continue;
      deferredAt[v] = live;
      deferred[live++] = v;
    }
    deferred.shrink(deferred.size() - live);
    deferredHead = 0;
  }
}

SatVar Solver::nextDeferred() {
  // The head passes over stale and assigned entries only: one that is no
  // decision variable now may become one before the next backtrack.
  for (int i = deferredHead; i < deferred.size(); i++) {
    const SatVar v = deferred[i];
    if (deferredAt[v] != i || !isUndefined(values[v])) {
      if (i == deferredHead) deferredHead++;
      continue;
    }
    if (decisionFlags[v]) return v;
  }
  return -1;
}

// The decision heuristic, inline in this file: the quiet decisions below
// take it at every step.
inline SatLit Solver::chooseDecisionLiteral() {
  SatVar next = -1;
  if (preferredByActivity) {
    if (lostPreferred.size() > 0) {
      while (lostPreferredHead < lostPreferred.size()) {
        const SatVar v = lostPreferred[lostPreferredHead++];
        if (preferredMark[v] && isUndefined(values[v]) && decisionFlags[v]) {
          retakenDecisions++;
          return makeLit(v, userPolarity[v] != kFalse);
        }
      }
      // All taken: the heap holds only assigned variables unless some
      // preferred one is still unassigned.
      lostPreferred.clear();
      lostPreferredHead = 0;
      bool open = false;
      for (int i = 0; !open && i < preferred.size(); i++) {
        const SatVar v = preferred[i];
        open = isUndefined(values[v]) && decisionFlags[v];
      }
      if (!open) preferredHeap.clear();
    }
    while (!preferredHeap.empty()) {
      const SatVar v = preferredHeap.removeTop();
      // False first unless the user polarity names true.
      if (preferredMark[v] == kPreferredByHeap && isUndefined(values[v]) && decisionFlags[v])
        return makeLit(v, userPolarity[v] != kFalse);
    }
    if (deferredLive > 0) {
      const SatVar v = nextDeferred();
      if (v >= 0) return makeLit(v, userPolarity[v] != kFalse);
    }
  } else {
    while (preferredHead < preferred.size() && !isUndefined(values[preferred[preferredHead]])) preferredHead++;
    if (preferredHead < preferred.size()) next = preferred[preferredHead];
  }
  // No preferred variable left: the variables of the decisions a kept
  // trail lost, in their order, before the heap (see lostDecisions); their
  // values as any decision's.
  while (next == -1 && lostDecisionsHead < lostDecisions.size()) {
    const SatVar v = lostDecisions[lostDecisionsHead++];
    if (isUndefined(values[v]) && decisionFlags[v]) {
      next = v;
      retakenDecisions++;
    }
  }
  // No draw at all when random decisions are off: the draw costs a tenth
  // of a search's decisions and would only advance the seed.
  if (next == -1 && randomFrequency > 0) {
    settleDecisionHeap();
    if (drawRandom() < randomFrequency && !activityHeap.empty()) {
      next = activityHeap[randomIndex(activityHeap.size())];
      if (isUndefined(values[next]) && decisionFlags[next]) randomDecisions++;
    }
  }
  // Every variable assigned (the trail holds each assigned variable once):
  // the loop below would only empty the heap key by key, so empty it at once
  // (the heap ends the same, empty, at a fraction of the cost, which a
  // satisfiable answer otherwise pays over all its variables).
  if (trail.size() == nextVariable) {
    activityHeap.clear();
    heapPending.clear();
    return kNoLit;
  }
  if (next == -1 || !isUndefined(values[next]) || !decisionFlags[next]) settleDecisionHeap();
  while (next == -1 || !isUndefined(values[next]) || !decisionFlags[next]) {
    if (activityHeap.empty()) return kNoLit;
    next = activityHeap.removeTop();
  }
  bool negative;
  if (!isUndefined(userPolarity[next]))
    negative = userPolarity[next] == kTrue;
  else if (!isUndefined(polarityMode))
    negative = polarityMode == kTrue;
  else if (randomPolarity)
    negative = drawRandom() < 0.5;
  else
    negative = savedPolarity[next] != 0;
  return makeLit(next, negative);
}

SatLit Solver::pickDecisionLiteral() { return chooseDecisionLiteral(); }

Solver::QuietEnd Solver::takeQuietDecisions(SatLit& next) {
  // A decision whose literal no clause watches propagates nothing and
  // cannot conflict. The search's loop would take it and check its budgets
  // and learnt clauses before the next decision; this loop does the same,
  // step for step (the same counters, checks and decision order), without
  // the loop's visit to an empty watcher list. Satisfiable queries of IC3
  // spend most of their decisions on variables no clause of the query reads.
  assert(propagationHead == trail.size() && "quiet decisions with literals left to propagate");
  // Nothing in the loop sets a budget: without any, only the stop is asked.
  const bool budgeted = conflictBudget >= 0 || propagationBudget >= 0 || decisionBudget >= 0;
  // The learnt clauses' excess over the trail only shrinks here (the trail
  // grows, the learnt clauses do not) and their literals stay: once under
  // the bounds they stay there.
  bool mayReduce = true;
  do {
    newDecisionLevel();
    assignLiteral(next, ClauseRef_Undef);
    propagationHead++;
    propagations++;
    simplifyBudget--;
    if (interrupted || pollStop() || (budgeted && budgetsExhausted())) return QuietEnd::kStopped;
    if (mayReduce) mayReduce = reduceLearntsAtTheirBounds();
    decisions++;
    next = chooseDecisionLiteral();
    if (next == kNoLit) return QuietEnd::kAllAssigned;
  } while (unwatched(next));
  return QuietEnd::kWatched;
}

bool Solver::impliedLiterals(const Vector<SatLit>& assumps, Vector<SatLit>& out) {
  assert(decisionLevel() == 0 && "implied literals are computed at level 0");
  newDecisionLevel();
  for (int i = 0; i < assumps.size(); i++) {
    SatLit a = assumps[i];
    TruthValue val = valueOf(a);
    if (val == kFalse) {
      backtrackTo(0);
      return false;
    }
    if (isUndefined(val)) assignLiteral(a, ClauseRef_Undef);
  }
  int from = trail.size();
  bool result = propagateUnits() == ClauseRef_Undef;
  if (result) {
    out.clear();
    for (int i = from; i < trail.size(); i++) out.push(trail[i]);
  }
  backtrackTo(0);
  return result;
}

}  // namespace Lumisat

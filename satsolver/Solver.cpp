// Solver construction, variables, problem clauses, watching, unit
// propagation over two watched literals with blockers, and backtracking with
// phase saving.
#include "satsolver/Solver.h"

#include <cassert>

#include "satsolver/Options.h"
#include "satsolver/ProofStore.h"

namespace Lumisat {

namespace {

// The clause area's first reservation (64 KB).
constexpr uint64_t kFirstArenaWords = 16384;

}  // namespace

Solver::Solver(bool proof, const SolverOptions& options)
    : variableDecay(options.varDecay.value),
      clauseDecay(options.claDecay.value),
      randomFrequency(options.rndFreq.value),
      randomSeed(options.rndSeed.value),
      useLuby(options.luby.value),
      minimizeMode(options.ccminMode.value),
      phaseSavingMode(0),
      randomInitialActivity(options.rndInit.value),
      garbageFraction(options.gcFrac.value),
      minLearntLimit(options.minLearnts.value),
      restartBase(options.rfirst.value),
      restartGrowth(options.rinc.value),
      watches(WatcherDeleted{&arena}),
      withProof(proof) {
  (void)options.phaseSaving.value;  // read, then overridden: phase saving starts off
  // A small first clause area, grown as clauses come: a run makes several
  // solvers, most of them small, and each area reserved large was placed
  // apart in the heap, where the pages the solvers did touch were spread
  // over more of the memory the system zeroes for the run (huge pages).
  arena.reserve(kFirstArenaWords);
  if (withProof) proofStore = new ProofStore(*this);
}

Solver::~Solver() { delete proofStore; }

double Solver::drawRandom() {
  randomSeed *= 1389796;
  int q = static_cast<int>(randomSeed / 2147483647);
  randomSeed -= q * 2147483647.0;
  return randomSeed / 2147483647;
}

SatVar Solver::newVariable(TruthValue userPol, bool decision) {
  SatVar v;
  if (freeVariables.size() > 0) {
    v = freeVariables.last();
    freeVariables.pop();
  } else {
    v = nextVariable++;
  }
  watches.init(makeLit(v, false));
  watches.init(makeLit(v, true));
  maybeWatched.reserve(makeLit(v, true));
  maybeWatched.reset(makeLit(v, false));
  maybeWatched.reset(makeLit(v, true));
  values.insert(v, kUndef, kUndef);
  restartPreferredScan();
  if (preferredMark.has(v)) preferredMark[v] = 0;  // a variable made again is no longer preferred
  if (deferredAt.has(v) && deferredAt[v] >= 0) {
    deferredAt[v] = -1;
    deferredLive--;
  }
  varInfo.insert(v, VarInfo{ClauseRef_Undef, 0}, VarInfo{ClauseRef_Undef, 0});
  activity.insert(v, randomInitialActivity ? drawRandom() * 0.00001 : 0.0, 0.0);
  if (activityHeap.inHeap(v)) activityHeap.setInPlace(v, activity[v]);
  seen.insert(v, 0, 0);
  savedPolarity.insert(v, 1, 1);
  userPolarity.insert(v, userPol, kUndef);
  decisionFlags.reserve(v, 0);
  trail.reserve(v + 1);
  if (withProof) trailPosition.insert(v, -1, -1);
  markDecisionVariable(v, decision);
  return v;
}

void Solver::reserveRoom(int vars, long long literals) {
  if (vars > 0) {
    watches.reserveKeys(2 * vars);
    maybeWatched.reserve(2 * vars - 1);
    values.raw().reserve(vars);
    varInfo.raw().reserve(vars);
    activity.raw().reserve(vars);
    seen.raw().reserve(vars);
    savedPolarity.raw().reserve(vars);
    userPolarity.raw().reserve(vars);
    decisionFlags.raw().reserve(vars);
    trail.reserve(vars);
  }
  // A header word per clause of about three literals, and the extra word a
  // simplifying solver keeps while it preprocesses.
  // (a room past the arena's limit is no error: the clauses may be fewer)
  if (literals > 0) {
    const uint64_t words = static_cast<uint64_t>(arena.size()) + static_cast<uint64_t>(literals) * 5 / 3;
    arena.reserve(words < ClauseArena::kMaxWords ? words : ClauseArena::kMaxWords);
  }
}

void Solver::markDecisionVariable(SatVar v, bool decision) {
  if (decision && !decisionFlags[v])
    decisionVars++;
  else if (!decision && decisionFlags[v])
    decisionVars--;
  decisionFlags[v] = decision ? 1 : 0;
  keptPreferredLevels = 0;
  if (decision && !activityHeap.inHeap(v)) activityHeap.insert(v, activity[v]);
}

void Solver::releaseVariable(SatLit l) {
  // Fixed at level 0 already; a value on a kept trail above it fixes nothing.
  if (!isUndefined(rootValueOf(l))) return;
  addScratch.clear();
  addScratch.push(l);
  addProblemClause(addScratch);
  released.push(litVar(l));
}

bool Solver::addProblemClause(Vector<SatLit>& lits) {
  assert((decisionLevel() == 0 || keepTrail) && "clauses are added at decision level 0");
  if (!ok) return false;
  // Literals ascending; short clauses by insertion (equal literals are
  // alike, so the order is the one any sort gives).
  if (lits.size() <= 16) {
    for (int i = 1; i < lits.size(); i++) {
      const SatLit l = lits[i];
      int j = i;
      for (; j > 0 && l < lits[j - 1]; j--) lits[j] = lits[j - 1];
      lits[j] = l;
    }
  } else {
    sortArray(lits);
  }
  SatLit prev = kNoLit;
  int j = 0;
  for (int i = 0; i < lits.size(); i++) {
    SatLit l = lits[i];
    TruthValue val = rootValueOf(l);
    if (val == kTrue || l == litNeg(prev)) return true;
    if (l == prev || (!withProof && val == kFalse)) continue;
    lits[j++] = prev = l;
  }
  lits.shrink(lits.size() - j);
  if (lits.size() == 0) {
    ok = false;
    return false;
  }

  if (!withProof) {
    if (lits.size() == 1 && chronologicalAbove >= 0 && decisionLevel() > 0) {
      placeUnitAboveRoot(lits[0]);
      return true;
    }
    if (lits.size() == 1) {
      keepLostDecisions(0);
      settleAtRoot();
      assignLiteral(lits[0], ClauseRef_Undef);
      ok = propagateUnits() == ClauseRef_Undef;
      return ok;
    }
    ClauseRef cr = arena.allocClause(lits, false);
    problemClauses.push(cr);
    if (decisionLevel() > 0) {
      placeAboveRoot(cr);
      return true;
    }
    watchClause(cr);
    return true;
  }

  ClauseRef cr = arena.allocClause(lits, false);
  proofStore->insert(cr, proofStore->mkLeaf(cr));
  problemClauses.push(cr);
  auto propagateOrProve = [&](SatLit unit) {
    assignLiteral(unit, cr);
    ClauseRef confl = propagateUnits();
    if (confl == ClauseRef_Undef) return true;
    proofStore->buildFinalProof(confl);
    ok = false;
    return false;
  };
  if (lits.size() == 1) {
    if (valueOf(lits[0]) == kFalse) {
      proofStore->buildFinalProof(cr);
      ok = false;
      return false;
    }
    return propagateOrProve(lits[0]);
  }
  Clause& c = arena[cr];
  for (int pos = 0; pos < 2; pos++) {
    if (valueOf(c[pos]) != kFalse) continue;
    for (int k = pos + 1; k < c.size(); k++)
      if (valueOf(c[k]) != kFalse) {
        SatLit tmp = c[pos];
        c[pos] = c[k];
        c[k] = tmp;
        break;
      }
  }
  if (valueOf(c[0]) == kFalse) {
    proofStore->buildFinalProof(cr);
    ok = false;
    return false;
  }
  // A clause that is unit at level 0 is watched as well: its watches keep the
  // clause counters balanced when it is later deleted as satisfied.
  watchClause(cr);
  if (valueOf(c[1]) == kFalse) return propagateOrProve(c[0]);
  return ok;
}

void Solver::placeAboveRoot(ClauseRef cr) {
  Clause& c = arena[cr];
  const int size = c.size();
  assert(size >= 2 && "placeAboveRoot: a clause of two literals or more");
  auto swap = [&c](int i, int j) {
    const SatLit t = c[i];
    c[i] = c[j];
    c[j] = t;
  };
  // Literals not false first (two at most), then the false one of the
  // highest level, and the next.
  int open = 0;
  for (int i = 0; i < size && open < 2; i++)
    if (valueOf(c[i]) != kFalse) swap(open++, i);
  for (int pos = open; pos < 2; pos++) {
    int best = pos;
    for (int i = pos + 1; i < size; i++)
      if (levelOf(litVar(c[i])) > levelOf(litVar(c[best]))) best = i;
    swap(pos, best);
  }
  // Level-0 literals were dropped: every false one here lies above 0.
  if (open == 1) {
    // One literal not false: the clause propagates it at the level of the
    // highest false one, unless it is true there already.
    const int falseLevel = levelOf(litVar(c[1]));
    if (isUndefined(valueOf(c[0])) || levelOf(litVar(c[0])) > falseLevel) {
      // (unassigned, it may go below the current level at once)
      const int target = isUndefined(valueOf(c[0])) ? chronologicalTarget(falseLevel, decisionLevel()) : falseLevel;
      keepLostDecisions(target);
      backtrackTo(target);
      watchClause(cr);
      assignLiteralAt(c[0], cr, falseLevel);
      return;
    }
  } else if (open == 0) {
    // False: it propagates its highest literal at the next level below,
    // or, with two at the highest level, is open below that.
    const int high = levelOf(litVar(c[0]));
    const int next = levelOf(litVar(c[1]));
    if (high > next) {
      const int target = chronologicalTarget(next, high - 1);
      keepLostDecisions(target);
      backtrackTo(target);
      watchClause(cr);
      assignLiteralAt(c[0], cr, next);
      return;
    }
    keepLostDecisions(high - 1);
    backtrackTo(high - 1);
  }
  watchClause(cr);
}

void Solver::placeUnitAboveRoot(SatLit l) {
  // Assigned (false, or true above level 0), the literal goes below its
  // level first.
  const int high = isUndefined(valueOf(l)) ? decisionLevel() : levelOf(litVar(l)) - 1;
  const int target = chronologicalTarget(0, high);
  keepLostDecisions(target);
  backtrackTo(target);
  assignLiteralAt(l, ClauseRef_Undef, 0);
}

void Solver::keepLostDecisions(int level) {
  if (!keepTrail || randomFrequency > 0 || decisionLevel() <= level) return;
  // The decision of level i + 1 opens it; the levels of the assumptions
  // (some of them empty) are not decisions. One walk sorts them into the
  // preferred ones (kept only when decided by activity at their first
  // value) and the others, each ahead of the lost ones not taken yet.
  const int from = level > keptAssumptions.size() ? level : keptAssumptions.size();
  lostScratch.clear();
  lostPreferredScratch.clear();
  for (int i = from; i < decisionLevel(); i++) {
    if (levelStarts[i] >= trail.size()) break;
    const SatLit d = trail[levelStarts[i]];
    const SatVar v = litVar(d);
    if (levelOf(v) != i + 1 || reasonOf(v) != ClauseRef_Undef) continue;
    if (!(preferredMark.has(v) && preferredMark[v] != 0))
      lostScratch.push(v);
    else if (preferredByActivity && d == makeLit(v, userPolarity[v] != kFalse))
      lostPreferredScratch.push(v);
  }
  auto keep = [](Vector<SatVar>& taken, Vector<SatVar>& lost, int& head) {
    for (int i = head; i < lost.size(); i++) taken.push(lost[i]);
    lost.swapWith(taken);
    head = 0;
  };
  if (preferredByActivity) keep(lostPreferredScratch, lostPreferred, lostPreferredHead);
  keep(lostScratch, lostDecisions, lostDecisionsHead);
}

void Solver::watchClause(ClauseRef cr) {
  const Clause& c = arena[cr];
  assert(c.size() >= 2 && "only clauses of two or more literals are watched");
  // (a clause of two literals is marked: see kBinaryWatch)
  const ClauseRef entry = markBinaryWatches && c.size() == 2 ? cr | kBinaryWatch : cr;
  watches[litNeg(c[0])].push(WatchEntry{entry, c[1]});
  watches[litNeg(c[1])].push(WatchEntry{entry, c[0]});
  maybeWatched.set(litNeg(c[0]));
  maybeWatched.set(litNeg(c[1]));
  if (c.learnt()) {
    learntClauseCount++;
    learntLiteralCount += c.size();
  } else {
    problemClauseCount++;
    problemLiteralCount += c.size();
  }
}

void Solver::unwatchClause(ClauseRef cr, bool eager) {
  const Clause& c = arena[cr];
  if (eager) {
    for (int k = 0; k < 2; k++) {
      WatchList& ws = watches[litNeg(c[k])];
      int i = 0;
      while (i < ws.size() && ws[i].ref() != cr) i++;
      assert(i < ws.size() && "eagerly unwatched clause is watched");
      for (; i < ws.size() - 1; i++) ws[i] = ws[i + 1];
      ws.pop();
    }
  } else {
    watches.smudge(litNeg(c[0]));
    watches.smudge(litNeg(c[1]));
  }
  if (c.learnt()) {
    learntClauseCount--;
    learntLiteralCount -= c.size();
  } else {
    problemClauseCount--;
    problemLiteralCount -= c.size();
  }
}

bool Solver::isLocked(const Clause& c, ClauseRef cr) const {
  SatVar v = litVar(c[0]);
  if (reasonOf(v) != cr) return false;
  return withProof || valueOf(c[0]) == kTrue;
}

void Solver::deleteClause(ClauseRef cr) {
  Clause& c = arena[cr];
  if (c.size() >= 2) unwatchClause(cr, false);
  if (withProof) {
    if (reasonOf(litVar(c[0])) == cr) return;
    if (!proofStore->removeClause(cr)) return;
  } else if (isLocked(c, cr)) {
    varInfo[litVar(c[0])].reason = ClauseRef_Undef;
  }
  c.setMark(1);
  arena.freeClause(cr);
}

bool Solver::isSatisfied(const Clause& c) const {
  for (int i = 0; i < c.size(); i++)
    if (valueOf(c[i]) == kTrue) return true;
  return false;
}

ClauseRef Solver::propagateUnits() { return chronologicalAbove >= 0 ? propagateFrom<true>() : propagateFrom<false>(); }

// With exact levels (chronological backtracking on), a literal implied by
// one below the current level takes the highest level of its reason.
template <bool kExactLevels>
ClauseRef Solver::propagateFrom() {
  ClauseRef confl = ClauseRef_Undef;
  int64_t count = 0;
  while (propagationHead < trail.size()) {
    SatLit p = trail[propagationHead++];
    SatLit falseLit = litNeg(p);
    // (the level of p when it lies below the current one, else -1)
    const int lowLevel = kExactLevels && levelOf(litVar(p)) < decisionLevel() ? levelOf(litVar(p)) : -1;
    WatchList& ws = watches.lookup(p);
    count++;
    // The literal after this one is propagated next: start fetching its
    // entries now (inside its list object, or in the block of a long list),
    // so that their cache misses overlap this list's walk.
    if (propagationHead < trail.size()) __builtin_prefetch(watches[trail[propagationHead]].begin());
    WatchEntry* end = ws.end();
    // The entries before the first whose blocker is not true stay as they
    // are (a true blocker stays true while literals are only set): the walk
    // starts there. In a large arena the loop that finds it also asks for
    // the clauses the walk will read (those whose blocker is not true) all
    // at once, so that their cache misses overlap.
    WatchEntry* first = ws.begin();
    if (arena.size() > prefetchClausesAbove) {
      first = end;
      for (WatchEntry* w = ws.begin(); w != end; w++) {
        if (valueOf(w->blocker) == kTrue) continue;
        if (!w->binary()) __builtin_prefetch(&arena[w->clause]);
        if (first == end) first = w;
      }
    } else {
      while (first != end && valueOf(first->blocker) == kTrue) first++;
    }
    WatchEntry* i = first;
    WatchEntry* j = first;
    while (i != end) {
      SatLit blocker = i->blocker;
      if (valueOf(blocker) == kTrue) {
        *j++ = *i++;
        continue;
      }
      ClauseRef cr = i->clause;
      SatLit first;
      int level = lowLevel;  // (exact levels: the highest level of the reason)
      if (cr & kBinaryWatch) {
        // Two literals: the blocker is the other one. The clause gets the
        // order the general case leaves (the literal it implies or finds
        // false first), written blind: nothing waits for its memory.
        cr &= ~kBinaryWatch;
        SatLit* lits = arena[cr].lits();
        lits[0] = blocker;
        lits[1] = falseLit;
        first = blocker;
        *j++ = *i++;
      } else {
        Clause& c = arena[cr];
        SatLit* lits = c.lits();
        if (lits[0] == falseLit) {
          lits[0] = lits[1];
          lits[1] = falseLit;
        }
        i++;
        first = lits[0];
        WatchEntry w{cr, first};
        if (first != blocker && valueOf(first) == kTrue) {
          *j++ = w;
          continue;
        }
        int size = c.size();
        bool moved = false;
        for (int k = 2; k < size; k++) {
          if (valueOf(lits[k]) == kFalse) {
            if (kExactLevels && level >= 0 && levelOf(litVar(lits[k])) > level) level = levelOf(litVar(lits[k]));
            continue;
          }
          lits[1] = lits[k];
          lits[k] = falseLit;
          watches[litNeg(lits[1])].push(w);
          maybeWatched.set(litNeg(lits[1]));
          moved = true;
          break;
        }
        if (moved) continue;
        *j++ = w;
      }
      if (valueOf(first) == kFalse) {
        confl = cr;
        propagationHead = trail.size();
        while (i != end) *j++ = *i++;
      } else {
        if (kExactLevels && level >= 0)
          assignLiteralAt(first, cr, level);
        else
          assignLiteral(first, cr);
        // Its watcher list is walked soon: ask for the list object (both
        // cache lines it may straddle), which holds a short list's entries.
        const char* list = reinterpret_cast<const char*>(&watches[first]);
        __builtin_prefetch(list);
        __builtin_prefetch(list + sizeof(WatchList) - 1);
      }
    }
    ws.shrink(static_cast<int>(i - j));
    if (ws.size() == 0) maybeWatched.reset(p);
  }
  propagations += static_cast<uint64_t>(count);
  simplifyBudget -= count;
  return confl;
}

void Solver::backtrackTo(int level) {
  if (decisionLevel() <= level) return;
  const int start = levelStarts[level];
  const int lastLevelStart = levelStarts.last();
  // The arrays and settings the loop reads, in locals: as far as the
  // compiler knows, each value written below may change any member.
  TruthValue* value = values.raw().data();
  const char* decision = decisionFlags.raw().data();
  const double* act = activity.raw().data();
  const bool proof = withProof;
  int saving = phaseSavingMode;
  // The literals unassigned: lits[first..last), in trail order.
  const SatLit* lits = trail.data();
  int first = start;
  int last = trail.size();
  int keptEnd = start;
  if (outOfOrderFrom < last) {
    // Literals of the levels kept that lie above `start` (put below the
    // level of their part of the trail) stay, in their order, at its end,
    // and are propagated again with it: a clause they falsify may have
    // lost its other literals. The others move to the scratch, their
    // phases saved here.
    backtrackScratch.clear();
    SatLit* t = trail.data();
    bool below = false;
    for (int k = start; k < last; k++) {
      const SatLit l = t[k];
      const int at = varInfo[litVar(l)].level;
      if (at <= level) {
        t[keptEnd++] = l;
        below = below || at < level;
        continue;
      }
      if (saving > 1 || (saving == 1 && k > lastLevelStart)) savedPolarity[litVar(l)] = litSign(l) ? 1 : 0;
      backtrackScratch.push(l);
    }
    if (outOfOrderFrom >= start) outOfOrderFrom = below ? start : kNoPosition;
    lits = backtrackScratch.data();
    first = 0;
    last = backtrackScratch.size();
    saving = 0;
  }
  for (int t = last - 1; t >= first; t--) {
    const SatLit l = lits[t];
    const SatVar v = litVar(l);
    value[v] = kUndef;
    if (proof) {
      varInfo[v].reason = ClauseRef_Undef;
      trailPosition[v] = -1;
    }
    if (saving > 1 || (saving == 1 && t > lastLevelStart)) savedPolarity[v] = litSign(l) ? 1 : 0;
  }
  // The decision variables go back into the heap in a pass of their own, in
  // the same order (from the trail's end): the heap reads no value, and a
  // loop without byte stores keeps the heap's arrays in registers. With the
  // lazy heap they are listed instead, in that order, for a decision to
  // take into the heap.
  const auto requeue = [&](auto takes) {
    if (lazyDecisionHeap) {
      for (int t = last - 1; t >= first; t--)
        if (const SatVar v = litVar(lits[t]); takes(v)) heapPending.push(v);
      return;
    }
    activityHeap.insertEachIfAbsent(
        last - first,
        [lits, last, takes](int c) {
          const SatVar v = litVar(lits[last - 1 - c]);
          return takes(v) ? v : -1;
        },
        act);
  };
  if (preferredByActivity && !preferred.empty()) {
    // Preferred variables by activity go to their own heap only: the
    // decisions take them from there before any other, and the other heap
    // would only pop them again assigned.
    const char* mark = preferredMark.raw().data();
    const int marked = preferredMark.size();
    requeue([decision, mark, marked](SatVar v) { return decision[v] && (v >= marked || mark[v] == 0); });
    for (int t = first; t < last; t++) {
      const SatVar v = litVar(lits[t]);
      if (v >= marked || mark[v] == 0) continue;
      if (mark[v] == kPreferredByHeap) {
        if (!preferredHeap.inHeap(v)) preferredHeap.insert(v, act[v]);
      } else if (deferredAt[v] < deferredHead) {
        deferredHead = deferredAt[v];
      }
    }
  } else {
    requeue([decision](SatVar v) { return decision[v] != 0; });
  }
  // (a search that reads the heap seldom, its backtracks many, keeps the
  // list within a few times the variables)
  if (heapPending.size() > 2 * nextVariable) settleDecisionHeap();
  propagationHead = start;
  if (level >= preferredHeadValidFrom) {
    preferredHead = levelPreferredHeads[level];
  } else {
    preferredHead = 0;
    preferredHeadValidFrom = level;
  }
  trail.shrink(trail.size() - keptEnd);
  levelStarts.shrink(levelStarts.size() - level);
  levelPreferredHeads.shrink(levelPreferredHeads.size() - level);
  if (keptPreferredLevels > level) keptPreferredLevels = level;
}

}  // namespace Lumisat

// Lumisat::Solver, the incremental conflict-driven clause-learning SAT solver.
//
// Two watched literals with blockers, first-UIP learning with recursive
// (explicit-stack) minimisation, VSIDS activities in a binary heap, phase
// saving, Luby restarts, activity-based learnt-clause reduction and a
// compacting clause arena. Built with `withProof`, every clause also gets a
// node in a ProofStore: input clauses are leaves, learnt clauses resolution
// chains, and an unsatisfiable answer leaves the proof of the empty clause
// (leaves: problem clauses and unit hypotheses of the assumptions) as the
// store's root.
//
// Usage: create variables with newVariable, add clauses with
// addProblemClause (literals are makeLit(v, negated)), set `assumptions`
// and the budgets, call solveCore. After kTrue `model` holds the values;
// after kFalse `conflict` holds the negations of the failed assumptions
// (empty when the clause set itself is unsatisfiable, then `ok` is false).
//
// The implementation is split by concern: Solver.cpp (variables, clauses,
// propagation), SolverAnalyze.cpp (conflict analysis and decisions),
// SolverSearch.cpp (search, simplification, reduction, compaction, output).
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdio>

#include "satsolver/ClauseArena.h"
#include "satsolver/Containers.h"
#include "satsolver/Options.h"
#include "satsolver/SolverTypes.h"
#include "satsolver/SystemUtils.h"
#include "satsolver/Vector.h"

namespace Lumisat {

class ProofStore;
struct ProofNode;

struct VarInfo {
  ClauseRef reason;
  int32_t level;
};

// A watcher: the clause and a literal of it (the blocker) whose truth
// satisfies the clause without reading it. The top bit of `clause` marks a
// clause of two literals (reference below that bit only): its blocker is
// always its other literal, so the propagation decides it from the entry
// alone and writes the clause's literal order without reading it first.
// (References lie below the arena's limit, ClauseArena::kMaxWords.)
constexpr ClauseRef kBinaryWatch = ClauseArena::kMaxWords;
struct WatchEntry {
  ClauseRef clause;
  SatLit blocker;
  ClauseRef ref() const { return clause & ~kBinaryWatch; }
  bool binary() const { return (clause & kBinaryWatch) != 0; }
};

struct MinimizeEntry {
  uint32_t position;
  SatLit lit;
};

class Solver {
 public:
  // Copies the "CORE" values of the options (the defaults when none given).
  explicit Solver(bool withProof = false, const SolverOptions& options = SolverOptions());
  virtual ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // --- variables and clauses (Solver.cpp)
  SatVar newVariable(TruthValue userPol = kUndef, bool decision = true);
  // Room for `vars` variables in all and about `literals` more clause
  // literals, so that a caller adding a known amount grows nothing piecemeal.
  void reserveRoom(int vars, long long literals);
  void markDecisionVariable(SatVar v, bool decision);
  void releaseVariable(SatLit l);
  bool addProblemClause(Vector<SatLit>& lits);
  // Off by default; on (a solver without proof store): a satisfiable solve
  // keeps its trail. A clause added next backtracks only as far as it
  // needs (to the level where it would have propagated, or below the
  // level where it is false), and the next solve keeps the decision levels
  // it may take again: those of the same assumptions, then each whose
  // decision is a preferred variable (by activity) at its first value, or,
  // at a level above every preferred variable (all assigned), another
  // decision that stands ahead of the best unassigned variable with the
  // polarity a decision would give it. The decisions that a clause added
  // on the trail or the next solve undid are taken again first, those of
  // preferred variables before any other (lostPreferred, lostDecisions),
  // each where its variable is still unassigned. The models
  // stay minimal in the preferred variables; the course of the search is
  // not the one of a solve from level 0. Any other change settles at level
  // 0 first.
  void keepTrailAfterModels(bool on) {
    keepTrail = on && !withProof;
    settleAtRoot();
  }
  void settleAtRoot() { backtrackTo(0); }
  void addPreferredVariable(SatVar v) {
    preferred.push(v);
    restartPreferredScan();
    if (preferredByActivity) holdPreferred(v);
  }
  void clearPreferredVariables() {
    if (preferredByActivity) {
      // Back to the other heap, which backjumps no longer fill with them.
      for (int i = 0; i < preferred.size(); i++) {
        const SatVar v = preferred[i];
        preferredMark[v] = 0;
        if (decisionFlags[v] && isUndefined(values[v])) activityHeap.insertIfAbsent(v, activity[v]);
      }
    }
    preferred.clear();
    restartPreferredScan();
    preferredHeap.clear();
    dropDeferred();
  }
  // By activity only: the listed preferred variables are decided after
  // every other preferred one, in the order of the list, and after those
  // deferred before (a variable deferred again moves to the end of the
  // order); the preferred variables never deferred keep their order by
  // activity, ahead of all deferred ones. Minimality needs no more than the
  // preferred variables decided before any other, so the models stay
  // minimal in them; a kept trail stays as it is (its preferred decisions
  // at their first value are taken again by the next solve in any order),
  // and only the decisions made from now on follow the new order. A caller
  // that blocks each model found by a clause over its preferred variables
  // away from their first value and defers those variables has the next
  // search decide them last: the block then undoes few levels of the kept
  // trail. Variables that are not preferred are ignored.
  void deferPreferredVariables(const SatVar* vars, int count);
  // How the preferred variables are decided: in their order with the
  // usual polarity (the default), or by activity among them, each with
  // the value false first (true first where its user polarity names true).
  // A model found by the second way gives a preferred variable its second
  // value only where the clauses and the first values decided before force
  // it, so the set of the preferred variables at their second value in it
  // holds no smaller such set that the clauses allow (with the others at
  // their first), whatever the order of the decisions. A preferred
  // variable that is no decision variable is not decided either way. The
  // list is cleared.
  void setPreferredByActivity(bool byActivity) {
    clearPreferredVariables();
    preferredByActivity = byActivity;
  }
  ClauseRef propagateUnits();
  void backtrackTo(int level);
  void assignLiteral(SatLit l, ClauseRef reason) {
    SatVar v = litVar(l);
    assert(isUndefined(values[v]) && "assigning an assigned variable");
    values[v] = static_cast<TruthValue>(l & 1);
    varInfo[v] = VarInfo{reason, decisionLevel()};
    if (withProof) trailPosition[v] = trail.size();
    trail.pushUnchecked(l);
  }
  // Off (-1) by default; a solver without proof store only. Else a
  // backjump that would undo more than this many levels keeps them: the
  // search goes back only below the level of the conflict (or, for a
  // clause added on a kept trail, below its highest literal) and puts the
  // learnt clause's literal at its own level on top of the trail. The
  // trail then holds literals below the level of the part they lie in
  // (each implied one at the highest level of its reason); a backtrack
  // keeps those of the levels it keeps and propagates them again, and a
  // conflict below the current level is analysed at its own. Preferred
  // variables by activity keep their minimal models (see
  // chronologicalTarget); in their order, no level is kept. Answers and
  // models are those of the plain search in all but its course.
  void setChronologicalAbove(int levels) {
    assert((levels < 0 || !withProof) && "no chronological backtracking with a proof");
    settleAtRoot();
    chronologicalAbove = withProof ? -1 : levels;
  }
  int chronologicalAbove = -1;
  // The first trail position of a literal below the level of the part it
  // lies in (kNoPosition when none).
  static constexpr int32_t kNoPosition = INT32_MAX;
  int32_t outOfOrderFrom = kNoPosition;
  void assignLiteralAt(SatLit l, ClauseRef reason, int level) {
    assert(level <= decisionLevel() && "a literal above the current level");
    if (level < decisionLevel() && trail.size() < outOfOrderFrom) outOfOrderFrom = trail.size();
    const SatVar v = litVar(l);
    assert(isUndefined(values[v]) && "assigning an assigned variable");
    values[v] = static_cast<TruthValue>(l & 1);
    varInfo[v] = VarInfo{reason, level};
    trail.pushUnchecked(l);
  }
  // The level a backjump from `low` goes to when the levels up to `high`
  // could stay (see chronologicalAbove).
  int chronologicalTarget(int low, int high) const;
  // Whether setting l true visits no watcher (no clause watches its
  // negation). A clear bit of `maybeWatched` answers without reading the
  // list (a table far larger than the bits); a set bit over an empty list is
  // cleared here.
  bool unwatched(SatLit l) {
    if (!maybeWatched.has(l)) return true;
    if (watches[l].size() != 0) return false;
    maybeWatched.reset(l);
    return true;
  }
  void watchClause(ClauseRef cr);
  void unwatchClause(ClauseRef cr, bool eager = false);
  void deleteClause(ClauseRef cr);
  bool isSatisfied(const Clause& c) const;
  bool isLocked(const Clause& c, ClauseRef cr) const;
  // The value of l fixed at level 0 (undefined above it).
  TruthValue rootValueOf(SatLit l) const {
    const TruthValue v = valueOf(l);
    return !isUndefined(v) && levelOf(litVar(l)) > 0 ? kUndef : v;
  }

  // --- search and database (SolverSearch.cpp)
  bool simplifyAtRoot();
  TruthValue solveCore();
  // A solve may pause: the next solveCore, after `conflicts` conflicts of
  // its own, stops at its next restart and answers kUndef with paused()
  // set. Called next, resumePaused() continues that search where it
  // stopped, so that the pause and the resume make together the same moves
  // and give the same answer and model as the solve without a pause; nothing
  // may change the solver in between (another solve drops the paused one).
  void pauseAfterConflicts(int64_t conflicts) { pauseAfter = conflicts; }
  bool paused() const { return pausedSearch.cycle >= 0; }
  TruthValue resumePaused();
  void relocateReferences(ClauseArena& to);
  virtual void collectGarbage();
  void collectGarbageIfWasteful(double fraction) {
    if (arena.wasted() > arena.size() * fraction) collectGarbage();
  }
  void dropSatisfied(Vector<ClauseRef>& list);
  void reduceLearnts();
  // When the learnt clauses reached a bound (their number beyond the
  // assigned literals, or their literals), the reduction; whether it ran.
  bool reduceLearntsAtTheirBounds();
  void rebuildDecisionHeap();
  double estimateProgress() const;
  void writeDimacs(FILE* out, const Vector<SatLit>& assumps);
  void writeDimacs(const char* path, const Vector<SatLit>& assumps);
  void printStatistics() const;

  // --- analysis and decisions (SolverAnalyze.cpp)
  bool impliedLiterals(const Vector<SatLit>& assumps, Vector<SatLit>& out);

  // --- queries
  TruthValue valueOfVar(SatVar v) const { return values[v]; }
  TruthValue valueOf(SatLit l) const { return static_cast<TruthValue>(values[litVar(l)] ^ (l & 1)); }
  TruthValue modelValue(SatLit l) const { return static_cast<TruthValue>(model[litVar(l)] ^ (l & 1)); }
  int decisionLevel() const { return levelStarts.size(); }
  int levelOf(SatVar v) const { return varInfo[v].level; }
  ClauseRef reasonOf(SatVar v) const { return varInfo[v].reason; }
  int numVars() const { return nextVariable; }
  bool budgetsExhausted() const {
    if (conflictBudget >= 0 && conflicts >= static_cast<uint64_t>(conflictBudget)) return true;
    if (propagationBudget >= 0 && propagations >= static_cast<uint64_t>(propagationBudget)) return true;
    if (decisionBudget >= 0 && decisions >= static_cast<uint64_t>(decisionBudget)) return true;
    return false;
  }

  // ---------------------------------------------------------------- fields
  Vector<TruthValue> model;
  IndexSet<SatLit> conflict;
  int32_t verbosity = 0;
  double variableDecay;
  double clauseDecay;
  double randomFrequency;
  double randomSeed;
  bool useLuby;
  int32_t minimizeMode;
  int32_t phaseSavingMode;
  bool randomPolarity = false;
  TruthValue polarityMode = kUndef;
  bool randomInitialActivity;
  double garbageFraction;
  int32_t minLearntLimit;
  int32_t restartBase;
  double restartGrowth;
  double learntSizeFactor = 1.0 / 3.0;
  double learntSizeGrowth = 1.1;
  // Off at 0. Else each solve also bounds the literals of the attached
  // learnt clauses, at this factor times the literals of the attached
  // problem clauses, grown with the clause limit: a reduction runs when
  // either bound is reached (long learnt clauses otherwise fill memory long
  // before their number does).
  double learntLiteralFactor = 0;
  int32_t adjustStart = 100;
  double adjustGrowth = 1.5;

  uint64_t solves = 0, restarts = 0, decisions = 0, randomDecisions = 0, propagations = 0, conflicts = 0;
  uint64_t retakenDecisions = 0;  // decisions on the variables a kept trail lost (see lostDecisions)
  // The parts of propagations, conflicts and decisions added to the
  // process's counts.
  uint64_t propagationsReported = 0, conflictsReported = 0, decisionsReported = 0;
  uint64_t decisionVars = 0, problemClauseCount = 0, learntClauseCount = 0, problemLiteralCount = 0;
  uint64_t learntLiteralCount = 0, maxLiterals = 0, totalLiterals = 0;

  Vector<ClauseRef> problemClauses;
  Vector<ClauseRef> learntClauses;
  Vector<SatLit> trail;
  Vector<int32_t> levelStarts;
  Vector<SatLit> assumptions;
  IndexMap<double> activity;
  IndexMap<TruthValue> values;
  IndexMap<char> savedPolarity;
  IndexMap<TruthValue> userPolarity;
  IndexMap<char> decisionFlags;
  IndexMap<int32_t> trailPosition;
  IndexMap<VarInfo> varInfo;

  struct WatcherDeleted {
    const ClauseArena* arena;
    bool operator()(const WatchEntry& w) const { return (*arena)[w.ref()].mark() == 1; }
  };
  // A literal's watcher list keeps its first four entries inside the list
  // object: most lists are that short, and propagation then reads the list
  // with one cache miss instead of two.
  using WatchList = InlineVector<WatchEntry, 4>;
  OccurrenceLists<WatchEntry, WatcherDeleted, WatchList> watches;
  // The bit of every literal whose watcher list is not empty, and of some
  // whose list is: set at each push onto a list, cleared where a list is
  // seen empty (a propagation's walk, `unwatched`).
  BitMap maybeWatched;
  PriorityHeap activityHeap;  // the unassigned decision variables (and some assigned ones) by activity
  // Off by default. On: a backtrack leaves the variables it unassigns out
  // of activityHeap, listed in heapPending (in the order it would insert
  // them), and they join the heap only when a decision reads it
  // (settleDecisionHeap). A search whose decisions all come from the
  // preferred variables and its kept trail, its models assigned wholly by
  // propagation, then never fills the heap only to empty it at each model.
  // The heap holds the same variables whenever it is read; among equal
  // activities its order may differ.
  bool lazyDecisionHeap = false;
  Vector<SatVar> heapPending;
  void settleDecisionHeap() {
    if (heapPending.size() == 0) return;
    const TruthValue* value = values.raw().data();
    const SatVar* pending = heapPending.data();
    activityHeap.insertEachIfAbsent(
        heapPending.size(), [pending, value](int c) { return isUndefined(value[pending[c]]) ? pending[c] : -1; },
        activity.raw().data());
    heapPending.clear();
  }
  // Off: clauses of two literals are watched as any other (kBinaryWatch
  // unused); the search is the same either way.
  bool markBinaryWatches = true;
  // An arena of up to this many words (512 KB) stays near the core: only in
  // a larger one does a propagation ask for a walk's clauses ahead.
  uint32_t prefetchClausesAbove = 131072;

  bool ok = true;
  double clauseIncrement = 1.0;
  double variableIncrement = 1.0;
  int32_t propagationHead = 0;
  int32_t simplifyAssigns = -1;
  int64_t simplifyBudget = 0;
  double progress = 0;
  bool removeSatisfied = true;
  int32_t nextVariable = 0;
  ClauseArena arena;
  Vector<SatVar> preferred;
  // Every preferred variable before this position is assigned: a variable
  // becomes unassigned only on backtracking or when it is (re)created, so
  // the decision scan need not start over each time. Each level keeps the
  // position it was opened at (every variable before it was assigned below
  // the level, so a backtrack to the level below keeps them assigned): a
  // backtrack goes back to that position instead of the list's start, unless
  // the list or a variable changed since the level was opened (the levels
  // from `preferredHeadValidFrom` on were opened after the last change).
  int preferredHead = 0;
  Vector<int32_t> levelPreferredHeads;
  int preferredHeadValidFrom = 0;
  void restartPreferredScan() {
    preferredHead = 0;
    preferredHeadValidFrom = decisionLevel();
    keptPreferredLevels = 0;
  }
  // By activity: the unassigned preferred variables (and some assigned
  // ones, dropped when they come to the top), and the mark of each
  // variable on the list.
  bool preferredByActivity = false;
  PriorityHeap preferredHeap;
  // Per variable: 0 not preferred, kPreferredByHeap decided from the heap,
  // kPreferredDeferred decided from the deferred list (entries of the heap
  // for it are passed over).
  static constexpr char kPreferredByHeap = 1;
  static constexpr char kPreferredDeferred = 2;
  IndexMap<char> preferredMark;
  bool isPreferred(SatVar v) const { return preferredMark.has(v) && preferredMark[v] != 0; }
  void holdPreferred(SatVar v) {
    preferredMark.reserve(v, 0);
    preferredMark[v] = kPreferredByHeap;
    if (deferredAt.has(v)) deferredAt[v] = -1;
    if (!preferredHeap.inHeap(v)) preferredHeap.insert(v, activity[v]);
  }
  // The deferred preferred variables in their order, with stale entries
  // (a variable deferred again, or preferred anew) where deferredAt does
  // not point back; every live entry before deferredHead is assigned (a
  // backtrack moves it back to the earliest one it unassigns).
  Vector<SatVar> deferred;
  IndexMap<int32_t> deferredAt;
  int deferredHead = 0;
  int deferredLive = 0;
  void dropDeferred() {
    for (int i = 0; i < deferred.size(); i++)
      if (deferredAt[deferred[i]] == i) deferredAt[deferred[i]] = -1;
    deferred.clear();
    deferredHead = 0;
    deferredLive = 0;
  }
  // The first unassigned deferred decision variable (from deferredHead on,
  // which it advances), -1 for none.
  SatVar nextDeferred();
  Vector<SatVar> released;
  Vector<SatVar> freeVariables;
  const bool withProof;
  ProofStore* proofStore = nullptr;
  Vector<SatVar> proofPivots;
  Vector<ProofNode*> proofAntecedents;
  IndexMap<char> seen;
  Vector<MinimizeEntry> minimizeStack;
  Vector<SatLit> toClear;
  Vector<SatLit> addScratch;
  double learntLimit = 0;
  double learntLiteralLimit = 0;  // 0: no bound on the learnt literals
  double adjustInterval = 0;
  int32_t adjustCountdown = 0;
  int64_t conflictBudget = -1, propagationBudget = -1, decisionBudget = -1;
  // The pause asked for the next solve (-1 for none), and the paused
  // search: the restart cycle it goes on with (-1 for none) and the
  // conflict count at its start.
  int64_t pauseAfter = -1;
  struct PausedSearch {
    int cycle = -1;
    uint64_t startConflicts = 0;
  } pausedSearch;
  TruthValue runRestartCycles(int firstCycle, uint64_t startConflicts);
  bool keepTrail = false;
  Vector<SatLit> keptAssumptions;  // the assumptions of the solve whose trail is kept
  // The variables of the decisions outside the preferred list that a kept
  // trail lost between two solves (to a clause added on it, or to the next
  // solve's reuse), in trail order, and the next one to take. Once no
  // preferred variable is left to decide, the decisions take them again
  // first (with the value a decision gives), skipping those assigned
  // since, before the heap: after a model, the many decisions above the
  // preferred ones are mostly the same again, and the heap would pop each
  // of them at its full cost. The models stay minimal in the preferred
  // variables. Dropped when a solve ends (not when it pauses: the resumed
  // search goes on with them).
  Vector<SatVar> lostDecisions;
  int lostDecisionsHead = 0;
  Vector<SatVar> lostScratch;
  // The same for the preferred variables decided by activity at their first
  // value: taken again first, in their order, before the preferred heap
  // (any order of them keeps the models minimal). Once they are all taken
  // and no preferred variable is left unassigned, the heap, which then
  // holds only assigned ones, is emptied at once instead of popped key by
  // key.
  Vector<SatVar> lostPreferred;
  int lostPreferredHead = 0;
  Vector<SatVar> lostPreferredScratch;
  // Before a kept trail goes back to the level: its lost decisions.
  void keepLostDecisions(int level);
  // A new clause on a kept trail: its watches, and the backtracking and
  // propagation where it would have propagated or is false.
  void placeAboveRoot(ClauseRef cr);
  // The same for a unit with chronological backtracking: it goes to level
  // 0 on top of the trail, below which only the levels that must go are
  // undone.
  void placeUnitAboveRoot(SatLit l);
  // At the start of a solve on a kept trail: back to the last level the
  // solve would build again.
  void reuseKeptTrail();
  // The levels above the assumptions' up to this one open with decisions
  // of preferred variables (by activity) at their first value, as the last
  // reuse of a kept trail found them. Such a decision is taken again
  // whatever the rest of the trail, and it stays one until a backtrack
  // below its level or a change of the preferred variables or the decision
  // variables: the next reuse walks on from there, where it walked every
  // level of a thousand preferred decisions again at each solve.
  int keptPreferredLevels = 0;
  bool preferredAtFirstValue(SatLit decision) const {
    const SatVar v = litVar(decision);
    return preferredByActivity && decisionFlags[v] && isPreferred(v) &&
           decision == makeLit(v, userPolarity[v] != kFalse);
  }
  // Whether a decision on l at the next level may be taken again, the best
  // unassigned variable being `best` (-1 for none), and that level above
  // every preferred variable or not.
  bool decidedAhead(SatLit l, SatVar best, bool abovePreferred) const;
  bool interrupted = false;
  // Set when the process's stop test answered true during this search.
  bool stopSeen = false;
  uint32_t stopTick = 0;
  bool pollStop() {
    if (!stopSeen && (++stopTick & 255u) == 0 && stopRequested()) stopSeen = true;
    return stopSeen;
  }

 protected:
  // Random generator on the double `randomSeed`; a draw lies in [0, 1).
  double drawRandom();
  int randomIndex(int n) { return static_cast<int>(drawRandom() * n); }

  ProofNode* analyzeConflict(ClauseRef confl, Vector<SatLit>& out, int& btLevel);
  bool isRedundant(SatLit p);
  void explainFailure(SatLit p, IndexSet<SatLit>& out);
  SatLit pickDecisionLiteral();
  SatLit chooseDecisionLiteral();
  // How a run of quiet decisions ended: at a decision literal that some
  // clause watches (left in `next`, not yet taken), with every variable
  // assigned, or at a budget or stop request.
  enum class QuietEnd { kWatched, kAllAssigned, kStopped };
  QuietEnd takeQuietDecisions(SatLit& next);
  void bumpVariable(SatVar v);
  void bumpClause(Clause& c);
  TruthValue searchUntilRestart(int limit);
  void newDecisionLevel() {
    levelStarts.push(trail.size());
    levelPreferredHeads.push(preferredHead);
  }
  template <bool kExactLevels>
  ClauseRef propagateFrom();
  Vector<SatLit> backtrackScratch;  // the literals a backtrack unassigns where it keeps some
  // Relocates one reference and re-registers its proof node once.
  void relocateRef(ClauseRef& ref, ClauseArena& to);
};

// The propagations, conflicts and decisions of every solver of the
// process, added at the end of each solve or pause: measures of the work of
// a run that makes and drops solvers of its own, the same on every machine
// and load.
uint64_t propagationsOfProcess();
uint64_t conflictsOfProcess();
uint64_t decisionsOfProcess();

}  // namespace Lumisat

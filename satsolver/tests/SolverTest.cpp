// The CDCL core in both modes: answers against brute force on random CNFs
// (every model checked against the clauses, every unsatisfiable answer
// replayed from its resolution proof), incremental solving under assumptions,
// and the edge cases of clause adding, releasing and failing assumptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "satsolver/ProofStore.h"
#include "satsolver/Solver.h"
#include "satsolver/SystemUtils.h"
#include "satsolver/tests/SatTestUtil.h"

using namespace Lumisat;
using sattest::Cnf;

namespace {

Vector<SatLit> lits(std::initializer_list<int> dimacs) {
  Vector<SatLit> v;
  for (int d : dimacs) v.push(sattest::toLit(d));
  return v;
}

// A solver on a kept trail whose n variables are preferred by activity,
// false first, under the clause "one of them"; false when the clause is
// refused.
bool oneOfPreferred(Solver& s, int n) {
  s.keepTrailAfterModels(true);
  s.setPreferredByActivity(true);
  Vector<SatLit> any;
  for (int v = 0; v < n; v++) {
    s.newVariable();
    s.addPreferredVariable(v);
    any.push(makeLit(v, false));
  }
  return s.addProblemClause(any);
}

class SolverModes : public ::testing::TestWithParam<bool> {};

TEST_P(SolverModes, RandomCnfsAgreeWithBruteForce) {
  const bool proof = GetParam();
  std::mt19937 rng(1234);
  int satCount = 0;
  int unsatCount = 0;
  for (int round = 0; round < 300; round++) {
    int vars = 3 + static_cast<int>(rng() % 10);
    int width = 1 + static_cast<int>(rng() % 4);
    int clauses = static_cast<int>(rng() % (5 * vars));
    Cnf cnf = sattest::randomCnf(rng, vars, clauses, width);
    Solver s(proof);
    sattest::addCnf(s, cnf, vars);
    TruthValue r = s.solveCore();
    bool expected = sattest::bruteForceSat(cnf, vars);
    ASSERT_EQ(r == kTrue, expected) << "round " << round;
    if (r == kTrue) {
      satCount++;
      EXPECT_TRUE(sattest::satisfiedBy(cnf, sattest::modelOf(s, vars))) << "round " << round;
    } else {
      unsatCount++;
      EXPECT_TRUE(s.conflict.size() == 0);
      EXPECT_FALSE(s.ok);
      if (proof) {
        EXPECT_EQ(sattest::replayProof(s, cnf), "") << "round " << round;
      }
    }
  }
  EXPECT_GT(satCount, 20);
  EXPECT_GT(unsatCount, 20);
}

// One solver, many solves under random assumptions: models satisfy the clauses
// and the assumptions, failed assumptions are a subset of the assumptions that
// is itself contradictory with the clauses, and proofs replay.
TEST_P(SolverModes, IncrementalSolvesUnderAssumptions) {
  const bool proof = GetParam();
  std::mt19937 rng(77);
  for (int round = 0; round < 30; round++) {
    const int vars = 10;
    Cnf cnf = sattest::randomCnf(rng, vars, 25 + static_cast<int>(rng() % 15), 3);
    Solver s(proof);
    sattest::addCnf(s, cnf, vars);
    for (int q = 0; q < 15 && s.ok; q++) {
      std::vector<int> assume;
      int n = static_cast<int>(rng() % 5);
      for (int k = 0; k < n; k++) {
        int v = 1 + static_cast<int>(rng() % vars);
        assume.push_back(rng() % 2 ? v : -v);
      }
      s.assumptions.clear();
      for (int a : assume) s.assumptions.push(sattest::toLit(a));
      TruthValue r = s.solveCore();
      bool expected = sattest::bruteForceSat(cnf, vars, assume);
      ASSERT_EQ(r == kTrue, expected) << "round " << round << " query " << q;
      if (r == kTrue) {
        Cnf withUnits = cnf;
        for (int a : assume) withUnits.push_back({a});
        EXPECT_TRUE(sattest::satisfiedBy(withUnits, sattest::modelOf(s, vars)));
        continue;
      }
      std::vector<int> failed;
      for (int i = 0; i < s.conflict.size(); i++) failed.push_back(-sattest::toDimacs(s.conflict[i]));
      for (int f : failed) EXPECT_NE(std::find(assume.begin(), assume.end(), f), assume.end());
      EXPECT_FALSE(sattest::bruteForceSat(cnf, vars, failed));
      if (proof) {
        EXPECT_EQ(sattest::replayProof(s, cnf, assume), "");
      }
    }
  }
}

// A fresh solver reserves a small clause area (the old reservation of a
// megaword was zeroed page by page for every solver of a run); the area
// grows, moving, under clauses that come at once and learnt ones that come
// during a search, and the answers hold (models checked, proofs replayed).
TEST_P(SolverModes, TheClauseAreaStartsSmallAndGrowsUnderEveryClause) {
  const bool proof = GetParam();
  std::mt19937 rng(51);
  {
    Solver s(proof);
    EXPECT_LE(s.arena.capacity(), 65536u);
    const Cnf cnf = sattest::randomCnf(rng, 8000, 20000, 3);
    sattest::addCnf(s, cnf, 8000);
    EXPECT_GT(s.arena.capacity(), 65536u);
    ASSERT_EQ(s.solveCore(), kTrue);
    EXPECT_TRUE(sattest::satisfiedBy(cnf, sattest::modelOf(s, 8000)));
  }
  // Hard instances beside satisfiable filler that leaves the first area
  // nearly full: the learnt clauses make it grow during the search.
  uint32_t grown = 0;
  for (int round = 0; round < 4; round++) {
    Cnf cnf = sattest::randomCnf(rng, 150, 639, 3);
    const Cnf filler = sattest::randomCnf(rng, 3000, 3600, 3);
    for (const auto& c : filler) {
      std::vector<int> shifted;
      for (int l : c) shifted.push_back(l > 0 ? l + 150 : l - 150);
      cnf.push_back(shifted);
    }
    Solver s(proof);
    EXPECT_LE(s.arena.capacity(), 65536u);
    sattest::addCnf(s, cnf, 3150);
    const uint32_t before = s.arena.capacity();
    const TruthValue r = s.solveCore();
    if (s.arena.capacity() > before) grown++;
    if (r == kTrue) {
      EXPECT_TRUE(sattest::satisfiedBy(cnf, sattest::modelOf(s, 3150)));
    } else if (proof) {
      EXPECT_EQ(sattest::replayProof(s, cnf), "");
    }
  }
  EXPECT_GT(grown, 0u);
}

// Larger random 3-SAT near the threshold: exercises restarts, learnt-clause
// reduction and compaction of the arena (with proof relocation).
TEST_P(SolverModes, ThresholdInstancesWithReductionAndCompaction) {
  const bool proof = GetParam();
  std::mt19937 rng(2024);
  uint64_t conflicts = 0;
  for (int round = 0; round < 6; round++) {
    const int vars = 90;
    Cnf cnf = sattest::randomCnf(rng, vars, 383, 3);
    Solver s(proof);
    s.garbageFraction = 0.05;  // compact often
    sattest::addCnf(s, cnf, vars);
    TruthValue r = s.solveCore();
    conflicts += s.conflicts;
    ASSERT_FALSE(isUndefined(r));
    if (r == kTrue) {
      EXPECT_TRUE(sattest::satisfiedBy(cnf, sattest::modelOf(s, vars)));
    } else if (proof) {
      EXPECT_EQ(sattest::replayProof(s, cnf), "");
    }
  }
  EXPECT_GT(conflicts, 500u);
}

// With a bound on the learnt clauses' literals, a search reduces them when
// they reach it: after a long search they sit near the bound; and the
// answers stay right
// under bounds small enough to reduce at almost every decision, across
// incremental solves under assumptions (models checked, proofs replayed).
TEST_P(SolverModes, TheLearntLiteralsAreReducedAtTheirBoundAndTheAnswersHold) {
  const bool proof = GetParam();
  std::mt19937 rng(77);
  int searched = 0;  // instances that took the whole budget
  for (int round = 0; round < 4; round++) {
    const int vars = 200;
    const Cnf cnf = sattest::randomCnf(rng, vars, 852, 3);
    Solver s(proof);
    s.learntLiteralFactor = 0.1;
    sattest::addCnf(s, cnf, vars);
    s.conflictBudget = 5000;
    if (!isUndefined(s.solveCore())) continue;  // answered within the budget
    searched++;
    // The bound starts at a tenth of the problem literals and grows with the
    // clause-count limit (by 10 % at each of the 8 adjustments of 5000
    // conflicts); the clauses learnt since the last check may lie above it.
    const double bound = s.learntLiteralLimit;
    const double problem = static_cast<double>(s.problemLiteralCount);
    EXPECT_GE(bound, 0.1 * problem) << "round " << round;
    EXPECT_LE(bound, 0.1 * problem * std::pow(1.1, 9)) << "round " << round;
    EXPECT_LE(static_cast<double>(s.learntLiteralCount), bound + 2.0 * vars) << "round " << round;
  }
  EXPECT_GT(searched, 0);
  int sat = 0, unsat = 0;
  for (int round = 0; round < 120; round++) {
    const int vars = 8 + static_cast<int>(rng() % 9);
    const int width = 3 + static_cast<int>(rng() % 3);
    const int clauses = static_cast<int>(vars * (width == 3 ? 4.3 : width == 4 ? 9.9 : 21.0));
    const Cnf cnf = sattest::randomCnf(rng, vars, clauses, width);
    Solver s(proof);
    s.learntLiteralFactor = (round % 3 == 0) ? 0.01 : (round % 3 == 1) ? 0.1 : 1.0;
    s.minLearntLimit = 1000;  // (the clause count is no bound here)
    sattest::addCnf(s, cnf, vars);
    for (int solve = 0; solve < 4 && s.ok; solve++) {
      std::vector<int> assume;
      for (int a = static_cast<int>(rng() % 3); a > 0; a--) {
        const int v = 1 + static_cast<int>(rng() % vars);
        assume.push_back(rng() % 2 ? v : -v);
      }
      s.assumptions.clear();
      for (int a : assume) s.assumptions.push(sattest::toLit(a));
      const TruthValue r = s.solveCore();
      ASSERT_EQ(r == kTrue, sattest::bruteForceSat(cnf, vars, assume)) << "round " << round << " solve " << solve;
      if (r == kTrue) {
        sat++;
        Cnf withUnits = cnf;
        for (int a : assume) withUnits.push_back({a});
        EXPECT_TRUE(sattest::satisfiedBy(withUnits, sattest::modelOf(s, vars))) << "round " << round;
      } else {
        unsat++;
        if (proof) {
          EXPECT_EQ(sattest::replayProof(s, cnf, assume), "") << "round " << round;
        }
      }
    }
  }
  EXPECT_GT(sat, 20);
  EXPECT_GT(unsat, 20);
}

// The literal counts the learnt-literal bound compares are those of the
// attached clauses, also after a simplification at the root drops false
// literals from clauses: units added between incremental solves make
// literals past the watched two false.
TEST_P(SolverModes, LiteralCountsFollowClausesShortenedAtTheRoot) {
  const bool proof = GetParam();
  std::mt19937 rng(4242);
  auto attached = [](Solver& s, const Vector<ClauseRef>& list) {
    uint64_t sum = 0;
    for (int i = 0; i < list.size(); i++) {
      const int size = s.arena[list[i]].size();
      if (size >= 2) sum += static_cast<uint64_t>(size);  // (a proof keeps units unwatched)
    }
    return sum;
  };
  for (int round = 0; round < 40; round++) {
    const int vars = 30;
    const Cnf cnf = sattest::randomCnf(rng, vars, 110, 5);
    Solver s(proof);
    s.learntLiteralFactor = 0.5;
    sattest::addCnf(s, cnf, vars);
    for (int solve = 0; solve < 6 && s.ok; solve++) {
      s.simplifyBudget = 0;  // the root simplification runs at once
      s.solveCore();
      ASSERT_EQ(s.problemLiteralCount, attached(s, s.problemClauses)) << "round " << round << " solve " << solve;
      ASSERT_EQ(s.learntLiteralCount, attached(s, s.learntClauses)) << "round " << round << " solve " << solve;
      const int v = 1 + static_cast<int>(rng() % vars);
      Vector<SatLit> unit = lits({rng() % 2 ? v : -v});
      s.addProblemClause(unit);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PlainAndProof, SolverModes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Proof" : "Plain"; });

TEST(SolverClauses, EmptyAndFalsifiedClausesMakeTheSetUnsatisfiable) {
  for (bool proof : {false, true}) {
    Solver s(proof);
    s.newVariable();
    Vector<SatLit> empty;
    EXPECT_FALSE(s.addProblemClause(empty));
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.solveCore(), kFalse);
    EXPECT_EQ(s.conflict.size(), 0);
  }
  Solver plain(false);
  plain.newVariable();
  plain.newVariable();
  Vector<SatLit> a = lits({-1}), b = lits({-2}), c = lits({1, 2});
  EXPECT_TRUE(plain.addProblemClause(a));
  EXPECT_TRUE(plain.addProblemClause(b));
  EXPECT_FALSE(plain.addProblemClause(c));
}

TEST(SolverClauses, TautologiesAndSatisfiedClausesAreNotStored) {
  for (bool proof : {false, true}) {
    Solver s(proof);
    s.newVariable();
    s.newVariable();
    Vector<SatLit> taut = lits({1, 2, -1});
    EXPECT_TRUE(s.addProblemClause(taut));
    EXPECT_EQ(s.problemClauses.size(), 0);
    Vector<SatLit> unit = lits({2});
    EXPECT_TRUE(s.addProblemClause(unit));
    int stored = s.problemClauses.size();
    Vector<SatLit> sat = lits({1, 2});
    EXPECT_TRUE(s.addProblemClause(sat));
    EXPECT_EQ(s.problemClauses.size(), stored);
  }
}

TEST(SolverClauses, ProofModeStoresUnitsAsReasonsAndProvesFalsifiedClauses) {
  Solver s(true);
  for (int i = 0; i < 3; i++) s.newVariable();
  Vector<SatLit> u1 = lits({-1}), u2 = lits({-2});
  ASSERT_TRUE(s.addProblemClause(u1));
  ASSERT_TRUE(s.addProblemClause(u2));
  EXPECT_EQ(s.problemClauses.size(), 2);
  EXPECT_EQ(s.reasonOf(0), s.problemClauses[0]);
  // Stored with its false literals, then proves the empty clause.
  Vector<SatLit> c = lits({1, 2});
  EXPECT_FALSE(s.addProblemClause(c));
  EXPECT_EQ(s.arena[s.problemClauses.last()].size(), 2);
  ASSERT_NE(s.proofStore->root, nullptr);
  EXPECT_EQ(sattest::replayProof(s, {{-1}, {-2}, {1, 2}}), "");
  Vector<SatLit> none;
  EXPECT_TRUE(s.proofStore->check(s.proofStore->root, none));
}

TEST(SolverClauses, FalseAssumptionAtLevelZero) {
  for (bool proof : {false, true}) {
    Solver s(proof);
    s.newVariable();
    s.newVariable();
    Vector<SatLit> u = lits({1});
    s.addProblemClause(u);
    s.assumptions.push(sattest::toLit(-1));
    EXPECT_EQ(s.solveCore(), kFalse);
    ASSERT_EQ(s.conflict.size(), 1);
    EXPECT_EQ(s.conflict[0], sattest::toLit(1));
    EXPECT_TRUE(s.ok);
    if (proof) {
      EXPECT_EQ(sattest::replayProof(s, {{1}}, {-1}), "");
    }
    s.assumptions.clear();
    EXPECT_EQ(s.solveCore(), kTrue);
  }
}

TEST(SolverClauses, ReleasedVariableIsRetiredAndReused) {
  Solver s(false);
  SatVar a = s.newVariable();
  SatVar b = s.newVariable();
  Vector<SatLit> c = lits({1, 2});
  s.addProblemClause(c);
  s.releaseVariable(makeLit(a, false));
  EXPECT_EQ(s.valueOfVar(a), kTrue);
  ASSERT_TRUE(s.simplifyAtRoot());
  EXPECT_EQ(s.problemClauses.size(), 0);
  EXPECT_EQ(s.newVariable(), a);
  EXPECT_EQ(s.valueOfVar(a), kUndef);
  EXPECT_EQ(s.nextVariable, 2);
  // The reused variable is unconstrained by the old clause.
  s.assumptions.push(makeLit(a, true));
  s.assumptions.push(makeLit(b, true));
  EXPECT_EQ(s.solveCore(), kTrue);
}

// On a trail kept after a model, a variable is released whichever value the
// model gave it: it comes back to level 0 fixed and is handed out again.
TEST(SolverClauses, ReleaseOnAKeptTrailRetiresTheVariable) {
  for (bool asInModel : {true, false}) {
    Solver s(false);
    s.keepTrailAfterModels(true);
    const SatVar a = s.newVariable();
    s.newVariable();
    Vector<SatLit> c = lits({1, 2});
    s.addProblemClause(c);
    ASSERT_EQ(s.solveCore(), kTrue);
    ASSERT_GT(s.decisionLevel(), 0);
    const bool valueTrue = (s.model[a] == kTrue) == asInModel;
    const SatLit l = makeLit(a, !valueTrue);
    s.releaseVariable(l);
    EXPECT_EQ(s.decisionLevel(), 0) << asInModel;
    EXPECT_EQ(s.valueOf(l), kTrue) << asInModel;
    ASSERT_TRUE(s.simplifyAtRoot());
    EXPECT_EQ(s.newVariable(), a) << asInModel;
  }
}

// A proof solver never hands a released variable out again: its old clauses
// stay in the proof and still mention it.
TEST(SolverClauses, ProofSolverKeepsReleasedVariablesFixed) {
  Solver s(true);
  SatVar a = s.newVariable();
  s.newVariable();
  Vector<SatLit> c = lits({1, 2});
  s.addProblemClause(c);
  s.releaseVariable(makeLit(a, false));
  ASSERT_TRUE(s.simplifyAtRoot());
  EXPECT_EQ(s.newVariable(), 2);
  EXPECT_EQ(s.valueOfVar(a), kTrue);
}

// A clause that is unit when it is added is watched too, so deleting it as
// satisfied later keeps the clause counters balanced.
TEST(SolverClauses, ProofModeCountersStayBalancedForUnitAtAddClauses) {
  Solver s(true);
  for (int i = 0; i < 3; i++) s.newVariable();
  Vector<SatLit> u = lits({-1}), c = lits({1, 2}), d = lits({2, 3});
  ASSERT_TRUE(s.addProblemClause(u));
  ASSERT_TRUE(s.addProblemClause(c));  // unit: implies 2 at level 0
  ASSERT_TRUE(s.addProblemClause(d));  // satisfied at once, not stored
  EXPECT_EQ(s.valueOfVar(1), kTrue);
  EXPECT_EQ(s.problemClauseCount, 1u);
  ASSERT_TRUE(s.simplifyAtRoot());  // drops (1 2) as satisfied
  EXPECT_EQ(s.problemClauseCount, 0u);
  EXPECT_EQ(s.problemLiteralCount, 0u);
  EXPECT_EQ(s.solveCore(), kTrue);
}

// After reduction and compaction every listed clause and every reason still
// has its proof node under its current reference, and leaves name live clauses.
TEST(SolverCompaction, ProofNodesFollowTheirClauses) {
  std::mt19937 rng(8);
  sattest::Cnf cnf = sattest::randomCnf(rng, 120, 511, 3);
  Solver s(true);
  sattest::addCnf(s, cnf, 120);
  s.conflictBudget = 120;
  TruthValue first = s.solveCore();
  ASSERT_TRUE(isUndefined(first)) << "the budget stops the first search: " << int(first) << " after " << s.conflicts;
  s.reduceLearnts();
  s.collectGarbage();
  EXPECT_EQ(s.arena.wasted(), 0u);
  for (const Vector<ClauseRef>* list : {&s.problemClauses, &s.learntClauses})
    for (int i = 0; i < list->size(); i++) EXPECT_TRUE(s.proofStore->hasEntry((*list)[i]));
  for (int i = 0; i < s.trail.size(); i++) {
    ClauseRef r = s.reasonOf(litVar(s.trail[i]));
    if (r != ClauseRef_Undef) {
      EXPECT_TRUE(s.proofStore->hasEntry(r));
    }
  }
  s.conflictBudget = -1;
  TruthValue r = s.solveCore();
  if (r == kFalse) {
    EXPECT_EQ(sattest::replayProof(s, cnf), "");
  } else {
    EXPECT_TRUE(sattest::satisfiedBy(cnf, sattest::modelOf(s, 120)));
  }
}

TEST(SolverDecisions, PolarityModesAndPreferredVariables) {
  struct Case {
    TruthValue polarityMode;
    TruthValue expected;
  } cases[] = {{kTrue, kFalse}, {kFalse, kTrue}};
  for (const Case& c : cases) {
    Solver s(false);
    for (int i = 0; i < 5; i++) s.newVariable();
    s.polarityMode = c.polarityMode;
    ASSERT_EQ(s.solveCore(), kTrue);
    for (int v = 0; v < 5; v++) EXPECT_EQ(s.model[v], c.expected);
  }
  Solver s(false);
  for (int i = 0; i < 4; i++) s.newVariable();
  s.userPolarity[2] = kFalse;  // decide variable 2 positive
  s.polarityMode = kTrue;
  s.addPreferredVariable(3);
  ASSERT_EQ(s.solveCore(), kTrue);
  EXPECT_EQ(s.model[2], kTrue);
  EXPECT_EQ(s.model[3], kFalse);
}

// Preferred variables are decided first, in their order, also once a
// backjump or the end of a search has unassigned them again. Decisions are
// positive; without the preference variable 1 (dimacs 1, the lowest index)
// would be decided first and exclude the preferred one.
TEST(SolverDecisions, PreferredVariablesAfterBackjumpsAndAcrossSolves) {
  struct Case {
    const char* what;
    Cnf cnf;
    std::vector<int> preferred;  // dimacs variables
    std::vector<int> expected;   // dimacs literals of the model
  } cases[] = {
      {"plain", {{-1, -2}}, {2}, {2, -1}},
      // Deciding 3 fails whatever 2 is: the learnt unit -3 sends the search
      // back to level 0, where 2 is unassigned again and comes first.
      {"backjump", {{-1, -2}, {-3, 4}, {-3, -4}}, {2, 3}, {2, -1, -3}},
  };
  for (const Case& c : cases) {
    Solver s(false);
    sattest::addCnf(s, c.cnf, 4);
    s.polarityMode = kFalse;
    for (int v : c.preferred) s.addPreferredVariable(v - 1);
    for (int round = 0; round < 2; round++) {
      ASSERT_EQ(s.solveCore(), kTrue) << c.what;
      for (int l : c.expected) {
        EXPECT_EQ(s.model[std::abs(l) - 1], l > 0 ? kTrue : kFalse) << c.what << " round " << round << " literal " << l;
      }
    }
  }
}

// Preferred variables in the order of their list, true first: whatever the
// backjumps, restarts and earlier solves, a model's preferred variables are
// the largest allowed values in that order (read as a binary number, the
// first variable highest). Held against brute force on drawn clauses that
// force many backjumps over the list, solved from level 0 and on a kept
// trail, with clauses added between solves (a random clause or the model's
// preferred values blocked), the list drawn anew between some solves, and
// chronological backtracking in some sessions.
TEST(SolverDecisions, PreferredListOrderGivesTheLargestAllowedValuesAfterEveryBackjump) {
  constexpr int kVars = 11;
  int compared = 0;
  for (unsigned seed = 1; seed <= 160; seed++) {
    std::mt19937 rng(seed);
    Cnf cnf = sattest::randomCnf(rng, kVars, 30 + static_cast<int>(seed % 25), 3);
    Solver s(false);
    const bool kept = seed % 2 == 0;
    s.keepTrailAfterModels(kept);
    if (seed % 5 == 0) s.setChronologicalAbove(1);
    if (!sattest::addCnf(s, cnf, kVars)) continue;
    s.polarityMode = kFalse;
    std::vector<SatVar> order;
    const auto drawOrder = [&] {
      order.clear();
      for (SatVar v = 0; v < kVars; v++)
        if (rng() % 3 != 0) order.push_back(v);
      std::shuffle(order.begin(), order.end(), rng);
      s.clearPreferredVariables();
      for (SatVar v : order) s.addPreferredVariable(v);
    };
    drawOrder();
    for (int round = 0; round < 24; round++) {
      // The largest allowed values of the list by brute force.
      std::vector<bool> value(kVars);
      int64_t best = -1;
      for (uint64_t m = 0; m < (uint64_t{1} << kVars); m++) {
        for (int v = 0; v < kVars; v++) value[v] = ((m >> v) & 1) != 0;
        if (!sattest::satisfiedBy(cnf, value)) continue;
        int64_t key = 0;
        for (SatVar v : order) key = key * 2 + (value[v] ? 1 : 0);
        best = std::max(best, key);
      }
      const TruthValue answer = s.solveCore();
      ASSERT_EQ(answer == kTrue, best >= 0) << "seed " << seed << " round " << round;
      if (answer != kTrue) break;
      int64_t got = 0;
      std::vector<int> block;
      for (SatVar v : order) {
        got = got * 2 + (s.model[v] == kTrue ? 1 : 0);
        block.push_back(s.model[v] == kTrue ? -(v + 1) : v + 1);
      }
      ASSERT_EQ(got, best) << "seed " << seed << " round " << round << (kept ? " (kept trail)" : "");
      compared++;
      // The list drawn anew (from level 0: any change but a clause settles
      // there first), or a clause: the model's values blocked or a drawn one.
      if (round % 4 == 3) {
        s.settleAtRoot();
        drawOrder();
        continue;
      }
      std::vector<int> clause = block;
      if (round % 2 == 1 || block.empty()) clause = sattest::randomCnf(rng, kVars, 1, 3)[0];
      cnf.push_back(clause);
      Vector<SatLit> lits;
      for (int d : clause) lits.push(sattest::toLit(d));
      if (!s.addProblemClause(lits)) break;
    }
  }
  EXPECT_GT(compared, 1200) << "the draws should give many models";
}

// Preferred variables decided by activity, each false first or, where its
// user polarity names true, true first: each model's set of preferred
// variables at their second value is minimal among the sets the clauses
// allow with the other preferred variables at their first, whatever the
// order of the list, the other variables' polarity, phase saving and
// random activities. Blocking each set found (one clause: not all of them)
// and solving again until unsatisfiable lists the minimal allowed sets,
// each once: held against brute force over every assignment, on random
// clauses over a few preferred and auxiliary variables, some seeds with
// every preferred variable false first, the others with some true first.
TEST(SolverDecisions, PreferredByActivityGiveModelsMinimalInThem) {
  constexpr int kPreferred = 8;
  constexpr int kAux = 5;
  constexpr int kVars = kPreferred + kAux;
  int sets = 0;
  for (unsigned seed = 1; seed <= 150; seed++) {
    std::mt19937 rng(seed);
    const Cnf cnf = sattest::randomCnf(rng, kVars, 14 + static_cast<int>(seed % 20), 2 + static_cast<int>(seed % 2));
    // Bit i: preferred variable i is decided true first.
    const unsigned trueFirst = seed % 3 == 1 ? static_cast<unsigned>(rng()) & ((1u << kPreferred) - 1) : 0u;
    const std::set<unsigned> expected = sattest::minimalSecondValueSets(cnf, kVars, kPreferred, trueFirst);
    Solver s(false);
    ASSERT_TRUE(sattest::addCnf(s, cnf, kVars) || expected.empty()) << "seed " << seed;
    s.polarityMode = seed % 3 == 0 ? kUndef : kFalse;  // kFalse decides a variable true
    s.phaseSavingMode = static_cast<int32_t>(seed % 3);
    s.randomFrequency = seed % 4 == 0 ? 0.3 : 0;
    for (int v = 0; v < kPreferred; v++) {
      if (((trueFirst >> v) & 1) != 0)
        s.userPolarity[v] = kFalse;  // the sign of the first literal: positive
      else if (seed % 5 == 0)
        s.userPolarity[v] = kTrue;  // named false first, as by default
    }
    s.setPreferredByActivity(true);
    std::vector<int> order(kPreferred);
    for (int i = 0; i < kPreferred; i++) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    // A search with the list, then one without it: the variables the list
    // held are decided again as any other (a model assigns each of them).
    for (int v : order) s.addPreferredVariable(v);
    const TruthValue with = s.solveCore();
    s.clearPreferredVariables();
    ASSERT_EQ(with, s.solveCore()) << "seed " << seed;
    if (with == kTrue) {
      for (int v = 0; v < kVars; v++) ASSERT_FALSE(isUndefined(s.model[v])) << "seed " << seed << " variable " << v;
      EXPECT_TRUE(sattest::satisfiedBy(cnf, sattest::modelOf(s, kVars))) << "seed " << seed;
    }
    std::set<unsigned> found;
    for (int round = 0; round <= (1 << kPreferred); round++) {
      // The list set anew before each search, as a caller of the flat
      // interface does, or kept from the first.
      if (seed % 2 == 0 || round == 0) {
        s.clearPreferredVariables();
        for (int v : order) s.addPreferredVariable(v);
      }
      if (s.solveCore() != kTrue) break;
      unsigned on = 0;
      Vector<SatLit> block;
      for (int v = 0; v < kPreferred; v++) {
        const bool first = ((trueFirst >> v) & 1) != 0;
        if ((s.model[v] == kTrue) == first) continue;
        on |= 1u << v;
        block.push(makeLit(v, !first));
      }
      ASSERT_TRUE(expected.count(on) == 1 && found.insert(on).second)
          << "seed " << seed << ": the model's set " << on << " is not a minimal allowed set found once";
      if (!s.addProblemClause(block)) break;
    }
    EXPECT_EQ(expected, found) << "seed " << seed;
    sets += static_cast<int>(expected.size());
  }
  EXPECT_GT(sets, 150) << "the draws should allow many minimal sets";
}

// The same minimality over an incremental run: variables and clauses are
// added between the searches, the preferred list changes (a new subset,
// kept, cleared, or set back to the fixed order and again), some
// variables are no decision variables, and assumptions fix others. Each
// answer is held against brute force: satisfiable or not as the clauses
// with the assumptions are, a model that assigns every decision variable
// and satisfies both, and, by activity, a set of preferred variables true
// that holds no smaller allowed one (among the decision variables).
TEST(SolverDecisions, PreferredByActivityHoldAcrossIncrementalChanges) {
  constexpr int kStartVars = 7;
  constexpr int kMostVars = 13;
  for (unsigned seed = 1; seed <= 120; seed++) {
    std::mt19937 rng(seed);
    auto draw = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Solver s(false);
    s.polarityMode = seed % 3 == 0 ? kUndef : kFalse;
    s.phaseSavingMode = static_cast<int32_t>(seed % 3);
    s.randomFrequency = seed % 4 == 0 ? 0.3 : 0;
    s.setPreferredByActivity(true);
    bool byActivity = true;
    Cnf cnf;
    int vars = kStartVars;
    while (s.nextVariable < vars) s.newVariable();
    std::vector<bool> decision(kMostVars, true);
    std::vector<int> preferred;
    bool ok = true;
    for (int round = 0; round < 12 && ok; round++) {
      // New variables, some no decision variables, and new clauses.
      for (int n = draw(3) == 0 ? 1 + draw(2) : 0; n > 0 && vars < kMostVars; n--) {
        decision[vars] = draw(5) != 0;
        s.newVariable(kUndef, decision[vars]);
        vars++;
      }
      for (const auto& c : sattest::randomCnf(rng, vars, 2 + draw(4), 2 + draw(2))) {
        cnf.push_back(c);
        Vector<SatLit> lits;
        for (int d : c) lits.push(sattest::toLit(d));
        ok = s.addProblemClause(lits) && ok;
      }
      // The list: drawn anew, kept, emptied, or the mode switched.
      switch (draw(6)) {
        case 0:
          s.clearPreferredVariables();
          preferred.clear();
          break;
        case 1: break;
        case 2:
          byActivity = !byActivity;
          s.setPreferredByActivity(byActivity);
          preferred.clear();
          [[fallthrough]];
        default:
          s.clearPreferredVariables();
          preferred.clear();
          for (int v = 0; v < vars; v++)
            if (draw(2) == 0) preferred.push_back(v);
          std::shuffle(preferred.begin(), preferred.end(), rng);
          for (int v : preferred) s.addPreferredVariable(v);
      }
      std::vector<int> assumed;
      s.assumptions.clear();
      for (int v = 0; v < vars; v++) {
        if (draw(6) != 0) continue;
        assumed.push_back(draw(2) == 0 ? v + 1 : -(v + 1));
        s.assumptions.push(sattest::toLit(assumed.back()));
      }
      Cnf all = cnf;
      for (int a : assumed) all.push_back({a});
      // Per set of the preferred decision variables true (bit i: decided[i]),
      // whether some assignment satisfies all (a variable that is no decision
      // variable takes its value from the others: no minimality in it).
      std::vector<int> decided;
      for (int v : preferred)
        if (decision[v]) decided.push_back(v);
      std::vector<char> allowed(std::size_t{1} << decided.size(), 0);
      std::vector<bool> value(vars);
      bool any = false;
      for (unsigned m = 0; m < (1u << vars); m++) {
        for (int v = 0; v < vars; v++) value[v] = ((m >> v) & 1) != 0;
        if (!sattest::satisfiedBy(all, value)) continue;
        any = true;
        unsigned on = 0;
        for (std::size_t i = 0; i < decided.size(); i++) on |= value[decided[i]] ? 1u << i : 0;
        allowed[on] = 1;
      }
      const TruthValue answer = ok ? s.solveCore() : kFalse;
      ASSERT_EQ(any ? kTrue : kFalse, answer) << "seed " << seed << " round " << round;
      if (answer != kTrue) break;
      for (int v = 0; v < vars; v++) {
        if (!decision[v]) continue;
        ASSERT_FALSE(isUndefined(s.model[v])) << "seed " << seed << " round " << round << " var " << v;
      }
      std::vector<bool> model(vars);
      for (int v = 0; v < vars; v++) model[v] = s.model[v] == kTrue;
      // Undecided non-decision variables: some value completes the model.
      bool completes = false;
      for (unsigned m = 0; m < (1u << vars) && !completes; m++) {
        for (int v = 0; v < vars; v++) value[v] = isUndefined(s.model[v]) ? ((m >> v) & 1) != 0 : model[v];
        completes = sattest::satisfiedBy(all, value);
      }
      ASSERT_TRUE(completes) << "seed " << seed << " round " << round;
      if (!byActivity) continue;
      unsigned on = 0;
      for (std::size_t i = 0; i < decided.size(); i++) on |= s.model[decided[i]] == kTrue ? 1u << i : 0;
      for (unsigned b = (on - 1) & on; on != 0 && b != on; b = (b - 1) & on)
        ASSERT_EQ(0, allowed[b]) << "seed " << seed << " round " << round << ": set " << on << " holds allowed " << b;
    }
  }
}

// A variable that is no decision variable is never decided, preferred or
// not, in either way of deciding the preferred ones: a model leaves it
// unassigned unless the clauses force it.
TEST(SolverDecisions, PreferredNonDecisionVariablesAreNotDecided) {
  for (bool byActivity : {false, true}) {
    Solver s(false);
    s.newVariable(kUndef, false);
    s.newVariable();
    s.setPreferredByActivity(byActivity);
    s.addPreferredVariable(0);
    s.addPreferredVariable(1);
    ASSERT_EQ(kTrue, s.solveCore());
    EXPECT_TRUE(isUndefined(s.model[0])) << "by activity " << byActivity;
    EXPECT_FALSE(isUndefined(s.model[1])) << "by activity " << byActivity;
  }
}

TEST(SolverDecisions, SeededRandomDecisionsAreReproducible) {
  auto run = [](double seed) {
    std::mt19937 rng(5);
    Cnf cnf = sattest::randomCnf(rng, 40, 150, 3);
    Solver s(false);
    s.randomSeed = seed;
    s.randomFrequency = 0.5;
    s.randomPolarity = true;
    sattest::addCnf(s, cnf, 40);
    s.solveCore();
    return std::vector<TruthValue>(s.model.begin(), s.model.end());
  };
  EXPECT_EQ(run(42), run(42));
}

TEST(SolverSearch, BudgetsStopTheSearchAndLeaveLevelZero) {
  std::mt19937 rng(9);
  Cnf cnf = sattest::randomCnf(rng, 150, 639, 3);
  Solver s(false);
  sattest::addCnf(s, cnf, 150);
  s.conflictBudget = 10;
  EXPECT_EQ(s.solveCore(), kUndef);
  EXPECT_EQ(s.decisionLevel(), 0);
  EXPECT_GE(s.conflicts, 10u);
  s.conflictBudget = -1;
  EXPECT_FALSE(isUndefined(s.solveCore()));
}

// Variables that no clause reads are decided like the others (a decision
// each, one propagation each, at the default polarity), and a decision
// budget or stop request met among them ends the search undecided where it
// stands. A table: clauses over the first variables or none, then variables
// no clause reads; the budget (-1 none) and whether a stop is asked.
TEST(SolverSearch, DecisionsOnVariablesNoClauseReadsCountAndStopAsTheOthers) {
  struct Case {
    const char* name;
    int clauseVars;
    int freeVars;
    int64_t decisionBudget;
    bool stop;
  };
  const Case cases[] = {
      {"free variables only", 0, 300, -1, false},
      {"free variables after a satisfiable cnf", 12, 300, -1, false},
      {"budget met among free variables", 0, 300, 40, false},
      {"budget met in a cnf with free variables", 12, 300, 150, false},
      {"stop request among free variables", 0, 1000, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(5);
    Cnf cnf;
    if (c.clauseVars > 0) {
      do {
        cnf = sattest::randomCnf(rng, c.clauseVars, 3 * c.clauseVars, 3);
      } while (!sattest::bruteForceSat(cnf, c.clauseVars));
    }
    const int vars = c.clauseVars + c.freeVars;
    Solver s(false);
    sattest::addCnf(s, cnf, vars);
    s.decisionBudget = c.decisionBudget;
    static int asked = 0;
    asked = 0;
    if (c.stop) setStopTest([] { return ++asked > 0; });
    const TruthValue r = s.solveCore();
    setStopTest(nullptr);
    EXPECT_EQ(s.decisionLevel(), 0);
    if (c.stop) {
      EXPECT_EQ(r, kUndef);
      EXPECT_EQ(asked, 1);
      EXPECT_EQ(s.decisions, 255u);  // asked at every 256th step, the first before any decision
      continue;
    }
    if (c.decisionBudget >= 0) {
      EXPECT_EQ(r, kUndef);
      EXPECT_EQ(s.decisions, static_cast<uint64_t>(c.decisionBudget));
      continue;
    }
    ASSERT_EQ(r, kTrue);
    EXPECT_TRUE(sattest::satisfiedBy(cnf, sattest::modelOf(s, vars)));
    for (int v = c.clauseVars; v < vars; v++) EXPECT_EQ(s.model[v], kFalse) << "variable " << v + 1;
    if (c.clauseVars == 0) {
      EXPECT_EQ(s.decisions, static_cast<uint64_t>(vars) + 1);  // the last finds every variable set
      EXPECT_EQ(s.propagations, static_cast<uint64_t>(vars));
    }
    EXPECT_EQ(s.activityHeap.size(), vars);  // all back after the answer
  }
}

// A solver over cnf that compacts and reduces its learnt clauses often.
void addOftenReducing(Solver& s, const Cnf& cnf, int vars) {
  s.garbageFraction = 0.05;
  s.minLearntLimit = 10;
  sattest::addCnf(s, cnf, vars);
}

// Two solvers that answered r took the same course, counter for counter, and
// a satisfying answer is the same model, one that satisfies cnf.
void expectSameCourse(const Solver& a, const Solver& b, TruthValue r, const Cnf& cnf, int vars) {
  EXPECT_EQ(a.decisions, b.decisions);
  EXPECT_EQ(a.propagations, b.propagations);
  EXPECT_EQ(a.conflicts, b.conflicts);
  if (r != kTrue) return;
  EXPECT_TRUE(sattest::satisfiedBy(cnf, sattest::modelOf(a, vars)));
  for (int v = 0; v < vars; v++) EXPECT_EQ(a.model[v], b.model[v]) << "variable " << v + 1;
}

// A decision reads its literal's watcher list only where the literal's bit
// says the list may hold entries. Over solves under assumptions with learnt
// clauses, reductions, compactions, and clauses and variables added between
// solves: every literal whose list holds an entry has its bit set after each
// solve, and a twin whose bits are all set before each solve (it reads every
// list) takes the same course, counter for counter, with the same answers.
TEST_P(SolverModes, DecisionsSkipOnlyWatcherListsThatAreEmpty) {
  const bool proof = GetParam();
  std::mt19937 rng(31);
  uint64_t conflicts = 0;
  for (int round = 0; round < 8; round++) {
    int vars = 50;
    Cnf cnf = sattest::randomCnf(rng, vars, 120 + static_cast<int>(rng() % 90), 3);
    Solver s(proof);
    Solver twin(proof);
    for (Solver* x : {&s, &twin}) addOftenReducing(*x, cnf, vars);
    for (int q = 0; q < 40 && s.ok; q++) {
      SCOPED_TRACE(testing::Message() << "round " << round << " query " << q);
      std::vector<int> assume;
      for (int k = static_cast<int>(rng() % 7); k > 0; k--) {
        int v = 1 + static_cast<int>(rng() % vars);
        assume.push_back(rng() % 2 ? v : -v);
      }
      for (Solver* x : {&s, &twin}) {
        x->assumptions.clear();
        for (int a : assume) x->assumptions.push(sattest::toLit(a));
      }
      for (int l = 0; l < 2 * twin.nextVariable; l++) twin.maybeWatched.set(l);
      const TruthValue r = s.solveCore();
      ASSERT_EQ(twin.solveCore(), r);
      Cnf withUnits = cnf;
      for (int a : assume) withUnits.push_back({a});
      expectSameCourse(s, twin, r, withUnits, vars);
      for (int l = 0; l < 2 * s.nextVariable; l++)
        ASSERT_TRUE(s.watches[l].size() == 0 || s.maybeWatched.has(l)) << "literal " << sattest::toDimacs(l);
      // Now and then a variable more, and a clause over old and new ones.
      if (q % 5 == 4) vars++;
      std::vector<int> c;
      for (int k = 0; k < 3; k++) {
        int v = 1 + static_cast<int>(rng() % vars);
        c.push_back(rng() % 2 ? v : -v);
      }
      cnf.push_back(c);
      for (Solver* x : {&s, &twin}) sattest::addCnf(*x, Cnf{c}, vars);
    }
    conflicts += s.conflicts;
  }
  EXPECT_GT(conflicts, 200u);
}

// Propagation asks for a walk's clauses ahead only in a large arena; with
// and without asking ahead (every arena large, none large), solves under
// assumptions with learnt clauses, reductions and compactions take the same
// course, counter for counter, with the same answers, models and failed
// assumptions.
TEST_P(SolverModes, PropagationTakesTheSameCourseWithAndWithoutAskingAhead) {
  const bool proof = GetParam();
  std::mt19937 rng(57);
  uint64_t conflicts = 0;
  for (int round = 0; round < 6; round++) {
    const int vars = 70;
    Cnf cnf = sattest::randomCnf(rng, vars, 250 + static_cast<int>(rng() % 60), 3);
    Solver ahead(proof);
    Solver plain(proof);
    ahead.prefetchClausesAbove = 0;
    plain.prefetchClausesAbove = UINT32_MAX;
    for (Solver* x : {&ahead, &plain}) addOftenReducing(*x, cnf, vars);
    for (int q = 0; q < 20 && ahead.ok; q++) {
      SCOPED_TRACE(testing::Message() << "round " << round << " query " << q);
      for (Solver* x : {&ahead, &plain}) x->assumptions.clear();
      for (int k = static_cast<int>(rng() % 6); k > 0; k--) {
        const SatLit a = makeLit(static_cast<SatVar>(rng() % vars), rng() % 2 != 0);
        for (Solver* x : {&ahead, &plain}) x->assumptions.push(a);
      }
      const TruthValue r = ahead.solveCore();
      ASSERT_EQ(plain.solveCore(), r);
      expectSameCourse(ahead, plain, r, cnf, vars);
      if (r != kTrue) {
        ASSERT_EQ(ahead.conflict.size(), plain.conflict.size());
        for (int i = 0; i < ahead.conflict.size(); i++) EXPECT_EQ(ahead.conflict[i], plain.conflict[i]);
      }
    }
    conflicts += ahead.conflicts;
  }
  EXPECT_GT(conflicts, 200u);
}

// The level-0 simplification drops every clause a fixed literal satisfies
// and, without proofs, the fixed false literals past a clause's watched two;
// with proofs the clauses keep their literals.
TEST_P(SolverModes, RootSimplificationDropsSatisfiedClausesAndFalseLiterals) {
  const bool proof = GetParam();
  std::mt19937 rng(77);
  for (int round = 0; round < 40; round++) {
    const int vars = 30;
    Cnf cnf;
    for (int i = 0; i < 60; i++) {
      std::vector<int> clause;
      const int width = 3 + static_cast<int>(rng() % 5);
      for (int k = 0; k < width; k++) clause.push_back(static_cast<int>(rng() % vars + 1) * (rng() % 2 ? 1 : -1));
      cnf.push_back(clause);
    }
    Solver s(proof);
    sattest::addCnf(s, cnf, vars);
    for (int u = 0; u < 4 && s.ok; u++) {  // units fixed after the clauses
      Vector<SatLit> unit = lits({static_cast<int>(rng() % vars + 1) * (rng() % 2 ? 1 : -1)});
      s.addProblemClause(unit);
    }
    if (!s.ok || !s.simplifyAtRoot()) continue;
    int open = 0;
    for (const std::vector<int>& clause : cnf) {
      bool satisfied = false, tautology = false;
      for (int d : clause) {
        satisfied = satisfied || s.valueOf(sattest::toLit(d)) == kTrue;
        for (int e : clause) tautology = tautology || e == -d;
      }
      if (!satisfied && !tautology) open++;
    }
    ASSERT_EQ(s.problemClauses.size(), open) << "round " << round;
    for (int i = 0; i < s.problemClauses.size(); i++) {
      const Clause& c = s.arena[s.problemClauses[i]];
      for (int k = 0; k < c.size(); k++) {
        EXPECT_NE(s.valueOf(c[k]), kTrue) << "round " << round;
        if (!proof && k >= 2) {
          EXPECT_NE(s.valueOf(c[k]), kFalse) << "round " << round;
        }
      }
    }
  }
}

TEST(SolverSearch, ImpliedLiterals) {
  Solver s(false);
  for (int i = 0; i < 3; i++) s.newVariable();
  Vector<SatLit> c1 = lits({-1, 2}), c2 = lits({-2, 3});
  s.addProblemClause(c1);
  s.addProblemClause(c2);
  Vector<SatLit> assume = lits({1}), out;
  ASSERT_TRUE(s.impliedLiterals(assume, out));
  std::vector<int> got;
  for (int i = 0; i < out.size(); i++) got.push_back(sattest::toDimacs(out[i]));
  EXPECT_EQ(sattest::sortedUnique(got), (std::vector<int>{2, 3}));
  Vector<SatLit> clash = lits({1, -3});
  EXPECT_FALSE(s.impliedLiterals(clash, out));
  EXPECT_EQ(s.decisionLevel(), 0);
}

TEST(SolverOutput, DimacsListsUnsatisfiedClausesAndAssumptionVariables) {
  Solver s(false);
  for (int i = 0; i < 4; i++) s.newVariable();
  Vector<SatLit> c1 = lits({1, -2}), c2 = lits({2, 3});
  s.addProblemClause(c1);
  s.addProblemClause(c2);
  Vector<SatLit> assume = lits({-4});
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  s.writeDimacs(f, assume);
  std::fclose(f);
  EXPECT_STREQ(buf, "p cnf 4 3\n-4 0\n1 -2 0\n2 3 0\n");
  std::free(buf);

  Vector<SatLit> empty;
  s.addProblemClause(empty);
  f = open_memstream(&buf, &len);
  s.writeDimacs(f, assume);
  std::fclose(f);
  EXPECT_STREQ(buf, "p cnf 1 2\n1 0\n-1 0\n");
  std::free(buf);
}

// The process's stop test ends a search undecided; without it the same
// solver then decides the problem.
TEST(SolverStop, AStopTestEndsTheSearchUndecided) {
  // Eight pigeons in seven holes: unsatisfiable after many decisions.
  const int pigeons = 8, holes = 7;
  auto var = [&](int p, int h) { return p * holes + h + 1; };
  Cnf cnf;
  for (int p = 0; p < pigeons; p++) {
    std::vector<int> some;
    for (int h = 0; h < holes; h++) some.push_back(var(p, h));
    cnf.push_back(some);
  }
  for (int h = 0; h < holes; h++)
    for (int p = 0; p < pigeons; p++)
      for (int q = p + 1; q < pigeons; q++) cnf.push_back({-var(p, h), -var(q, h)});
  static int asked = 0;
  asked = 0;
  setStopTest([] { return ++asked > 0; });
  Solver s(false);
  sattest::addCnf(s, cnf, pigeons * holes);
  EXPECT_EQ(s.solveCore(), kUndef);
  EXPECT_EQ(asked, 1);
  setStopTest(nullptr);
  EXPECT_EQ(s.solveCore(), kFalse);
}

}  // namespace

namespace {

// Where the trail of a solver is not closed under propagation: a clause that,
// with only the values of the levels up to some level of the trail, is
// false, or holds one unassigned literal and no true one. Empty when none.
std::string unpropagatedClause(const Solver& s) {
  for (const Vector<ClauseRef>* list : {&s.problemClauses, &s.learntClauses}) {
    for (int i = 0; i < list->size(); i++) {
      const Clause& c = s.arena[(*list)[i]];
      if (c.mark() == 1) continue;
      for (int level = 0; level <= s.decisionLevel(); level++) {
        int open = 0;
        bool satisfied = false;
        for (int k = 0; k < c.size(); k++) {
          const TruthValue v = s.valueOf(c[k]);
          const bool assigned = !isUndefined(v) && s.levelOf(litVar(c[k])) <= level;
          if (!assigned) open++;
          satisfied = satisfied || (assigned && v == kTrue);
        }
        if (!satisfied && open <= 1) {
          std::string text = "clause";
          for (int k = 0; k < c.size(); k++) text += " " + std::to_string(sattest::toDimacs(c[k]));
          return text + (open == 0 ? " false" : " unit") + " at level " + std::to_string(level);
        }
      }
    }
  }
  return "";
}

}  // namespace

// A solver that keeps its trail after models, against a twin that solves
// from level 0: random CNFs with preferred variables by activity, solved
// again and again under assumptions that now repeat, now change, with
// clauses added after each model (ones the model falsifies, short and long,
// and random ones). Every answer is the twin's, every model satisfies the
// clauses and the assumptions, and the kept trail is closed under
// propagation at every level after each model.
// A variable that is no longer a decision variable keeps no decision of
// a kept trail: the next model leaves it unassigned, as a solve from level
// 0 does.
TEST(SolverKeptTrail, AVariableNoLongerDecidedLosesItsKeptDecision) {
  Solver s(false);
  s.keepTrailAfterModels(true);
  const SatVar free = s.newVariable();
  s.newVariable();
  s.newVariable();
  Vector<SatLit> c = lits({2, 3});
  s.addProblemClause(c);
  ASSERT_EQ(s.solveCore(), kTrue);
  ASSERT_FALSE(isUndefined(s.model[free]));
  s.markDecisionVariable(free, false);
  ASSERT_EQ(s.solveCore(), kTrue);
  EXPECT_TRUE(isUndefined(s.model[free]));
}

// Cut sets of "one of ten preferred variables" enumerated on a kept
// trail: each model sets one of them (the last one left), and the unit
// clause that blocks it undoes every decision. The next solve takes the
// preferred ones again first, in their order, at their first value, and
// answers the next cut set; past the last one, no model is left.
TEST(SolverKeptTrail, PreferredDecisionsABlockingClauseUndidAreTakenAgain) {
  Solver s(false);
  const int n = 10;
  ASSERT_TRUE(oneOfPreferred(s, n));
  std::set<int> found;
  for (int round = 0; round < n; round++) {
    const uint64_t before = s.retakenDecisions;
    ASSERT_EQ(s.solveCore(), kTrue) << "round " << round;
    int failed = -1;
    for (int v = 0; v < n; v++) {
      if (s.model[v] != kTrue) continue;
      EXPECT_EQ(-1, failed) << "round " << round << ": more than one";
      failed = v;
    }
    ASSERT_GE(failed, 0) << "round " << round;
    EXPECT_TRUE(found.insert(failed).second) << "round " << round;
    // Every decision but the one now forced again was lost to the unit.
    if (round > 0) {
      EXPECT_EQ(static_cast<uint64_t>(n - round - 1), s.retakenDecisions - before) << "round " << round;
    }
    Vector<SatLit> block = lits({-(failed + 1)});
    s.addProblemClause(block);
  }
  EXPECT_EQ(s.solveCore(), kFalse);
}

// Deferred preferred variables come after the others, in the order of
// their deferral (one deferred again moves to the end). A clause "one of
// them" over eight preferred variables, all false first: each model sets
// true the one decided last alone, and blocking it on the kept trail makes
// the next one in the order the last; deferring 5 again puts it behind 7.
TEST(SolverKeptTrail, DeferredPreferredVariablesAreDecidedLastInTheOrderOfTheirDeferral) {
  Solver s(false);
  const int n = 8;
  ASSERT_TRUE(oneOfPreferred(s, n));
  const SatVar first[] = {5, 2, 7};
  s.deferPreferredVariables(first, 3);
  const SatVar again[] = {2};
  s.deferPreferredVariables(again, 1);
  auto only_true = [&] {
    int on = -1;
    for (int v = 0; v < n; v++) {
      if (s.model[v] != kTrue) continue;
      EXPECT_EQ(-1, on) << "more than one variable true";
      on = v;
    }
    return on;
  };
  auto block = [&](int v) {
    Vector<SatLit> clause = lits({-(v + 1)});
    ASSERT_TRUE(s.addProblemClause(clause));
  };
  ASSERT_EQ(kTrue, s.solveCore());
  EXPECT_EQ(2, only_true());
  // On the kept trail: 5 before 7, both after every variable never
  // deferred.
  std::vector<int> position(n, -1);
  for (int i = 0; i < s.trail.size(); i++) position[litVar(s.trail[i])] = i;
  for (int v : {0, 1, 3, 4, 6}) EXPECT_LT(position[v], position[5]) << v;
  EXPECT_LT(position[5], position[7]);
  block(2);
  ASSERT_EQ(kTrue, s.solveCore());
  EXPECT_EQ(7, only_true());
  const SatVar last[] = {5};
  s.deferPreferredVariables(last, 1);
  block(7);
  ASSERT_EQ(kTrue, s.solveCore());
  EXPECT_EQ(5, only_true());
  block(5);
  ASSERT_EQ(kTrue, s.solveCore());
  const int rest = only_true();
  EXPECT_TRUE(rest == 0 || rest == 1 || rest == 3 || rest == 4 || rest == 6) << rest;
  // Cleared, the list forgets its deferrals.
  s.settleAtRoot();
  s.clearPreferredVariables();
  for (int v = 0; v < n; v++) s.addPreferredVariable(v);
  EXPECT_EQ(0, s.deferredLive);
}

// Enumerations of the minimal sets of preferred variables at their second
// value by blocking clauses on a kept trail, with deferrals between the
// searches: the members of each set found, a drawn part of the preferred
// variables, or all of them in a drawn order at the start (a fixed order
// of the whole list), some variables deferred before they are preferred
// and some deferred again. Whatever the order, each set found is a minimal
// allowed set found once, and the enumeration finds them all (brute force
// over random CNFs with auxiliary variables).
TEST(SolverKeptTrail, DeferralsKeepTheModelsMinimalAndTheEnumerationComplete) {
  constexpr int kPreferred = 8;
  constexpr int kAux = 5;
  constexpr int kVars = kPreferred + kAux;
  int sets = 0;
  for (unsigned seed = 1; seed <= 120; seed++) {
    std::mt19937 rng(seed);
    const Cnf cnf = sattest::randomCnf(rng, kVars, 12 + static_cast<int>(seed % 20), 2 + static_cast<int>(seed % 2));
    const unsigned trueFirst = seed % 4 == 1 ? static_cast<unsigned>(rng()) & ((1u << kPreferred) - 1) : 0u;
    const std::set<unsigned> expected = sattest::minimalSecondValueSets(cnf, kVars, kPreferred, trueFirst);
    // (each order three times: with the decision heap kept at every
    // backtrack, with the variables a backtrack unassigns joining it only
    // when a decision reads it, and with that heap and chronological
    // backtracking)
    const std::mt19937 drawn = rng;
    for (const int way : {0, 1, 2}) {
      const bool lazy = way > 0;
      rng = drawn;
      Solver s(false);
      if (way == 2) s.setChronologicalAbove(0);
      s.keepTrailAfterModels(true);
      s.lazyDecisionHeap = lazy;
      ASSERT_TRUE(sattest::addCnf(s, cnf, kVars) || expected.empty()) << "seed " << seed;
      s.phaseSavingMode = static_cast<int32_t>(seed % 3);
      for (int v = 0; v < kPreferred; v++)
        if (((trueFirst >> v) & 1) != 0) s.userPolarity[v] = kFalse;
      s.setPreferredByActivity(true);
      std::vector<SatVar> order(kPreferred);
      for (int i = 0; i < kPreferred; i++) order[i] = i;
      std::shuffle(order.begin(), order.end(), rng);
      // Not preferred yet: ignored.
      s.deferPreferredVariables(order.data(), 2);
      for (SatVar v : order) s.addPreferredVariable(v);
      const unsigned style = seed % 3;
      if (style == 2) s.deferPreferredVariables(order.data(), kPreferred);
      std::set<unsigned> found;
      for (int round = 0; round <= (1 << kPreferred); round++) {
        if (s.solveCore() != kTrue) break;
        unsigned on = 0;
        Vector<SatLit> block;
        std::vector<SatVar> members;
        for (int v = 0; v < kPreferred; v++) {
          const bool first = ((trueFirst >> v) & 1) != 0;
          if ((s.model[v] == kTrue) == first) continue;
          on |= 1u << v;
          block.push(makeLit(v, !first));
          members.push_back(v);
        }
        ASSERT_TRUE(expected.count(on) == 1 && found.insert(on).second)
            << "seed " << seed << " way " << way << ": the model's set " << on
            << " is not a minimal allowed set found once";
        if (style == 0) {
          s.deferPreferredVariables(members.data(), static_cast<int>(members.size()));
        } else if (style == 1) {
          std::vector<SatVar> part;
          for (int v = 0; v < kPreferred; v++)
            if (rng() % 3 == 0) part.push_back(v);
          s.deferPreferredVariables(part.data(), static_cast<int>(part.size()));
        }
        if (!s.addProblemClause(block)) break;
      }
      EXPECT_EQ(expected, found) << "seed " << seed << " way " << way;
    }
    sets += static_cast<int>(expected.size());
  }
  EXPECT_GT(sets, 150) << "the draws should allow many minimal sets";
}

TEST(SolverKeptTrail, ClausesAddedAfterModelsKeepTheTrailClosedAndTheAnswersRight) {
  int kept = 0;
  uint64_t retaken = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::mt19937 rng(seed);
    const int vars = 40;
    int total = vars;  // with the variables made on the way
    Cnf cnf = sattest::randomCnf(rng, vars, 60 + static_cast<int>(rng() % 60), 3);
    // From level 0, on a kept trail, and on a kept trail whose decision
    // heap takes the variables a backtrack unassigns only when read.
    Solver twin[3];
    Solver judge;  // asks whether a model's preferred variables at true hold a smaller set
    twin[1].keepTrailAfterModels(true);
    twin[2].keepTrailAfterModels(true);
    twin[2].lazyDecisionHeap = true;
    sattest::addCnf(judge, cnf, vars);
    std::vector<int> preferred;
    for (int v = 0; v < vars; v += 2) preferred.push_back(v);
    auto prefer = [&](Solver& s) {
      s.setPreferredByActivity(true);
      for (int v : preferred) s.addPreferredVariable(v);
    };
    for (Solver& s : twin) {
      sattest::addCnf(s, cnf, vars);
      prefer(s);
    }
    std::vector<int> assume;
    for (int q = 0; q < 40 && (twin[0].ok || twin[1].ok || twin[2].ok); q++) {
      if (q % 4 == 0) {
        assume.clear();
        for (int k = static_cast<int>(rng() % 3); k > 0; k--) {
          const int v = 1 + static_cast<int>(rng() % vars);
          assume.push_back(rng() % 2 ? v : -v);
        }
      }
      TruthValue r[3];
      for (int i = 0; i < 3; i++) {
        twin[i].assumptions.clear();
        for (int a : assume) twin[i].assumptions.push(sattest::toLit(a));
        r[i] = twin[i].solveCore();
      }
      ASSERT_EQ(r[0], r[1]) << "seed " << seed << " query " << q;
      ASSERT_EQ(r[0], r[2]) << "seed " << seed << " query " << q << ": the lazy heap";
      if (r[0] != kTrue) continue;
      Cnf withUnits = cnf;
      for (int a : assume) withUnits.push_back({a});
      for (const Solver& s : twin) ASSERT_TRUE(sattest::satisfiedBy(withUnits, sattest::modelOf(s, total)));
      ASSERT_EQ(unpropagatedClause(twin[1]), "") << "seed " << seed << " query " << q;
      ASSERT_EQ(unpropagatedClause(twin[2]), "") << "seed " << seed << " query " << q << ": the lazy heap";
      if (twin[1].decisionLevel() > 0) kept++;
      for (int i = 1; i < 3; i++) {
        const std::vector<bool> found = sattest::modelOf(twin[i], total);
        for (int p : preferred) {
          if (!found[p]) continue;
          judge.assumptions.clear();
          for (int a : assume) judge.assumptions.push(sattest::toLit(a));
          judge.assumptions.push(makeLit(p, true));
          for (int other : preferred)
            if (!found[other]) judge.assumptions.push(makeLit(other, true));
          ASSERT_NE(judge.solveCore(), kTrue)
              << "seed " << seed << " query " << q << " solver " << i << ": preferred " << p + 1;
        }
      }
      const std::vector<bool> model = sattest::modelOf(twin[1], total);
      if (q % 7 == 5) {
        // A new preferred variable (unassigned on the kept trail), forced by
        // two old literals the model makes true (often of variables that are
        // not preferred, at their levels of the kept trail).
        const int fresh = total++;
        preferred.push_back(fresh);
        int a = 1 + static_cast<int>(rng() % vars), b = 1 + static_cast<int>(rng() % vars);
        for (int v = 1; v < vars; v += 2)  // the first decision on a variable not preferred, if any
          if (twin[1].levelOf(v) > static_cast<int>(assume.size()) && twin[1].reasonOf(v) == ClauseRef_Undef &&
              !isUndefined(twin[1].valueOfVar(v))) {
            a = v + 1;
            break;
          }
        if (!model[a - 1]) a = -a;
        if (!model[b - 1]) b = -b;
        cnf.push_back({fresh + 1, -a, -b});
        for (Solver* s : {&twin[0], &twin[1], &twin[2], &judge}) {
          s->newVariable();
          if (s != &judge) s->addPreferredVariable(fresh);
          Vector<SatLit> l = lits({fresh + 1, -a, -b});
          s->addProblemClause(l);
        }
      }
      for (int added = 1 + static_cast<int>(rng() % 3); added > 0; added--) {
        std::vector<int> clause;
        const bool falsified = rng() % 4 != 0;
        const int width = 1 + static_cast<int>(rng() % (falsified ? 6 : 3));
        for (int k = 0; k < width; k++) {
          const int v = 1 + static_cast<int>(rng() % vars);
          clause.push_back(falsified ? (model[v - 1] ? -v : v) : (rng() % 2 ? v : -v));
        }
        cnf.push_back(clause);
        for (Solver* s : {&twin[0], &twin[1], &twin[2], &judge}) {
          Vector<SatLit> l;
          for (int d : clause) l.push(sattest::toLit(d));
          s->addProblemClause(l);
        }
      }
    }
    retaken += twin[1].retakenDecisions;
  }
  EXPECT_GT(kept, 100);
  // The decisions outside the preferred variables that the added clauses
  // undid were taken again first.
  EXPECT_GT(retaken, 100u);
}

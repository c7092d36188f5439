// The simplifying solver: answers against brute force with variable
// elimination on (models completed to eliminated variables must satisfy the
// original clauses), the incremental use with frozen variables, and the
// elimination, subsumption and strengthening rules on small cases.
#include <gtest/gtest.h>

#include <random>

#include "satsolver/SimpSolver.h"
#include "satsolver/tests/SatTestUtil.h"

using namespace Lumisat;
using sattest::Cnf;

namespace {

Vector<SatLit> lits(std::initializer_list<int> dimacs) {
  Vector<SatLit> v;
  // Input numbers count variables from 1 and carry the sign, so -3 becomes the negated literal of
  // variable index 2.
  for (int d : dimacs) v.push(sattest::toLit(d));
  return v;
}

// The stored literal order is kept, not sorted, so that tests can tell whether strengthening
// reorders a clause.
std::vector<int> clauseOf(const Solver& s, ClauseRef cr) {
  std::vector<int> out;
  const Clause& c = s.arena[cr];
  for (int i = 0; i < c.size(); i++) out.push_back(sattest::toDimacs(c[i]));
  return out;
}

struct SimpCase {
  const char* name;
  bool turnOff;
  bool asymm;
  int grow;
  bool rcheck;
};

class SimpRandom : public ::testing::TestWithParam<SimpCase> {};

TEST_P(SimpRandom, AgreesWithBruteForceAndCompletesModels) {
  const SimpCase& p = GetParam();
  // The fixed seed gives each setting the same sequence of formulas, so a failing round can be
  // repeated and compared between settings.
  std::mt19937 rng(4321);
  int eliminatedTotal = 0;
  for (int round = 0; round < 250; round++) {
    // Sizes stay small enough for brute force: 3 to 12 variables, hence at most 4096 assignments,
    // with 0 to 5 * vars - 1 clauses of 2 to 4 literals. Literals are drawn independently, so
    // repeated literals and tautologies occur too.
    int vars = 3 + static_cast<int>(rng() % 10);
    int width = 2 + static_cast<int>(rng() % 3);
    Cnf cnf = sattest::randomCnf(rng, vars, static_cast<int>(rng() % (5 * vars)), width);
    SimpSolver s;
    s.useAsymm = p.asymm;
    s.grow = p.grow;
    s.useRcheck = p.rcheck;
    // The result is ignored on purpose of coverage: a formula found contradictory while being
    // added must still get the answer kFalse from the solve.
    sattest::addCnf(s, cnf, vars);
    TruthValue r = s.solveSimplified(true, p.turnOff);
    eliminatedTotal += s.eliminatedVariables;
    ASSERT_EQ(r == kTrue, sattest::bruteForceSat(cnf, vars)) << "round " << round;
    if (r == kTrue) {
      // The check uses the formula as generated, not the solver's reduced clauses, so a wrong
      // value for an eliminated variable shows up here.
      EXPECT_TRUE(sattest::satisfiedBy(cnf, sattest::modelOf(s, vars))) << "round " << round;
    }
  }
  // Without this bound the test could pass while elimination never ran.
  EXPECT_GT(eliminatedTotal, 100);
}

INSTANTIATE_TEST_SUITE_P(Settings, SimpRandom,
                         ::testing::Values(SimpCase{"Default", false, false, 0, false},
                                           SimpCase{"TurnOff", true, false, 0, false},
                                           SimpCase{"Asymm", false, true, 0, false}, SimpCase{"Grow", false, false, 3, false},
                                           SimpCase{"ImpliedCheck", false, false, 0, true}),
                         [](const ::testing::TestParamInfo<SimpCase>& i) { return i.param.name; });

// The implied-clause test on a solver that kept its trail after a model:
// a clause the kept assignments satisfy, but the clauses do not imply,
// stays (the solve that excludes it is unsatisfiable).
TEST(SimpSolverIncremental, ImpliedCheckOnAKeptTrailKeepsClausesOnlyTheTrailSatisfies) {
  SimpSolver s;
  s.useRcheck = true;
  for (int v = 0; v < 3; v++) s.freezeVariable(s.newVariable(), true);
  s.keepTrailAfterModels(true);
  Vector<SatLit> first = lits({1, 2});
  ASSERT_TRUE(s.addProblemClause(first));
  ASSERT_EQ(s.solveSimplified(false, false), kTrue);
  // The clause (1 or 2) makes at least one of the two true, so if variable 1 is not, variable 2
  // is.
  const int t = s.model[0] == kTrue ? 1 : 2;  // true in the kept model, above level 0
  Vector<SatLit> second = lits({t, 3});
  ASSERT_TRUE(s.addProblemClause(second));
  s.assumptions.clear();
  // These assumptions falsify the second clause. Had it been dropped as implied, the solve would
  // succeed: with t = 1, setting 1 and 3 false and 2 true still satisfies (1 or 2).
  s.assumptions.push(sattest::toLit(-t));
  s.assumptions.push(sattest::toLit(-3));
  EXPECT_EQ(s.solveSimplified(false, false), kFalse);
}

// The way the flat interface drives it: every variable frozen, clauses added
// between solves under assumptions, subsumption running before each search.
TEST(SimpSolverIncremental, FrozenVariablesAndAssumptions) {
  std::mt19937 rng(99);
  for (int round = 0; round < 25; round++) {
    const int vars = 10;
    SimpSolver s;
    for (int v = 0; v < vars; v++) s.freezeVariable(s.newVariable(), true);
    Cnf cnf;
    // The loop ends early once the clauses alone are contradictory, as further steps could add
    // nothing but more kFalse answers.
    for (int step = 0; step < 6 && s.ok; step++) {
      Cnf more = sattest::randomCnf(rng, vars, 6, 3);
      // The reference formula collects the clauses of all steps, while the solver receives just
      // the new ones and must remember the rest.
      for (auto& c : more) cnf.push_back(c);
      sattest::addCnf(s, more, vars);
      std::vector<int> assume;
      for (int k = 0; k < 2; k++) {
        int v = 1 + static_cast<int>(rng() % vars);
        // Both picks may hit the same variable, even with opposite signs; the answer must then be
        // kFalse, which brute force gives as well because it treats assumptions as unit clauses.
        assume.push_back(rng() % 2 ? v : -v);
      }
      s.assumptions.clear();
      for (int a : assume) s.assumptions.push(sattest::toLit(a));
      TruthValue r = s.solveSimplified(true, false);
      ASSERT_EQ(r == kTrue, sattest::bruteForceSat(cnf, vars, assume)) << round << "/" << step;
      // Elimination is allowed in this solve, so a count of zero shows that freezing is what holds
      // the variables.
      EXPECT_EQ(s.eliminatedVariables, 0);
      if (r == kTrue) {
        Cnf withUnits = cnf;
        for (int a : assume) withUnits.push_back({a});
        EXPECT_TRUE(sattest::satisfiedBy(withUnits, sattest::modelOf(s, vars)));
      }
    }
  }
}

// The way an IC3 engine drives it: some variables frozen, elimination on the
// rest by an explicit preprocess, then clauses over frozen variables only and
// solves without further simplification, under assumptions.
TEST(SimpSolverIncremental, PreprocessThenSolveOverFrozenVariables) {
  std::mt19937 rng(123);
  for (int round = 0; round < 60; round++) {
    const int vars = 10;
    const int frozenCount = 5;  // variables 1..5 stay
    SimpSolver s;
    Cnf cnf = sattest::randomCnf(rng, vars, 25, 3);
    sattest::addCnf(s, cnf, vars);
    // Freezing has to come before preprocess, which may eliminate any variable left unfrozen;
    // later clauses and assumptions could then no longer use it.
    for (int v = 0; v < frozenCount; v++) s.freezeVariable(v, true);
    // A false result means the clauses are already contradictory. Brute force must agree, and
    // there is nothing left to solve in this round.
    if (!s.preprocess(false)) {
      EXPECT_FALSE(sattest::bruteForceSat(cnf, vars)) << round;
      continue;
    }
    for (int step = 0; step < 4; step++) {
      // Drawing from the first frozenCount variables keeps the new clauses clear of eliminated
      // ones. The full vars passed to addCnf creates no variables, since they all exist.
      Cnf more = sattest::randomCnf(rng, frozenCount, 2, 2);
      for (auto& c : more) cnf.push_back(c);
      sattest::addCnf(s, more, vars);
      std::vector<int> assume{static_cast<int>(1 + rng() % frozenCount)};
      s.assumptions.clear();
      s.assumptions.push(sattest::toLit(assume[0]));
      TruthValue r = s.solveSimplified(false, true);
      ASSERT_EQ(r == kTrue, sattest::bruteForceSat(cnf, vars, assume)) << round << "/" << step;
      if (r == kTrue) {
        Cnf withUnit = cnf;
        withUnit.push_back(assume);
        // The model is read for all ten variables, so it covers those that preprocess removed and
        // the solve had to complete.
        EXPECT_TRUE(sattest::satisfiedBy(withUnit, sattest::modelOf(s, vars))) << round << "/" << step;
      }
    }
  }
}

TEST(SimpSolverRules, PureVariableIsEliminatedWithoutResolvents) {
  SimpSolver s;
  for (int i = 0; i < 3; i++) s.newVariable();
  // Freezing variables 2 and 3 leaves variable 1 as the sole candidate. It occurs only positively,
  // so there is no pair of clauses to resolve.
  s.freezeVariable(1, true);
  s.freezeVariable(2, true);
  Vector<SatLit> c1 = lits({1, 2}), c2 = lits({1, -3});
  s.addProblemClause(c1);
  s.addProblemClause(c2);
  ASSERT_TRUE(s.preprocess(false));
  EXPECT_TRUE(s.isEliminated(0));
  // One unit record: the positive literal of variable 1, then its length.
  ASSERT_EQ(s.eliminatedClauses.size(), 2);
  EXPECT_EQ(s.eliminatedClauses[0], static_cast<uint32_t>(makeLit(0, false)));
  EXPECT_EQ(s.eliminatedClauses[1], 1u);
  ASSERT_EQ(s.solveSimplified(false, false), kTrue);
  // The recorded unit sets variable 1 to true when the model is completed, which satisfies both
  // removed clauses whatever 2 and 3 are.
  EXPECT_EQ(s.model[0], kTrue);
}

// Two positive and two negative clauses with four non-tautological resolvents
// are eliminated (4 against 4); two against three with six resolvents stay.
TEST(SimpSolverRules, EliminationBoundCountsResolventsAgainstClauses) {
  // In the third case one of the 2 * 3 = 6 pairs, (1 or 2) with (-1 or -2 or 6), gives a tautology
  // that does not count. Five resolvents against five clauses are within the bound, so the
  // variable goes.
  struct Case {
    Cnf cnf;
    bool eliminated;
  } cases[] = {
      {{{1, 2}, {1, 3}, {-1, 4}, {-1, 5}}, true},
      {{{1, 2}, {1, 3}, {-1, 4}, {-1, 5}, {-1, 6}}, false},
      {{{1, 2}, {1, 3}, {-1, 4}, {-1, 5}, {-1, -2, 6}}, true},
  };
  for (const Case& c : cases) {
    SimpSolver s;
    sattest::addCnf(s, c.cnf, 6);
    for (int v = 1; v < 6; v++) s.freezeVariable(v, true);
    ASSERT_TRUE(s.preprocess(false));
    EXPECT_EQ(s.isEliminated(0), c.eliminated);
  }
}

TEST(SimpSolverRules, ClauseLimitBlocksLongResolvents) {
  Cnf cnf;
  std::vector<int> pos{1}, neg{-1};
  for (int v = 2; v <= 11; v++) pos.push_back(v);
  for (int v = 12; v <= 22; v++) neg.push_back(v);
  cnf.push_back(pos);  // the resolvent has 10 + 11 = 21 literals
  cnf.push_back(neg);
  // One resolvent against two clauses would pass the count, so the length decides: 21 literals
  // exceed the limit of 20, while -1 means no limit.
  for (int limit : {20, -1}) {
    SimpSolver s;
    s.clauseLimit = limit;
    sattest::addCnf(s, cnf, 22);
    for (int v = 1; v < 22; v++) s.freezeVariable(v, true);
    ASSERT_TRUE(s.preprocess(false));
    EXPECT_EQ(s.isEliminated(0), limit == -1) << "limit " << limit;
  }
}

// The live problem clauses, each in its stored literal order.
std::vector<std::vector<int>> liveClauses(const Solver& s) {
  std::vector<std::vector<int>> out;
  // Removed clauses can still be listed here with a non-zero mark, so they are filtered out by it.
  for (int i = 0; i < s.problemClauses.size(); i++)
    if (s.arena[s.problemClauses[i]].mark() == 0) out.push_back(clauseOf(s, s.problemClauses[i]));
  return out;
}

TEST(SimpSolverRules, SubsumptionAndStrengthening) {
  struct Case {
    const char* what;
    Cnf cnf;
    std::vector<std::vector<int>> after;
  } cases[] = {
      {"subsumed", {{1, 2, 3}, {1, 2}}, {{1, 2}}},
      {"strengthened keeping order", {{1, 2, 3}, {1, -2}}, {{1, 3}, {1, -2}}},
      {"level-0 unit", {{1, 2, 3}, {-1, 2, 3}, {1}}, {{2, 3}}},
  };
  // In the second case, resolving on 2 cuts the first clause to (1 or 3). In the third, the unit
  // satisfies the first clause and strips -1 from the second, leaving (2 or 3); the unit itself is
  // not kept as a problem clause.
  for (const Case& c : cases) {
    SimpSolver s;
    sattest::addCnf(s, c.cnf, 3);
    // With all variables frozen none can be eliminated, so changes to the clause list come from
    // the other rules.
    for (int v = 0; v < 3; v++) s.freezeVariable(v, true);
    ASSERT_TRUE(s.preprocess(false)) << c.what;
    EXPECT_EQ(liveClauses(s), c.after) << c.what;
  }
}

TEST(SimpSolverRules, SubsumptionTestAnswers) {
  SimpSolver s;
  sattest::addCnf(s, {{1, 2}, {1, 2, 3}, {-1, 2, 3}, {-1, -2, 3}, {4, 5}}, 5);
  const Clause& c = s.arena[s.problemClauses[0]];
  EXPECT_EQ(s.subsumptionTest(c, s.arena[s.problemClauses[1]]), SimpSolver::kSubsumes);
  // The clauses (1 or 2) and (-1 or 2 or 3) differ in one sign. The answer is that literal as it
  // stands in the first clause; its negation can be struck from the second.
  EXPECT_EQ(s.subsumptionTest(c, s.arena[s.problemClauses[2]]), sattest::toLit(1));
  // Two literals have opposite signs here, so resolving on either one yields a tautology and
  // nothing can be struck.
  EXPECT_EQ(s.subsumptionTest(c, s.arena[s.problemClauses[3]]), SimpSolver::kNoRelation);
  EXPECT_EQ(s.subsumptionTest(c, s.arena[s.problemClauses[4]]), SimpSolver::kNoRelation);
  EXPECT_EQ(s.subsumptionTest(s.arena[s.problemClauses[1]], c), SimpSolver::kNoRelation);
}

TEST(SimpSolverRules, AssumedVariablesAreFrozenOnlyDuringTheSolve) {
  SimpSolver s;
  sattest::addCnf(s, {{1, 2}, {1, 3}}, 3);
  // Variable 1 occurs only positively and would be eliminated if it were not assumed. The solve
  // has to hold it for its duration, as the assumption would otherwise name a variable that is
  // gone.
  s.assumptions.push(sattest::toLit(-1));
  ASSERT_EQ(s.solveSimplified(true, false), kTrue);
  EXPECT_FALSE(s.isEliminated(0));
  EXPECT_FALSE(s.isFrozen(0));
  EXPECT_EQ(s.model[0], kFalse);
  // With variable 1 assumed false, both clauses become units and force 2 and 3 to true.
  EXPECT_EQ(s.model[1], kTrue);
  EXPECT_EQ(s.model[2], kTrue);
}

TEST(SimpSolverRules, ModelsOfEliminatedVariablesStayWhenExtensionIsOff) {
  SimpSolver s;
  s.extendModel = false;
  sattest::addCnf(s, {{1, 2}, {-2, 3}}, 3);
  s.freezeVariable(0, true);
  s.freezeVariable(2, true);
  Vector<SatLit> a = lits({-1}), b = lits({-3});
  s.assumptions.push(a[0]);
  s.assumptions.push(b[0]);
  // Eliminating variable 2 leaves the resolvent (1 or 3), which the two assumptions falsify
  // together. That is why both appear in the conflict.
  EXPECT_EQ(s.solveSimplified(true, false), kFalse);
  EXPECT_TRUE(s.isEliminated(1));
  EXPECT_EQ(s.conflict.size(), 2);
}

TEST(SimpSolverRules, SubstitutionReplacesTheVariable) {
  SimpSolver s;
  sattest::addCnf(s, {{1, 2}, {-1, 3}}, 3);
  // Frozen variables are not picked for elimination, so the substitution alone accounts for
  // variable 1 being marked eliminated.
  for (int v = 0; v < 3; v++) s.freezeVariable(v, true);
  ASSERT_TRUE(s.substituteVariable(0, sattest::toLit(-3)));  // x1 := not x3
  EXPECT_TRUE(s.isEliminated(0));
  // (x1 or x2) became (not x3 or x2); (not x1 or x3) became (x3 or x3) = x3.
  s.assumptions.push(sattest::toLit(-2));
  // The unit x3 turns (not x3 or x2) into x2, against the assumption.
  EXPECT_EQ(s.solveSimplified(false, false), kFalse);
}

TEST(SimpSolverRules, TurningSimplificationOffAllowsReuseOfLaterVariables) {
  SimpSolver s;
  SatVar early = s.newVariable();
  s.freezeVariable(early, true);
  // Passing true switches simplification off afterwards, and the arena then stops keeping the
  // extra word in clauses.
  ASSERT_TRUE(s.preprocess(true));
  EXPECT_FALSE(s.useSimplification);
  EXPECT_FALSE(s.arena.keepExtraWord);
  SatVar late = s.newVariable();
  s.releaseVariable(makeLit(late, false));
  s.releaseVariable(makeLit(early, false));
  ASSERT_TRUE(s.simplifyAtRoot());
  // Both variables were released alike, but just the one created after the switch gives its index
  // back. The early one existed while simplification was on and keeps its index, fixed to the
  // released literal's value.
  EXPECT_EQ(s.newVariable(), late);
  EXPECT_EQ(s.valueOfVar(early), kTrue);
}

}  // namespace

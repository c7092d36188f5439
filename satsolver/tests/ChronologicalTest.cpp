// Chronological backtracking (Solver::setChronologicalAbove) against the
// plain search: drawn incremental sessions under assumptions, with clauses
// added between the solves (on a kept trail too, units among them), give
// the plain search's answers, models of the clauses, failed assumptions
// that fail alone, and models minimal in the preferred variables; the
// trail, its literals below their levels included, stays one that the
// search may go on from.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "satsolver/Solver.h"
#include "satsolver/tests/SatTestUtil.h"

using namespace Lumisat;
using sattest::Cnf;

namespace {

// Where the trail of s breaks what the search builds on: a literal not
// true, one above the level of its part of the trail, or one whose reason
// does not imply it from literals false at its level or below and earlier
// on the trail. Empty when none.
std::string misplacedLiteral(const Solver& s) {
  std::vector<int> position(s.numVars(), -1);
  for (int i = 0; i < s.trail.size(); i++) position[litVar(s.trail[i])] = i;
  int part = 0;
  for (int i = 0; i < s.trail.size(); i++) {
    while (part < s.decisionLevel() && s.levelStarts[part] <= i) part++;
    const SatLit l = s.trail[i];
    const SatVar v = litVar(l);
    const std::string at = "literal " + std::to_string(sattest::toDimacs(l)) + " at " + std::to_string(i);
    if (s.valueOf(l) != kTrue) return at + " not true";
    const int level = s.levelOf(v);
    if (level > part) return at + " above the level of its part";
    const ClauseRef r = s.reasonOf(v);
    if (r == ClauseRef_Undef || level == 0) continue;
    const Clause& c = s.arena[r];
    if (c[0] != l) return at + ": its reason implies another literal";
    for (int k = 1; k < c.size(); k++) {
      const SatVar w = litVar(c[k]);
      if (s.valueOf(c[k]) != kFalse || s.levelOf(w) > level || position[w] > i)
        return at + ": its reason's literal " + std::to_string(sattest::toDimacs(c[k])) + " is not false below it";
    }
  }
  return "";
}

struct Mode {
  int above;       // chronological backtracking past this many levels
  bool kept;       // the trail kept after models
  bool preferred;  // every third variable preferred by activity, false first
  bool lazy;       // the lazy decision heap
};

}  // namespace

// Random 3-CNFs near the threshold, each solved some 30 times under drawn
// assumptions (now repeated, now new) by the plain search and by solvers
// that backtrack chronologically, with clauses added after each answer:
// clauses the model falsifies (units among them) and random ones. Every
// answer is the plain search's, every model satisfies the clauses and the
// assumptions, a model's preferred variables at true hold no smaller set
// the clauses allow (with the others false), the failed assumptions are
// refuted by the plain search alone, and a kept trail is sound after each
// model, with literals below their levels on it in many of them.
TEST(SolverChronological, DrawnSessionsAnswerAsThePlainSearch) {
  const Mode modes[] = {
      {0, false, false, false}, {0, true, false, false}, {0, true, true, false}, {2, true, true, true}};
  constexpr int kModes = sizeof(modes) / sizeof(modes[0]);
  int placedBelow = 0;
  int models = 0;
  int refutations = 0;
  for (unsigned seed = 1; seed <= 150; seed++) {
    std::mt19937 rng(seed);
    const int vars = 30 + static_cast<int>(seed % 20);
    Cnf cnf = sattest::randomCnf(rng, vars, vars * 7 / 2 + static_cast<int>(rng() % (vars / 2)), 3);
    Solver plain;
    Solver judge;  // plain too: the refutations and the minimality asked of it
    Solver chrono[kModes];
    sattest::addCnf(plain, cnf, vars);
    sattest::addCnf(judge, cnf, vars);
    for (int m = 0; m < kModes; m++) {
      Solver& s = chrono[m];
      s.setChronologicalAbove(modes[m].above);
      s.keepTrailAfterModels(modes[m].kept);
      s.lazyDecisionHeap = modes[m].lazy;
      sattest::addCnf(s, cnf, vars);
      if (!modes[m].preferred) continue;
      s.setPreferredByActivity(true);
      for (int v = 0; v < vars; v += 3) s.addPreferredVariable(v);
    }
    std::vector<int> assume;
    for (int q = 0; q < 40 && plain.ok; q++) {
      if (q % 3 == 0) {
        assume.clear();
        for (int k = static_cast<int>(rng() % 4); k > 0; k--) {
          const int v = 1 + static_cast<int>(rng() % vars);
          assume.push_back(rng() % 2 ? v : -v);
        }
      }
      const std::string where = "seed " + std::to_string(seed) + " query " + std::to_string(q);
      plain.assumptions.clear();
      for (int a : assume) plain.assumptions.push(sattest::toLit(a));
      const TruthValue expected = plain.solveCore();
      Cnf withUnits = cnf;
      for (int a : assume) withUnits.push_back({a});
      for (int m = 0; m < kModes; m++) {
        Solver& s = chrono[m];
        const std::string in = where + " mode " + std::to_string(m);
        s.assumptions.clear();
        for (int a : assume) s.assumptions.push(sattest::toLit(a));
        const TruthValue r = s.solveCore();
        ASSERT_EQ(expected, r) << in;
        if (r == kTrue) {
          models++;
          ASSERT_TRUE(sattest::satisfiedBy(withUnits, sattest::modelOf(s, vars))) << in;
          if (modes[m].kept) {
            ASSERT_EQ("", misplacedLiteral(s)) << in;
            if (s.outOfOrderFrom != Solver::kNoPosition) placedBelow++;
          }
          if (!modes[m].preferred) continue;
          for (int p = 0; p < vars; p += 3) {
            if (s.model[p] != kTrue) continue;
            judge.assumptions.clear();
            for (int a : assume) judge.assumptions.push(sattest::toLit(a));
            for (int o = 0; o < vars; o += 3)
              if (o == p || s.model[o] != kTrue) judge.assumptions.push(makeLit(o, true));
            ASSERT_NE(kTrue, judge.solveCore()) << in << ": preferred " << p + 1 << " need not be true";
          }
          continue;
        }
        if (r != kFalse || s.conflict.size() == 0) continue;
        refutations++;
        judge.assumptions.clear();
        for (int i = 0; i < s.conflict.size(); i++) {
          const int failed = -sattest::toDimacs(s.conflict[i]);
          ASSERT_NE(std::find(assume.begin(), assume.end(), failed), assume.end()) << in << ": " << failed;
          judge.assumptions.push(sattest::toLit(failed));
        }
        ASSERT_EQ(kFalse, judge.solveCore()) << in << ": the failed assumptions leave a model";
      }
      // Clauses the plain model falsifies (units among them), or random.
      const std::vector<bool> model = expected == kTrue ? sattest::modelOf(plain, vars) : std::vector<bool>(vars);
      for (int added = 1 + static_cast<int>(rng() % 3); added > 0; added--) {
        const bool falsified = expected == kTrue && rng() % 4 != 0;
        const int width = falsified ? (rng() % 6 == 0 ? 1 : 3 + static_cast<int>(rng() % 4)) : 3;
        std::vector<int> clause;
        for (int k = 0; k < width; k++) {
          const int v = 1 + static_cast<int>(rng() % vars);
          clause.push_back(falsified ? (model[v - 1] ? -v : v) : (rng() % 2 ? v : -v));
        }
        cnf.push_back(clause);
        for (Solver* s : {&plain, &judge, &chrono[0], &chrono[1], &chrono[2], &chrono[3]}) {
          Vector<SatLit> l;
          for (int d : clause) l.push(sattest::toLit(d));
          s->addProblemClause(l);
        }
      }
    }
  }
  EXPECT_GT(models, 1000);
  EXPECT_GT(refutations, 100);
  EXPECT_GT(placedBelow, 100) << "the sessions should put literals below their levels";
}

// Clauses of two literals marked in their watchers (decided from the watcher
// alone) against a twin that watches them as any other clause: drawn
// incremental sessions take the same course, counter for counter, with the
// same answers, models, failed assumptions and the same literal order in
// every clause.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "satsolver/SimpSolver.h"
#include "satsolver/Solver.h"
#include "satsolver/tests/SatTestUtil.h"

using namespace Lumisat;
using sattest::Cnf;

namespace {

// A CNF of `binaries` clauses of two literals and `longer` of three to
// five.
Cnf mixedCnf(std::mt19937& rng, int vars, int binaries, int longer) {
  Cnf cnf;
  for (int i = 0; i < binaries + longer; i++) {
    const int width = i < binaries ? 2 : 3 + static_cast<int>(rng() % 5) / 3;
    std::vector<int> c;
    for (int k = 0; k < width; k++) {
      const int v = 1 + static_cast<int>(rng() % vars);
      c.push_back(rng() % 2 ? v : -v);
    }
    cnf.push_back(c);
  }
  std::shuffle(cnf.begin(), cnf.end(), rng);
  return cnf;
}

// Every clause of the problem and learnt lists, literals in their order.
std::vector<std::vector<SatLit>> clausesInOrder(const Solver& s) {
  std::vector<std::vector<SatLit>> out;
  for (const Vector<ClauseRef>* list : {&s.problemClauses, &s.learntClauses})
    for (int i = 0; i < list->size(); i++) {
      const Clause& c = s.arena[(*list)[i]];
      out.emplace_back(c.lits(), c.lits() + c.size());
    }
  return out;
}

struct SessionKind {
  const char* name;
  bool proof;
  bool simplifying;
  bool keepTrail;
  int preferred;  // 0 none, 1 in their order, 2 by activity
};

class BinaryWatches : public ::testing::TestWithParam<SessionKind> {};

TEST_P(BinaryWatches, TakeTheCourseOfPlainWatchers) {
  const SessionKind kind = GetParam();
  std::mt19937 rng(71);
  uint64_t conflicts = 0;
  uint64_t addedOnTrail = 0;
  for (int round = 0; round < 10; round++) {
    int vars = 70;
    Cnf cnf = mixedCnf(rng, vars, 30 + static_cast<int>(rng() % 20), 200 + static_cast<int>(rng() % 40));
    auto make = [&kind]() -> std::unique_ptr<Solver> {
      if (kind.simplifying) return std::make_unique<SimpSolver>();
      return std::make_unique<Solver>(kind.proof);
    };
    std::unique_ptr<Solver> marked = make();
    std::unique_ptr<Solver> plain = make();
    plain->markBinaryWatches = false;
    Solver* both[] = {marked.get(), plain.get()};
    // (a simplifying solver's variables are all frozen: assumptions and
    // later clauses may name any of them; its subsumption and
    // strengthening still shorten and drop clauses)
    auto add = [&kind](Solver* x, const Cnf& clauses, int upTo) {
      if (!kind.simplifying) {
        sattest::addCnf(*x, clauses, upTo);
        return;
      }
      SimpSolver* simp = static_cast<SimpSolver*>(x);
      while (simp->nextVariable < upTo) simp->freezeVariable(simp->newVariable(), true);
      sattest::addCnf(*simp, clauses, upTo);
    };
    for (Solver* x : both) {
      // Frequent reductions and compactions: the marks move with the clauses.
      x->garbageFraction = 0.05;
      x->minLearntLimit = 10;
      if (kind.keepTrail) x->keepTrailAfterModels(true);
      if (kind.preferred == 2) x->setPreferredByActivity(true);
      add(x, cnf, vars);
    }
    for (int q = 0; q < 30 && marked->ok; q++) {
      SCOPED_TRACE(testing::Message() << "round " << round << " query " << q);
      std::vector<int> assume;
      for (int k = static_cast<int>(rng() % 5); k > 0; k--) {
        const int v = 1 + static_cast<int>(rng() % vars);
        assume.push_back(rng() % 2 ? v : -v);
      }
      std::vector<SatVar> prefer;
      if (kind.preferred != 0 && q % 3 == 0)
        for (int k = 0; k < 8; k++) prefer.push_back(static_cast<SatVar>(rng() % vars));
      for (Solver* x : both) {
        x->assumptions.clear();
        for (int a : assume) x->assumptions.push(sattest::toLit(a));
        if (!prefer.empty()) {
          x->clearPreferredVariables();
          for (SatVar v : prefer) x->addPreferredVariable(v);
        }
      }
      auto solve = [&kind](Solver* x) {
        return kind.simplifying ? static_cast<SimpSolver*>(x)->solveSimplified(true, false) : x->solveCore();
      };
      const TruthValue r = solve(marked.get());
      ASSERT_EQ(solve(plain.get()), r);
      EXPECT_EQ(marked->decisions, plain->decisions);
      EXPECT_EQ(marked->propagations, plain->propagations);
      EXPECT_EQ(marked->conflicts, plain->conflicts);
      ASSERT_EQ(marked->model.size(), plain->model.size());
      for (int v = 0; v < marked->model.size(); v++)
        EXPECT_EQ(marked->model[v], plain->model[v]) << "variable " << v + 1;
      if (r == kTrue) {
        Cnf withUnits = cnf;
        for (int a : assume) withUnits.push_back({a});
        EXPECT_TRUE(sattest::satisfiedBy(withUnits, sattest::modelOf(*marked, vars)));
      } else {
        ASSERT_EQ(marked->conflict.size(), plain->conflict.size());
        for (int i = 0; i < marked->conflict.size(); i++) EXPECT_EQ(marked->conflict[i], plain->conflict[i]);
      }
      ASSERT_EQ(clausesInOrder(*marked), clausesInOrder(*plain));
      // A clause more (two literals mostly), on the kept trail where there
      // is one; now and then over a new variable.
      if (q % 4 == 3) vars++;
      std::vector<int> c;
      for (int k = rng() % 3 == 0 ? 3 : 2; k > 0; k--) {
        const int v = 1 + static_cast<int>(rng() % vars);
        c.push_back(rng() % 2 ? v : -v);
      }
      cnf.push_back(c);
      if (marked->decisionLevel() > 0) addedOnTrail++;
      for (Solver* x : both) add(x, Cnf{c}, vars);
      ASSERT_EQ(marked->decisionLevel(), plain->decisionLevel());
    }
    conflicts += marked->conflicts;
  }
  EXPECT_GT(conflicts, 100u);
  if (kind.keepTrail) {
    EXPECT_GT(addedOnTrail, 10u);
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, BinaryWatches,
                         ::testing::Values(SessionKind{"plain", false, false, false, 0},
                                           SessionKind{"proof", true, false, false, 0},
                                           SessionKind{"simplifying", false, true, false, 0},
                                           SessionKind{"keptTrail", false, false, true, 0},
                                           SessionKind{"keptTrailPreferredInOrder", false, false, true, 1},
                                           SessionKind{"keptTrailPreferredByActivity", false, false, true, 2},
                                           SessionKind{"preferredByActivity", false, false, false, 2}),
                         [](const ::testing::TestParamInfo<SessionKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

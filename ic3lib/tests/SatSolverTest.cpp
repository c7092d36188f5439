// The IC3 library's incremental solver: what it keeps between and within
// queries.
#include <gtest/gtest.h>

#include <vector>

#include "ic3lib/SatSolver.h"
#include "satsolver/Solver.h"

using namespace zorlic3;

namespace {

// n + 1 pigeons in n holes, each pigeon's clause under the activation
// literal `act` (as a frame's clauses are): unsatisfiable under `act`, with
// few clauses and a long refutation.
void add_pigeonhole(SatSolver& s, int n, int act) {
  std::vector<std::vector<int>> at(n + 1, std::vector<int>(n));
  for (auto& pigeon : at)
    for (int& v : pigeon) v = s.new_var();
  for (auto pigeon : at) {
    pigeon.push_back(-act);
    s.add_clause(pigeon);
  }
  for (int h = 0; h < n; h++)
    for (int p = 0; p <= n; p++)
      for (int q = p + 1; q <= n; q++) s.add_clause({-at[p][h], -at[q][h]});
}

TEST(Ic3SatSolver, AHardQueryOverFewClausesKeepsWhatItLearns) {
  // 133 problem clauses: the core's own limit would keep about 44 learnt
  // clauses, and the refutation would relearn what it deleted (2.6 times
  // the conflicts).
  auto conflicts = [](bool floor) {
    SatSolver s;
    if (!floor) s.core().minLearntLimit = 0;
    int act = s.new_var();
    add_pigeonhole(s, 6, act);
    EXPECT_FALSE(s.solve({act}));
    return s.num_conflicts();
  };
  uint64_t kept = conflicts(true), starved = conflicts(false);
  EXPECT_LT(2 * kept, starved) << kept << " conflicts against " << starved;
}

TEST(Ic3SatSolver, AQueryOutOfConflictsGoesOnWhereItStoppedOnceEveryVariableIsDecided) {
  // Pigeons in holes where every pigeon's clause is a defined gate (left
  // to propagation): a conflict budget ends the query unanswered; with every
  // variable decided again, the same query is answered, and so is a
  // satisfiable one with a model of every variable.
  SatSolver s;
  int act = s.new_var();
  int n = 6;
  std::vector<std::vector<int>> at(n + 1, std::vector<int>(n));
  for (auto& pigeon : at)
    for (int& v : pigeon) v = s.new_var();
  for (auto& pigeon : at) {
    // g <-> OR(pigeon), g asserted under act.
    int g = s.new_var();
    std::vector<int> big{-g};
    for (int v : pigeon) {
      big.push_back(v);
      s.add_clause({g, -v});
    }
    s.add_clause(big);
    s.set_defined(g);
    s.add_clause({-act, g});
  }
  for (int h = 0; h < n; h++)
    for (int p = 0; p <= n; p++)
      for (int q = p + 1; q <= n; q++) s.add_clause({-at[p][h], -at[q][h]});
  EXPECT_EQ(s.solve_limited({act}, -1, 10), 2);
  EXPECT_LE(s.num_conflicts(), 11u);
  s.decide_every_variable();
  EXPECT_EQ(s.solve_limited({act}, -1, -1), 1);
  EXPECT_GT(s.num_conflicts(), 10u);
  ASSERT_TRUE(s.solve({-act}));
  for (int v = 1; v <= s.num_vars(); v++) EXPECT_NE(s.model_value(v), 0) << v;
}

}  // namespace

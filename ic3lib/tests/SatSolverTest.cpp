// The IC3 library's incremental solver: what it keeps between and within
// queries.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ic3lib/SatSolver.h"
#include "ic3lib/WorkClock.h"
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

namespace {

// The clauses a twin was given, each with the activation literal of the
// group it was added in, and the units of the groups popped: what every
// model must satisfy.
struct Given {
  std::vector<std::vector<int>> clauses;
  bool satisfied_by(const SatSolver& s) const {
    for (const std::vector<int>& c : clauses) {
      bool sat = false;
      for (int l : c) sat = sat || s.model_value(l) == 2;
      if (!sat) return false;
    }
    return true;
  }
};

}  // namespace

// A solver that keeps its trail after models, beside one that solves from
// the root and one with proof logging (which keeps nothing), the preferred
// variables decided by activity, true first, as the bounded check of
// minimal regions drives it: random clause sets solved again and again
// under assumptions that now repeat, now change, with clauses added between
// the queries (the clause of a model's false preferred variables, as a
// region is blocked, random ones, units), push groups opened and popped,
// queries limited in decisions and ones without the preference. Every
// answer given is the same, every model satisfies the clauses and the
// assumptions, and the false preferred variables of a model of a preferred
// query are a minimal set: none of them can be true with the model's true
// ones.
TEST(Ic3SatSolver, AKeptTrailGivesTheAnswersAndMinimalModelsOfASearchFromTheRoot) {
  int kept_models = 0, minimal_checked = 0;
  for (unsigned seed = 1; seed <= 40; seed++) {
    std::mt19937 rng(seed);
    const int vars = 24;
    SatSolver twin[3] = {SatSolver(false), SatSolver(false), SatSolver(true)};
    twin[1].keep_trail(true);
    twin[2].keep_trail(true);
    Given given;
    std::vector<int> open;  // activation variables of the open groups (twin 0's numbering)
    for (SatSolver& s : twin)
      for (int v = 0; v < vars; v++) s.new_var();
    auto lit = [&] {
      const int v = 1 + static_cast<int>(rng() % vars);
      return rng() % 2 ? v : -v;
    };
    auto add = [&](std::vector<int> c) {
      for (SatSolver& s : twin) s.add_clause(c);
      if (!open.empty()) c.push_back(-open.back());
      given.clauses.push_back(c);
    };
    for (int c = 0; c < 3 * vars; c++) add({lit(), lit(), lit()});
    std::vector<int> preferred;
    for (int v = 1; v <= vars; v += 2) preferred.push_back(v);
    for (SatSolver& s : twin) {
      s.set_preferred_by_activity(true);
      for (int v : preferred) s.set_preferred_var(v, 2);
    }
    std::vector<int> assume;
    for (int q = 0; q < 120; q++) {
      const unsigned op = rng() % 8;
      if (op == 0) {
        assume.clear();
        for (int k = static_cast<int>(rng() % 3); k > 0; k--) assume.push_back(lit());
      } else if (op == 1) {
        add({lit(), lit()});
      } else if (op == 2) {
        add({lit()});
      } else if (op == 3 && open.size() < 2) {
        int g = 0;
        for (SatSolver& s : twin) {
          s.push();
          g = s.num_vars();  // the same number in every twin
        }
        open.push_back(g);
      } else if (op == 4 && !open.empty()) {
        for (SatSolver& s : twin) s.pop();
        given.clauses.push_back({-open.back()});
        open.pop_back();
      }
      // A query limited in decisions; one without the preference, which
      // is given back after it (as a query out of budget is answered).
      const bool limited = op == 5, unpreferred = op == 6;
      int r[3];
      for (int i = 0; i < 3; i++) {
        if (unpreferred) twin[i].clear_preferred_vars();
        r[i] = limited ? twin[i].solve_limited(assume, 8) : (twin[i].solve(assume) ? 0 : 1);
        if (unpreferred)
          for (int v : preferred) twin[i].set_preferred_var(v, 2);
      }
      const std::string where = "seed " + std::to_string(seed) + " query " + std::to_string(q);
      for (int i = 1; i < 3; i++) {
        if (r[0] != 2 && r[i] != 2) {
          ASSERT_EQ(r[0], r[i]) << where << " twin " << i;
        }
      }
      for (int i = 0; i < 3; i++) {
        if (r[i] != 0) continue;
        ASSERT_TRUE(given.satisfied_by(twin[i])) << where << " twin " << i;
        for (int a : assume) ASSERT_EQ(twin[i].model_value(a), 2) << where << " twin " << i;
      }
      if (r[1] != 0 || unpreferred) continue;
      kept_models++;
      // Minimal in the false preferred variables: with the true ones held
      // true, none of the false ones can be true as well (asked of the
      // twin that keeps nothing, after its own answer was read).
      std::vector<int> trues, falses;
      for (int v : preferred) (twin[1].model_value(v) == 2 ? trues : falses).push_back(v);
      std::vector<int> region;  // the clause that blocks this set of false variables
      for (int p : falses) {
        std::vector<int> with = assume;
        with.insert(with.end(), trues.begin(), trues.end());
        with.push_back(p);
        ASSERT_FALSE(twin[0].solve(with)) << where << ": variable " << p << " need not be false";
        minimal_checked++;
        region.push_back(p);
      }
      if (!region.empty() && rng() % 4 != 0) add(region);
    }
  }
  EXPECT_GT(kept_models, 200);
  EXPECT_GT(minimal_checked, 200);
}

TEST(Ic3SatSolver, ClausesTakenAtTheNextUseLeaveTheSolverAsIfTakenAtOnce) {
  // Drawn sessions on two solvers: one takes every clause at once, the
  // other a drawn share of them at its next use, between queries, groups,
  // preferences and new variables. Both give the same answers, the same
  // model of every variable and the same counts of work: the course is
  // the same.
  int waited = 0;
  for (unsigned seed = 1; seed <= 40; seed++) {
    std::mt19937 rng(seed);
    const int vars = 20;
    SatSolver now, later;
    later.keep_trail(seed % 2 == 0);
    now.keep_trail(seed % 2 == 0);
    for (int v = 0; v < vars; v++) {
      now.new_var();
      later.new_var();
    }
    int top = vars;
    auto lit = [&] {
      const int v = 1 + static_cast<int>(rng() % static_cast<unsigned>(top));
      return rng() % 2 ? v : -v;
    };
    int open = 0;
    for (int q = 0; q < 150; q++) {
      const unsigned op = rng() % 10;
      if (op < 4) {
        std::vector<int> c;
        for (int k = 1 + static_cast<int>(rng() % 3); k > 0; k--) c.push_back(lit());
        now.add_clause(c);
        const uint64_t before = zorlic3_work.literals;
        if (rng() % 3 != 0) {
          later.add_clause_at_next_use(c);
          waited++;
        } else {
          later.add_clause(c);
        }
        // (counted when given, as add_clause counts it)
        EXPECT_EQ(zorlic3_work.literals - before, c.size() + (open > 0 ? 1 : 0));
        continue;
      }
      if (op == 4) {
        EXPECT_EQ(now.new_var(), later.new_var());
        top++;
        continue;
      }
      if (op == 5 && open < 2) {
        now.push();
        later.push();
        open++;
        continue;
      }
      if (op == 6 && open > 0) {
        now.pop();
        later.pop();
        open--;
        continue;
      }
      if (op == 7) {
        const int v = 1 + static_cast<int>(rng() % static_cast<unsigned>(top));
        const int value = 1 + static_cast<int>(rng() % 2);
        now.set_preferred_var(v, value);
        later.set_preferred_var(v, value);
        continue;
      }
      std::vector<int> assume;
      for (int k = static_cast<int>(rng() % 3); k > 0; k--) assume.push_back(lit());
      const int a = op == 8 ? now.solve_limited(assume, 6) : (now.solve(assume) ? 0 : 1);
      const int b = op == 8 ? later.solve_limited(assume, 6) : (later.solve(assume) ? 0 : 1);
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(q);
      ASSERT_EQ(a, b) << where;
      ASSERT_EQ(now.num_conflicts(), later.num_conflicts()) << where;
      ASSERT_EQ(now.num_decisions(), later.num_decisions()) << where;
      ASSERT_EQ(now.num_propagations(), later.num_propagations()) << where;
      if (a == 0) {
        for (int v = 1; v <= top; v++) ASSERT_EQ(now.model_value(v), later.model_value(v)) << where << " var " << v;
      }
    }
    EXPECT_EQ(now.num_literals(), later.num_literals()) << "seed " << seed;
  }
  EXPECT_GT(waited, 1000);
}

TEST(Ic3SatSolver, AVariableMadeWhileClausesWaitWaitsInItsPlace) {
  // A frame's activation variable joins a solver whose clauses wait: they
  // keep waiting, the variable takes the number it would have taken, and
  // the clauses over it given later join after it.
  SatSolver s;
  for (int v = 0; v < 4; v++) s.new_var();
  s.add_clause_at_next_use({1, 2});
  s.add_clause_at_next_use({-1, 3});
  const int a = s.new_var();
  const int b = s.new_var();
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(s.num_waiting_literals(), 4u) << "making a variable gives no waiting clause";
  s.add_clause_at_next_use({-a, -3});
  s.add_clause_at_next_use({-b, -2});
  EXPECT_EQ(s.num_waiting_literals(), 8u);
  EXPECT_EQ(s.num_vars(), 6);
  EXPECT_EQ(s.num_waiting_literals(), 0u);
  // {1,2}, {-1,3}, a -> !3, b -> !2: with a and b, 1 and 2 both fail.
  EXPECT_FALSE(s.solve({a, b}));
  EXPECT_TRUE(s.solve({a}));
  EXPECT_EQ(s.model_value(2), 2);
  EXPECT_EQ(s.model_value(1), 1);
  EXPECT_EQ(s.new_var(), 7) << "no clause waits: made at once";
}

TEST(Ic3SatSolver, ASolverNeverUsedAgainNeverTakesItsWaitingClauses) {
  // Three hundred clauses of twenty literals at the next use: they wait
  // (the core holds none of them) until a query, which sees them all.
  SatSolver s;
  std::vector<int> c;
  for (int v = 0; v < 20; v++) c.push_back(s.new_var());
  for (int k = 0; k < 300; k++) {
    c[static_cast<size_t>(k % 20)] = -c[static_cast<size_t>(k % 20)];
    s.add_clause_at_next_use(c);
  }
  EXPECT_EQ(s.num_waiting_literals(), 300u * 20u);
  std::vector<int> all_false;
  for (int v = 1; v <= 20; v++) all_false.push_back(-v);
  EXPECT_FALSE(s.solve(all_false)) << "the clause of twenty positive literals waits too";
  EXPECT_EQ(s.num_waiting_literals(), 0u);
  EXPECT_EQ(s.num_literals(), 300u * 20u);
}

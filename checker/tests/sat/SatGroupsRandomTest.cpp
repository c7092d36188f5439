// A random model-based test of the incremental interface: random sequences of
// group creation, clause adding, destroying, moving to the permanent group and
// solving a subset of groups, on both solver kinds, against a reference that
// keeps the active clauses and decides them by brute force.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "FakeBeCnf.h"
#include "SatTestEnv.h"

namespace {

// A clause as the reference remembers it. The group is the one it was added under and is never
// rewritten: a later move to the permanent group is recorded in permanentized instead.
struct RefClause {
  std::vector<int> lits;
  int group;  // -1 permanent
};

// Tries all 2^vars assignments, with bit v-1 of m as the value of v: m = 5 makes 1 and 3 true. An
// empty cnf holds at m = 0, while an empty clause fails under every m. The shift needs vars below
// 32.
bool bruteForce(const std::vector<std::vector<int>>& cnf, int vars) {
  for (uint32_t m = 0; m < (1u << vars); m++) {
    bool all = true;
    for (const auto& c : cnf) {
      bool sat = false;
      for (int l : c) sat = sat || (((m >> (std::abs(l) - 1)) & 1) != 0) == (l > 0);
      if (!sat) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

class SatGroupsRandom : public SatTestEnv, public ::testing::WithParamInterface<bool> {};

TEST_P(SatGroupsRandom, AgreesWithTheReference) {
  std::mt19937 rng(GetParam() ? 5 : 6);
  const int vars = 8;
  int solves = 0;
  for (int run = 0; run < 30; run++) {
    SatIncSolver* s = GetParam() ? Sat_create_inc_proof_solver(env, "LumiSat") : Sat_create_inc_solver(env, "LumiSat");
    ASSERT_NE(s, nullptr);
    std::vector<RefClause> clauses;
    std::vector<int> live;              // groups created and not yet destroyed or moved
    std::map<int, bool> permanentized;  // moved groups: their clauses hold for ever
    for (int step = 0; step < 40; step++) {
      int op = static_cast<int>(rng() % 10);
      // While no group is live each step creates one, so the draws below never take a remainder by
      // zero.
      if (op == 0 || live.empty()) {
        live.push_back(SatIncSolver_create_group(s));
      } else if (op <= 5) {
        int group = rng() % 3 == 0 ? -1 : live[rng() % live.size()];
        std::vector<int> c;
        for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n; k++) {
          // The same variable can be drawn twice, so clauses with a repeated literal or with both
          // v and -v occur too.
          int v = 1 + static_cast<int>(rng() % vars);
          c.push_back(rng() % 2 ? v : -v);
        }
        FakeCnf cnf(0, {});
        auto* stored = new int[c.size() + 1];
        for (size_t i = 0; i < c.size(); i++) stored[i] = c[i];
        stored[c.size()] = 0;
        LinkedStack_push(cnf.clauses, stored);
        // Hands the array to storage, which frees it together with cnf at the end of this step.
        cnf.storage.emplace_back(stored);
        SatSolver_add(s, cnf.cnf(), group);
        clauses.push_back({c, group});
      } else if (op == 6) {
        size_t i = rng() % live.size();
        SatIncSolver_destroy_group(s, live[i]);
        // The reference keeps the clauses of the destroyed group. They stop counting because its
        // id can no longer be drawn from live, which relies on ids not being handed out again.
        live.erase(live.begin() + static_cast<long>(i));
      } else if (op == 7) {
        size_t i = rng() % live.size();
        SatIncSolver_move_to_permanent_and_destroy_group(s, live[i]);
        // Has to come before the erase, after which live[i] is another group or past the end.
        permanentized[live[i]] = true;
        live.erase(live.begin() + static_cast<long>(i));
      } else {
        Olist* chosen = Olist_create();
        std::map<int, bool> on;
        for (int g : live)
          if (rng() % 2) {
            Olist_append(chosen, SatSolver_int_to_ptr(g));
            on[g] = true;
          }
        std::vector<std::vector<int>> active;
        // Permanent clauses count although -1 is never put into chosen: the solver must apply them
        // unasked.
        for (const RefClause& c : clauses)
          if (c.group == -1 || on.count(c.group) || permanentized.count(c.group)) active.push_back(c.lits);
        SatSolverResult r = SatIncSolver_solve_groups(s, chosen);
        solves++;
        ASSERT_EQ(r == SAT_RESULT_SATISFIABLE, bruteForce(active, vars)) << "run " << run << " step " << step;
        if (r == SAT_RESULT_SATISFIABLE) {
          std::set<int> model = literals(SatSolver_get_model(s));
          for (const auto& c : active) {
            bool sat = false;
            // A variable left out of the model satisfies nothing here, so each active clause needs
            // a literal that is listed.
            for (int l : c) sat = sat || model.count(l);
            EXPECT_TRUE(sat) << "run " << run << " step " << step;
          }
        }
        Olist_destroy(chosen);
      }
    }
    SatIncSolver_destroy(s);
  }
  // Two operations in ten solve, so 30 runs of 40 steps give somewhat under 240 solves; the bound
  // catches a sequence that hardly solves at all.
  EXPECT_GT(solves, 200);
}

INSTANTIATE_TEST_SUITE_P(BothCores, SatGroupsRandom, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Proof" : "Simplifying"; });

}  // namespace

// The flat interface: handle kinds, polarity modes, literal conversion,
// failed assumptions, models, and proofs read back through its queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "satsolver/Cdcl.h"
#include "satsolver/tests/SatTestUtil.h"

namespace {

class CdclBoth : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { h = Cdcl_create(GetParam() ? 1 : 0); }
  void TearDown() override { Cdcl_delete(h); }
  int add(std::initializer_list<int> c) { return Cdcl_add_clause(h, std::data(c), static_cast<int>(c.size())); }
  CdclHandle h = nullptr;
  // Rounds of random clauses over 12 variables, each followed by a solve
  // under one assumption, checked against brute force.
  void incremental_rounds(unsigned seed) {
    std::mt19937 rng(seed);
    const int vars = 12;
    Cdcl_reserve(h, vars, 400);
    Cdcl_stop_preprocessing(h);
    Cdcl_stop_preprocessing(h);  // a second call changes nothing
    for (int v = 0; v < vars; v++) Cdcl_new_var(h);
    sattest::Cnf all;
    int sat = 0;
    for (int round = 0; round < 12 && sat < 12; round++) {
      for (const auto& c : sattest::randomCnf(rng, vars, 4, 3)) {
        all.push_back(c);
        Cdcl_add_clause(h, c.data(), static_cast<int>(c.size()));
      }
      std::vector<int> assume = {static_cast<int>(rng() % vars) + 1};
      const bool expected = sattest::bruteForceSat(all, vars, assume);
      ASSERT_EQ(Cdcl_solve_assume(h, 1, assume.data()), expected ? 1 : 0) << round;
      if (!expected) continue;
      ++sat;
      std::vector<bool> model;
      for (int v = 1; v <= vars; v++) model.push_back(Cdcl_get_value(h, v) == 1);
      EXPECT_TRUE(sattest::satisfiedBy(all, model)) << round;
      EXPECT_EQ(model[std::abs(assume[0]) - 1], assume[0] > 0);
    }
    EXPECT_GT(sat, 0);
  }
};

TEST_P(CdclBoth, HandleKindAndPolarityModes) {
  EXPECT_EQ((reinterpret_cast<uintptr_t>(h) & 1u) != 0, GetParam());
  EXPECT_EQ(Cdcl_get_polarity_mode(h), 1);
  struct {
    int set;
    int get;
  } cases[] = {{0, 0}, {2, 2}, {3, 3}, {7, 2}, {1, 1}};
  for (auto c : cases) {
    Cdcl_set_polarity_mode(h, c.set);
    EXPECT_EQ(Cdcl_get_polarity_mode(h), c.get) << c.set;
  }
}

TEST_P(CdclBoth, VariablesValuesAndDefaultPolarity) {
  EXPECT_EQ(Cdcl_new_var(h), 1);
  EXPECT_EQ(Cdcl_new_var(h), 2);
  EXPECT_EQ(Cdcl_new_var(h), 3);
  add({1, 2});
  ASSERT_EQ(Cdcl_solve_assume(h, 0, nullptr), 1);
  // Mode 1 decides negative literals first: only what the clause forces is true.
  EXPECT_EQ(Cdcl_get_value(h, 1) + Cdcl_get_value(h, 2), 1);
  EXPECT_EQ(Cdcl_get_value(h, 3), 0);
  EXPECT_EQ(Cdcl_get_value(h, Cdcl_num_vars(h) + 1), -1);
  Cdcl_set_polarity_mode(h, 0);
  ASSERT_EQ(Cdcl_solve(h), 1);
  EXPECT_EQ(Cdcl_get_value(h, 3), 1);
}

// With phase saving a solve decides each variable as the last model had
// it (the fixed polarity would make every free variable false again).
TEST_P(CdclBoth, SavedPhasesLeadBackToTheLastModel) {
  for (int v = 0; v < 4; ++v) Cdcl_new_var(h);
  add({1, 2});
  add({3, 4});
  Cdcl_set_phase_saving(h, 2);
  EXPECT_EQ(Cdcl_get_polarity_mode(h), 2);
  const int assume[] = {1, 2, 3, 4};
  ASSERT_EQ(Cdcl_solve_assume(h, 4, assume), 1);
  ASSERT_EQ(Cdcl_solve_assume(h, 0, nullptr), 1);
  for (int v = 1; v <= 4; ++v) EXPECT_EQ(Cdcl_get_value(h, v), 1) << v;
}

TEST_P(CdclBoth, FailedAssumptionsAreReturnedAsGiven) {
  Cdcl_new_var(h);
  Cdcl_new_var(h);
  add({1, -2});
  int assume[] = {-1, 2};
  EXPECT_EQ(Cdcl_solve_assume(h, 2, assume), 0);
  int n = Cdcl_conflict_size(h);
  ASSERT_GE(n, 1);
  ASSERT_LE(n, 2);
  std::vector<int> got(n);
  Cdcl_get_conflict(h, got.data());
  for (int l : got) EXPECT_TRUE(l == -1 || l == 2) << l;
  EXPECT_EQ(Cdcl_solve_assume(h, 1, assume), 1);
}

TEST_P(CdclBoth, ContradictoryUnitsMakeEverySolveFail) {
  Cdcl_new_var(h);
  EXPECT_EQ(add({1}), 1);
  EXPECT_EQ(add({-1}), 0);
  EXPECT_EQ(Cdcl_solve_assume(h, 0, nullptr), 0);
  EXPECT_EQ(Cdcl_conflict_size(h), 0);
  if (!GetParam()) return;
  CdclProofNode root = Cdcl_proof_root(h);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(Cdcl_proof_is_chain(h, root), 1);
  ASSERT_EQ(Cdcl_proof_size(h, root), 2);
  std::set<int> leaves;
  for (int i = 0; i < 2; i++) {
    int pivot = -1;
    CdclProofNode ant = nullptr;
    Cdcl_proof_step(h, root, i, &pivot, &ant);
    EXPECT_EQ(pivot, i == 0 ? 0 : 1);
    ASSERT_EQ(Cdcl_proof_is_chain(h, ant), 0);
    ASSERT_EQ(Cdcl_proof_size(h, ant), 1);
    leaves.insert(Cdcl_proof_literal(h, ant, 0));
  }
  EXPECT_EQ(leaves, (std::set<int>{1, -1}));
}

// Clauses added in rounds with a solve under assumptions after each, as an
// unrolling does: with room reserved up front, on the simplifying handle
// with preprocessing stopped, and with the configuration of the bounded
// falsification (saved phases, a fast activity decay), every answer matches
// brute force and every model satisfies the clauses so far.
TEST_P(CdclBoth, ReservedAndUnpreprocessedIncrementalSolvesStayRight) {
  for (const bool bounded_search : {false, true}) {
    Cdcl_delete(h);
    h = Cdcl_create(GetParam() ? 1 : 0);
    if (bounded_search) {
      Cdcl_set_phase_saving(h, 2);
      Cdcl_set_variable_decay(h, 0.8);
    }
    incremental_rounds(bounded_search ? 11 : 7);
  }
}

// Twin handles take the same random clauses in rounds (up to the
// threshold ratio, where a solve takes hundreds of conflicts), with
// failure-like preferred variables decided by activity and false first, and
// solve under one assumption after each round: the second pauses every few
// conflicts and resumes until it answers, or, in one round, drops its
// paused search for a fresh solve. Up to that round every answer and model
// (hence the whole course of the search) is the first handle's; every model
// satisfies the clauses. Both handles may keep their trails after models
// (the seeds past 4): a paused search goes on with the decisions the
// clauses of the round undid, as the search without pauses takes them.
TEST_P(CdclBoth, PausedSolvesResumeToTheSearchWithoutPauses) {
  int pauses = 0;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::mt19937 rng(seed);
    const int vars = 150;
    CdclHandle twin[2] = {Cdcl_create(GetParam() ? 1 : 0), Cdcl_create(GetParam() ? 1 : 0)};
    for (CdclHandle t : twin) {
      Cdcl_keep_trail(t, seed > 4 ? 1 : 0);
      Cdcl_stop_preprocessing(t);
      for (int v = 0; v < vars; v++) Cdcl_new_var(t);
      Cdcl_set_preferred_by_activity(t, 1);
      for (int v = 0; v < vars; v += 3) Cdcl_add_preferred_var(t, v);
    }
    sattest::Cnf all;
    const int drop_round = 6 + static_cast<int>(seed % 3);
    for (int round = 0; round < 10; round++) {
      for (const auto& c : sattest::randomCnf(rng, vars, round < 5 ? 100 : 30, 3)) {
        all.push_back(c);
        for (CdclHandle t : twin) Cdcl_add_clause(t, c.data(), static_cast<int>(c.size()));
      }
      const int assume = static_cast<int>(rng() % vars) + 1;
      const int plain = Cdcl_solve_assume(twin[0], 1, &assume);
      Cdcl_pause_after_conflicts(twin[1], static_cast<long long>(rng() % 50));
      int answer = Cdcl_solve_assume(twin[1], 1, &assume);
      bool dropped = false;
      while (answer == 0 && Cdcl_paused(twin[1]) != 0) {
        ++pauses;
        if (round == drop_round && !dropped) {
          dropped = true;
          answer = Cdcl_solve_assume(twin[1], 1, &assume);
          continue;
        }
        Cdcl_pause_after_conflicts(twin[1], static_cast<long long>(rng() % 50));
        answer = Cdcl_resume(twin[1]);
        if (answer < 0) answer = 0;  // paused again: Cdcl_paused tells
      }
      ASSERT_EQ(plain, answer) << "seed " << seed << " round " << round;
      std::vector<bool> model[2];
      for (int i = 0; i < 2; i++) {
        for (int v = 1; v <= vars; v++) model[i].push_back(Cdcl_get_value(twin[i], v) == 1);
        if (answer == 1) {
          EXPECT_TRUE(sattest::satisfiedBy(all, model[i])) << "seed " << seed << " round " << round;
        }
      }
      if (dropped) break;  // the twins' courses part here
      ASSERT_EQ(model[0], model[1]) << "seed " << seed << " round " << round;
    }
    for (CdclHandle t : twin) Cdcl_delete(t);
  }
  EXPECT_GT(pauses, 20);
}

// A paused search whose handle takes clauses before the resume answers for
// the clauses it holds then: contradictory units end it unsatisfiable (the
// search does not go on past them), other clauses give the answer of a
// fresh handle with all of them.
TEST_P(CdclBoth, ResumeAfterAddedClausesAnswersForThem) {
  struct Case {
    const char* name;
    bool contradiction;
  } cases[] = {{"contradictory units", true}, {"more random clauses", false}};
  for (const Case& c : cases) {
    int paused = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
      std::mt19937 rng(seed);
      const int vars = 150;
      CdclHandle t = Cdcl_create(GetParam() ? 1 : 0);
      CdclHandle fresh = Cdcl_create(GetParam() ? 1 : 0);
      for (CdclHandle x : {t, fresh}) {
        Cdcl_stop_preprocessing(x);
        for (int v = 0; v < vars; v++) Cdcl_new_var(x);
      }
      sattest::Cnf all = sattest::randomCnf(rng, vars, 630, 3);
      for (const auto& cl : all) Cdcl_add_clause(t, cl.data(), static_cast<int>(cl.size()));
      Cdcl_pause_after_conflicts(t, 1);
      if (Cdcl_solve(t) == 0 && Cdcl_paused(t) != 0) {
        ++paused;
        sattest::Cnf more;
        if (c.contradiction) {
          more = {{7}, {-7}};
        } else {
          more = sattest::randomCnf(rng, vars, 60, 3);
        }
        for (const auto& cl : more) {
          all.push_back(cl);
          Cdcl_add_clause(t, cl.data(), static_cast<int>(cl.size()));
        }
        for (const auto& cl : all) Cdcl_add_clause(fresh, cl.data(), static_cast<int>(cl.size()));
        const int expected = Cdcl_solve(fresh);
        const int answer = Cdcl_resume(t);
        ASSERT_EQ(answer, expected) << c.name << " seed " << seed;
        EXPECT_EQ(Cdcl_paused(t), 0);
        if (answer == 1) {
          std::vector<bool> model;
          for (int v = 1; v <= vars; v++) model.push_back(Cdcl_get_value(t, v) == 1);
          EXPECT_TRUE(sattest::satisfiedBy(all, model)) << c.name << " seed " << seed;
        }
      }
      Cdcl_delete(t);
      Cdcl_delete(fresh);
    }
    EXPECT_GT(paused, 2) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(ProofAndSimplifying, CdclBoth, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Proof" : "Simp"; });

namespace {

// A random fault tree over `events` basic events (variables 1..events):
// gates AND/OR of two or three earlier nodes, the last node the top.
struct RandomTree {
  int events;
  std::vector<std::pair<bool, std::vector<int>>> gates;  // (is AND, children: nodes from 1)
  bool holds(const std::vector<bool>& failed) const {
    std::vector<bool> value(failed.begin(), failed.end());
    for (const auto& [isAnd, kids] : gates) {
      bool v = isAnd;
      for (int k : kids) v = isAnd ? (v && value[k - 1]) : (v || value[k - 1]);
      value.push_back(v);
    }
    return value.back();
  }
};

RandomTree drawTree(std::mt19937& rng, int events, int gates) {
  RandomTree t{events, {}};
  for (int g = 0; g < gates; g++) {
    const int nodes = events + g;
    std::vector<int> kids;
    const int width = 2 + static_cast<int>(rng() % 2);
    // The last node of each gate among the newest, so that the top reads most of the tree.
    for (int k = 0; k < width; k++) kids.push_back(1 + static_cast<int>(rng() % nodes));
    kids[0] = nodes;
    t.gates.push_back({rng() % 3 == 0, kids});
  }
  return t;
}

// The minimal cut sets by brute force over every failure set.
std::set<std::set<int>> minimalCutSets(const RandomTree& t) {
  std::vector<std::set<int>> cuts;
  std::vector<bool> failed(t.events);
  for (uint32_t m = 0; m < (1u << t.events); m++) {
    for (int e = 0; e < t.events; e++) failed[e] = ((m >> e) & 1) != 0;
    if (!t.holds(failed)) continue;
    std::set<int> cut;
    for (int e = 0; e < t.events; e++)
      if (failed[e]) cut.insert(e + 1);
    cuts.push_back(cut);
  }
  std::set<std::set<int>> minimal;
  for (const auto& c : cuts) {
    bool isMinimal = true;
    for (const auto& d : cuts)
      if (d.size() < c.size() && std::includes(c.begin(), c.end(), d.begin(), d.end())) isMinimal = false;
    if (isMinimal) minimal.insert(c);
  }
  return minimal;
}

}  // namespace

// The cut sets of random trees enumerated as the bounded fault-tree search
// does: the events preferred by activity and false first, two step
// selectors each implying the top, one of them asked through an assumed
// group literal, each cut set found blocked under either selector. A handle
// that keeps its trail between the solves finds every minimal cut set once
// and nothing else, with models of all the clauses, as a handle that
// starts each solve from level 0; plain solves under other assumptions and
// with no preferred variables, and level-0 units, come in between.
TEST(CdclHandles, KeptTrailsEnumerateTheMinimalCutSetsOfRandomTrees) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    const int events = 6 + static_cast<int>(seed % 7);
    const RandomTree tree = drawTree(rng, events, events + static_cast<int>(rng() % 6));
    const std::set<std::set<int>> expected = minimalCutSets(tree);
    // Variables: events, gates, then the two selectors and the group literal.
    const int top = events + static_cast<int>(tree.gates.size());
    const int sel[2] = {top + 1, top + 2};
    const int group = top + 3;
    const int spare = top + 4;  // fixed by a unit clause part way
    sattest::Cnf cnf;
    for (std::size_t g = 0; g < tree.gates.size(); g++) {
      const int out = events + static_cast<int>(g) + 1;
      const auto& [isAnd, kids] = tree.gates[g];
      std::vector<int> wide{isAnd ? out : -out};
      for (int k : kids) {
        cnf.push_back(isAnd ? std::vector<int>{-out, k} : std::vector<int>{out, -k});
        wide.push_back(isAnd ? -k : k);
      }
      cnf.push_back(wide);
    }
    for (int s : sel) cnf.push_back({-s, top});
    cnf.push_back({-group, sel[0], sel[1]});
    std::set<std::set<int>> found[2];
    for (int keep = 0; keep < 2; keep++) {
      CdclHandle h = Cdcl_create(0);
      Cdcl_stop_preprocessing(h);
      Cdcl_set_preferred_by_activity(h, 1);
      Cdcl_keep_trail(h, keep);
      for (int v = 0; v < spare; v++) Cdcl_new_var(h);
      sattest::Cnf all = cnf;
      for (const auto& c : cnf) Cdcl_add_clause(h, c.data(), static_cast<int>(c.size()));
      auto prefer = [&](bool on) {
        Cdcl_clear_preferred_vars(h);
        for (int e = 0; on && e < events; e++) Cdcl_add_preferred_var(h, e);
      };
      prefer(true);
      for (int round = 0;; round++) {
        ASSERT_LT(round, 1000) << "seed " << seed;
        if (round % 5 == 3) {
          // Another question: a path under the first selector alone, no preference.
          prefer(false);
          const int first[] = {sel[0]};
          const int any = Cdcl_solve_assume(h, 1, first);
          std::vector<bool> model;
          for (int v = 1; v <= spare; v++) model.push_back(Cdcl_get_value(h, v) == 1);
          if (any == 1) {
            EXPECT_TRUE(sattest::satisfiedBy(all, model)) << "seed " << seed;
          }
          prefer(true);
        }
        if (round == 4) {
          const int unit[] = {-spare};
          Cdcl_add_clause(h, unit, 1);
          all.push_back({-spare});
        }
        const int assume[] = {group};
        if (Cdcl_solve_assume(h, 1, assume) != 1) break;
        std::vector<bool> model;
        for (int v = 1; v <= spare; v++) model.push_back(Cdcl_get_value(h, v) == 1);
        ASSERT_TRUE(sattest::satisfiedBy(all, model)) << "seed " << seed << " keep " << keep << " round " << round;
        std::set<int> cut;
        std::vector<int> block;
        for (int e = 1; e <= events; e++)
          if (model[e - 1]) {
            cut.insert(e);
            block.push_back(-e);
          }
        ASSERT_TRUE(found[keep].insert(cut).second) << "seed " << seed << " keep " << keep << ": found twice";
        ASSERT_TRUE(expected.count(cut) != 0) << "seed " << seed << " keep " << keep << ": not a minimal cut set";
        for (int s : sel) {
          std::vector<int> clause{-s};
          clause.insert(clause.end(), block.begin(), block.end());
          Cdcl_add_clause(h, clause.data(), static_cast<int>(clause.size()));
          all.push_back(clause);
        }
      }
      Cdcl_delete(h);
    }
    EXPECT_EQ(expected, found[0]) << "seed " << seed;
    EXPECT_EQ(expected, found[1]) << "seed " << seed;
  }
}

// A simplifying handle that still preprocesses before each solve and keeps
// its trail: each preprocessing starts from level 0, and the answers over
// rounds of added clauses are brute force's.
TEST(CdclHandles, PreprocessingHandlesThatKeepTheirTrailAnswerRight) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    const int vars = 12;
    CdclHandle h = Cdcl_create(0);
    Cdcl_keep_trail(h, 1);
    for (int v = 0; v < vars; v++) Cdcl_new_var(h);
    sattest::Cnf all;
    for (int round = 0; round < 12; round++) {
      for (const auto& c : sattest::randomCnf(rng, vars, 4, 3)) {
        all.push_back(c);
        Cdcl_add_clause(h, c.data(), static_cast<int>(c.size()));
      }
      const int answer = Cdcl_solve(h);
      ASSERT_EQ(sattest::bruteForceSat(all, vars), answer == 1) << "seed " << seed << " round " << round;
      if (answer != 1) break;
      std::vector<bool> model;
      for (int v = 1; v <= vars; v++) model.push_back(Cdcl_get_value(h, v) == 1);
      ASSERT_TRUE(sattest::satisfiedBy(all, model)) << "seed " << seed << " round " << round;
    }
    Cdcl_delete(h);
  }
}

TEST(CdclHandles, SimplifyingHandlesHaveNoProof) {
  CdclHandle h = Cdcl_create(0);
  Cdcl_new_var(h);
  int c[] = {1};
  int d[] = {-1};
  Cdcl_add_clause(h, c, 1);
  Cdcl_add_clause(h, d, 1);
  EXPECT_EQ(Cdcl_solve_assume(h, 0, nullptr), 0);
  EXPECT_EQ(Cdcl_proof_root(h), nullptr);
  Cdcl_delete(h);
}

// The values read in one call (of the first variables, or of a list) are
// those read one by one: before any model, after one, and past the last
// variable.
TEST(CdclHandles, ValuesReadInOneCallAreThoseReadOneByOne) {
  std::mt19937 rng(7);
  const int vars = 30;
  CdclHandle h = Cdcl_create(0);
  for (int v = 0; v < vars; v++) Cdcl_new_var(h);
  auto expect_same = [&](const char* when) {
    std::vector<int> all(vars + 3, 7);
    Cdcl_get_values(h, vars + 2, all.data());
    for (int v = 1; v <= vars + 2; v++) EXPECT_EQ(Cdcl_get_value(h, v), all[v - 1]) << when << " variable " << v;
    EXPECT_EQ(7, all[vars + 2]) << when << ": written past the count";
    // Truths read through maps: a drawn one (keys mapped to no variable, to one
    // past the last, or to one of the model's) and one of true variables
    // only, so that a key read out of range shows; the map's slot past its
    // size names a true variable too. Every key in and around the range.
    std::vector<int> trueVars;
    for (int v = 1; v <= vars; v++)
      if (Cdcl_get_value(h, v) == 1) trueVars.push_back(v);
    std::vector<int> keys;
    for (int key = -2; key <= 14; key++) keys.push_back(key);
    for (int j = 0; j < 30; j++) keys.push_back(static_cast<int>(rng() % 17) - 2);
    for (const bool allTrue : {false, true}) {
      if (allTrue && trueVars.empty()) continue;
      std::vector<int> map(13);
      for (int& var : map) var = allTrue ? trueVars[rng() % trueVars.size()] : static_cast<int>(rng() % (vars + 3));
      if (!trueVars.empty()) map.back() = trueVars.front();
      const int mapSize = static_cast<int>(map.size()) - 1;
      std::vector<signed char> truths(keys.size() + 1, 7);
      Cdcl_get_truths_through(h, map.data(), mapSize, keys.data(), static_cast<int>(keys.size()), truths.data());
      for (std::size_t j = 0; j < keys.size(); j++) {
        const int key = keys[j];
        const bool mapped = key >= 1 && key < mapSize;
        EXPECT_EQ(mapped && Cdcl_get_value(h, map[static_cast<std::size_t>(key)]) == 1 ? 1 : 0, truths[j])
            << when << " key " << key << (allTrue ? " of true variables" : "");
      }
      EXPECT_EQ(7, truths.back()) << when << ": written past the keys";
    }
  };
  expect_same("before a model");
  for (const auto& c : sattest::randomCnf(rng, vars, 60, 3)) Cdcl_add_clause(h, c.data(), static_cast<int>(c.size()));
  ASSERT_EQ(1, Cdcl_solve(h));
  expect_same("after a model");
  Cdcl_new_var(h);
  expect_same("with a variable the model has no value for");
  Cdcl_delete(h);
}

TEST(CdclHandles, DeletingNullDoesNothing) {
  Cdcl_delete(nullptr);
  Cdcl_delete(reinterpret_cast<CdclHandle>(uintptr_t{1}));
}

// Resolves the proof read through the flat interface; answers the derived clause.
std::vector<int> replayFlat(CdclHandle h, CdclProofNode root, bool& valid) {
  std::map<CdclProofNode, std::vector<int>> clause;
  std::vector<CdclProofNode> work{root};
  valid = true;
  while (!work.empty()) {
    CdclProofNode n = work.back();
    if (clause.count(n)) {
      work.pop_back();
      continue;
    }
    int size = Cdcl_proof_size(h, n);
    if (!Cdcl_proof_is_chain(h, n)) {
      std::vector<int> lits;
      for (int i = 0; i < size; i++) lits.push_back(Cdcl_proof_literal(h, n, i));
      clause[n] = sattest::sortedUnique(lits);
      work.pop_back();
      continue;
    }
    bool ready = true;
    std::vector<std::pair<int, CdclProofNode>> steps(size);
    for (int i = 0; i < size; i++) {
      Cdcl_proof_step(h, n, i, &steps[i].first, &steps[i].second);
      if (!clause.count(steps[i].second)) {
        ready = false;
        work.push_back(steps[i].second);
      }
    }
    if (!ready) continue;
    work.pop_back();
    std::vector<int> running = clause[steps[0].second];
    for (int i = 1; i < size; i++) {
      int p = steps[i].first;
      const std::vector<int>& other = clause[steps[i].second];
      int occurrences = 0;
      std::vector<int> next;
      for (const std::vector<int>* side : {static_cast<const std::vector<int>*>(&running), &other})
        for (int l : *side) {
          if (std::abs(l) == p)
            occurrences += l > 0 ? 1 : 10;
          else
            next.push_back(l);
        }
      if (occurrences != 11) valid = false;
      running = sattest::sortedUnique(next);
    }
    clause[n] = running;
  }
  return clause[root];
}

TEST(CdclProofs, UnsatisfiableAnswersReplayThroughTheFlatInterface) {
  std::mt19937 rng(31);
  int unsat = 0;
  for (int round = 0; round < 120; round++) {
    const int vars = 8;
    sattest::Cnf cnf = sattest::randomCnf(rng, vars, 20 + static_cast<int>(rng() % 20), 3);
    CdclHandle h = Cdcl_create(1);
    for (int v = 0; v < vars; v++) Cdcl_new_var(h);
    for (const auto& c : cnf) Cdcl_add_clause(h, c.data(), static_cast<int>(c.size()));
    int assume[] = {1 + static_cast<int>(rng() % vars)};
    int r = Cdcl_solve_assume(h, 1, assume);
    ASSERT_EQ(r == 1, sattest::bruteForceSat(cnf, vars, {assume[0]}));
    if (r == 0) {
      unsat++;
      bool valid = false;
      EXPECT_TRUE(replayFlat(h, Cdcl_proof_root(h), valid).empty());
      EXPECT_TRUE(valid);
    }
    Cdcl_delete(h);
  }
  EXPECT_GT(unsat, 10);
}

}  // namespace

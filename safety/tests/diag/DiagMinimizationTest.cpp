// Minimisation of sensor configurations against brute force: four sensors
// of costs 1 to 4, random sets of configurations, and the minimal, the
// minimum-cost and the cost-bounded subsets computed on BDDs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/tests/support/ModelShell.h"
#include "safety/core/VantorCore.h"
#include "safety/core/diag/diagInt.h"
#include "safety/shell/VantorShell.h"

namespace {

// Compares three BDD operations on sets of sensor configurations with brute force over all 16
// subsets of four sensors. A configuration is a bit mask in which bit k stands for sensor k + 1,
// and the same k indexes vars_. SetUp builds a twin plant by shell commands and fetches the BDDs
// of the activation variables. set_of then turns a brute-force set into a BDD to pass in, and
// members_of turns the resulting BDD back for comparison.
constexpr int kSensors = 4;
constexpr int kConfigs = 1 << kSensors;

// Adds k + 1 for each set bit, so 0b0110 costs 2 + 3 = 5 and the full mask 10. These costs must
// agree with the numbers SetUp writes to the observables file.
int cost_of(int config) {
  int c = 0;
  for (int k = 0; k < kSensors; ++k) {
    if (config & (1 << k)) c += k + 1;
  }
  return c;
}

class DiagMinimizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string model = "MODULE main\nVAR\n";
    for (int k = 1; k <= kSensors; ++k) model += "  obs_0" + std::to_string(k) + " : boolean;\n";
    model += "  fault : boolean;\nASSIGN\n  init(fault) := FALSE;\n";
    std::string obs;
    for (int k = 1; k <= kSensors; ++k) obs += "obs_0" + std::to_string(k) + " " + std::to_string(k) + "\n";
    // The order matters: the twin plant is built from the model just read, the conditions are
    // loaded for it, and go comes last. A failing command ends SetUp and shows its error text.
    for (const std::string& line :
         {"read_model -i " + m_.write_temp(model), "build_twin_plant -f -o " + m_.write_temp(obs),
          "load_diag_conditions -r -c " + m_.write_temp("CONDITION_L fault\nCONDITION_R !fault\n"),
          std::string("go")}) {
      ASSERT_EQ(0, m_.run(line)) << line << "\n" << m_.err();
    }
    env_ = m_.env();
    enc_ = PellumEnv_get<BddEnc>(env_, ENV_BDD_ENCODER);
    dd_ = BddEnc_get_dd_manager(enc_);
    DiagSearchParams params;
    Diag_SearchParams_init(env_, &params, &act_);
    Diag_ActivationEncoding_fill(env_, &act_, &params, false);
    for (int k = 1; k <= kSensors; ++k) {
      // vars_[k - 1] must hold the variable of sensor k, because minterm pairs it with bit k - 1.
      Node* name = NodeMgr_find_node(PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR), DOT, nullptr,
                                     Compile_make_atom(env_, ("diaguse_obs_0" + std::to_string(k)).c_str()));
      vars_.push_back(BddEnc_expr_to_bdd(enc_, name, nullptr));
    }
  }
  void TearDown() override {
    // dd_ comes from the session in m_, which outlives TearDown, so the references can still be
    // returned here.
    for (bdd_ptr v : vars_) bdd_free(dd_, v);
    Diag_ActivationEncoding_deinit(dd_, &act_);
  }

  // The configuration as a minterm over the activation variables.
  bdd_ptr minterm(int config) {
    bdd_ptr m = bdd_true(dd_);
    for (int k = 0; k < kSensors; ++k) {
      // A sensor that is off enters negated; without that literal, 0b0001 would also cover 0b0011.
      // The dup gives both branches a reference of their own, which the loop then frees.
      bdd_ptr lit = (config & (1 << k)) ? bdd_dup(dd_, vars_[k]) : bdd_not(dd_, vars_[k]);
      bdd_and_accumulate(dd_, &m, lit);
      bdd_free(dd_, lit);
    }
    return m;
  }
  bdd_ptr set_of(const std::vector<bool>& members) {
    bdd_ptr s = bdd_false(dd_);
    for (int c = 0; c < kConfigs; ++c) {
      if (!members[c]) continue;
      bdd_ptr m = minterm(c);
      bdd_or_accumulate(dd_, &s, m);
      bdd_free(dd_, m);
    }
    return s;
  }
  std::vector<bool> members_of(bdd_ptr s) {
    std::vector<bool> result(kConfigs);
    for (int c = 0; c < kConfigs; ++c) {
      bdd_ptr m = minterm(c);
      // The minterm fixes all four activation variables, so entailment is membership. If s also
      // constrained some other variable, the minterm would not entail it and the configuration
      // would count as absent.
      result[c] = bdd_entailed(dd_, m, s) != 0;
      bdd_free(dd_, m);
    }
    return result;
  }

  ModelShell m_{{{VantorCore_init, VantorCore_quit}, {VantorShell_init, VantorShell_quit}}};
  PellumEnv* env_ = nullptr;
  BddEnc* enc_ = nullptr;
  DDMgr* dd_ = nullptr;
  DiagActivationEncoding act_;
  std::vector<bdd_ptr> vars_;
};

TEST_F(DiagMinimizationTest, MatchesBruteForceOnRandomSets) {
  // The fixed seed repeats the same 60 sets on each run.
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    std::vector<bool> members(kConfigs);
    for (int c = 0; c < kConfigs; ++c) members[c] = (rng() % 3) == 0;
    bdd_ptr set = set_of(members);

    std::vector<bool> minimal(kConfigs, false);
    // Stays -1 when the set is empty, and -1 is then also the cost expected from
    // Diag_minimum_sensor_configs.
    int least = -1;
    for (int c = 0; c < kConfigs; ++c) {
      if (!members[c]) continue;
      bool has_sub = false;
      for (int d = 0; d < kConfigs; ++d) {
        // (d & c) == d says that d is a subset of c: 0b0010 rules out 0b0110. A configuration is a
        // subset of itself, hence d != c.
        if (d != c && members[d] && (d & c) == d) has_sub = true;
      }
      minimal[c] = !has_sub;
      if (minimal[c] && (least < 0 || cost_of(c) < least)) least = cost_of(c);
    }
    bdd_ptr got_minimal = Diag_minimal_sensor_configs(env_, &act_, set);
    EXPECT_EQ(minimal, members_of(got_minimal)) << "round " << round;
    bdd_free(dd_, got_minimal);

    // least is -1 or 0 to 10, so a cost that was not written shows up as -2.
    int cost = -2;
    bdd_ptr got_minimum = Diag_minimum_sensor_configs(env_, &act_, set, &cost);
    std::vector<bool> minimum(kConfigs, false);
    // Ties are all kept: 0b0011 and 0b0100 both cost 3 and neither contains the other.
    for (int c = 0; c < kConfigs; ++c) minimum[c] = minimal[c] && cost_of(c) == least;
    EXPECT_EQ(least, cost) << "round " << round;
    EXPECT_EQ(minimum, members_of(got_minimum)) << "round " << round;
    bdd_free(dd_, got_minimum);

    // Bound 0 keeps the whole set, 10 at most the full mask, and 11 nothing, as no configuration
    // costs more than 10.
    for (int bound = 0; bound <= 11; ++bound) {
      bdd_ptr kept = Diag_enforce_lower_cost_bound(env_, &act_, set, bound);
      std::vector<bool> expected(kConfigs);
      for (int c = 0; c < kConfigs; ++c) expected[c] = members[c] && cost_of(c) >= bound;
      EXPECT_EQ(expected, members_of(kept)) << "round " << round << ", bound " << bound;
      bdd_free(dd_, kept);
    }
    bdd_free(dd_, set);
  }
}

TEST_F(DiagMinimizationTest, EdgeCases) {
  // Every configuration: the empty one is the only minimal one, of cost 0.
  bdd_ptr all = bdd_true(dd_);
  int cost = -2;
  bdd_ptr best = Diag_minimum_sensor_configs(env_, &act_, all, &cost);
  EXPECT_EQ(0, cost);
  std::vector<bool> only_empty(kConfigs, false);
  only_empty[0] = true;
  EXPECT_EQ(only_empty, members_of(best));
  bdd_free(dd_, best);
  // {s1} and {s2, s3} with costs 1 and 5 against {s4} of cost 4: two
  // minimal configurations, the cheapest is {s1}.
  std::vector<bool> members(kConfigs, false);
  // 0b1110 contains both 0b0110 and 0b1000, so it is a member that is not minimal.
  members[0b0001] = members[0b0110] = members[0b1000] = members[0b1110] = true;
  bdd_ptr set = set_of(members);
  bdd_ptr chosen = Diag_minimum_sensor_configs(env_, &act_, set, &cost);
  EXPECT_EQ(1, cost);
  // No other mask costs 1, so a count of one together with that cost means the result is {s1}.
  EXPECT_EQ(1.0, Diag_count_sensor_configs(dd_, act_.avars_cube.get(), chosen));
  bdd_free(dd_, chosen);
  // A bound above every cost leaves nothing.
  bdd_ptr none = Diag_enforce_lower_cost_bound(env_, &act_, set, 100);
  EXPECT_TRUE(bdd_is_false(dd_, none));
  bdd_free(dd_, none);
  bdd_free(dd_, set);
  bdd_free(dd_, all);
}

}  // namespace

// The settings record of check_invar and the two heuristics that steer the
// forward-backward search.
#include <gtest/gtest.h>

#include "checker/tests/mc/McTestEnv.h"

namespace {

// Calls the two heuristics directly with hand-made BDDs, without a machine or a search, and reads
// the settings record after changing options. SetUp commits the layer first, because bdd needs the
// encoders, and then makes two BDDs of different size, which the tests place in different
// arguments to steer the answer.
class InvarHeuristicsTest : public McTestEnv {
 protected:
  void SetUp() override {
    McTestEnv::SetUp();
    declare_ring(/*with_input=*/true);
    commit("model");
    small = bdd(s_is(0));
    // The extra condition on i makes this BDD larger than small.
    large = bdd(conj(s_is(0), i));
  }
  void TearDown() override {
    bdd_free(dd, small);
    bdd_free(dd, large);
    McTestEnv::TearDown();
  }
  bdd_ptr small = nullptr;
  bdd_ptr large = nullptr;
};

TEST_F(InvarHeuristicsTest, ZigzagStartsForwardAndAlternates) {
  set_check_invar_forward_backward_heuristic(env_, MC_INVAR_FB_ZIGZAG);
  // All four BDDs are the same, so only the turn can decide: 0 forward, 1 backward, 2 forward, 3
  // backward.
  for (int turn = 0; turn < 4; ++turn) {
    EXPECT_EQ(forward_backward_heuristic(dd, small, small, small, small, turn), turn % 2 == 1)
        << "turn " << turn;
  }
}

TEST_F(InvarHeuristicsTest, SmallestGoesBackwardWhenReachableIsNotLarger) {
  set_check_invar_forward_backward_heuristic(env_, MC_INVAR_FB_SMALLEST);
  ASSERT_LT(bdd_size(dd, small), bdd_size(dd, large));
  EXPECT_TRUE(forward_backward_heuristic(dd, small, small, small, large, 0));
  EXPECT_TRUE(forward_backward_heuristic(dd, small, small, small, small, 0)) << "equal sizes";
  EXPECT_FALSE(forward_backward_heuristic(dd, small, small, large, small, 0));
}

TEST_F(InvarHeuristicsTest, StoppingHeuristicByStepsAndBySize) {
  set_check_invar_bddbmc_threshold(env_, 2);
  set_check_invar_bddbmc_heuristic(env_, MC_INVAR_BDDBMC_STEPS);
  EXPECT_TRUE(stopping_heuristic(dd, small, small, small, small, 1));
  EXPECT_FALSE(stopping_heuristic(dd, small, small, small, small, 2));
  set_check_invar_bddbmc_heuristic(env_, MC_INVAR_BDDBMC_SIZE);
  // The threshold is one above small + large, so that sum stays below it and large + large does
  // not, as large is at least one node bigger. Turn 7 still returns true, so the turn plays no
  // part in the size heuristic.
  set_check_invar_bddbmc_threshold(env_, bdd_size(dd, small) + bdd_size(dd, large) + 1);
  EXPECT_TRUE(stopping_heuristic(dd, small, small, small, large, 7));
  EXPECT_FALSE(stopping_heuristic(dd, small, small, large, large, 0));
}

TEST_F(InvarHeuristicsTest, SettingsRecordFollowsTheOptions) {
  McCheckInvarOpts opts;
  McCheckInvarOpts_init(&opts);
  EXPECT_FALSE(McCheckInvarOpts_is_initialized(&opts));
  set_check_invar_strategy(env_, MC_INVAR_BACKWARD);
  set_check_invar_forward_backward_heuristic(env_, MC_INVAR_FB_SMALLEST);
  set_check_invar_bddbmc_threshold(env_, 7);
  // Three options were set above; the other two fields show their defaults.
  McCheckInvarOpts_init_from_options(&opts, env_);
  EXPECT_EQ(opts.strategy, MC_INVAR_BACKWARD);
  EXPECT_EQ(opts.fb_heuristic, MC_INVAR_FB_SMALLEST);
  EXPECT_EQ(opts.bddbmc_heuristic, MC_INVAR_BDDBMC_STEPS);
  EXPECT_EQ(opts.threshold, 7);
  EXPECT_EQ(opts.bmc_length, 10) << "the default of bmc_length";
  EXPECT_TRUE(McCheckInvarOpts_is_initialized(&opts));
}

}  // namespace

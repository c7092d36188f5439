// Witnesses and counterexamples on the ring model (0 -> 1 -> 2 -> {0, 3},
// 3 -> 3): every path is checked to be an execution of the machine, and
// its length and its states are checked against what the formula asks.
#include <gtest/gtest.h>

#include "checker/core/node/NodeMgr.h"
#include "checker/tests/mc/McTestEnv.h"

namespace {

// Asks the explainer for a path from a chosen state and checks the states and transitions on it.
// run picks the start state, calls explain and stores the path in path_, from which states and
// is_execution work. A machine must be built before run, and path_ must be released before a
// second run in the same test, since run stores over it. TearDown frees whatever path is left.
class ExplainTest : public McTestEnv {
 protected:
  void TearDown() override {
    // The path holds BDDs, so it is released before the base class takes down the machine and the
    // encoders.
    if (path_ != nullptr) Mc_free_bdd_path(dd, path_);
    path_ = nullptr;
    McTestEnv::TearDown();
  }

  // A one-state path at a state of the expression.
  Node* start_at(Node* expr) {
    bdd_ptr set = bdd(expr);
    bdd_ptr state = BddEnc_pick_one_state(enc, set);
    bdd_free(dd, set);
    // The list takes over the reference to the state, and Mc_free_bdd_path releases it with the
    // path.
    return NodeMgr_cons(nm_, node_from_ptr(state), nullptr);
  }

  // Explains the formula from a state of `from`; the path (forward order)
  // is kept for the checks and released at the end. Null: no extension.
  Node* run(Node* from, Node* formula) {
    Node* start = start_at(from);
    Node* result = explain(fsm, enc, start, formula, nullptr);
    // explain puts the newest element first, so the list is reversed for is_execution, which walks
    // forward. Without an extension the start itself is kept, so states still returns one state.
    path_ = node_list_reverse(result != nullptr ? result : start);
    return result;
  }

  // Inputs sit at the odd positions: state, input, state, input, state gives three states. The
  // pointers are borrowed from path_, so they must not be freed here or used after its release.
  std::vector<bdd_ptr> states() {
    std::vector<bdd_ptr> all = path_bdds(path_);
    std::vector<bdd_ptr> out;
    for (std::size_t k = 0; k < all.size(); k += 2) out.push_back(all[k]);
    return out;
  }

  Node* path_ = nullptr;
};

TEST_F(ExplainTest, AgStopsAtAViolatingInitialState) {
  build_ring();
  // State 0 violates the formula itself, so the path needs no step.
  run(s_is(0), u1(AG, neg(s_is(0))));
  ASSERT_EQ(states().size(), 1u);
  EXPECT_TRUE(state_satisfies(states()[0], s_is(0)));
}

TEST_F(ExplainTest, AgEndsAtTheFirstViolationOnAShortestPath) {
  build_ring();
  ASSERT_NE(run(s_is(0), u1(AG, neg(s_is(3)))), nullptr);
  EXPECT_TRUE(is_execution(path_));
  const std::vector<bdd_ptr> st = states();
  ASSERT_EQ(st.size(), 4u) << "three steps to the sink";
  // The path is 0, 1, 2, 3, and only its last state may be the sink; an earlier one would mean it
  // ran on past the violation.
  for (std::size_t k = 0; k + 1 < st.size(); ++k) EXPECT_FALSE(state_satisfies(st[k], s_is(3)));
  EXPECT_TRUE(state_satisfies(st.back(), s_is(3)));
}

TEST_F(ExplainTest, AxGivesOneStepToAViolatingSuccessor) {
  build_ring();
  ASSERT_NE(run(s_is(2), u1(AX, s_is(0))), nullptr);
  EXPECT_TRUE(is_execution(path_));
  ASSERT_EQ(states().size(), 2u);
  // State 2 steps to 0 or 3, and only 3 violates s = 0, so the successor is fixed.
  EXPECT_TRUE(state_satisfies(states()[1], s_is(3)));
}

TEST_F(ExplainTest, NegatedEfReachesTheTargetInExactlyItsDistance) {
  build_ring();
  // A counterexample to !EF s = 2 is a witness of EF s = 2, here 0, 1, 2.
  ASSERT_NE(run(s_is(0), neg(u1(EF, s_is(2)))), nullptr);
  EXPECT_TRUE(is_execution(path_));
  ASSERT_EQ(states().size(), 3u);
  EXPECT_TRUE(state_satisfies(states().back(), s_is(2)));
}

TEST_F(ExplainTest, AfGivesALassoAvoidingTheTarget) {
  build_ring();
  ASSERT_NE(run(s_is(0), u1(AF, s_is(3))), nullptr);
  EXPECT_TRUE(is_execution(path_));
  const std::vector<bdd_ptr> st = states();
  ASSERT_GE(st.size(), 2u);
  bool closes = false;
  // States are canonical BDDs, so comparing pointers finds the repeat, as in 0, 1, 2, 0. The last
  // state is left out of the search because it would match itself.
  for (std::size_t k = 0; k + 1 < st.size(); ++k) closes = closes || st[k] == st.back();
  EXPECT_TRUE(closes) << "the last state repeats an earlier one";
  for (bdd_ptr state : st) EXPECT_FALSE(state_satisfies(state, s_is(3)));
}

TEST_F(ExplainTest, FairLassoMeetsEveryJusticeConstraint) {
  declare_ring(/*with_input=*/true);
  build_fair_ring({{s_is(2), s_is(1)}, {}}, /*with_input=*/true);
  ASSERT_NE(run(s_is(0), u1(EG, neg(s_is(3)))), nullptr);
  EXPECT_TRUE(is_execution(path_));
  const std::vector<bdd_ptr> st = states();
  // The value st.size() stands for no cycle found. The last match wins, which gives the shortest
  // closing segment, and both constraints must be met inside it; visits in the prefix do not
  // count.
  std::size_t loop = st.size();
  for (std::size_t k = 0; k + 1 < st.size(); ++k) {
    if (st[k] == st.back()) loop = k;
  }
  ASSERT_LT(loop, st.size()) << "no cycle";
  bool meets1 = false;
  bool meets2 = false;
  for (std::size_t k = loop; k < st.size(); ++k) {
    meets1 = meets1 || state_satisfies(st[k], s_is(1));
    meets2 = meets2 || state_satisfies(st[k], s_is(2));
  }
  EXPECT_TRUE(meets1 && meets2);
}

TEST_F(ExplainTest, EgOutsideTheEgSetIsNoExtension) {
  build_ring();
  // State 3 already violates s != 3, so no path that keeps the formula can start there.
  EXPECT_EQ(run(s_is(3), u1(EG, neg(s_is(3)))), nullptr);
}

TEST_F(ExplainTest, EbgSkipsThePrefixAndKeepsTheWindow) {
  // EBG 2..4 (s != 1) from 0: 0, 1, 2, 3, 3 - the prefix passes s = 1.
  build_ring();
  ASSERT_NE(run(s_is(0), bounded(EBG, neg(s_is(1)), 2, 4)), nullptr);
  EXPECT_TRUE(is_execution(path_));
  const std::vector<bdd_ptr> st = states();
  // Steps 0 to 4 make five states. After 2 the path has to take the sink: going back to 0 would
  // put 1 at step 4, inside the window.
  ASSERT_EQ(st.size(), 5u);
  EXPECT_TRUE(state_satisfies(st[1], s_is(1)));
  for (std::size_t k = 2; k < st.size(); ++k) EXPECT_FALSE(state_satisfies(st[k], s_is(1)));
}

TEST_F(ExplainTest, BoundedReachabilityWithinTheWindow) {
  build_ring();
  ASSERT_NE(run(s_is(0), bounded(EBF, s_is(2), 1, 3)), nullptr);
  EXPECT_TRUE(is_execution(path_));
  const std::vector<bdd_ptr> st = states();
  // The target is met at step 2, inside 1..3, and the path ends there instead of filling the
  // window.
  ASSERT_EQ(st.size(), 3u);
  EXPECT_TRUE(state_satisfies(st.back(), s_is(2)));
  // Out of reach: s = 2 is two steps away, not one.
  Mc_free_bdd_path(dd, path_);
  // Cleared so that TearDown cannot free the released path again if run stops before storing a new
  // one.
  path_ = nullptr;
  EXPECT_EQ(run(s_is(0), bounded(EBF, s_is(2), 0, 1)), nullptr);
}

TEST_F(ExplainTest, ConjunctionOfAtomsIsNotExtended) {
  build_ring();
  // Both sides are already true at 0, and plain state conditions need no steps to show it.
  EXPECT_EQ(run(s_is(0), conj(s_in({0, 1}), s_in({0, 2}))), nullptr);
  ASSERT_EQ(states().size(), 1u);
}

TEST_F(ExplainTest, ConjunctionWithOneTemporalSideFollowsIt) {
  build_ring();
  ASSERT_NE(run(s_is(0), conj(s_is(0), u1(EX, s_is(1)))), nullptr);
  EXPECT_TRUE(is_execution(path_));
  ASSERT_EQ(states().size(), 2u);
  EXPECT_TRUE(state_satisfies(states()[1], s_is(1)));
}

TEST_F(ExplainTest, UnreachableStateOnAWitnessIsAnInternalError) {
  // 0 -> 1 -> 2 -> 0, and the unreachable 3 -> 4 -> 0. A witness of
  // E [TRUE U s = 1] from 3 passes through the unreachable 4.
  s = state(model, "s", range_type(0, 4));
  Node* trans = conj(conj(conj(implies(s_is(0), next_is(1)), implies(s_is(1), next_is(2))),
                          conj(implies(s_is(2), next_is(0)), implies(s_is(3), next_is(4)))),
                     implies(s_is(4), next_is(0)));
  set_use_reachable_states(env_);
  build_fsm(s_is(0), T(), trans);
  Node* start = start_at(s_is(3));
  // Stored before the call, because an error leaves the lambda without a result and TearDown must
  // still find the start to free.
  path_ = start;
  const bool completed = ErrorMgr_catch(errmgr_, [&] {
    bdd_ptr f = bdd(T());
    bdd_ptr g = bdd(s_is(1));
    Node* p = eu_explain(fsm, enc, start, f, g);
    bdd_free(dd, f);
    bdd_free(dd, g);
    if (p != nullptr) path_ = p;
  });
  EXPECT_FALSE(completed);
  const std::string err = err_text();
  EXPECT_NE(err.find("Error: The following state is not reachable:\n"), std::string::npos);
  EXPECT_NE(err.find("eu_explain: state not reachable"), std::string::npos);
}

TEST_F(ExplainTest, ShortestPathToStatesStartsInAnInitialState) {
  build_ring();
  bdd_ptr sink = bdd(s_is(3));
  // This path comes in forward order already, so it is not reversed as in run.
  path_ = Mc_shortest_path_to_states(fsm, sink);
  bdd_free(dd, sink);
  ASSERT_NE(path_, nullptr);
  EXPECT_TRUE(is_execution(path_));
  const std::vector<bdd_ptr> st = states();
  ASSERT_EQ(st.size(), 4u);
  EXPECT_TRUE(state_satisfies(st.front(), s_is(0)));
  EXPECT_TRUE(state_satisfies(st.back(), s_is(3)));
}

}  // namespace

// Invariant checking on two small machines: the ring with a reachable sink
// (0 -> 1 -> 2 -> {0, 3}, 3 -> 3) and the cut ring whose 3 is unreachable
// (0 -> 1 -> 2 -> 0, 3 -> 0). Every strategy, the reachable-states cache
// the search leaves behind, the answers taken from that cache, the bug in
// an initial state, an explicit reachable set, and the BDD-BMC hand-over without a BE model.
#include <gtest/gtest.h>

#include "checker/core/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/tests/mc/McTestEnv.h"

namespace {

// Runs check_invariant with different strategies and settings and checks the verdict, the trace
// length and the reachable states left in the machine. A test builds a machine, wraps an
// expression with invariant, which attaches the current fsm to the property, and passes the
// property to check. The tests that loop over strategies call rebuild_fsm in between, because a
// forward search leaves layers from which later checks can answer. Properties, traces and the
// symbol list stay in the fixture until TearDown.
class InvarCheckTest : public McTestEnv {
 protected:
  void TearDown() override {
    // Properties, traces and symbols go before the base class takes down the environment they were
    // made in.
    for (Prop* p : props_) Prop_destroy(p);
    for (Trace* t : traces_) Trace_destroy(t);
    if (symbols_ != nullptr) NodeSeq_destroy(symbols_);
    McTestEnv::TearDown();
  }

  void build_cut_ring() {
    declare_ring();
    // No transition leads into 3, yet every state has a successor, so !(s = 3) holds on all runs
    // from 0.
    Node* trans = conj(conj(implies(s_is(0), next_is(1)), implies(s_is(1), next_is(2))),
                       conj(implies(s_is(2), next_is(0)), implies(s_is(3), next_is(0))));
    build_fsm(s_is(0), T(), trans);
  }

  Prop* invariant(Node* expr) {
    Prop* p = Prop_create_with_type(env_, expr, Prop_Invar);
    // The property gets the machine that is current now, so it has to be created after any
    // rebuild_fsm.
    Prop_set_bdd_fsm(p, fsm);
    props_.push_back(p);
    return p;
  }

  NodeSeq* symbols() {
    // Made on first use, because s is null until the ring is declared.
    if (symbols_ == nullptr) symbols_ = NodeSeq_create_from_list(list({s}));
    return symbols_;
  }

  // Checks silently; returns the counterexample (kept until the end).
  Trace* check(Prop* p, int strategy) {
    Trace* trace = nullptr;
    check_invariant(env_, p, strategy, &trace, /*silent=*/true, symbols());
    // The trace stays null when there is no counterexample, so only real ones are kept for
    // TearDown to destroy.
    if (trace != nullptr) traces_.push_back(trace);
    return trace;
  }

  int cached_layers(bool* complete) {
    // Reads the machine of the property created last, so at least one must exist. Only the count
    // and the flag are asked for, not the layers themselves.
    int n = 0;
    *complete = BddFsm_get_cached_reachable_states(Prop_get_bdd_fsm(props_.back()), nullptr, &n);
    return n;
  }

  std::vector<Prop*> props_;
  std::vector<Trace*> traces_;
  NodeSeq* symbols_ = nullptr;
};

// Pairs a strategy with the forward-backward heuristic to set before it. Each row names a
// heuristic, so none depends on what the row before it left in the options.
struct StrategyCase {
  const char* label;
  int strategy;
  int heuristic;
};

const StrategyCase kStrategies[] = {
    {"forward", MC_INVAR_FORWARD, MC_INVAR_FB_ZIGZAG},
    {"backward", MC_INVAR_BACKWARD, MC_INVAR_FB_ZIGZAG},
    {"forward-backward zigzag", MC_INVAR_FORWARD_BACKWARD, MC_INVAR_FB_ZIGZAG},
    {"forward-backward smallest", MC_INVAR_FORWARD_BACKWARD, MC_INVAR_FB_SMALLEST},
};

TEST_F(InvarCheckTest, EveryStrategyFindsTheShortestCounterexample) {
  build_ring();
  for (const StrategyCase& c : kStrategies) {
    SCOPED_TRACE(c.label);
    set_check_invar_forward_backward_heuristic(env_, c.heuristic);
    // A fresh machine per row makes each strategy search for itself instead of reading the layers
    // cached by an earlier forward run.
    rebuild_fsm();
    Prop* p = invariant(neg(s_is(3)));
    Trace* trace = check(p, c.strategy);
    EXPECT_EQ(Prop_get_status(p), Prop_False);
    ASSERT_NE(trace, nullptr);
    // The length counts steps, not states: 0, 1, 2, 3 has four states and length 3.
    EXPECT_EQ(Trace_get_length(trace), 3);
    EXPECT_STREQ(Trace_get_desc(trace), "AG alpha Counterexample");
  }
}

TEST_F(InvarCheckTest, EveryStrategyProvesATrueInvariant) {
  build_cut_ring();
  for (const StrategyCase& c : kStrategies) {
    SCOPED_TRACE(c.label);
    set_check_invar_forward_backward_heuristic(env_, c.heuristic);
    rebuild_fsm();
    Prop* p = invariant(neg(s_is(3)));
    EXPECT_EQ(check(p, c.strategy), nullptr);
    EXPECT_EQ(Prop_get_status(p), Prop_True);
  }
}

TEST_F(InvarCheckTest, ForwardSearchCachesItsLayers) {
  build_cut_ring();
  Prop* p = invariant(neg(s_is(3)));
  check(p, MC_INVAR_FORWARD);
  bool complete = false;
  // The search meets 0, then 1, then 2. The next step leads back to 0 and brings nothing new, so
  // the fourth layer is empty, which shows that the set is complete.
  EXPECT_EQ(cached_layers(&complete), 4) << "three steps and the empty frontier";
  EXPECT_TRUE(complete);

  // A complete cache answers at once, and finds the shortest bug by binary
  // search over its layers.
  Prop* holds = invariant(s_in({0, 1, 2}));
  check(holds, MC_INVAR_FORWARD);
  EXPECT_EQ(Prop_get_status(holds), Prop_True);
  Prop* fails = invariant(neg(s_is(2)));
  Trace* trace = check(fails, MC_INVAR_FORWARD);
  EXPECT_EQ(Prop_get_status(fails), Prop_False);
  ASSERT_NE(trace, nullptr);
  // State 2 is first met two steps from the initial state, so the binary search has to settle on
  // the third layer.
  EXPECT_EQ(Trace_get_length(trace), 2);
}

TEST_F(InvarCheckTest, BugInAnInitialStateCachesOneIncompleteLayer) {
  build_cut_ring();
  Prop* p = invariant(neg(s_is(0)));
  Trace* trace = check(p, MC_INVAR_FORWARD);
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(Trace_get_length(trace), 0);
  // Starts as true, so the check below shows that the call really cleared it.
  bool complete = true;
  // The search stops at the initial states before taking a step, so it cannot tell whether more
  // states are reachable.
  EXPECT_EQ(cached_layers(&complete), 1);
  EXPECT_FALSE(complete);
}

TEST_F(InvarCheckTest, BackwardSearchLeavesTheCacheAlone) {
  build_ring();
  Prop* p = invariant(neg(s_is(3)));
  check(p, MC_INVAR_BACKWARD);
  bool complete = true;
  EXPECT_LE(cached_layers(&complete), 0) << "no layers cached";
}

TEST_F(InvarCheckTest, ImpliedByTheInvariantHoldsAtOnce) {
  declare_ring();
  // The transitions still allow 2 to 3, but the invariant of the machine rules that state out, and
  // it is the very property checked below.
  build_fsm(s_is(0), neg(s_is(3)), ring_trans(false));
  Prop* p = invariant(neg(s_is(3)));
  EXPECT_EQ(check(p, MC_INVAR_BACKWARD), nullptr);
  EXPECT_EQ(Prop_get_status(p), Prop_True);
}

TEST_F(InvarCheckTest, ExplicitReachableSetAnswersWithoutTrace) {
  build_ring();
  Prop* p = invariant(neg(s_is(3)));
  // The ring can in fact reach 3. The set given here leaves it out, and the verdict true shows
  // that the check goes by this set and not by a new search.
  bdd_ptr reach = bdd(s_in({0, 1, 2}));
  BddFsm_set_reachable_states(Prop_get_bdd_fsm(p), reach);
  bdd_free(dd, reach);
  check_invariant(env_, p, MC_INVAR_FORWARD, nullptr, /*silent=*/false, symbols());
  EXPECT_EQ(Prop_get_status(p), Prop_True);
  EXPECT_EQ(out_text(), "-- invariant !(s = 3)  is true\n");

  Prop* q = invariant(neg(s_is(2)));
  bdd_ptr reach2 = bdd(s_in({0, 1, 2}));
  BddFsm_set_reachable_states(Prop_get_bdd_fsm(q), reach2);
  bdd_free(dd, reach2);
  // A plain set holds no distances from the initial states, so there is a verdict but no path to
  // print. out_text returns only what was printed since its last call, so the first verdict does
  // not show up again.
  check_invariant(env_, q, MC_INVAR_FORWARD, nullptr, /*silent=*/false, symbols());
  EXPECT_EQ(Prop_get_status(q), Prop_False);
  EXPECT_EQ(out_text(),
            "-- invariant !(s = 2)  is false\n"
            "-- Cannot build counter-example. Layers informations are not available\n");
}

TEST_F(InvarCheckTest, BddBmcHandOverWithoutBeModelReportsThatBmcCannotRun) {
  build_ring();
  set_check_invar_bddbmc_heuristic(env_, MC_INVAR_BDDBMC_STEPS);
  // By steps, the BDD phase goes on while the turn is below the threshold, so 0 hands over to BMC
  // at the first test.
  set_check_invar_bddbmc_threshold(env_, 0);
  Prop* p = invariant(neg(s_is(3)));
  const bool completed = ErrorMgr_catch(errmgr_, [&] { check(p, MC_INVAR_BDD_BMC); });
  EXPECT_FALSE(completed);
  EXPECT_NE(err_text().find("Error in BMC check!"), std::string::npos);
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
}

TEST_F(InvarCheckTest, SilentCheckWithoutDestinationRestoresCounterexamples) {
  build_ring();
  // Both starting values are tried, because a check that left the option always on or always off
  // would still pass with one of them.
  for (bool was_set : {true, false}) {
    SCOPED_TRACE(was_set ? "set" : "unset");
    if (was_set) {
      set_counter_examples(env_);
    } else {
      unset_counter_examples(env_);
    }
    Prop* p = invariant(neg(s_is(3)));
    Mc_CheckInvarSilently(env_, p, nullptr);
    EXPECT_EQ(Prop_get_status(p), Prop_False);
    EXPECT_EQ(Prop_get_trace(p), 0) << "no trace without a destination";
    EXPECT_EQ(get_counter_examples(env_), was_set);
  }
  EXPECT_EQ(out_text(), "");
}

}  // namespace

namespace {

using InvarCheckDeathTest = InvarCheckTest;

TEST_F(InvarCheckDeathTest, UnknownStrategyEndsTheProcess) {
  build_ring();
  Prop* p = invariant(neg(s_is(3)));
  // EXPECT_EXIT runs the call in a child process and matches its exit code and error output. The
  // pattern leaves the line number open, so edits to the checker do not break it.
  EXPECT_EXIT(check_invariant(env_, p, 7, nullptr, true, symbols()), ::testing::ExitedWithCode(4),
              "core/mc/mcInvar:[0-9]+:check_invariant: reached invalid code");
}

}  // namespace

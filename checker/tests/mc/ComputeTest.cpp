// MIN and MAX of COMPUTE formulae on the ring model (0 -> 1 -> 2 -> {0, 3},
// 3 -> 3), with the two special results and their warnings.
#include <gtest/gtest.h>

#include "checker/tests/mc/McTestEnv.h"

namespace {

class ComputeTest : public McTestEnv {
 protected:
  // The type becomes the operator of the node, so one helper serves both MINU and MAXU.
  int compute(int type, Node* a, Node* b) { return eval_compute(fsm, enc, op(type, a, b), nullptr); }
};

TEST_F(ComputeTest, MinAndMaxOnTheRing) {
  build_ring();
  struct Case {
    const char* label;
    int type;
    Node* a;
    Node* b;
    int expected;
  };
  // The shortest way from 0 to 3 is 0, 1, 2, 3, hence 3 steps; the longest is unbounded, because
  // 0, 1, 2 can repeat forever. From {0, 1} to 2 the nearer start, 1, decides, giving 1.
  const Case cases[] = {
      {"MIN shortest path", MINU, s_is(0), s_is(3), 3},
      {"MIN of a set with itself", MINU, s_is(0), s_is(0), 0},
      {"MIN of an unreachable target", MINU, s_is(3), s_is(0), MC_COMPUTE_INFINITY},
      {"MIN from nowhere", MINU, F(), s_is(3), MC_COMPUTE_INFINITY},
      {"MIN from a set", MINU, s_in({0, 1}), s_is(2), 1},
      {"MAX with a cycle avoiding the target", MAXU, s_is(0), s_is(3), MC_COMPUTE_INFINITY},
      {"MAX one step", MAXU, s_is(1), s_is(2), 1},
      {"MAX two steps", MAXU, s_is(0), s_is(2), 2},
      {"MAX of a set with itself", MAXU, s_is(2), s_is(2), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(compute(c.type, c.a, c.b), c.expected);
  }
  // Infinite results are ordinary answers and leave no warning, even for MIN from an empty set.
  EXPECT_EQ(err_text(), "");
}

TEST_F(ComputeTest, ContextsAreSkipped) {
  build_ring();
  Node* formula = op(CONTEXT, nullptr, op(MINU, s_is(0), s_is(2)));
  EXPECT_EQ(eval_compute(fsm, enc, formula, nullptr), 2);
}

TEST_F(ComputeTest, MaxWithEmptySetsIsUndefined) {
  build_ring();
  // Unlike MIN, which gives infinity for an empty start set, MAX gives the undefined result. The
  // exact comparisons need err_text to be read after each call, since the second expects only its
  // own warning.
  EXPECT_EQ(compute(MAXU, F(), s_is(2)), MC_COMPUTE_UNDEFINED);
  EXPECT_EQ(err_text(), "Warning: in COMPUTE initial state is empty\n");
  EXPECT_EQ(compute(MAXU, s_is(0), F()), MC_COMPUTE_UNDEFINED);
  EXPECT_EQ(err_text(), "Warning: in COMPUTE final state is empty\n");
}

TEST_F(ComputeTest, MaxWithoutFairStatesWarnsAndIsZero) {
  declare_ring();
  // A fair run would have to visit both 1 and 3 infinitely often, but 3 only loops to itself, so
  // no state is fair.
  build_fair_ring({{s_is(1), s_is(3)}, {}});
  EXPECT_EQ(compute(MAXU, s_is(0), s_is(3)), 0);
  EXPECT_EQ(err_text(), "Warning: fair states are empty. Check FSM totality with check_fsm.\n");
}

TEST_F(ComputeTest, MinIgnoresUnfairTargets) {
  // Only runs through s = 1 infinitely often are fair: the sink is not.
  declare_ring();
  build_fair_ring({{s_is(1)}, {}});
  // State 3 is three steps away, but no run leaves it to pass 1 again, so it doesn't count as a
  // target. State 2 lies on the fair cycle and keeps its distance of 2.
  EXPECT_EQ(compute(MINU, s_is(0), s_is(3)), MC_COMPUTE_INFINITY);
  EXPECT_EQ(compute(MINU, s_is(0), s_is(2)), 2);
}

TEST_F(ComputeTest, MalformedFormulaeAreInternalErrors) {
  build_ring();
  struct Case {
    Node* formula;
    const char* message;
  };
  // A null formula is caught at the entry, whereas a null beneath a context is reported by the
  // recursive step.
  const Case cases[] = {
      {nullptr, "eval_compute: n = NIL"},
      {op(CONTEXT, nullptr, nullptr), "eval_compute_recur: n = NIL"},
      {op(AND, s_is(0), s_is(1)), "eval_compute: type = 168"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The catch returns false when the call raises an error instead of finishing.
    const bool completed =
        ErrorMgr_catch(errmgr_, [&] { eval_compute(fsm, enc, c.formula, nullptr); });
    EXPECT_FALSE(completed);
    EXPECT_NE(err_text().find(c.message), std::string::npos);
  }
}

}  // namespace

// CTL evaluation on the ring model: every operator, true and false, with
// and without fairness constraints. The expected sets are worked out by hand
// on the ring 0 -> 1 -> 2 -> {0, 3}, 3 -> 3.
#include <gtest/gtest.h>

#include "checker/tests/mc/McTestEnv.h"

namespace {

// Compares the set of states the CTL evaluator returns for a formula with a set written out by
// value. A test first builds a variant of the ring, because the node helpers read the declared
// variable s and the evaluator reads the machine held by the fixture. Rows of label, formula and
// expected set then go to check_all, which hands each pair to evaluates_to. The tests vary the
// fairness constraints, the input and the use of reachable states, so the same operator can have
// different answers on different machines.
struct CtlCase {
  const char* label;
  Node* formula;
  Node* expected;
};

class CtlEvalTest : public McTestEnv {
 protected:
  void check_all(const std::vector<CtlCase>& cases) {
    for (const CtlCase& c : cases) {
      // All rows fail on the same source line, so the label is what tells them apart. EXPECT lets
      // the remaining rows run after a failure.
      SCOPED_TRACE(c.label);
      EXPECT_TRUE(evaluates_to(c.formula, c.expected));
    }
  }
};

TEST_F(CtlEvalTest, EveryOperatorWithoutFairness) {
  build_ring();
  Node* at2 = s_is(2);
  Node* at3 = s_is(3);
  Node* below2 = s_in({0, 1});
  // The bounded rows count steps from the state itself, which is step 0. EBF 1..2 of s = 2 holds
  // at 0 (two steps) and at 1 (one step), but not at 2, whose next two states are 0, 1 or 3, 3. An
  // empty range such as 3..2 gives FALSE for EBF and ABF and TRUE for EBG and ABG, like a
  // disjunction or conjunction over no steps. A lower bound of -1 makes EBF FALSE; it is not
  // raised to 0, which would give 0, 1 and 2.
  check_all({
      {"EX true", u1(EX, at3), s_in({2, 3})},
      {"EX back into the cycle", u1(EX, s_is(0)), s_is(2)},
      {"AX true only at the sink", u1(AX, at3), at3},
      {"AX of a choice", u1(AX, s_in({0, 3})), s_in({2, 3})},
      {"EF", u1(EF, at3), T()},
      {"AF only at the sink", u1(AF, at3), at3},
      {"AF around the cycle", u1(AF, s_in({1, 3})), T()},
      {"EG on the cycle", u1(EG, neg(at3)), s_in({0, 1, 2})},
      {"EG without a cycle", u1(EG, s_in({0, 1})), F()},
      {"EG TRUE is the fair states", u1(EG, T()), T()},
      {"AG false everywhere", u1(AG, neg(at3)), F()},
      {"AG at the sink", u1(AG, at3), at3},
      {"EU", op(EU, below2, at2), s_in({0, 1, 2})},
      {"AU true", op(AU, below2, at2), s_in({0, 1, 2})},
      {"AU false on the cycle", op(AU, s_in({0, 1, 2}), at3), at3},
      {"EBF within the window", bounded(EBF, at2, 1, 2), s_in({0, 1})},
      {"EBG", bounded(EBG, below2, 0, 1), s_is(0)},
      {"ABF", bounded(ABF, at2, 1, 2), s_in({0, 1})},
      {"ABG", bounded(ABG, neg(at3), 0, 1), s_in({0, 1})},
      {"EBU", bounded_until(EBU, below2, at2, 1, 2), s_in({0, 1})},
      {"ABU", bounded_until(ABU, below2, at2, 1, 2), s_in({0, 1})},
      {"EBG 0..0 is the operand", bounded(EBG, at2, 0, 0), at2},
      {"EBF 0..0 is the operand", bounded(EBF, at2, 0, 0), at2},
      {"EBF empty range", bounded(EBF, at2, 3, 2), F()},
      {"EBG empty range", bounded(EBG, at2, 3, 2), T()},
      {"ABF empty range", bounded(ABF, at2, 3, 2), F()},
      {"ABG empty range", bounded(ABG, at2, 3, 2), T()},
      {"EBF negative lower bound", bounded(EBF, at2, -1, 2), F()},
      {"IMPLIES", op(IMPLIES, u1(EX, at3), at2), s_in({0, 1, 2})},
      {"IFF", op(IFF, at2, u1(EX, at3)), s_in({0, 1, 2})},
      {"XOR", op(XOR, at2, u1(EX, at3)), at3},
      {"XNOR", op(XNOR, at2, u1(EX, at3)), s_in({0, 1, 2})},
      {"OR", op(OR, u1(AX, at3), s_is(0)), s_in({0, 3})},
      {"AND", op(AND, u1(EF, at3), u1(EX, at2)), s_is(1)},
      {"NOT", neg(u1(EX, at3)), below2},
      {"CONTEXT", op(CONTEXT, nullptr, u1(EX, at3)), s_in({2, 3})},
  });
}

TEST_F(CtlEvalTest, NullFormulaIsTrue) {
  build_ring();
  EXPECT_TRUE(evaluates_to(nullptr, T()));
}

TEST_F(CtlEvalTest, JusticeExcludesTheSink) {
  // Fair runs visit s = 1 infinitely often: the sink is not fair, so every
  // universal formula holds there vacuously and nothing reaches it fairly.
  declare_ring();
  // The sink only loops on 3 and never sees s = 1, which leaves 0, 1 and 2 fair. AX s = 3 fails at
  // 2, whose one fair successor is 0, and holds at 3, which has no fair successor. EG over 0 and 2
  // is empty because the only cycle passes through 1.
  build_fair_ring({{s_is(1)}, {}});
  Node* at3 = s_is(3);
  check_all({
      {"EG TRUE", u1(EG, T()), s_in({0, 1, 2})},
      {"EF of an unfair state", u1(EF, at3), F()},
      {"EX of an unfair state", u1(EX, at3), F()},
      {"AG holds vacuously", u1(AG, neg(at3)), T()},
      {"AX", u1(AX, at3), at3},
      {"AF", u1(AF, at3), at3},
      {"fair EG on the cycle", u1(EG, s_in({0, 1, 2})), s_in({0, 1, 2})},
      {"fair EG missing the constraint", u1(EG, s_in({0, 2})), F()},
      {"EU towards a fair state", op(EU, s_in({0, 1}), s_is(2)), s_in({0, 1, 2})},
  });
}

TEST_F(CtlEvalTest, JusticeForcesTheSink) {
  declare_ring();
  // Only runs that end up in the sink are fair now. Every state can reach it, so EG TRUE covers
  // all four, while staying on 0, 1, 2 forever breaks the constraint, and AF s = 3 holds
  // everywhere.
  build_fair_ring({{s_is(3)}, {}});
  check_all({
      {"EG avoiding the constraint", u1(EG, neg(s_is(3))), F()},
      {"AF", u1(AF, s_is(3)), T()},
      {"EG TRUE", u1(EG, T()), T()},
  });
}

TEST_F(CtlEvalTest, UnsatisfiableFairnessLeavesNoFairState) {
  declare_ring();
  // No run can visit both 1 and 3 infinitely often, since 3 is never left. With no fair state,
  // existential formulas are FALSE and universal ones TRUE, even AF FALSE.
  build_fair_ring({{s_is(1), s_is(3)}, {}});
  check_all({
      {"EG TRUE", u1(EG, T()), F()},
      {"AF FALSE is vacuous", u1(AF, F()), T()},
      {"EF TRUE", u1(EF, T()), F()},
  });
}

TEST_F(CtlEvalTest, CompassionTakesNoPartInCtl) {
  // The fair states of CTL come from the justice constraints only: the
  // compassion (TRUE, s = 1), which would exclude the sink, changes nothing.
  declare_ring();
  build_fair_ring({{}, {{T(), s_is(1)}}});
  check_all({
      {"EG TRUE", u1(EG, T()), T()},
      {"EF of the sink", u1(EF, s_is(3)), T()},
      {"AF of the sink", u1(AF, s_is(3)), s_is(3)},
  });
}

TEST_F(CtlEvalTest, FairEgOverInputs) {
  // With the input deciding at s = 2, staying on the cycle is a choice.
  declare_ring(/*with_input=*/true);
  // The expected s = 2 covers both values of i, because the result is a set of states. At 2, i
  // leads to the unfair 3 and !i to 0, so AX s = 0 looks at 0 alone and holds.
  build_fair_ring({{s_is(1)}, {}}, /*with_input=*/true);
  check_all({
      {"EG on the cycle", u1(EG, s_in({0, 1, 2})), s_in({0, 1, 2})},
      {"EX needs the input", u1(EX, s_is(0)), s_is(2)},
      {"AX with the unfair branch ignored", u1(AX, s_is(0)), s_in({2, 3})},
  });
}

TEST_F(CtlEvalTest, ReachableStatesRestrictTheResults) {
  // 0 -> 1 -> 2 -> 0, and the unreachable 3 -> 0.
  declare_ring(false);
  Node* trans = conj(conj(implies(s_is(0), next_is(1)), implies(s_is(1), next_is(2))),
                     conj(implies(s_is(2), next_is(0)), implies(s_is(3), next_is(0))));
  // The option is changed before each build. State 3 steps to 0 but nothing steps to 3, so it
  // belongs to EX s = 0 only while unreachable states count.
  unset_use_reachable_states(env_);  // on by default
  build_fsm(s_is(0), T(), trans);
  EXPECT_TRUE(evaluates_to(u1(EX, s_is(0)), s_in({2, 3})));
  EXPECT_TRUE(evaluates_to(u1(EF, s_is(0)), T()));
  // build_fsm stores over fsm without freeing it, so the old machine has to go first.
  BddFsm_destroy(fsm);  // the fair states are cached: a fresh machine
  fsm = nullptr;
  set_use_reachable_states(env_);
  build_fsm(s_is(0), T(), trans);
  EXPECT_TRUE(evaluates_to(u1(EX, s_is(0)), s_is(2)));
  EXPECT_TRUE(evaluates_to(u1(EF, s_is(0)), s_in({0, 1, 2})));
}

TEST_F(CtlEvalTest, NonConstantBoundIsAnError) {
  build_ring();
  Node* formula = op(EBF, s_is(2), op(TWODOTS, num(0), s));
  // The upper bound is the variable s, not a number. ErrorMgr_catch returns false when the
  // evaluation raises an error, and then bdd_free is not reached because there is no result.
  const bool completed = ErrorMgr_catch(errmgr_, [&] {
    bdd_free(dd, eval_ctl_spec(fsm, enc, formula, nullptr));
  });
  EXPECT_FALSE(completed);
  EXPECT_NE(err_text().find("BddEnc_eval_num: numeric constant required"), std::string::npos);
}

TEST_F(CtlEvalTest, FormulaListsHoldOneBddPerElement) {
  build_ring();
  Node* formulas = list({u1(EX, s_is(3)), s_is(0)});
  Node* evaluated = eval_formula_list(fsm, enc, formulas, nullptr);
  ASSERT_NE(evaluated, nullptr);
  ASSERT_EQ(node_get_type(evaluated), CONS);
  // Each list element is itself a node whose car holds the BDD, hence the double car.
  bdd_ptr first = node_to_ptr<dd::Node>(car(car(evaluated)));
  bdd_ptr want = bdd(s_in({2, 3}));
  // BDDs of one manager are canonical, so equal sets are the same pointer.
  EXPECT_EQ(first, want);
  bdd_free(dd, want);
  // This releases the BDDs along with the list, so first is neither freed on its own nor used
  // afterwards.
  free_formula_list(dd, evaluated);
  EXPECT_EQ(eval_formula_list(fsm, enc, nullptr, nullptr), nullptr);
}

}  // namespace

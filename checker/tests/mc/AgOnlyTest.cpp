// Which formulae the AG-only search accepts, and the AG-only search on the
// ring model.
#include <gtest/gtest.h>

#include "checker/tests/mc/McTestEnv.h"

namespace {

class AgOnlyTest : public McTestEnv {};

// No ring is built here: the formulae are only inspected, never checked on a model.
TEST_F(AgOnlyTest, RecognisesFormulaeWithAtMostOneAg) {
  Node* p = atom("p");
  Node* q = atom("q");
  struct Case {
    const char* label;
    Node* formula;
    bool accepted;
  };
  // One AG passes even under NOT, OR or a context, and so does no AG at all. Two are refused
  // whether side by side or nested, and EF, EU or AX is refused even where no AG occurs.
  const Case cases[] = {
      {"AG p", op(AG, p), true},
      {"p alone", p, true},
      {"NULL", nullptr, true},
      {"AG under a context", op(CONTEXT, atom("m"), op(AG, p)), true},
      {"a conjunct beside AG", op(AND, op(AG, p), q), true},
      {"negated AG", op(NOT, op(AG, p)), true},
      {"AG p | q", op(OR, op(AG, p), q), true},
      {"two AG", op(AND, op(AG, p), op(AG, q)), false},
      {"nested AG", op(AG, op(AG, p)), false},
      {"EF", op(EF, p), false},
      {"AF inside AG", op(AG, op(AF, p)), false},
      {"EU", op(EU, p, q), false},
      {"AX", op(IMPLIES, p, op(AX, q)), false},
      {"ABG", op(ABG, p, op(TWODOTS, num(0), num(1))), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Reset for each formula, so that nothing counted in one case reaches the next.
    int counter = 0;
    EXPECT_EQ(mc_is_ag_only_formula(c.formula, &counter), c.accepted);
  }
}

TEST_F(AgOnlyTest, HoldsWithoutTrace) {
  build_ring();
  Trace* trace = nullptr;
  // Two AG conjuncts, a shape the table above refuses, yet the search called directly still
  // decides it. Both hold, as the ring has no state outside 0 to 3.
  Node* formula = op(AND, op(AG, s_in({0, 1, 2, 3})), op(CONTEXT, nullptr, op(AG, T())));
  EXPECT_TRUE(mc_check_ag_only(fsm, enc, nullptr, formula, nullptr, nullptr, &trace));
  EXPECT_EQ(trace, nullptr);
}

TEST_F(AgOnlyTest, FalseWithoutCounterexamplesBuildsNoTrace) {
  build_ring();
  unset_counter_examples(env_);
  Trace* trace = nullptr;
  EXPECT_FALSE(mc_check_ag_only(fsm, enc, nullptr, op(AG, neg(s_is(3))), nullptr, nullptr, &trace));
  EXPECT_EQ(trace, nullptr);
}

TEST_F(AgOnlyTest, ReachableStatesAreUsedWhateverTheOption) {
  // 3 is unreachable: AG !(s = 3) holds on the reachable states.
  declare_ring();
  // The cycle is 0, 1, 2, 0. State 3 has a successor but no predecessor, so nothing starting from
  // 0 enters it.
  Node* trans = conj(conj(implies(s_is(0), next_is(1)), implies(s_is(1), next_is(2))),
                     conj(implies(s_is(2), next_is(0)), implies(s_is(3), next_is(0))));
  unset_use_reachable_states(env_);
  build_fsm(s_is(0), T(), trans);
  EXPECT_TRUE(mc_check_ag_only(fsm, enc, nullptr, op(AG, neg(s_is(3))), nullptr, nullptr, nullptr));
}

TEST_F(AgOnlyTest, NoPathToUnreachableStates) {
  build_ring();
  bdd_ptr none = bdd_false(dd);
  // An empty target set yields a null path. The caller still owns its reference to the set and
  // frees it afterwards.
  EXPECT_EQ(Mc_shortest_path_to_states(fsm, none), nullptr);
  bdd_free(dd, none);
}

}  // namespace

// The property's own FSMs and the property rewriter, on a built model:
// copies of the environment's FSMs, cone-restricted FSMs, and the rewriting
// of invariants with next() or inputs over monitor variables.
#include <gtest/gtest.h>

#include <string>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/prop/Prop_Rewriter.h"
#include "checker/core/set/set.h"
#include "checker/tests/prop/PropTestEnv.h"

using prop_test::PropTestEnv;

namespace {

constexpr const char* kModel = R"(MODULE main
VAR
  x : boolean;
  y : 0..3;
  z : boolean;
IVAR
  i : boolean;
ASSIGN
  init(x) := FALSE;
  next(x) := i;
  init(y) := 0;
  next(y) := (y + 1) mod 4;
  next(z) := z;
-- Filled as: 0 the CTL, 1 the LTL, 2 and 3 the invariants.
SPEC AG (y < 4)
INVARSPEC next(y) != y
INVARSPEC y <= 3
LTLSPEC G (y = 3 -> X y = 0)
)";

class PropFsm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.read_model(kModel));
    ASSERT_EQ(0, t.run("go")) << t.err();
    st = PellumEnv_get<SymbTable>(t.env(), ENV_SYMB_TABLE);
    enc = PellumEnv_get<BddEnc>(t.env(), ENV_BDD_ENCODER);
  }
  Prop* prop(int index) { return PropDb_get_prop_at_index(t.db(), index); }
  int layers() { return static_cast<int>(SymbTable_get_layers(st).size()); }

  PropTestEnv t;
  SymbTable* st = nullptr;
  BddEnc* enc = nullptr;
};

TEST_F(PropFsm, WithoutConeTheEnvironmentFsmIsCopied) {
  ASSERT_EQ(0, t.run("unset cone_of_influence"));
  Prop* p = prop(0);
  BddFsm* fsm = Prop_compute_bdd_fsm(t.env(), p);
  ASSERT_NE(nullptr, fsm);
  EXPECT_NE(PellumEnv_get<BddFsm>(t.env(), ENV_BDD_FSM), fsm);
  EXPECT_EQ(fsm, Prop_get_bdd_fsm(p));
  EXPECT_TRUE(Set_is_empty(Prop_get_cone(p)));
  EXPECT_EQ(st, Prop_get_symb_table(p));

  // A copy owns its own machine: destroying it leaves the source usable.
  Prop* copy = Prop_copy(p);
  ASSERT_NE(nullptr, Prop_get_bdd_fsm(copy));
  EXPECT_NE(fsm, Prop_get_bdd_fsm(copy));
  Prop_destroy(copy);
  EXPECT_EQ(enc, BddFsm_get_bdd_encoding(Prop_get_bdd_fsm(p)));
}

TEST_F(PropFsm, ConeOfInfluenceRestrictsTheMachine) {
  ASSERT_EQ(0, t.run("set cone_of_influence 1"));
  Prop* p = prop(0);  // AG (y < 4): y only
  ASSERT_NE(nullptr, Prop_compute_bdd_fsm(t.env(), p));
  ASSERT_NE(nullptr, Prop_get_scalar_sexp_fsm(p));
  EXPECT_EQ(1, Set_get_size(Prop_get_cone(p)));
  EXPECT_EQ(1, Set_get_size(SexpFsm_get_vars(Prop_get_scalar_sexp_fsm(p))));
  // A second request reuses the machine.
  BddFsm* first = Prop_get_bdd_fsm(p);
  EXPECT_EQ(first, Prop_compute_bdd_fsm(t.env(), p));

  // The cone belongs to the property: a copy holds an equal cone of its own,
  // and a recomputed cone replaces (and releases) the previous one.
  Prop* copy = Prop_copy(p);
  EXPECT_TRUE(Set_equals(Prop_get_cone(p), Prop_get_cone(copy)));
  Prop_destroy(copy);
  EXPECT_EQ(1, Set_get_size(Prop_get_cone(p)));
  ASSERT_NE(nullptr, Prop_compute_scalar_sexp_fsm(t.env(), p));
  EXPECT_EQ(1, Set_get_size(Prop_get_cone(p)));
  Prop_set_cone(p, Prop_get_cone(p));  // setting the owned cone again keeps it
  EXPECT_EQ(1, Set_get_size(Prop_get_cone(p)));
  EXPECT_EQ(0, t.run("check_property -n 0"));
  EXPECT_EQ("-- specification AG y < 4  is true\n", t.out());
}

// ---------------------------------------------------------------------------
// Rewriter

TEST_F(PropFsm, RewriterCopiesWhatNeedsNoRewriting) {
  const int before = layers();
  for (int index : {0, 3}) {  // a CTL property; an invariant without next or inputs
    Prop* p = prop(index);
    Prop_Rewriter* rw = Prop_Rewriter_create(t.env(), p, 0, 0, FSM_TYPE_BDD, enc);
    Prop* result = Prop_Rewriter_rewrite(rw);
    ASSERT_NE(nullptr, result);
    EXPECT_NE(p, result);
    EXPECT_EQ(-1, Prop_get_index(result));
    EXPECT_EQ(Prop_get_expr(p), Prop_get_expr(result));
    EXPECT_EQ(before, layers());
    Prop_set_status(result, Prop_True);
    Prop_set_trace(result, 4);
    Prop_Rewriter_update_original_property(rw);
    EXPECT_EQ(p, Prop_Rewriter_get_original_property(rw));
    Prop_Rewriter_destroy(rw);
    EXPECT_EQ(Prop_True, Prop_get_status(p));
    EXPECT_EQ(4, Prop_get_trace(p));
  }
}

TEST_F(PropFsm, InvariantWithNextIsRewrittenOverAMonitor) {
  Prop* p = prop(2);  // next(y) != y
  ASSERT_TRUE(Prop_needs_rewriting(st, p));
  const int before = layers();
  Prop_Rewriter* rw = Prop_Rewriter_create(t.env(), p, 0, 0, FSM_TYPE_BDD, enc);
  Prop* result = Prop_Rewriter_rewrite(rw);
  ASSERT_NE(nullptr, result);
  EXPECT_GT(layers(), before);  // the monitor layer (and its boolean companion)
  EXPECT_FALSE(Prop_needs_rewriting(st, result));
  // The BDD kind alone: a scalar and a BDD machine, no boolean or BE one.
  EXPECT_NE(nullptr, Prop_get_scalar_sexp_fsm(result));
  EXPECT_NE(nullptr, Prop_get_bdd_fsm(result));
  EXPECT_EQ(nullptr, Prop_get_bool_sexp_fsm(result));
  EXPECT_EQ(nullptr, Prop_get_be_fsm(result));
  Prop_Rewriter_update_original_property(rw);
  Prop_Rewriter_destroy(rw);
  EXPECT_EQ(before, layers());
}

TEST_F(PropFsm, KindOneRewritesEvenWithoutInputs) {
  Prop* p = prop(3);  // y <= 3
  ASSERT_FALSE(Prop_needs_rewriting(st, p));
  const int before = layers();
  Prop_Rewriter* rw = Prop_Rewriter_create(t.env(), p, 0, 1, FSM_TYPE_BDD, enc);
  Prop* result = Prop_Rewriter_rewrite(rw);
  ASSERT_NE(nullptr, result);
  EXPECT_GT(layers(), before);  // the monitor layer (and its boolean companion)
  Prop_Rewriter_update_original_property(rw);
  Prop_Rewriter_destroy(rw);
  EXPECT_EQ(before, layers());
}

TEST_F(PropFsm, DestroyWithoutUpdateIsFatal) {
  Prop* p = prop(0);
  EXPECT_EXIT(
      {
        Prop_Rewriter* rw = Prop_Rewriter_create(t.env(), p, 0, 0, FSM_TYPE_BDD, enc);
        Prop_Rewriter_rewrite(rw);
        Prop_Rewriter_destroy(rw);
      },
      ::testing::ExitedWithCode(4), "reached invalid code");
}

}  // namespace

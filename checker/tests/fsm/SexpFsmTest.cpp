// The scalar expression FSM built from small hand-made flat hierarchies:
// per-variable init/invar/trans parts, each conjunct kept once per section,
// the variable-free constraints, input constraints and fairness lists,
// copies sharing the parts, the synchronous product and the self-check.
#include <gtest/gtest.h>

#include <string>

#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/tests/fsm/FsmTestEnv.h"

namespace {

class SexpFsmTest : public FsmTestEnv {
 protected:
  void SetUp() override {
    FsmTestEnv::SetUp();
    x_ = state_bool("x");
    y_ = state_bool("y");
    i_ = input_bool("i");
    define("d", "x & y");
    builder_ = FsmBuilder_create(env_);
  }
  void TearDown() override {
    for (SexpFsm* f : fsms_) SexpFsm_destroy(f);
    for (FlatHierarchy* h : hierarchies_) FlatHierarchy_destroy(h);
    FsmBuilder_destroy(builder_);
    FsmTestEnv::TearDown();
  }

  // x: init(x) := FALSE, next(x) := !x; y := x | i... kept simple:
  //   ASSIGN init(x) := FALSE; next(x) := !x;
  //   INIT y   INVAR x | y   TRANS next(y) | i   JUSTICE x   INIT 3 > 2
  FlatHierarchy* model() {
    FlatHierarchy* fh = FlatHierarchy_create(st_);
    hierarchies_.push_back(fh);
    FlatHierarchy_insert_assign(fh, op(SMALLINIT, x_), flat("FALSE"));
    FlatHierarchy_insert_assign(fh, op(NEXT, x_), flat("!x"));
    FlatHierarchy_set_init(fh, ExprMgr_and(em_, flat("y"), flat("3 > 2")));
    FlatHierarchy_set_invar(fh, flat("x | y"));
    FlatHierarchy_set_trans(fh, flat("next(y) | i"));
    FlatHierarchy_set_input(fh, flat("i"));
    FlatHierarchy_set_justice(fh, list({flat("x")}));
    for (Node* v : {x_, y_, i_}) FlatHierarchy_add_var(fh, v);
    return fh;
  }
  Set_t vars(std::initializer_list<Node*> members) {
    Set_t s = Set_make_empty();
    for (Node* m : members) s = Set_add_member(s, m);
    return s;
  }
  SexpFsm* keep(SexpFsm* f) {
    fsms_.push_back(f);
    return f;
  }
  SexpFsm* scalar(FlatHierarchy* fh, std::initializer_list<Node*> members) {
    Set_t s = vars(members);
    SexpFsm* f = FsmBuilder_create_scalar_sexp_fsm(builder_, fh, s);
    Set_release(s);
    return keep(f);
  }
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  Node* x_ = nullptr;
  Node* y_ = nullptr;
  Node* i_ = nullptr;
  FsmBuilder* builder_ = nullptr;
  std::vector<SexpFsm*> fsms_;
  std::vector<FlatHierarchy*> hierarchies_;
};

TEST_F(SexpFsmTest, PerVariablePartsHoldAssignmentsAndFirstConstraints) {
  SexpFsm* fsm = scalar(model(), {x_, y_, i_});
  struct Case {
    Node* var;
    const char* init;
    const char* invar;
    const char* trans;
  };
  const Case cases[] = {
      {x_, "init(x) := FALSE", "(x | y)", "next(x) := !x"},
      // (x | y) was kept with x, the first variable in set order.
      {y_, "y", "TRUE", "(next(y) | i)"},
      {i_, "TRUE", "TRUE", "TRUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text(c.var));
    EXPECT_EQ(text(SexpFsm_get_var_init(fsm, c.var)), c.init);
    EXPECT_EQ(text(SexpFsm_get_var_invar(fsm, c.var)), c.invar);
    EXPECT_EQ(text(SexpFsm_get_var_trans(fsm, c.var)), c.trans);
    EXPECT_TRUE(ExprMgr_is_true(em_, SexpFsm_get_var_input(fsm, c.var)));
  }
}

TEST_F(SexpFsmTest, SectionsHoldEveryConjunctOnceAndNoInputConstraint) {
  SexpFsm* fsm = scalar(model(), {x_, y_, i_});
  const std::string init = text(SexpFsm_get_init(fsm));
  const std::string invar = text(SexpFsm_get_invar(fsm));
  const std::string trans = text(SexpFsm_get_trans(fsm));
  EXPECT_EQ(count(init, "init(x) := FALSE"), 1) << init;
  EXPECT_EQ(count(init, "3 > 2"), 1) << init;
  EXPECT_EQ(count(init, "y"), 1) << init;
  EXPECT_EQ(count(invar, "(x | y)"), 1) << invar;
  EXPECT_EQ(count(trans, "next(x) := !x"), 1) << trans;
  EXPECT_EQ(count(trans, "(next(y) | i)"), 1) << trans;
  EXPECT_EQ(SexpFsm_get_input(fsm), nullptr);
  EXPECT_EQ(text(SexpFsm_get_justice(fsm)), "x");
  EXPECT_EQ(SexpFsm_get_compassion(fsm), nullptr);
  EXPECT_FALSE(SexpFsm_is_boolean(fsm));
  EXPECT_FALSE(SexpFsm_is_syntactically_universal(fsm));
}

TEST_F(SexpFsmTest, EmptyVariableSetKeepsOnlyVariableFreeConstraints) {
  SexpFsm* fsm = scalar(model(), {});
  EXPECT_EQ(text(SexpFsm_get_init(fsm)), "3 > 2");
  EXPECT_TRUE(ExprMgr_is_true(em_, SexpFsm_get_invar(fsm)));
  EXPECT_TRUE(ExprMgr_is_true(em_, SexpFsm_get_trans(fsm)));
  EXPECT_EQ(NodeSeq_get_length(SexpFsm_get_vars_list(fsm)), 0);
}

TEST_F(SexpFsmTest, DirectCreationKeepsTheHierarchySectionsWithoutRepeats) {
  FlatHierarchy* fh = model();
  Set_t s = vars({x_, y_, i_});
  SexpFsm* fsm = keep(SexpFsm_create(fh, s));
  Set_release(s);
  // The hierarchy's own conjuncts are the ones already in the parts.
  EXPECT_EQ(count(text(SexpFsm_get_invar(fsm)), "(x | y)"), 1);
  EXPECT_EQ(count(text(SexpFsm_get_trans(fsm)), "(next(y) | i)"), 1);
  EXPECT_EQ(text(SexpFsm_get_input(fsm)), "i");
}

TEST_F(SexpFsmTest, SyntacticallyUniversalOnlyWithoutConstraintsAndFairness) {
  FlatHierarchy* empty = FlatHierarchy_create(st_);
  hierarchies_.push_back(empty);
  FlatHierarchy_add_var(empty, x_);
  SexpFsm* fsm = scalar(empty, {x_});
  EXPECT_TRUE(SexpFsm_is_syntactically_universal(fsm));
  FlatHierarchy_set_justice(empty, list({ExprMgr_true(em_)}));
  EXPECT_FALSE(SexpFsm_is_syntactically_universal(scalar(empty, {x_})));
}

TEST_F(SexpFsmTest, SymbolsListHasVariablesThenDefines) {
  SexpFsm* fsm = scalar(model(), {y_, x_});
  NodeSeq* symbols = SexpFsm_get_symbols_list(fsm);
  std::string names;
  for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    names += text(NodeSeq_get_elem_at(symbols, it)) + " ";
  }
  EXPECT_EQ(names, "y x d ");
  EXPECT_EQ(SexpFsm_get_symbols_list(fsm), symbols) << "built once";
}

TEST_F(SexpFsmTest, CopySharesPartsAndProductLeavesTheOriginalUnchanged) {
  FlatHierarchy* fh = model();
  SexpFsm* original = scalar(fh, {x_, y_});
  SexpFsm* copy = keep(SexpFsm_copy(original));
  EXPECT_EQ(SexpFsm_get_var_trans(copy, x_), SexpFsm_get_var_trans(original, x_));

  // Another machine over y and i: TRANS next(y) = i.
  FlatHierarchy* other_fh = FlatHierarchy_create(st_);
  hierarchies_.push_back(other_fh);
  FlatHierarchy_set_trans(other_fh, flat("next(y) = i"));
  FlatHierarchy_add_var(other_fh, y_);
  FlatHierarchy_add_var(other_fh, i_);
  SexpFsm* other = scalar(other_fh, {y_, i_});

  Node* before_y = SexpFsm_get_var_trans(original, y_);
  SexpFsm_apply_synchronous_product(copy, other);
  EXPECT_EQ(SexpFsm_get_var_trans(original, y_), before_y);
  EXPECT_EQ(NodeSeq_get_length(SexpFsm_get_vars_list(original)), 2);
  EXPECT_EQ(NodeSeq_get_length(SexpFsm_get_vars_list(copy)), 3);
  EXPECT_EQ(text(SexpFsm_get_var_trans(copy, y_)), "((next(y) | i) & next(y) = i)");
  EXPECT_EQ(text(SexpFsm_get_var_trans(copy, i_)), "TRUE");
  const std::string trans = text(SexpFsm_get_trans(copy));
  EXPECT_EQ(count(trans, "next(y) = i"), 1) << trans;
}

TEST_F(SexpFsmTest, SelfCheckRefusesAHierarchyVariableOutsideTheFsm) {
  FlatHierarchy* fh = model();
  SexpFsm* fsm = scalar(fh, {x_, y_, i_});
  EXPECT_TRUE(ErrorMgr_catch(errmgr_, [&] { SexpFsm_self_check(fsm); })) << err_text();
  SexpFsm* partial = scalar(fh, {x_, y_});
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { SexpFsm_self_check(partial); }));
  EXPECT_NE(err_text().find("SexpFsm failed self-check."), std::string::npos);
}

TEST_F(SexpFsmTest, ToBoolOfAScalarFsmRefusesInfinitePrecision) {
  Node* n = state_int("n");
  FlatHierarchy* fh = model();
  FlatHierarchy_add_var(fh, n);
  SexpFsm* fsm = scalar(fh, {x_, n});
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { SexpFsm_to_bool(fsm, nullptr, nullptr); }));
  EXPECT_NE(err_text().find("Impossible to build a boolean FSM with infinite precision variables"),
            std::string::npos);
}

TEST_F(SexpFsmTest, InliningCarriesInvariantEqualitiesIntoTrans) {
  Node* z = state_bool("z");
  FlatHierarchy* fh = FlatHierarchy_create(st_);
  hierarchies_.push_back(fh);
  FlatHierarchy_set_invar(fh, flat("y = x"));
  FlatHierarchy_set_trans(fh, flat("next(z) = (y & z)"));
  for (Node* v : {x_, y_, z}) FlatHierarchy_add_var(fh, v);
  const std::string plain = text(SexpFsm_get_trans(scalar(fh, {x_, y_, z})));
  set_sexp_inlining(env_);
  const std::string inlined = text(SexpFsm_get_trans(scalar(fh, {x_, y_, z})));
  unset_sexp_inlining(env_);
  EXPECT_NE(plain.find("(y & z)"), std::string::npos) << plain;
  EXPECT_EQ(inlined.find("(y & z)"), std::string::npos) << inlined;
  EXPECT_NE(inlined.find("x"), std::string::npos) << inlined;
}

}  // namespace

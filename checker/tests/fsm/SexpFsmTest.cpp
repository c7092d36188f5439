// The scalar expression FSM built from small hand-made flat hierarchies:
// per-variable init/invar/trans parts, each conjunct kept once per section,
// the variable-free constraints, input constraints and fairness lists,
// copies sharing the parts, the synchronous product and the self-check.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/tests/fsm/FsmTestEnv.h"

namespace {

// Builds scalar machines from small hierarchies made by hand, then checks their per-variable parts
// and joined sections, mostly as printed text. Data runs one way: model() fills a hierarchy,
// scalar() hands it with a variable set to the builder, and the tests read the resulting machine
// back through its getters. Every conjunct belongs to the first variable of the set that it
// mentions, so the order in which a set is filled shapes the expected results. Machines and
// hierarchies are recorded in two vectors, and TearDown destroys what they hold.
class SexpFsmTest : public FsmTestEnv {
 protected:
  // The base fixture must be set up first, because the variables, the define and the builder are
  // all created from its environment and symbol table.
  void SetUp() override {
    FsmTestEnv::SetUp();
    x_ = state_bool("x");
    y_ = state_bool("y");
    i_ = input_bool("i");
    define("d", "x & y");
    builder_ = FsmBuilder_create(env_);
  }
  void TearDown() override {
    // Machines are destroyed while the hierarchies they were made from still exist. The base
    // fixture's TearDown comes last, since the objects released here were created from its
    // environment.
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
    // Recorded at once, so TearDown owns the hierarchy from here on and no caller may destroy it.
    hierarchies_.push_back(fh);
    FlatHierarchy_insert_assign(fh, op(SMALLINIT, x_), flat("FALSE"));
    FlatHierarchy_insert_assign(fh, op(NEXT, x_), flat("!x"));
    // 3 > 2 mentions no variable, so it can be filed under none. It shows up in the INIT section
    // alone, even for a machine with an empty variable set.
    FlatHierarchy_set_init(fh, ExprMgr_and(em_, flat("y"), flat("3 > 2")));
    FlatHierarchy_set_invar(fh, flat("x | y"));
    FlatHierarchy_set_trans(fh, flat("next(y) | i"));
    // This constraint tells the two ways of creating a machine apart: the builder leaves it out,
    // while SexpFsm_create keeps it.
    FlatHierarchy_set_input(fh, flat("i"));
    FlatHierarchy_set_justice(fh, list({flat("x")}));
    // The self-check test relies on all three variables being registered here, i included,
    // although i is assigned nowhere.
    for (Node* v : {x_, y_, i_}) FlatHierarchy_add_var(fh, v);
    return fh;
  }
  // Adds the members in the order given, and that order carries meaning, because it decides which
  // variable is a conjunct's first. The caller has to release the set.
  Set_t vars(std::initializer_list<Node*> members) {
    Set_t s = Set_make_empty();
    for (Node* m : members) s = Set_add_member(s, m);
    return s;
  }
  // Hands a machine to TearDown for destruction. A machine that a test destroys itself must not
  // pass through here, or it would be destroyed twice.
  SexpFsm* keep(SexpFsm* f) {
    fsms_.push_back(f);
    return f;
  }
  // The set is released as soon as the machine exists, so the machine cannot depend on the
  // caller's hold on it.
  SexpFsm* scalar(FlatHierarchy* fh, std::initializer_list<Node*> members) {
    Set_t s = vars(members);
    SexpFsm* f = FsmBuilder_create_scalar_sexp_fsm(builder_, fh, s);
    Set_release(s);
    return keep(f);
  }
  // Counts plain text matches, overlapping ones included, because the search resumes one character
  // after each hit: "aa" is found twice in "aaa". A short part such as "y" therefore also matches
  // inside longer names.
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
  // With the order x, y, i, the conjunct next(y) | i is met at y before i, so it sits with y and
  // leaves TRUE as the TRANS part of i.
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
    // TRUE even for i, although model() sets i as an INPUT constraint, because machines from the
    // builder carry no input part.
    EXPECT_TRUE(ExprMgr_is_true(em_, SexpFsm_get_var_input(fsm, c.var)));
  }
}

// An FSM made straight from a hierarchy whose constraints are not computed
// takes each conjunct at its first variable without filing it under every
// variable first; its parts, sections and the table its hierarchy gives
// later readers must be those of the FSM made over the full table.
TEST_F(SexpFsmTest, ConjunctsAtTheirFirstVariableAsOverTheFullTable) {
  Node* z = state_bool("z");
  Node* w = state_bool("w");  // in no case's variable set
  define("e", "d | z");
  struct Case {
    const char* init;
    const char* invar;
    const char* trans;
    std::vector<Node*> order;
    const char* both;  // a conjunct, one node, in INIT and TRANS
    // next(x) := !x | y and init(x) := FALSE, the first also as a conjunct of
    // TRANS (as an FSM's sections hold it) or of INIT
    enum { none, in_trans, in_init } assigned;
  };
  // The first two cases share their constraints and differ in order alone. The conjunct x | z
  // belongs to z under the order z, y, x, i, but to x under i, x, y, z. The last case has an empty
  // set, so it compares just the sections and the constraint table.
  const Case cases[] = {
      {"x & (y | z) & 3 > 2",
       "(x | z) & d & TRUE",
       "(next(y) | i) & (next(x) = z)",
       {z, y_, x_, i_},
       nullptr,
       Case::none},
      {"x & (y | z) & 3 > 2",
       "(x | z) & d & TRUE",
       "(next(y) | i) & (next(x) = z)",
       {i_, x_, y_, z},
       nullptr,
       Case::none},
      // A conjunct twice, one through defines, one on a variable outside the set.
      {"y", "(y | z) & (x | i) & (y | z) & e & (w | i)", "w & next(e)", {y_, z, x_, i_}, nullptr, Case::none},
      {"z", "TRUE", "next(z)", {z, x_, y_}, "x | y", Case::none},
      {"TRUE", "y", "(next(z) | x)", {y_, x_, z}, nullptr, Case::in_trans},
      {"y", "TRUE", "(next(z) | x)", {z, x_, y_}, nullptr, Case::in_init},
      {"y", "x", "TRUE", {}, nullptr, Case::none},
  };
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.init) + " / " + c.invar + " / " + c.trans);
    std::string seen[2];
    // Pass 0 starts from a hierarchy without computed constraints and pass 1 from one with the
    // full table. Each pass builds its own hierarchy, so nothing computed in one can leak into the
    // other.
    for (int full = 0; full < 2; ++full) {
      FlatHierarchy* fh = FlatHierarchy_create(st_);
      hierarchies_.push_back(fh);
      Node* init = flat(c.init);
      Node* trans = flat(c.trans);
      if (c.both != nullptr) {
        Node* both = flat(c.both);
        // The same node goes last into INIT and first into TRANS, so a conjunct taken for one
        // section must still be found for the other.
        init = ExprMgr_and(em_, init, both);
        trans = ExprMgr_and(em_, both, trans);
      }
      if (c.assigned != Case::none) {
        FlatHierarchy_insert_assign(fh, op(SMALLINIT, x_), flat("FALSE"));
        FlatHierarchy_insert_assign(fh, op(NEXT, x_), flat("!x | y"));
        // The equality has the same two sides as the assignment to next(x) just inserted, so the
        // constraint reaches the machine both as an assignment and as a conjunct.
        Node* equality = NodeMgr_new_node(nodes, EQDEF, op(NEXT, x_), flat("!x | y"));
        if (c.assigned == Case::in_trans) trans = ExprMgr_and(em_, trans, equality);
        if (c.assigned == Case::in_init) init = ExprMgr_and(em_, init, equality);
      }
      FlatHierarchy_set_init(fh, init);
      FlatHierarchy_set_invar(fh, flat(c.invar));
      FlatHierarchy_set_trans(fh, trans);
      for (Node* v : {x_, y_, z, w, i_}) FlatHierarchy_add_var(fh, v);
      // Has to run before SexpFsm_create, since the presence of the table at creation is the one
      // difference between the passes.
      if (full == 1) FlatHierarchy_calculate_vars_constrains(fh);
      Set_t s = Set_make_empty();
      for (Node* v : c.order) s = Set_add_member(s, v);
      SexpFsm* fsm = keep(SexpFsm_create(fh, s));
      Set_release(s);
      std::string& out = seen[full];
      for (Node* v : {x_, y_, z, w, i_}) {
        // Parts are read just for members of the set. The table below is read for all five
        // variables, so w is compared there too although no machine contains it.
        if (std::find(c.order.begin(), c.order.end(), v) != c.order.end()) {
          out += text(v) + ": " + text(SexpFsm_get_var_init(fsm, v)) + " / " + text(SexpFsm_get_var_invar(fsm, v)) +
                 " / " + text(SexpFsm_get_var_trans(fsm, v)) + "\n";
        }
        FlatHierarchy* later = SexpFsm_get_hierarchy(fsm);
        // Three keys for each variable: init(v), v itself and next(v), under which its initial,
        // invariant and transition constraints are looked up.
        for (Node* key : {op(SMALLINIT, v), v, op(NEXT, v)})
          out += "  " + text(key) + " holds " + text(FlatHierarchy_lookup_constraints(later, key)) + "\n";
      }
      out += "sections: " + text(SexpFsm_get_init(fsm)) + " / " + text(SexpFsm_get_invar(fsm)) + " / " +
             text(SexpFsm_get_trans(fsm)) + "\n";
    }
    EXPECT_EQ(seen[0], seen[1]);
  }
}

TEST_F(SexpFsmTest, SectionsHoldEveryConjunctOnceAndNoInputConstraint) {
  SexpFsm* fsm = scalar(model(), {x_, y_, i_});
  const std::string init = text(SexpFsm_get_init(fsm));
  const std::string invar = text(SexpFsm_get_invar(fsm));
  const std::string trans = text(SexpFsm_get_trans(fsm));
  EXPECT_EQ(count(init, "init(x) := FALSE"), 1) << init;
  EXPECT_EQ(count(init, "3 > 2"), 1) << init;
  // Works as a count of the conjunct y because neither init(x) := FALSE nor 3 > 2 contains that
  // letter.
  EXPECT_EQ(count(init, "y"), 1) << init;
  EXPECT_EQ(count(invar, "(x | y)"), 1) << invar;
  EXPECT_EQ(count(trans, "next(x) := !x"), 1) << trans;
  EXPECT_EQ(count(trans, "(next(y) | i)"), 1) << trans;
  // Null rather than TRUE: the hierarchy does have the INPUT constraint i, and the builder drops
  // it.
  EXPECT_EQ(SexpFsm_get_input(fsm), nullptr);
  EXPECT_EQ(text(SexpFsm_get_justice(fsm)), "x");
  EXPECT_EQ(SexpFsm_get_compassion(fsm), nullptr);
  EXPECT_FALSE(SexpFsm_is_boolean(fsm));
  EXPECT_FALSE(SexpFsm_is_syntactically_universal(fsm));
}

TEST_F(SexpFsmTest, EmptyVariableSetKeepsOnlyVariableFreeConstraints) {
  // Every conjunct that mentions a variable goes when no variable is there to hold it, which
  // leaves 3 > 2 in INIT and TRUE in the other two sections.
  SexpFsm* fsm = scalar(model(), {});
  EXPECT_EQ(text(SexpFsm_get_init(fsm)), "3 > 2");
  EXPECT_TRUE(ExprMgr_is_true(em_, SexpFsm_get_invar(fsm)));
  EXPECT_TRUE(ExprMgr_is_true(em_, SexpFsm_get_trans(fsm)));
  EXPECT_EQ(NodeSeq_get_length(SexpFsm_get_vars_list(fsm)), 0);
}

TEST_F(SexpFsmTest, DirectCreationKeepsTheHierarchySectionsWithoutRepeats) {
  FlatHierarchy* fh = model();
  Set_t s = vars({x_, y_, i_});
  // Bypasses the builder, so the hierarchy's own sections meet the per-variable parts built from
  // the same conjuncts. Each conjunct must still appear once, and the INPUT constraint survives.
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
  // A fairness list holding just TRUE is enough to lose the property: what counts is that the list
  // is not empty, not what its conditions say.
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
  // The variables keep the order of the set, y before x, and d follows because its body x & y
  // depends on them.
  EXPECT_EQ(names, "y x d ");
  // A second call returns the same list, so a caller that destroyed it would leave the next reader
  // with a dangling pointer.
  EXPECT_EQ(SexpFsm_get_symbols_list(fsm), symbols) << "built once";
}

TEST_F(SexpFsmTest, CopySharesPartsAndProductLeavesTheOriginalUnchanged) {
  FlatHierarchy* fh = model();
  // Leaves i out on purpose, so that the product below brings in one new variable, i, and one
  // shared variable, y.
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
  // Changes its first argument in place. The parts are shared with the original at this point, so
  // the product has to give the copy its own before it alters them.
  SexpFsm_apply_synchronous_product(copy, other);
  EXPECT_EQ(SexpFsm_get_var_trans(original, y_), before_y);
  EXPECT_EQ(NodeSeq_get_length(SexpFsm_get_vars_list(original)), 2);
  EXPECT_EQ(NodeSeq_get_length(SexpFsm_get_vars_list(copy)), 3);
  // For the shared variable the two parts are joined, the copy's own first. For i the part is
  // TRUE, since next(y) = i was already filed under y in the other machine.
  EXPECT_EQ(text(SexpFsm_get_var_trans(copy, y_)), "((next(y) | i) & next(y) = i)");
  EXPECT_EQ(text(SexpFsm_get_var_trans(copy, i_)), "TRUE");
  const std::string trans = text(SexpFsm_get_trans(copy));
  EXPECT_EQ(count(trans, "next(y) = i"), 1) << trans;
}

// The parts and the variables outlive the FSM they were made for while a
// copy holds them, and a product on the last holder replaces them.
TEST_F(SexpFsmTest, ACopyKeepsThePartsWhenTheOriginalGoes) {
  FlatHierarchy* fh = model();
  Set_t s = vars({x_, y_});
  // Not passed to keep(), because the test destroys this machine itself.
  SexpFsm* original = FsmBuilder_create_scalar_sexp_fsm(builder_, fh, s);
  Set_release(s);
  const std::string x_trans = text(SexpFsm_get_var_trans(original, x_));
  SexpFsm* copy = keep(SexpFsm_copy(original));
  SexpFsm_destroy(original);
  EXPECT_EQ(text(SexpFsm_get_var_trans(copy, x_)), x_trans);
  EXPECT_EQ(NodeSeq_get_length(SexpFsm_get_vars_list(copy)), 2);

  FlatHierarchy* other_fh = FlatHierarchy_create(st_);
  hierarchies_.push_back(other_fh);
  FlatHierarchy_set_trans(other_fh, flat("next(y) = i"));
  SexpFsm* other = scalar(other_fh, {y_, i_});
  SexpFsm_apply_synchronous_product(copy, other);
  // x does not occur in the other machine, so its part passes through the product unchanged, while
  // i gains an entry. The second operand gains nothing from x.
  EXPECT_EQ(text(SexpFsm_get_var_trans(copy, x_)), x_trans);
  EXPECT_TRUE(SexpFsm_has_var_triple(copy, i_));
  EXPECT_FALSE(SexpFsm_has_var_triple(other, x_));
}

TEST_F(SexpFsmTest, SelfCheckRefusesAHierarchyVariableOutsideTheFsm) {
  FlatHierarchy* fh = model();
  SexpFsm* fsm = scalar(fh, {x_, y_, i_});
  EXPECT_TRUE(ErrorMgr_catch(errmgr_, [&] { SexpFsm_self_check(fsm); })) << err_text();
  // The hierarchy registers i but this machine lacks it, so the check raises an error and
  // ErrorMgr_catch returns false.
  SexpFsm* partial = scalar(fh, {x_, y_});
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { SexpFsm_self_check(partial); }));
  EXPECT_NE(err_text().find("SexpFsm failed self-check."), std::string::npos);
}

TEST_F(SexpFsmTest, ToBoolOfAScalarFsmRefusesInfinitePrecision) {
  Node* n = state_int("n");
  FlatHierarchy* fh = model();
  FlatHierarchy_add_var(fh, n);
  SexpFsm* fsm = scalar(fh, {x_, n});
  // The error unwinds out of the call, so no boolean machine comes back and there is nothing to
  // hand to keep().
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
  // Creation and the reading of the section both happen while the option is on. It is switched off
  // again before the checks.
  set_sexp_inlining(env_);
  const std::string inlined = text(SexpFsm_get_trans(scalar(fh, {x_, y_, z})));
  unset_sexp_inlining(env_);
  // The plain text is the control: it shows that y & z would be there without inlining. With it,
  // the invariant y = x lets x stand in for y, so that text disappears.
  EXPECT_NE(plain.find("(y & z)"), std::string::npos) << plain;
  EXPECT_EQ(inlined.find("(y & z)"), std::string::npos) << inlined;
  EXPECT_NE(inlined.find("x"), std::string::npos) << inlined;
}

}  // namespace

// The flat hierarchy: section setters and the built flag, per-variable and
// constant constraints, assignments, copies, merges, dependency order and
// the bit-selection refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/tests/compile/CompileTestEnv.h"

namespace {

// Drives the flat hierarchy through its functions over boolean state variables declared in the
// model layer. Sections are stored as expressions; the calculation splits them into conjuncts and
// files these under the keys x, init(x) and next(x), in the table that also holds the assignments.
// Most results are compared by node pointer, which works because the builders return the same node
// for the same operator and operands. Later tests check that copies and merges, which may share or
// postpone these tables, still answer as if each hierarchy had its own. Tests destroy the
// hierarchies they create; fh_ belongs to the fixture.
class FlatHierarchyTest : public CompileTestEnv {
 protected:
  void SetUp() override {
    // The base must run first: bool_var declares into layer_ and the hierarchy is created on st_,
    // and both are set there.
    CompileTestEnv::SetUp();
    x_ = bool_var("x");
    y_ = bool_var("y");
    fh_ = FlatHierarchy_create(st_);
  }
  void TearDown() override {
    // The hierarchy was created on the environment's symbol table, so it goes before the base
    // takes the environment down.
    FlatHierarchy_destroy(fh_);
    CompileTestEnv::TearDown();
  }
  // Builds the constraints and marks them built.
  void build() {
    FlatHierarchy_calculate_vars_constrains(fh_);
    ASSERT_TRUE(FlatHierarchy_vars_constr_built(fh_));
  }

  Node* x_ = nullptr;
  Node* y_ = nullptr;
  FlatHierarchy* fh_ = nullptr;
};

TEST_F(FlatHierarchyTest, SectionChangesClearTheBuiltFlagOnlyWhenTheValueChanges) {
  struct Case {
    const char* what;
    bool start_empty;
    void (*change)(FlatHierarchy*, Node*);
    bool pass_true;  // the argument: the constant true, else the current value
    bool built_after;
  };
  // The flag follows the value and not the call. Adding true to x = y gives x = y again, so the
  // tables still fit; adding true to an empty section turns null into TRUE, which counts as a
  // change.
  const std::vector<Case> cases = {
      {"set init to itself", false, FlatHierarchy_set_init, false, true},
      {"set init to another value", false, FlatHierarchy_set_init, true, false},
      {"add true to a non-empty init", false, FlatHierarchy_add_to_init, true, true},
      {"add true to an empty init", true, FlatHierarchy_add_to_init, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlatHierarchy* fh = FlatHierarchy_create(st_);
    Node* start = c.start_empty ? nullptr : eq(x_, y_);
    FlatHierarchy_set_init(fh, start);
    // Sets the built flag in each row, also for the empty init, so that a cleared flag afterwards
    // is the work of the change.
    FlatHierarchy_calculate_vars_constrains(fh);
    c.change(fh, c.pass_true ? truth() : start);
    EXPECT_EQ(FlatHierarchy_vars_constr_built(fh), c.built_after);
    // By row the init section ends as x = y, TRUE, x = y and TRUE. When the section started empty
    // the result is TRUE; otherwise it is the start value exactly where the flag survived.
    EXPECT_EQ(FlatHierarchy_get_init(fh), c.start_empty ? truth() : (c.built_after ? start : truth()));
    FlatHierarchy_destroy(fh);
  }
}

// The mark of a circuit's hierarchy: kept by copies, by filing the
// constraints and by a section set to the value it has; taken away by every
// change of what the machine is built from.
TEST_F(FlatHierarchyTest, TheCircuitMarkGoesWithEveryChangeOfTheModel) {
  struct Case {
    const char* what;
    void (*change)(FlatHierarchy*, Node* x, Node* y, Node* e);
    bool kept;
  };
  // The lambdas capture nothing, so that they convert to plain function pointers; the variables
  // and the expression come in as arguments. A new setter that alters the machine needs a row with
  // false here.
  const std::vector<Case> cases = {
      {"nothing", [](FlatHierarchy*, Node*, Node*, Node*) {}, true},
      {"filing", [](FlatHierarchy* fh, Node*, Node*, Node*) { FlatHierarchy_calculate_vars_constrains(fh); }, true},
      {"init to itself",
       [](FlatHierarchy* fh, Node*, Node*, Node*) { FlatHierarchy_set_init(fh, FlatHierarchy_get_init(fh)); }, true},
      {"a known variable", [](FlatHierarchy* fh, Node* x, Node*, Node*) { FlatHierarchy_add_var(fh, x); }, true},
      {"init", [](FlatHierarchy* fh, Node*, Node*, Node* e) { FlatHierarchy_set_init(fh, e); }, false},
      {"invar", [](FlatHierarchy* fh, Node*, Node*, Node* e) { FlatHierarchy_add_to_invar(fh, e); }, false},
      {"trans", [](FlatHierarchy* fh, Node*, Node*, Node* e) { FlatHierarchy_set_trans(fh, e); }, false},
      {"input", [](FlatHierarchy* fh, Node*, Node*, Node* e) { FlatHierarchy_set_input(fh, e); }, false},
      {"justice", [](FlatHierarchy* fh, Node*, Node*, Node* e) { FlatHierarchy_set_justice(fh, e); }, false},
      {"compassion", [](FlatHierarchy* fh, Node*, Node*, Node* e) { FlatHierarchy_set_compassion(fh, e); }, false},
      {"assign list", [](FlatHierarchy* fh, Node*, Node*, Node* e) { FlatHierarchy_set_assign(fh, e); }, false},
      {"assignment", [](FlatHierarchy* fh, Node* x, Node*, Node* e) { FlatHierarchy_insert_assign(fh, x, e); }, false},
      {"a new variable", [](FlatHierarchy* fh, Node*, Node* y, Node*) { FlatHierarchy_add_var(fh, y); }, false},
      {"merge",
       [](FlatHierarchy* fh, Node*, Node*, Node*) {
         // The merged hierarchy is a copy of the target itself, so the mark goes even when the
         // merge brings in no new variable.
         FlatHierarchy* other = FlatHierarchy_copy(fh);
         FlatHierarchy_merge(fh, other);
         FlatHierarchy_destroy(other);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlatHierarchy* fh = FlatHierarchy_create(st_);
    FlatHierarchy_add_var(fh, x_);
    FlatHierarchy_set_init(fh, eq(x_, truth()));
    // Adding a variable and setting init do not create the mark; it has to be set explicitly.
    EXPECT_FALSE(FlatHierarchy_is_circuit(fh));
    // The mark comes last in the preparation, since the two changes above would have taken it
    // away.
    FlatHierarchy_set_circuit(fh, true);
    // The expression passed is x = y, which differs from the init value x = TRUE, so the init row
    // is a real change. x is already in the variable set and y is not, which separates the two
    // variable rows.
    c.change(fh, x_, y_, eq(x_, y_));
    EXPECT_EQ(FlatHierarchy_is_circuit(fh), c.kept);
    FlatHierarchy* copy = FlatHierarchy_copy(fh);
    // The copy must agree in both directions: marked when the mark was kept, unmarked when it was
    // lost.
    EXPECT_EQ(FlatHierarchy_is_circuit(copy), c.kept);
    FlatHierarchy_destroy(copy);
    FlatHierarchy_destroy(fh);
  }
}

TEST_F(FlatHierarchyTest, FilesEveryConjunctUnderEachVariableItMentions) {
  Node* x0 = eq(x_, num(0));
  Node* yx = eq(y_, x_);
  // Mentions no variable, so no variable key can hold it; it has to turn up among the constant
  // constraints.
  Node* never = eq(num(1), num(0));
  // Nested on both sides, so the calculation must descend into each AND. The four conjuncts are x
  // = 0, TRUE, y = x and 1 = 0: the first goes to init(x), the third to init(x) and init(y), the
  // last to the constants, and TRUE is dropped.
  FlatHierarchy_set_init(fh_, conj(conj(x0, truth()), conj(yx, never)));
  // y occurs here as a current value, yet the step is expected under next(y) as well as next(x):
  // conjuncts of TRANS are filed under the next form of every variable they mention. The plain key
  // y holds the INVAR conjunct alone.
  Node* step = eq(next(x_), y_);
  FlatHierarchy_set_trans(fh_, step);
  FlatHierarchy_set_invar(fh_, eq(y_, num(1)));
  build();

  struct Case {
    Node* key;
    Node* expected;
  };
  const std::vector<Case> cases = {
      {init(x_), conj(x0, yx)},  // x = 0 first, then y = x
      {init(y_), yx},
      {y_, eq(y_, num(1))},
      {x_, nullptr},
      {next(x_), step},
      {next(y_), step},
  };
  // Several constraints under one key are joined by AND in the order of the section, so swapping
  // x0 and yx in the expected node would fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(wff(c.key));
    EXPECT_EQ(FlatHierarchy_lookup_constraints(fh_, c.key), c.expected);
  }
  // The result is exactly 1 = 0, which shows that TRUE was not stored beside it.
  EXPECT_EQ(FlatHierarchy_get_constant_constraints(fh_, INIT), never);
  // A section without variable-free conjuncts answers null, not TRUE.
  EXPECT_EQ(FlatHierarchy_get_constant_constraints(fh_, INVAR), nullptr);
}

TEST_F(FlatHierarchyTest, PostponedCalculationRunsOnceAtTheFirstQuery) {
  Node* x0 = eq(x_, num(0));
  FlatHierarchy_set_init(fh_, x0);
  // Setting a section does not file it, so the first lookup below has to start the calculation
  // itself.
  EXPECT_FALSE(FlatHierarchy_vars_constr_built(fh_));
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh_, init(x_)), x0);
  // A second query must not conjoin the constraint once more.
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh_, init(x_)), x0);
}

TEST_F(FlatHierarchyTest, ConstraintsThroughDefinesReachTheirVariables) {
  Node* d = dot(nullptr, atom("d"));
  SymbLayer_declare_define(layer_, d, nullptr, eq(x_, y_));
  // The section is the bare name d; x and y occur just in the body of the define.
  FlatHierarchy_set_invar(fh_, d);
  build();
  // The calculation enters the define to find the variables but files the conjunct as written, so
  // the result is d and not x = y.
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh_, x_), d);
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh_, y_), d);
}

TEST_F(FlatHierarchyTest, AssignmentsAndConstraintsShareTheCellOfTheirKey) {
  FlatHierarchy_insert_assign(fh_, next(x_), y_);
  FlatHierarchy_insert_assign(fh_, next(x_), x_);  // replaces
  // Unlike an assignment, which replaces the one before it, a constraint is conjoined to what the
  // key already has.
  FlatHierarchy_add_constraint(fh_, next(x_), eq(y_, num(1)));
  FlatHierarchy_add_constraint(fh_, next(x_), eq(y_, num(0)));
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh_, next(x_)), x_);
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh_, init(x_)), nullptr);
  // The sections are empty, so this adds nothing; it must also leave alone the constraints that
  // were added by hand.
  FlatHierarchy_calculate_vars_constrains(fh_);
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh_, next(x_)), conj(eq(y_, num(1)), eq(y_, num(0))));
}

TEST_F(FlatHierarchyTest, PropertyNamesAreAcceptedOnce) {
  Node* p = dot(nullptr, atom("p"));
  EXPECT_TRUE(FlatHierarchy_add_property_name(fh_, p));
  EXPECT_FALSE(FlatHierarchy_add_property_name(fh_, p));
  // The whole name counts, context included, so m.p does not clash with p.
  EXPECT_TRUE(FlatHierarchy_add_property_name(fh_, dot(atom("m"), atom("p"))));
}

TEST_F(FlatHierarchyTest, AssignmentToABitSelectionIsRefused) {
  // w is not declared anywhere, so the refusal rests on the form of the key.
  Node* w = dot(nullptr, atom("w"));
  Node* selection = op(BIT_SELECTION, w, op(COLON, num(3), num(0)));
  // The selection w[3:0] is tried bare, under next and under init, because a key may wrap its
  // variable in either operator.
  for (Node* key : {selection, next(selection), init(selection)}) {
    SCOPED_TRACE(wff(key));
    // A lookup is enough to raise the error; no assignment has to be inserted.
    EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { FlatHierarchy_lookup_assign(fh_, key); }));
    const std::string err = err_text();
    // The message quotes the whole key, including a surrounding next or init.
    EXPECT_NE(err.find("Bit selection '" + wff(key) + "':\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Error: Current version does not support assignment of bit selections.\n"),
              std::string::npos);
  }
}

TEST_F(FlatHierarchyTest, CopySharesExpressionsButNotCells) {
  // The test keeps ownership of the list cells: the hierarchies store the pointer, and the cells
  // are freed here at the end.
  Node* justice = list({x_});
  FlatHierarchy_set_init(fh_, eq(x_, num(0)));
  FlatHierarchy_set_justice(fh_, justice);
  FlatHierarchy_add_var(fh_, x_);
  FlatHierarchy_insert_assign(fh_, x_, y_);
  FlatHierarchy* copy = FlatHierarchy_copy(fh_);
  EXPECT_EQ(FlatHierarchy_get_init(copy), FlatHierarchy_get_init(fh_));
  // The same pointer, not an equal list: the copy takes the section over without duplicating its
  // cells.
  EXPECT_EQ(FlatHierarchy_get_justice(copy), justice);
  // From here on the copy assigns x := x and also has y, while the source must still say x := y
  // and know nothing of y.
  FlatHierarchy_insert_assign(copy, x_, x_);
  FlatHierarchy_add_var(copy, y_);
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh_, x_), y_);
  EXPECT_FALSE(Set_is_member(FlatHierarchy_get_vars(fh_), y_));
  FlatHierarchy_destroy(copy);
  // The source is intact after the copy is gone.
  EXPECT_EQ(FlatHierarchy_get_justice(fh_), justice);
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh_, x_), y_);
  EXPECT_TRUE(Set_is_member(FlatHierarchy_get_vars(fh_), x_));
  NodeMgr_free_list(nm_, justice);
}

// The per-variable table is shared by a copy until one of the two changes
// it: the change is the changer's alone, whichever of the two it is, and the
// other keeps its cells when the changer goes first.
TEST_F(FlatHierarchyTest, AChangeToASharedTableIsTheChangersAlone) {
  // Who changes and what changes vary separately, because the shared table must be split off
  // correctly whether the source or the copy writes first.
  struct Case {
    const char* what;
    bool copy_changes;
    void (*change)(FlatHierarchy*, Node* x, Node* y);
    Node* (*changed_assign)(Node* x, Node* y);  // x's assignment after the change
    bool changed_constraint;                    // x keeps its constraint
  };
  // Clearing removes assignments and constraints together, hence a null assignment and false in
  // the last two rows. The row for another key writes under y and must leave both entries of x in
  // place for the changer too.
  const std::vector<Case> cases = {
      {"the copy assigns", true, [](FlatHierarchy* h, Node* x, Node*) { FlatHierarchy_insert_assign(h, x, x); },
       [](Node* x, Node*) { return x; }, true},
      {"the source assigns", false, [](FlatHierarchy* h, Node* x, Node*) { FlatHierarchy_insert_assign(h, x, x); },
       [](Node* x, Node*) { return x; }, true},
      {"the copy constrains another key", true,
       [](FlatHierarchy* h, Node*, Node* y) { FlatHierarchy_add_constraint(h, y, y); },
       [](Node*, Node* y) { return y; }, true},
      {"the source clears", false, [](FlatHierarchy* h, Node*, Node*) { FlatHierarchy_clear_assign_constr_hash(h); },
       [](Node*, Node*) -> Node* { return nullptr; }, false},
      {"the copy clears", true, [](FlatHierarchy* h, Node*, Node*) { FlatHierarchy_clear_assign_constr_hash(h); },
       [](Node*, Node*) -> Node* { return nullptr; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlatHierarchy* source = FlatHierarchy_create(st_);
    FlatHierarchy_insert_assign(source, x_, y_);
    FlatHierarchy_add_constraint(source, x_, eq(x_, y_));
    // Both hierarchies hold x := y and the constraint x = y at this point, and neither has changed
    // since the copy.
    FlatHierarchy* copy = FlatHierarchy_copy(source);
    FlatHierarchy* changer = c.copy_changes ? copy : source;
    FlatHierarchy* other = c.copy_changes ? source : copy;
    c.change(changer, x_, y_);
    EXPECT_EQ(FlatHierarchy_lookup_assign(changer, x_), c.changed_assign(x_, y_));
    // No section was set, so after a clear there is nothing to file again and the constraint of x
    // stays null.
    EXPECT_EQ(FlatHierarchy_lookup_constraints(changer, x_) != nullptr, c.changed_constraint);
    // The changer goes before the other is read, so a table released too early, or cells still
    // owned by the changer, would show in the lookups below.
    FlatHierarchy_destroy(changer);
    EXPECT_EQ(FlatHierarchy_lookup_assign(other, x_), y_);
    EXPECT_EQ(FlatHierarchy_lookup_constraints(other, x_), eq(x_, y_));
    // Catches a constraint that the changer put under y and that leaked into the other's table.
    EXPECT_EQ(FlatHierarchy_lookup_constraints(other, y_), nullptr);
    FlatHierarchy_destroy(other);
  }
}

TEST_F(FlatHierarchyTest, MergeKeepsSelfFirstAndPrefersTheOtherAssignments) {
  Node* m = atom("m");
  FlatHierarchy* other = FlatHierarchy_create(st_);
  FlatHierarchy_set_ctlspec(fh_, list({x_}));
  FlatHierarchy_set_ctlspec(other, list({y_}));
  FlatHierarchy_set_assign(fh_, list({pair(nullptr, eq(x_, num(0)))}));
  // A section of assignments is a list of pairs (process . body). Both hierarchies have a pair for
  // the null process, while m occurs in this one alone.
  FlatHierarchy_set_assign(other, list({pair(nullptr, eq(y_, num(1))), pair(m, eq(x_, y_))}));
  FlatHierarchy_add_var(fh_, x_);
  FlatHierarchy_add_var(other, x_);
  FlatHierarchy_add_var(other, y_);
  FlatHierarchy_insert_assign(fh_, next(x_), x_);
  // Both sides assign next(x), which forces the merge to choose; the lookup below expects y, the
  // value from the merged side.
  FlatHierarchy_insert_assign(other, next(x_), y_);
  FlatHierarchy_add_property_name(other, atom("p"));

  FlatHierarchy_merge(fh_, other);

  Node* specs = FlatHierarchy_get_ctlspec(fh_);
  ASSERT_EQ(node_list_length(specs), 2);
  EXPECT_EQ(car(specs), x_);
  EXPECT_EQ(car(cdr(specs)), y_);
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh_, next(x_)), y_);
  EXPECT_TRUE(Set_is_member(FlatHierarchy_get_vars(fh_), y_));
  // The name p came over with the merge, so adding it again is refused as a duplicate.
  EXPECT_FALSE(FlatHierarchy_add_property_name(fh_, atom("p")));
  // The top-level pair absorbs the other's body; the new process m is prepended.
  Node* assign = FlatHierarchy_get_assign(fh_);
  ASSERT_EQ(node_list_length(assign), 2);
  EXPECT_EQ(car(car(assign)), m);
  // The result is ((m . x = y) (null . x = 0 & y = 1)). Within the joined body the target's own
  // part stands first.
  EXPECT_EQ(cdr(car(cdr(assign))), ExprMgr_and(em_, eq(x_, num(0)), eq(y_, num(1))));
  FlatHierarchy_destroy(other);
}

// A model merged into a small hierarchy (a property's monitors) is filed
// under its variables only when the merged tables are first read: the merge
// itself makes a few nodes, not a table of the whole model; whatever is read
// first, and on copies, after the model was changed or gone, or after one
// more merge, the merged tables are the two hierarchies' tables combined.
TEST_F(FlatHierarchyTest, AMergedModelIsFiledWhenTheMergedTablesAreFirstRead) {
  // Far above the bound of 20 new nodes checked below, so that filing per variable and a cheap
  // merge can be told apart.
  constexpr int kVars = 200;
  std::vector<Node*> v;
  for (int i = 0; i < kVars; ++i) v.push_back(bool_var(("v" + std::to_string(i)).c_str()));
  Node* m = bool_var("m");
  Node* t = bool_var("t");
  // The model: each variable in two invariant clauses, a step, an
  // assignment and a variable-free initial conjunct.
  auto model = [&] {
    FlatHierarchy* h = FlatHierarchy_create(st_);
    Node* invar = nullptr;
    for (int i = 0; i < kVars; ++i) {
      // Clause i is v[i] | v[i+1], and the last one, v[199] | v[0], closes the ring. So each
      // variable is in exactly two clauses; for v[0] these are clauses 0 and 199.
      Node* clause = op(OR, v[i], v[(i + 1) % kVars]);
      invar = invar == nullptr ? clause : conj(invar, clause);
      FlatHierarchy_add_var(h, v[i]);
    }
    FlatHierarchy_set_invar(h, invar);
    FlatHierarchy_set_init(h, conj(eq(v[0], num(0)), eq(num(1), num(0))));
    FlatHierarchy_set_trans(h, eq(next(v[1]), v[2]));
    FlatHierarchy_insert_assign(h, next(v[3]), v[4]);
    return h;
  };
  // A monitor over one model variable, its tables built.
  auto monitor = [&](Node* var, int constant) {
    FlatHierarchy* h = FlatHierarchy_create(st_);
    FlatHierarchy_add_var(h, var);
    // Mentions v[0], a variable of the model, so after the merge the key v[0] must hold this
    // constraint followed by the model's two clauses.
    FlatHierarchy_set_invar(h, eq(var, v[0]));
    // The constant, 2 or 3, makes the variable-free conjunct of each monitor a different node, so
    // a lost or misplaced one is visible.
    FlatHierarchy_set_init(h, eq(num(constant), num(0)));
    FlatHierarchy_insert_assign(h, next(var), v[1]);
    // The monitor's tables are filed here, so the nodes counted during the merge do not come from
    // its own calculation.
    FlatHierarchy_calculate_vars_constrains(h);
    return h;
  };
  std::vector<Node*> keys;
  std::vector<Node*> key_vars;  // the variable of each key
  std::vector<Node*> all = v;
  all.push_back(m);
  all.push_back(t);
  // 202 variables in three forms give 606 keys, and key_vars runs parallel to keys.
  for (Node* x : all) {
    for (Node* key : {x, init(x), next(x)}) {
      keys.push_back(key);
      key_vars.push_back(x);
    }
  }
  // The expected tables: each side's, filed alone, combined (the keys taken
  // over are those of the merged side's variables).
  struct Tables {
    // Both vectors are indexed like keys; constants is indexed like sections.
    std::vector<Node*> constraints, assigns;
    Node* constants[3] = {};
  };
  const int sections[3] = {INIT, INVAR, TRANS};
  auto read = [&](FlatHierarchy* h) {
    Tables r;
    for (Node* k : keys) {
      r.constraints.push_back(FlatHierarchy_lookup_constraints(h, k));
      r.assigns.push_back(FlatHierarchy_lookup_assign(h, k));
    }
    for (int i = 0; i < 3; ++i) r.constants[i] = FlatHierarchy_get_constant_constraints(h, sections[i]);
    return r;
  };
  // (b is the model, whose variables are all but t, or the third, over t)
  auto combined = [&](const Tables& a, const Tables& b, bool b_is_third) {
    // States the rule of a merge, a being the target and b the merged side, without calling the
    // merge.
    Tables r;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // Decides whether the key's variable belongs to b. With the third hierarchy only the keys of
      // t qualify: its invariant t = v[0] also files a constraint under v[0], but v[0] is not in
      // its variable set, so that entry is not taken over.
      const bool of_b = (key_vars[i] == t) == b_is_third;
      Node* x = a.constraints[i];
      Node* y = of_b ? b.constraints[i] : nullptr;
      Node* y_assign = of_b ? b.assigns[i] : nullptr;
      // With one side null the other is used unchanged, which avoids an AND with a null operand.
      // With both present the target's constraint comes first.
      r.constraints.push_back(x == nullptr ? y : y == nullptr ? x : op(AND, x, y));
      // The merged side's assignment wins where it has one.
      r.assigns.push_back(y_assign != nullptr ? y_assign : a.assigns[i]);
    }
    for (int i = 0; i < 3; ++i) {
      Node* x = a.constants[i];
      Node* y = b.constants[i];
      r.constants[i] = x == nullptr ? y : y == nullptr ? x : ExprMgr_and(em_, x, y);
    }
    return r;
  };
  auto expect_tables = [&](FlatHierarchy* h, const Tables& want) {
    const Tables got = read(h);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(got.constraints[i], want.constraints[i]) << wff(keys[i]);
      EXPECT_EQ(got.assigns[i], want.assigns[i]) << wff(keys[i]);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got.constants[i], want.constants[i]) << sections[i];
  };
  // Each table is read from a hierarchy that took part in no merge, so the expected values do not
  // depend on the code under test.
  Tables monitor_alone, model_alone, third_alone;
  {
    FlatHierarchy* a = monitor(m, 2);
    FlatHierarchy* b = model();
    FlatHierarchy* c = monitor(t, 3);
    monitor_alone = read(a);
    model_alone = read(b);
    third_alone = read(c);
    FlatHierarchy_destroy(a);
    FlatHierarchy_destroy(b);
    FlatHierarchy_destroy(c);
  }
  // Serves as the expected result for the rows with one merge and as the left side for the row
  // with two.
  const Tables merged = combined(monitor_alone, model_alone, false);
  struct Case {
    const char* what;
    bool twice;  // a third hierarchy merged before the first read
    void (*first)(FlatHierarchy* merged, FlatHierarchy* model, Node* key);
  };
  // The rows differ in which access comes first after the merge, since each kind of lookup has to
  // trigger the postponed filing by itself. In the row that changes the model, the constraint
  // added to it afterwards must not appear in the merged tables.
  const std::vector<Case> cases = {
      {"constraints read first", false,
       [](FlatHierarchy* h, FlatHierarchy*, Node* key) { FlatHierarchy_lookup_constraints(h, key); }},
      {"variable-free conjuncts read first", false,
       [](FlatHierarchy* h, FlatHierarchy*, Node*) { FlatHierarchy_get_constant_constraints(h, INIT); }},
      {"an assignment read first", false,
       [](FlatHierarchy* h, FlatHierarchy*, Node* key) { FlatHierarchy_lookup_assign(h, key); }},
      {"the model changed first", false,
       [](FlatHierarchy*, FlatHierarchy* model, Node* key) { FlatHierarchy_add_constraint(model, key, key); }},
      {"a third merged first", true, [](FlatHierarchy*, FlatHierarchy*, Node*) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlatHierarchy* self = monitor(m, 2);
    FlatHierarchy* other = model();
    FlatHierarchy* third = monitor(t, 3);
    // Taken after all three hierarchies are built, so the difference covers the merge alone.
    const unsigned long before = NodeMgr_get_allocated_count(nm_);
    FlatHierarchy_merge(self, other);
    EXPECT_LT(NodeMgr_get_allocated_count(nm_) - before, 20U) << "the merge filed the model";
    // The second merge meets a target whose first merge has not been read yet, so both have to be
    // carried along in order.
    if (c.twice) FlatHierarchy_merge(self, third);
    // Copied before any read, so the copy takes over the postponed state and must resolve it
    // independently of self.
    FlatHierarchy* copy = FlatHierarchy_copy(self);
    c.first(self, other, next(v[5]));
    // The model goes before the full comparison, so whatever is still to be filed cannot depend on
    // it being alive.
    FlatHierarchy_destroy(other);
    const Tables want = c.twice ? combined(merged, third_alone, true) : merged;
    expect_tables(self, want);
    // In the rows that read self first, the copy is read here for the first time, after the model
    // is gone.
    expect_tables(copy, want);
    FlatHierarchy_destroy(copy);
    FlatHierarchy_destroy(third);
    FlatHierarchy_destroy(self);
  }
}

TEST_F(FlatHierarchyTest, OrderedSymbolsPutEveryDependencyBeforeItsKey) {
  Node* z = bool_var("z");
  FlatHierarchy_insert_assign(fh_, next(x_), y_);
  FlatHierarchy_insert_assign(fh_, y_, z);
  hash_ptr deps = nullptr;
  // Gives back two results that the caller has to free: the sequence, and through deps a table
  // from a symbol to the set of symbols that depend on it.
  NodeSeq* order = FlatHierarchy_get_ordered_symbols(fh_, &deps);
  std::vector<Node*> seq;
  for (NodeSeqIter it = NodeSeq_get_first_iter(order); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    seq.push_back(NodeSeq_get_elem_at(order, it));
  }
  auto pos = [&](Node* n) { return std::find(seq.begin(), seq.end(), n) - seq.begin(); };
  // std::find gives the end for an absent node, so pos would equal the size and could pass as the
  // larger side of the comparisons below. Membership is therefore asserted first.
  for (Node* n : {next(x_), y_, next(y_), z}) ASSERT_LT(pos(n), static_cast<long>(seq.size())) << wff(n);
  EXPECT_LT(pos(z), pos(y_));
  // The assignment y := z also fixes the next value of y, so next(y) has to wait for z too.
  EXPECT_LT(pos(z), pos(next(y_)));
  EXPECT_LT(pos(y_), pos(next(x_)));
  // The table points from a dependency to its dependents: z leads to y and next(y), not the other
  // way round.
  auto* z_dependents = static_cast<Set*>(assoc_find(deps, z));
  EXPECT_TRUE(Set_is_member(z_dependents, y_));
  EXPECT_TRUE(Set_is_member(z_dependents, next(y_)));
  // The sets are values of the table and are released one by one while it can still be walked;
  // then the table itself is freed.
  assoc_foreach(deps, [](void*, void* v, void*) { Set_release(static_cast<Set*>(v)); return ASSOC_CONTINUE; },
                nullptr);
  assoc_free(deps);
  NodeSeq_destroy(order);
}

TEST_F(FlatHierarchyTest, SelfCheckRejectsVariablesOutsideTheVariableSet) {
  FlatHierarchy_set_init(fh_, eq(x_, num(0)));
  FlatHierarchy_add_var(fh_, x_);
  // True means that the check raised no error: init mentions just x, and x is in the variable set.
  EXPECT_TRUE(ErrorMgr_catch(errmgr_, [&] { FlatHierarchy_self_check(fh_); }));
  // y is declared in the symbol table but was not added to this hierarchy, and it is the
  // hierarchy's own set that counts. The wrapping next does not hide it.
  FlatHierarchy_set_trans(fh_, eq(next(y_), x_));
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { FlatHierarchy_self_check(fh_); }));
  const std::string err = err_text();
  EXPECT_NE(err.find("is not cointained in the set of vars of the flat hierarchy"), std::string::npos) << err;
  EXPECT_NE(err.find("FlatHierachy failed self-check."), std::string::npos) << err;
}

}  // namespace

// Circuit construction: the simplification rules, operand order and sharing,
// the variable table, and a randomised check that every constructor keeps
// the meaning of the formula it builds.
#include <random>

#include "RbcTestEnv.h"

namespace {

// Fixture with a table of 8 entries and the variables 1, 2 and 3, created in that order, which
// matters because operands are ordered by age. Equal formulas share one vertex, so the tests
// compare handles with `EXPECT_EQ` instead of evaluating; just the tests on large and random
// formulas need `rbc_eval`. The manager needs `env`, so it is created after the base `SetUp` and
// destroyed before the base `TearDown`.
class RbcManagerTest : public RbcTestEnv {
 protected:
  void SetUp() override {
    RbcTestEnv::SetUp();
    m = RbcManager_create(env, 8);
    a = RbcManager_get_var(m, 1);
    b = RbcManager_get_var(m, 2);
    c = RbcManager_get_var(m, 3);
    T = RbcManager_get_true(m);
    F = RbcManager_get_false(m);
  }
  void TearDown() override {
    RbcManager_destroy(m);
    RbcTestEnv::TearDown();
  }
  // These shorthands pass 0 as the last argument, which asks for the plain result; 1 would return
  // its complement.
  Rbc* n(Rbc* x) { return RbcManager_make_not(m, x); }
  Rbc* And(Rbc* x, Rbc* y) { return RbcManager_make_and(m, x, y, 0); }
  Rbc* Or(Rbc* x, Rbc* y) { return RbcManager_make_or(m, x, y, 0); }
  Rbc* Iff(Rbc* x, Rbc* y) { return RbcManager_make_iff(m, x, y, 0); }
  Rbc* Xor(Rbc* x, Rbc* y) { return RbcManager_make_xor(m, x, y, 0); }
  Rbc* Ite(Rbc* i, Rbc* t, Rbc* e) { return RbcManager_make_ite(m, i, t, e, 0); }

  RbcManager* m = nullptr;
  Rbc *a, *b, *c, *T, *F;
};

// The identity substitution covers the whole table, grows with it (by
// reserve or by a variable past its end) and maps each index to its variable.
TEST_F(RbcManagerTest, IdentitySubstitutionFollowsTheTable) {
  // Run after each change of the table, since the substitution must have as many entries as the
  // table at that moment: 8 when created, 12 after the reserve, 21 once variable 20 exists. The
  // indices stay below that size, so the `get_var` calls in the loop don't enlarge the table
  // themselves.
  auto check = [&](const char* when) {
    const std::vector<Rbc*>& id = RbcManager_identity_subst(m);
    ASSERT_EQ(static_cast<int>(id.size()), RbcManager_get_var_table_size(m)) << when;
    for (int i = 0; i < static_cast<int>(id.size()); ++i)
      EXPECT_EQ(id[i], RbcManager_get_var(m, i)) << when << " " << i;
  };
  check("created");
  EXPECT_EQ(RbcManager_identity_subst(m)[1], a);
  RbcManager_reserve(m, 12);
  check("reserved");
  Rbc* past = RbcManager_get_var(m, 20);
  check("past the end");
  EXPECT_EQ(RbcManager_identity_subst(m)[20], past);
  // Substituting through it changes nothing.
  Rbc* f = And(a, Or(n(b), c));
  // The cast is there because `RbcManager_subst_rbc` takes a non-const table. Getting the same
  // handle back shows that rebuilding the formula finds the existing vertices.
  EXPECT_EQ(RbcManager_subst_rbc(m, f, const_cast<Rbc**>(RbcManager_identity_subst(m).data())), f);
}

// Both sides are lambdas, so they are built when the loop reaches the case, and they must end in
// the same handle. In "not(a&b) and a", for example, a must hold, so not(a&b) can be true just
// when b is false, which leaves not b and a.
TEST_F(RbcManagerTest, SimplificationRules) {
  struct Case {
    const char* name;
    std::function<Rbc*()> got;
    std::function<Rbc*()> want;
  };
  const std::vector<Case> cases = {
      {"x and x", [&] { return And(a, a); }, [&] { return a; }},
      {"x and not x", [&] { return And(a, n(a)); }, [&] { return F; }},
      {"x or not x", [&] { return Or(a, n(a)); }, [&] { return T; }},
      {"x iff not x", [&] { return Iff(a, n(a)); }, [&] { return F; }},
      {"x xor x", [&] { return Xor(a, a); }, [&] { return F; }},
      {"true and x", [&] { return And(T, a); }, [&] { return a; }},
      {"false iff x", [&] { return Iff(F, a); }, [&] { return n(a); }},
      {"(a&b) and not a", [&] { return And(And(a, b), n(a)); }, [&] { return F; }},
      {"(a&b) and a", [&] { return And(And(a, b), a); }, [&] { return And(a, b); }},
      {"not(a&b) and a", [&] { return And(n(And(a, b)), a); }, [&] { return And(n(b), a); }},
      {"not(a&b) and not a", [&] { return And(n(And(a, b)), n(a)); }, [&] { return n(a); }},
      {"not(a&b) and not(a&not b)", [&] { return And(n(And(a, b)), n(And(a, n(b)))); }, [&] { return n(a); }},
      {"(a&b) and (b&c)", [&] { return And(And(a, b), And(b, c)); }, [&] { return And(And(a, b), c); }},
      {"(a&b) and (not a&c)", [&] { return And(And(a, b), And(n(a), c)); }, [&] { return F; }},
      {"(a&b) and not(not a&c)", [&] { return And(And(a, b), n(And(n(a), c))); }, [&] { return And(a, b); }},
      {"ite(i,t,not t)", [&] { return Ite(a, b, n(b)); }, [&] { return Iff(a, b); }},
      {"ite(i,t,t)", [&] { return Ite(a, b, b); }, [&] { return b; }},
      {"ite(true,t,e)", [&] { return Ite(T, b, c); }, [&] { return b; }},
      {"ite(i,true,e)", [&] { return Ite(a, T, c); }, [&] { return Or(a, c); }},
      {"ite(i,i,e)", [&] { return Ite(a, a, c); }, [&] { return Or(a, c); }},
      {"ite(i,t,false)", [&] { return Ite(a, b, F); }, [&] { return And(a, b); }},
  };
  for (const auto& k : cases) EXPECT_EQ(k.got(), k.want()) << k.name;
}

TEST_F(RbcManagerTest, OperandOrderAndSharing) {
  EXPECT_EQ(And(a, b), And(b, a));
  EXPECT_EQ(Iff(a, b), Iff(b, a));
  // An equivalence pulls complements out of its operands: one negated operand negates the result,
  // two cancel out. The stored left operand is therefore plain, as the check on `Rbc_get_left`
  // shows.
  EXPECT_EQ(Iff(n(a), b), n(Iff(a, b)));
  EXPECT_EQ(Iff(n(a), n(b)), Iff(a, b));
  EXPECT_FALSE(Rbc_is_complemented(Rbc_get_left(Iff(n(a), b))));
  EXPECT_EQ(n(n(a)), a);
  EXPECT_EQ(Ite(a, b, c), Ite(a, b, c));
  EXPECT_EQ(RbcManager_make_and(m, a, b, 1), n(And(a, b)));
  EXPECT_EQ(RbcManager_make_ite(m, a, b, c, 1), n(Ite(a, b, c)));
  // The older vertex is the left operand.
  Rbc* ab = And(a, b);
  // c dates from `SetUp`, before `ab` was built, so it goes to the left.
  EXPECT_EQ(Rbc_get_left(And(c, ab)), c);
  EXPECT_TRUE(Rbc_is_and(ab) && Rbc_is_iff(Iff(a, b)) && Rbc_is_ite(Ite(a, b, c)) && Rbc_is_top(F));
  // The index is read through a complement, and a vertex that isn't a variable answers -1.
  EXPECT_EQ(Rbc_get_var_index(n(c)), 3);
  EXPECT_EQ(Rbc_get_var_index(ab), -1);
}

// Table size and variable count are separate. Asking for variable 20 stretches the table to 21
// entries but creates one variable, so the count is 4 with a, b and c. `RbcManager_reserve` can
// enlarge the table and never shrinks it: 5 leaves it at 21, 40 raises it to 40. A negative size
// gives no manager at all.
TEST_F(RbcManagerTest, VariableTableGrowsAndManagersAreSeparate) {
  EXPECT_EQ(RbcManager_create(env, -1), nullptr);
  EXPECT_EQ(RbcManager_get_var_table_size(m), 8);
  Rbc* v = RbcManager_get_var(m, 20);
  EXPECT_EQ(RbcManager_get_var_table_size(m), 21);
  EXPECT_EQ(RbcManager_get_var(m, 20), v);
  EXPECT_EQ(RbcManager_get_var_count(m), 4);
  RbcManager_reserve(m, 5);
  EXPECT_EQ(RbcManager_get_var_table_size(m), 21);
  RbcManager_reserve(m, 40);
  EXPECT_EQ(RbcManager_get_var_table_size(m), 40);
  RbcManager* other = RbcManager_create(env, 0);
  EXPECT_NE(RbcManager_get_var(other, 1), a);
  EXPECT_NE(RbcManager_get_true(other), T);
  RbcManager_destroy(other);
}

// And(T, x1) is x1 itself, so this builds 3000 variables and 2999 conjunctions. `all` has 3001
// slots because the indices start at 1. Clearing slot 1500 falsifies one conjunct deep in the
// chain, which must make the whole formula false.
TEST_F(RbcManagerTest, ManyVerticesSpanSeveralRecordBlocks) {
  Rbc* acc = T;
  for (int i = 1; i <= 3000; ++i) acc = And(acc, RbcManager_get_var(m, i));
  std::vector<bool> all(3001, true);
  EXPECT_TRUE(rbc_eval(acc, all));
  all[1500] = false;
  EXPECT_FALSE(rbc_eval(acc, all));
}

// `random_formula` returns a circuit together with an `eval` that gives the value it should have.
// Four variables have 16 assignments, so the comparison is exhaustive for each formula. The
// manager is kept across rounds, so later formulas are built among the vertices of earlier ones,
// which also exercises sharing.
TEST_F(RbcManagerTest, RandomFormulasKeepTheirMeaning) {
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    RandomFormula f = random_formula(m, rng, 4, 4);
    for (unsigned bits = 0; bits < 16; ++bits) {
      std::vector<bool> asg = assignment_of(bits, 4);
      ASSERT_EQ(rbc_eval(f.rbc, asg), f.eval(asg)) << "round " << round << " assignment " << bits;
    }
  }
}

}  // namespace

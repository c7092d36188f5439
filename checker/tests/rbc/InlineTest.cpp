// Inlining and conjunction sets: definitions found among top-level
// conjuncts, literals, competing assignments, formulas left alone, cycles,
// the cache, the dump, and random checks that inlined formula plus
// constraints is equivalent to the input.
#include <random>

#include "RbcTestEnv.h"

namespace {

// Inlines formulas over a few variables and checks the result in two ways: by pointer, where the
// exact shape is known, and by evaluating both formulas under all assignments, where it is not.
// Comparing pointers relies on the manager returning the same node for the same formula. Each test
// gets a new manager from SetUp, and its formulas live no longer than that manager. An
// InlineResult is destroyed by the test unless it was handed to the cache.
class InlineTest : public RbcTestEnv {
 protected:
  void SetUp() override {
    RbcTestEnv::SetUp();
    m = RbcManager_create(env, 8);
    // v[0] stays null, so that the index in v equals the variable number.
    for (int i = 1; i <= 6; ++i) v[i] = RbcManager_get_var(m, i);
  }
  void TearDown() override {
    RbcManager_destroy(m);
    RbcTestEnv::TearDown();
  }
  Rbc* n(Rbc* x) { return RbcManager_make_not(m, x); }
  Rbc* And(Rbc* x, Rbc* y) { return RbcManager_make_and(m, x, y, 0); }
  Rbc* Or(Rbc* x, Rbc* y) { return RbcManager_make_or(m, x, y, 0); }
  Rbc* Iff(Rbc* x, Rbc* y) { return RbcManager_make_iff(m, x, y, 0); }
  bool equivalent(Rbc* f, Rbc* g, int nvars) {
    // Tries all 2^nvars assignments, 32 for five variables. nvars must cover the highest variable
    // used in either formula.
    for (unsigned bits = 0; bits < (1u << nvars); ++bits) {
      std::vector<bool> a = assignment_of(bits, nvars);
      if (rbc_eval(f, a) != rbc_eval(g, a)) return false;
    }
    return true;
  }

  RbcManager* m = nullptr;
  Rbc* v[7] = {};
};

TEST_F(InlineTest, DefinitionIsInlinedAndKeptAsConstraint) {
  Rbc *x = v[1], *a = v[2], *b = v[3], *c = v[4];
  // The first conjunct defines x as a & b, which turns x | c into (a & b) | c. The definition
  // itself survives as the constraint, so the two parts together still say what f says.
  Rbc* f = And(Iff(x, And(a, b)), Or(x, c));
  InlineResult* r = RbcManager_inline(m, f);
  EXPECT_EQ(InlineResult_get_input(r), f);
  EXPECT_EQ(InlineResult_get_inlined(r), Or(And(a, b), c));
  EXPECT_EQ(InlineResult_get_constraints(r), Iff(x, And(a, b)));
  EXPECT_EQ(InlineResult_get_inlined_and_constraints(r), And(Iff(x, And(a, b)), Or(And(a, b), c)));
  EXPECT_EQ(ConjSet_get_size(InlineResult_get_conj_set(r)), 1);
  // The dump shows the set as added and then flattened. Both parts agree here because neither a
  // nor b has a definition of its own.
  EXPECT_EQ(capture([&](std::FILE* o) { ConjSet_dump(InlineResult_get_conj_set(r), o); }),
            "ConjSet:\nX1 := (AND X2 X3)\n(flat) := (AND X2 X3)\n");
  InlineResult* copy = InlineResult_copy(r);
  InlineResult_destroy(r);
  // Read after the original is gone, so the copy must not lean on it.
  EXPECT_EQ(InlineResult_get_constraints(copy), Iff(x, And(a, b)));
  InlineResult_destroy(copy);
}

TEST_F(InlineTest, NegatedLiteralBecomesFalse) {
  Rbc* f = And(n(v[1]), Or(v[1], v[2]));  // simplifies to not x & y
  InlineResult* r = RbcManager_inline(m, f);
  // Both conjuncts are literals and count as definitions, x as false and y as true. Nothing but
  // true is left, and the constraints carry the whole formula.
  EXPECT_EQ(InlineResult_get_inlined(r), RbcManager_get_true(m));
  EXPECT_EQ(InlineResult_get_inlined_and_constraints(r), f);
  InlineResult_destroy(r);
  // x is false, so it must vanish from the right-hand side x & y as well. The test looks only for
  // the absence of x and for equivalence, not for one exact shape.
  Rbc* g = And(n(v[1]), Iff(v[3], And(v[1], v[2])));
  r = RbcManager_inline(m, g);
  LinkedStack* left = RbcManager_get_vars(m, InlineResult_get_inlined(r), true);
  EXPECT_FALSE(LinkedStack_contains(left, v[1]));
  LinkedStack_destroy(left);
  EXPECT_TRUE(equivalent(InlineResult_get_inlined_and_constraints(r), g, 3));
  InlineResult_destroy(r);
}

TEST_F(InlineTest, FewerDependenciesWinTiesGoToTheLater) {
  // v[1] gets definitions with two, one and two variables, and the one with a single variable,
  // v[4], wins. For v[2] both candidates have one variable, so the later, v[6], is kept.
  ConjSet* s = ConjSet_new(m);
  ConjSet_add_assignment(s, v[1], And(v[2], v[3]));
  ConjSet_add_assignment(s, v[1], v[4]);
  ConjSet_add_assignment(s, v[1], And(v[5], v[6]));
  ConjSet_add_assignment(s, v[2], v[5]);
  ConjSet_add_assignment(s, v[2], v[6]);
  ConjSet_flatten(s);
  // ConjSet_to_rbc joins the definitions to the formula it is given; with true the result is the
  // definitions alone.
  EXPECT_EQ(ConjSet_to_rbc(s, RbcManager_get_true(m)), And(Iff(v[1], v[4]), Iff(v[2], v[6])));
  ConjSet* other = ConjSet_new(m);
  ConjSet_add_assignment(other, v[3], n(v[1]));
  // The merge goes into a clone, and each of the three sets is freed on its own.
  ConjSet* c = ConjSet_clone(s);
  ConjSet_merge(c, other);
  // Flattening again after the merge lets the new definition see the older ones: v[3] is not v[1],
  // and v[1] is v[4], so v[3] becomes not v[4]. v[5] has no definition and stays.
  ConjSet_flatten(c);
  EXPECT_EQ(ConjSet_get_size(c), 3);
  EXPECT_EQ(ConjSet_apply(c, And(v[3], v[5])), And(n(v[4]), v[5]));
  ConjSet_free(c);
  ConjSet_free(other);
  ConjSet_free(s);
}

TEST_F(InlineTest, FormulasWithoutTopLevelDefinitionsComeBackUnchanged) {
  // None of these has a conjunct that is a literal or equates a variable with a formula: an
  // if-then-else, a negated conjunction, and an equivalence between two compound sides.
  const std::vector<Rbc*> cases = {
      RbcManager_make_ite(m, v[1], v[2], v[3], 0),
      n(And(v[1], v[2])),
      Iff(And(v[1], v[2]), Or(v[3], v[4])),
  };
  for (Rbc* f : cases) {
    InlineResult* r = RbcManager_inline(m, f);
    EXPECT_EQ(InlineResult_get_inlined(r), f);
    EXPECT_EQ(InlineResult_get_constraints(r), RbcManager_get_true(m));
    EXPECT_EQ(ConjSet_get_size(InlineResult_get_conj_set(r)), 0);
    InlineResult_destroy(r);
  }
}

TEST_F(InlineTest, CyclicDefinitionsTerminateAndStayEquisatisfiable) {
  Rbc *x = v[1], *y = v[2], *a = v[3], *b = v[4];
  // x is defined through y and y through x, so replacing without end would never finish. Which
  // definition is kept is left open; only the equivalence over the four variables is checked.
  Rbc* f = And(And(Iff(x, And(y, a)), Iff(y, And(x, b))), Or(x, n(a)));
  InlineResult* r = RbcManager_inline(m, f);
  EXPECT_TRUE(equivalent(InlineResult_get_inlined_and_constraints(r), f, 4));
  InlineResult_destroy(r);
}

TEST_F(InlineTest, CacheOwnsItsResultsAndIsReused) {
  Rbc* def = Iff(v[1], And(v[2], v[3]));
  InlineResult* cached = RbcManager_inline(m, def);
  RbcManager_inline_cache_insert(m, def, cached);
  // Inserting the same result under the same key again must neither free it nor store it twice.
  // From the first insertion on the cache owns it, so the test does not destroy it.
  RbcManager_inline_cache_insert(m, def, cached);
  EXPECT_EQ(RbcManager_inline_cache_lookup(m, def), cached);
  // The lookup goes by the exact formula; its negation is a different key.
  EXPECT_EQ(RbcManager_inline_cache_lookup(m, n(def)), nullptr);
  // A formula containing the cached conjunct merges its set.
  InlineResult* r = RbcManager_inline(m, And(def, Or(v[1], v[4])));
  EXPECT_EQ(InlineResult_get_inlined(r), Or(And(v[2], v[3]), v[4]));
  InlineResult_destroy(r);
  // The new result passes straight into the cache, which is then cleared. The pointer cached is
  // not used after this.
  RbcManager_inline_cache_insert(m, def, RbcManager_inline(m, def));
  RbcManager_inline_cache_clear(m);
  EXPECT_EQ(RbcManager_inline_cache_lookup(m, def), nullptr);
}

TEST_F(InlineTest, LogsAboveVerbosityTwo) {
  ASSERT_TRUE(set_verbose_level(env, 3));
  // Drops the error text so far, since the comparison below is exact.
  err();
  InlineResult_destroy(RbcManager_inline(m, And(v[1], v[2])));
  EXPECT_EQ(err(), "Rbc: starting inlining ... \nRBC: end of inlining\n");
}

TEST_F(InlineTest, RandomDefinitionSystemsAreEquivalentWithConstraints) {
  std::mt19937 rng(5);
  for (int round = 0; round < 80; ++round) {
    // True is the neutral start for the conjunctions added below.
    Rbc* f = RbcManager_get_true(m);
    for (int k = 0; k < 3; ++k) {
      // The variable is drawn anew each time, so one round can define the same variable twice, and
      // a definition may refer to the variable it defines.
      const int x = std::uniform_int_distribution<int>(1, 5)(rng);
      f = And(f, Iff(v[x], random_formula(m, rng, 5, 2).rbc));
    }
    f = And(f, random_formula(m, rng, 5, 3).rbc);
    // A formula that simplified to a constant has no definitions left to inline.
    if (RbcManager_is_constant(m, f)) continue;
    InlineResult* r = RbcManager_inline(m, f);
    // ASSERT stops at the first failing round, and the fixed seed reproduces it.
    ASSERT_TRUE(equivalent(InlineResult_get_inlined_and_constraints(r), f, 5)) << "round " << round;
    InlineResult_destroy(r);
  }
}

}  // namespace

// Substitution and shifting: identities return the same handle, complemented
// roots, formula substitution with simplification, the logical index maps,
// constants, the invalid-index error, and random shifts checked by
// evaluation.
#include <random>

#include "RbcTestEnv.h"

namespace {

// Fixture with ten variables, where `v[i]` is the variable with index i. That makes `v` the
// identity table for the substitutions that map to formulas, and indices up to 9 are valid targets
// for a shift.
class RbcSubstTest : public RbcTestEnv {
 protected:
  void SetUp() override {
    RbcTestEnv::SetUp();
    m = RbcManager_create(env, 10);
    for (int i = 0; i < 10; ++i) v[i] = RbcManager_get_var(m, i);
  }
  void TearDown() override {
    RbcManager_destroy(m);
    RbcTestEnv::TearDown();
  }
  Rbc* n(Rbc* x) { return RbcManager_make_not(m, x); }
  Rbc* And(Rbc* x, Rbc* y) { return RbcManager_make_and(m, x, y, 0); }
  Rbc* Iff(Rbc* x, Rbc* y) { return RbcManager_make_iff(m, x, y, 0); }

  RbcManager* m = nullptr;
  Rbc* v[10] = {};
};

// The formula is built with a complemented root, so the calls must bring back the sign as well as
// the vertex. Constants contain no variables and survive even a shift by 3.
TEST_F(RbcSubstTest, IdentitiesReturnTheSameHandle) {
  Rbc* f = RbcManager_make_ite(m, v[1], And(v[2], n(v[3])), Iff(v[1], v[4]), 1);
  int ident[10];
  for (int i = 0; i < 10; ++i) ident[i] = i;
  EXPECT_EQ(RbcManager_shift(m, f, 0), f);
  EXPECT_EQ(RbcManager_subst(m, f, ident), f);
  EXPECT_EQ(RbcManager_logical_shift(m, f, 0, ident, ident), f);
  EXPECT_EQ(RbcManager_logical_subst(m, f, ident, ident, ident), f);
  EXPECT_EQ(RbcManager_subst_rbc(m, f, v), f);
  EXPECT_EQ(RbcManager_logical_subst_rbc(m, f, v, ident), f);
  for (Rbc* k : {RbcManager_get_true(m), RbcManager_get_false(m)}) {
    EXPECT_EQ(RbcManager_shift(m, k, 3), k);
    EXPECT_EQ(RbcManager_subst_rbc(m, k, v), k);
  }
}

TEST_F(RbcSubstTest, FormulaSubstitutionSimplifies) {
  Rbc* table[10];
  for (int i = 0; i < 10; ++i) table[i] = v[i];
  struct Case {
    const char* name;
    Rbc* f;
    int index;
    Rbc* image;
    Rbc* want;
  };
  const std::vector<Case> cases = {
      {"x by not y in x and y", And(v[1], v[2]), 1, n(v[2]), RbcManager_get_false(m)},
      {"y by x in x and y", And(v[1], v[2]), 2, v[1], v[1]},
      {"y by x in x iff y", Iff(v[1], v[2]), 2, v[1], RbcManager_get_true(m)},
      {"complemented root", n(And(v[1], v[2])), 2, v[3], n(And(v[1], v[3]))},
      {"x by a formula", Iff(v[1], v[2]), 1, And(v[3], v[4]), Iff(And(v[3], v[4]), v[2])},
  };
  // `table` is the identity except for the one entry under test, and that entry is put back
  // afterwards; otherwise the next case would substitute two variables at once. In the first case
  // x1 becomes not x2, and not x2 and x2 collapses to false while the result is being built.
  for (const auto& k : cases) {
    Rbc* saved = table[k.index];
    table[k.index] = k.image;
    EXPECT_EQ(RbcManager_subst_rbc(m, k.f, table), k.want) << k.name;
    table[k.index] = saved;
  }
}

TEST_F(RbcSubstTest, ShiftsAndLogicalMaps) {
  Rbc* f = And(v[1], n(v[2]));
  EXPECT_EQ(RbcManager_shift(m, f, 3), And(v[4], n(v[5])));
  // Physical 1, 2 are logical 0, 1; logical k maps to physical 2k + 1.
  int phy2log[10] = {9, 0, 1, 9, 9, 9, 9, 9, 9, 9};
  // Logical 5 would be physical 11, past the last variable, so the entries from there on are
  // `INT_MAX`.
  int log2phy[10] = {1, 3, 5, 7, 9, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX};
  // The shift is made on the logical index: physical 1 is logical 0, shifted to 1, which is
  // physical 3. Likewise 2 goes to 1, then 2, then 5.
  EXPECT_EQ(RbcManager_logical_shift(m, f, 1, log2phy, phy2log), And(v[3], n(v[5])));
  int subst[10] = {2, 3, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX};
  // Here `subst` maps logical to logical: physical 1 goes to 0, then 2, then physical 5, and
  // physical 2 goes to 1, then 3, then 7.
  EXPECT_EQ(RbcManager_logical_subst(m, f, subst, log2phy, phy2log), And(v[5], n(v[7])));
  int direct[10] = {0, 6, 7, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(RbcManager_subst(m, f, direct), And(v[6], n(v[7])));
  Rbc* images[10] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
  int p2l[10] = {0, 3, 4, 1, 2, 5, 6, 7, 8, 9};
  // The table of formulas is indexed by logical index, and its entry is the final image, with no
  // map back: physical 1 is logical 3, so it becomes `v[3]`, and 2 becomes `v[4]`.
  EXPECT_EQ(RbcManager_logical_subst_rbc(m, f, images, p2l), And(v[3], n(v[4])));
}

TEST_F(RbcSubstTest, InvalidIndexIsAnInternalError) {
  int subst[10];
  for (int i = 0; i < 10; ++i) subst[i] = i;
  subst[2] = INT_MAX;
  Rbc* f = And(v[1], v[2]);
  // The block runs in a child process, which is expected to exit with code 1, so this process
  // keeps its manager and streams for the check below. The message is matched against the child's
  // stderr, hence the redirection of the error stream.
  EXPECT_EXIT(
      {
        StreamMgr_set_error_stream(streams, stderr);
        RbcManager_subst(m, f, subst);
      },
      ::testing::ExitedWithCode(1), "SubstLast: Tried to substitute an invalid index");
  // An index that does not occur may be invalid.
  EXPECT_EQ(RbcManager_subst(m, v[1], subst), v[1]);
}

// Variables 1 to 4 move to 6 to 9, the last index the fixture has. The shifted circuit reads its
// values from slots i + 5 while the original formula reads slots i. Slots 0 to 5 stay false, so a
// variable left unshifted would lose its value and show up as a mismatch in assignments where that
// matters.
TEST_F(RbcSubstTest, RandomShiftsKeepTheMeaning) {
  std::mt19937 rng(11);
  for (int round = 0; round < 100; ++round) {
    RandomFormula f = random_formula(m, rng, 4, 4);
    Rbc* g = RbcManager_shift(m, f.rbc, 5);
    for (unsigned bits = 0; bits < 16; ++bits) {
      std::vector<bool> a = assignment_of(bits, 4);
      std::vector<bool> shifted(10, false);
      for (int i = 1; i <= 4; ++i) shifted[static_cast<size_t>(i + 5)] = a[static_cast<size_t>(i)];
      ASSERT_EQ(rbc_eval(g, shifted), f.eval(a));
    }
  }
}

}  // namespace

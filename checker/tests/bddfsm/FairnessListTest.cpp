// Justice and compassion lists: front insertion, products, deep copies and
// the references they hand out (the environment checks for leaks).
#include <gtest/gtest.h>

#include <vector>

#include "checker/core/fsm/bdd/FairnessList.h"
#include "checker/tests/bddfsm/TransTestEnv.h"

namespace {

class FairnessListTest : public TransTestEnv {
 protected:
  void SetUp() override {
    TransTestEnv::SetUp();
    // Variables 0 to 3 go into held_, where var(i) finds them. The base set-up must run first,
    // because it provides the manager.
    for (int i = 0; i < 4; ++i) held_.push_back(bdd_new_var_with_index(dd, i));
  }

  // JusticeList_get_p returns a new reference for each element; hold passes it to the fixture, so
  // the returned vector can be compared and dropped without freeing anything.
  std::vector<bdd_ptr> justice_elements(const JusticeList* l) {
    std::vector<bdd_ptr> out;
    for (FairnessListIterator it = FairnessList_begin(l); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      out.push_back(hold(JusticeList_get_p(l, it)));
    }
    return out;
  }
};

TEST_F(FairnessListTest, EmptyListIteratesNever) {
  JusticeList* l = JusticeList_create(dd);
  EXPECT_TRUE(FairnessList_is_empty(l));
  EXPECT_TRUE(FairnessListIterator_is_end(FairnessList_begin(l)));
  // Stepping on from a null iterator stays at null, so going past the end is harmless.
  EXPECT_EQ(FairnessListIterator_next(nullptr), nullptr);
  FairnessList_destroy(l);
}

TEST_F(FairnessListTest, ElementsAreAddedAtTheFront) {
  JusticeList* l = JusticeList_create(dd);
  for (int i = 0; i < 3; ++i) JusticeList_append_p(l, var(i));
  EXPECT_FALSE(FairnessList_is_empty(l));
  EXPECT_EQ(justice_elements(l), (std::vector<bdd_ptr>{var(2), var(1), var(0)}));
  FairnessList_destroy(l);
}

TEST_F(FairnessListTest, ProductPutsTheOtherListReversedInFront) {
  JusticeList* ab = JusticeList_create(dd);
  JusticeList_append_p(ab, var(1));  // b
  JusticeList_append_p(ab, var(0));  // a: iterated a, b
  JusticeList* cd = JusticeList_create(dd);
  JusticeList_append_p(cd, var(3));
  JusticeList_append_p(cd, var(2));  // iterated c, d
  JusticeList_apply_synchronous_product(ab, cd);
  // The product walks c, d and puts each at the front of a, b: first c, a, b, then d, c, a, b.
  EXPECT_EQ(justice_elements(ab), (std::vector<bdd_ptr>{var(3), var(2), var(0), var(1)}));
  FairnessList_destroy(ab);
  FairnessList_destroy(cd);
}

TEST_F(FairnessListTest, CompassionPairsCopyAndOutliveTheOriginal) {
  CompassionList* l = CompassionList_create(dd);
  bdd_ptr p = hold(bdd_and(dd, var(0), var(1)));
  bdd_ptr q = hold(bdd_or(dd, var(2), var(3)));
  CompassionList_append_p_q(l, p, q);
  CompassionList_append_p_q(l, var(0), var(3));
  CompassionList* copy = FairnessList_copy(l);
  // The list is destroyed before the copy is read, so the copy must own its pairs and its
  // references to p and q. The pair added last comes first in it.
  FairnessList_destroy(l);

  FairnessListIterator it = FairnessList_begin(copy);
  EXPECT_EQ(hold(CompassionList_get_p(copy, it)), var(0));
  EXPECT_EQ(hold(CompassionList_get_q(copy, it)), var(3));
  it = FairnessListIterator_next(it);
  EXPECT_EQ(hold(CompassionList_get_p(copy, it)), p);
  EXPECT_EQ(hold(CompassionList_get_q(copy, it)), q);
  EXPECT_TRUE(FairnessListIterator_is_end(FairnessListIterator_next(it)));

  CompassionList* other = CompassionList_create(dd);
  CompassionList_apply_synchronous_product(other, copy);
  // The copy is walked from (var 0, var 3) to (p, q), each pair going to the front, so (p, q) ends
  // up first even in a list that began empty.
  EXPECT_EQ(hold(CompassionList_get_p(other, FairnessList_begin(other))), p);
  FairnessList_destroy(other);
  FairnessList_destroy(copy);
}

TEST_F(FairnessListTest, GettingAnElementTwiceGivesTwoReferences) {
  JusticeList* l = JusticeList_create(dd);
  bdd_ptr j = hold(bdd_xor(dd, var(0), var(1)));
  JusticeList_append_p(l, j);
  // The count is taken after the append, so the list's own reference is already in it and the
  // difference is due to the two reads alone.
  const int before = dd_get_ref_count(dd, j);
  bdd_ptr a = JusticeList_get_p(l, FairnessList_begin(l));
  bdd_ptr b = JusticeList_get_p(l, FairnessList_begin(l));
  EXPECT_EQ(dd_get_ref_count(dd, j), before + 2);
  bdd_free(dd, a);
  bdd_free(dd, b);
  FairnessList_destroy(l);
}

}  // namespace

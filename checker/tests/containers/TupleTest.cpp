// Pair, Triple and Tuple5 as composite keys: equal members compare 0 and hash
// alike; otherwise the first differing member decides.
#include <gtest/gtest.h>

#include <cstdint>

#include "checker/core/utils/Pair.h"
#include "checker/core/utils/Tuple5.h"

namespace {

void *p(intptr_t i) { return reinterpret_cast<void *>(i); }

TEST(PairTest, CompareAndHash) {
  Pair a, b;
  Pair_init(&a, p(1), p(5));
  Pair_init(&b, p(3), p(5));
  // The result is the second argument's member minus the first's, 3 - 1 = 2, so it is positive
  // when the first argument is the smaller one.
  EXPECT_EQ(Pair_compare(&a, &b), 2);
  EXPECT_EQ(Pair_compare(&b, &a), -2);
  Pair_set_first(&b, p(1));
  EXPECT_EQ(Pair_compare(&a, &b), 0);
  EXPECT_EQ(Pair_hash(&a, 127), Pair_hash(&b, 127));
  // The second member counts double and 31 is added: 1 + 10 + 31 = 42, below the table size of
  // 127.
  EXPECT_EQ(Pair_hash(&a, 127), (1 + 2 * 5 + 31) % 127);
  Pair_set_second(&b, p(9));
  // The first members are equal now, so the second ones decide: 9 - 5 = 4.
  EXPECT_EQ(Pair_compare(&a, &b), 4);
  EXPECT_EQ(Pair_compare(&a, &a), 0);
}

TEST(PairTest, FarApartMembersNeverCompareEqual) {
  // A difference that does not fit an int must still tell the keys apart.
  Pair a, b;
  Pair_init(&a, p(0), nullptr);
  // The low 32 bits of this value are all zero, so a difference cut down to an int would be 0 and
  // make the keys look equal.
  Pair_init(&b, p(intptr_t{1} << 32), nullptr);
  EXPECT_GT(Pair_compare(&a, &b), 0);
  EXPECT_LT(Pair_compare(&b, &a), 0);
}

TEST(PairTest, FrozenMarkAndHeapRecords) {
  Pair *pair = Pair_create(p(1), p(2));
  EXPECT_FALSE(Pair_is_frozen(pair));
  Pair_freeze(pair);
  EXPECT_TRUE(Pair_is_frozen(pair));
  Pair_set_first(pair, p(7)); // the mark does not block setters
  Pair_set_values(pair, p(7), p(8));
  EXPECT_EQ(Pair_get_first(pair), p(7));
  EXPECT_EQ(Pair_get_second(pair), p(8));
  Pair_destroy(pair);
  Pair_destroy(nullptr);
}

TEST(TripleTest, CompareMemberByMember) {
  Triple *a = Triple_create(p(1), p(2), p(3));
  Triple *b = Triple_create(p(1), p(2), p(10));
  // The third members decide, 10 - 3 = 7. In the hash below they weigh 4, after weights 1 and 2.
  EXPECT_EQ(Triple_compare(a, b), 7);
  EXPECT_EQ(Triple_hash(a, 1000), 1 + 4 + 12 + 31);
  Triple_set_values(b, p(1), p(2), p(3));
  EXPECT_EQ(Triple_compare(a, b), 0);
  EXPECT_EQ(Triple_hash(a, 13), Triple_hash(b, 13));
  Triple_freeze(b);
  EXPECT_TRUE(Triple_is_frozen(b));
  Triple_set_third(b, p(4));
  EXPECT_EQ(Triple_get_third(b), p(4));
  Triple_destroy(a);
  Triple_destroy(b);
}

TEST(Tuple5Test, CompareHashAndFrozenMark) {
  Tuple5 *a = Tuple5_create(p(1), p(2), p(3), p(4), p(5));
  // This one lives on the stack, so it is initialised in place and never destroyed.
  Tuple5 b;
  Tuple5_init(&b, p(1), p(2), p(3), p(4), p(5));
  EXPECT_EQ(Tuple5_compare(a, &b), 0);
  EXPECT_EQ(Tuple5_hash(a, 1000), Tuple5_hash(&b, 1000));
  // The weights double from member to member, 1, 2, 4, 8, 16, and with 31 added the sum is 160.
  EXPECT_EQ(Tuple5_hash(a, 1000), 1 + 4 + 12 + 32 + 80 + 31);
  Tuple5_set_fourth(&b, p(1));
  // The fourth members differ first: 1 - 4 = -3.
  EXPECT_EQ(Tuple5_compare(a, &b), -3);
  Tuple5_freeze(&b);
  EXPECT_TRUE(Tuple5_is_frozen(&b));
  Tuple5_set_fifth(&b, p(9));
  EXPECT_EQ(Tuple5_get_fifth(&b), p(9));
  EXPECT_FALSE(Tuple5_is_frozen(a));
  Tuple5_destroy(a);
  Tuple5_destroy(nullptr);
}

} // namespace

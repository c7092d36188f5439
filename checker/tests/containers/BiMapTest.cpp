/*
 * Checks a map that can be read from key to value and from value to key. Each test fills a map of
 * its own with nodes from the shared environment, queries it in both directions and destroys it.
 * Queries are repeated and mixed on purpose, so an answer remembered from an earlier lookup must
 * still be right for the next one.
 */
#include "checker/core/utils/BiMap.h"

#include <gtest/gtest.h>

#include <vector>

#include "checker/tests/containers/ContainerEnv.h"

namespace {

class BiMapTest : public ContainerEnv {};

TEST_F(BiMapTest, BothDirectionsInAnyOrder) {
  BiMap *m = BiMap_create();
  Node *x = atom("x"), *y = atom("y"), *ax = atom("a1"), *ay = atom("a2");
  BiMap_put(m, x, ax);
  BiMap_put(m, y, ay);
  // The second round asks the same questions after lookups of other keys in both directions, so no
  // answer may depend on what was asked before.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(BiMap_inverse_get(m, ax), x);
    EXPECT_EQ(BiMap_get(m, x), ax);
    EXPECT_EQ(BiMap_get(m, y), ay);
    EXPECT_EQ(BiMap_inverse_get(m, ay), y);
    EXPECT_TRUE(BiMap_has_key(m, x));
    EXPECT_TRUE(BiMap_has_value(m, ay));
  }
  EXPECT_EQ(BiMap_get_size(m), 2);
  BiMap_destroy(m);
}

TEST_F(BiMapTest, MissesAreNullAlsoFromTheCache) {
  BiMap *m = BiMap_create();
  Node *x = atom("x"), *ax = atom("a1"), *missing = atom("nope");
  BiMap_put(m, x, ax);
  EXPECT_EQ(BiMap_get(m, missing), nullptr);
  // Asked again at once, so a remembered miss must still read as null.
  EXPECT_EQ(BiMap_get(m, missing), nullptr);
  EXPECT_FALSE(BiMap_has_key(m, missing));
  EXPECT_EQ(BiMap_inverse_get(m, missing), nullptr);
  EXPECT_FALSE(BiMap_has_value(m, missing));
  // A miss in one direction does not spoil the other.
  EXPECT_EQ(BiMap_inverse_get(m, ax), x);
  EXPECT_EQ(BiMap_get(m, x), ax);
  BiMap_destroy(m);
}

TEST_F(BiMapTest, IterationFollowsInsertionAndClearEmpties) {
  BiMap *m = BiMap_create();
  // Neither keys nor values are in sorted order, so the comparison below can tell insertion order
  // from sorting.
  std::vector<Node *> keys = {atom("k3"), atom("k1"), atom("k2")};
  std::vector<Node *> values = {num(3), num(1), num(2)};
  for (size_t i = 0; i < keys.size(); ++i)
    BiMap_put(m, keys[i], values[i]);
  std::vector<Node *> got_keys, got_values;
  BiMapIter it;
  for (BiMap_gen_iter(m, &it); !BiMap_iter_is_end(m, &it); BiMap_iter_next(m, &it)) {
    got_keys.push_back(BiMap_iter_get_key(m, &it));
    got_values.push_back(BiMap_iter_get_value(m, &it));
  }
  EXPECT_EQ(got_keys, keys);
  EXPECT_EQ(got_values, values);
  EXPECT_EQ(NodeSeq_get_length(BiMap_get_keys(m)), 3);
  EXPECT_EQ(NodeSeq_get_length(BiMap_get_values(m)), 3);
  BiMap_clear(m);
  EXPECT_TRUE(BiMap_is_empty(m));
  // The pair was present before the clear, so a lookup that still finds it would be reading a
  // stale entry.
  EXPECT_EQ(BiMap_get(m, keys[0]), nullptr);
  EXPECT_EQ(BiMap_inverse_get(m, values[2]), nullptr);
  BiMap_gen_iter(m, &it);
  EXPECT_TRUE(BiMap_iter_is_end(m, &it));
  BiMap_destroy(m);
}

} // namespace

// Association tables: pointer and string keys, replacement, removal,
// visitors, copies and growth.
#include "checker/core/utils/assoc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// Makes small integers pass as stored pointers. The tests only compare these values and do not
// dereference them.
void* ptr(std::intptr_t v) { return reinterpret_cast<void*>(v); }

TEST(AssocTest, StringKeysCompareByTextPointerKeysByIdentity) {
  // Two separate arrays with equal text. Two string literals could share one address, and the
  // identity comparison below would then prove nothing.
  char k1[] = "name";
  char k2[] = "name";
  hash_ptr strings = new_assoc_string_key();
  hash_ptr pointers = new_assoc();
  assoc_insert(strings, k1, ptr(1));
  assoc_insert(pointers, k1, ptr(1));
  EXPECT_EQ(assoc_find(strings, k2), ptr(1));
  EXPECT_EQ(assoc_find(pointers, k2), nullptr);
  EXPECT_EQ(assoc_find(pointers, k1), ptr(1));
  // Insert returns 1 when the key was already present and 0 when it is new. k2 has the same text
  // as k1, so the value is replaced and the size stays 1.
  EXPECT_EQ(assoc_insert(strings, k2, ptr(2)), 1);
  EXPECT_EQ(assoc_get_size(strings), 1);
  EXPECT_EQ(assoc_find(strings, k1), ptr(2));
  assoc_free(strings);
  assoc_free(pointers);
}

TEST(AssocTest, InsertReplaceRemove) {
  hash_ptr t = new_assoc();
  // Left uninitialized on purpose of use: only the addresses serve as keys, and the contents are
  // not read.
  int keys[3];
  EXPECT_EQ(assoc_insert(t, &keys[0], ptr(10)), 0);
  EXPECT_EQ(assoc_insert(t, &keys[0], ptr(11)), 1);
  EXPECT_EQ(assoc_get_size(t), 1);
  EXPECT_EQ(assoc_find(t, &keys[0]), ptr(11));
  // Removing an absent key returns null and leaves the size alone; removing a present one returns
  // the value it held.
  EXPECT_EQ(assoc_remove(t, &keys[1]), nullptr);
  EXPECT_EQ(assoc_get_size(t), 1);
  EXPECT_EQ(assoc_remove(t, &keys[0]), ptr(11));
  EXPECT_EQ(assoc_find(t, &keys[0]), nullptr);
  EXPECT_EQ(assoc_get_size(t), 0);
  assoc_insert(t, &keys[2], nullptr);  // a null value reads like an absent key
  EXPECT_EQ(assoc_find(t, &keys[2]), nullptr);
  // The size is what tells a stored null value from an absent key, since the lookup returns null
  // for both.
  EXPECT_EQ(assoc_get_size(t), 1);
  assoc_free(t);
}

TEST(AssocTest, GrowthKeepsEveryEntry) {
  // Starts with a size of 3, so 5000 insertions force the table to grow.
  hash_ptr t = new_assoc_with_size(3);
  // Created at full size, so the element addresses used as keys do not move while the table holds
  // them.
  std::vector<int> keys(5000);
  // The value is i + 1 rather than i, because ptr(0) would be null and look like a missing entry.
  for (std::size_t i = 0; i < keys.size(); ++i) assoc_insert(t, &keys[i], ptr(i + 1));
  // Takes out indices 0, 3, 6 and so on, 1667 of the 5000 keys, leaving 3333. The lookups then
  // check both the removed and the remaining ones.
  for (std::size_t i = 0; i < keys.size(); i += 3) assoc_remove(t, &keys[i]);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_EQ(assoc_find(t, &keys[i]), i % 3 == 0 ? nullptr : ptr(i + 1)) << i;
  }
  hash_ptr c = assoc_copy(t);
  EXPECT_EQ(assoc_get_size(c), assoc_get_size(t));
  // Samples the copy at indices 1, 4, 7 and so on, none of which were removed.
  for (std::size_t i = 1; i < keys.size(); i += 3) ASSERT_EQ(assoc_find(c, &keys[i]), ptr(i + 1));
  assoc_free(t);
  assoc_free(c);
}

// Carries the answer into the visitor and the observations back out through its untyped argument.
// A test sets the answer before the walk and reads the counters after it.
struct Visit {
  int calls = 0;
  assoc_retval answer = ASSOC_CONTINUE;
  // A set ignores repeats. Ten calls together with ten distinct keys show that no entry was
  // visited twice.
  std::set<void*> seen;
};

// The last argument must point to a Visit, since the cast is unchecked.
assoc_retval visitor(void* key, void*, void* arg) {
  auto* v = static_cast<Visit*>(arg);
  ++v->calls;
  v->seen.insert(key);
  return v->answer;
}

TEST(AssocTest, VisitorAnswers) {
  hash_ptr t = new_assoc();
  int keys[10];
  for (int& k : keys) assoc_insert(t, &k, &k);

  Visit all;
  // A walk that reaches the end returns 1, and one that is stopped returns 0. Deleting entries
  // counts as reaching the end.
  EXPECT_EQ(assoc_foreach(t, visitor, &all), 1);
  EXPECT_EQ(all.calls, 10);
  EXPECT_EQ(all.seen.size(), 10u);

  Visit stop;
  stop.answer = ASSOC_STOP;
  EXPECT_EQ(assoc_foreach(t, visitor, &stop), 0);
  EXPECT_EQ(stop.calls, 1);

  Visit del;
  del.answer = ASSOC_DELETE;
  // Each visited entry is removed during the walk itself, and the walk must still reach all ten.
  EXPECT_EQ(assoc_foreach(t, visitor, &del), 1);
  EXPECT_EQ(del.calls, 10);
  EXPECT_EQ(assoc_get_size(t), 0);
  for (int& k : keys) EXPECT_EQ(assoc_find(t, &k), nullptr);

  // The table is still usable.
  assoc_insert(t, &keys[0], ptr(3));
  EXPECT_EQ(assoc_find(t, &keys[0]), ptr(3));
  // Clearing empties the table but keeps it usable, so the insert after it must work. Only
  // assoc_free ends its life.
  assoc_clear(t);
  EXPECT_EQ(assoc_get_size(t), 0);
  assoc_insert(t, &keys[1], ptr(4));
  EXPECT_EQ(assoc_find(t, &keys[1]), ptr(4));
  assoc_free(t);
}

// Here the untyped argument is the destination table, and the visitor decides by inserting or not
// inserting. With the values 1, 2 and 4, the entries "two" and "four" are copied.
assoc_retval copy_even(void* key, void* value, void* arg) {
  if (reinterpret_cast<std::intptr_t>(value) % 2 == 0) {
    assoc_insert(static_cast<hash_ptr>(arg), key, value);
  }
  return ASSOC_CONTINUE;
}

TEST(AssocTest, CopyThroughVisitorKeepsKeyFunctions) {
  hash_ptr t = new_assoc_string_key();
  assoc_insert(t, "one", ptr(1));
  assoc_insert(t, "two", ptr(2));
  assoc_insert(t, "four", ptr(4));
  hash_ptr even = assoc_copy_with_visitor(t, copy_even);
  EXPECT_EQ(assoc_get_size(even), 2);
  // A separate buffer with the same text: finding it shows that the new table took over the string
  // comparison and does not compare addresses.
  char two[] = "two";
  EXPECT_EQ(assoc_find(even, two), ptr(2));  // still compared by text
  EXPECT_EQ(assoc_find(even, "one"), nullptr);
  assoc_free(t);
  assoc_free(even);
}

// Zero means equal, and nothing here asks for an order between different keys. Keys match when
// their last decimal digit does.
int mod_compare(const void* a, const void* b) {
  return reinterpret_cast<std::intptr_t>(a) % 10 != reinterpret_cast<std::intptr_t>(b) % 10;
}
// Keys that compare equal must hash alike, so the hash starts from the same last digit. The final
// remainder keeps the result between 0 and bins - 1.
int mod_hash(const void* k, int bins) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(k) % 10 % bins);
}

TEST(AssocTest, CallerKeyFunctions) {
  hash_ptr t = new_assoc_with_params(mod_compare, mod_hash);
  assoc_insert(t, ptr(13), ptr(1));
  // 13, 23 and 33 all end in 3, so they are one key to this table: 23 finds the value of 13, and
  // inserting 33 replaces it.
  EXPECT_EQ(assoc_find(t, ptr(23)), ptr(1));
  EXPECT_EQ(assoc_insert(t, ptr(33), ptr(2)), 1);
  EXPECT_EQ(assoc_get_size(t), 1);
  assoc_free(t);
}

// Fixed numbers pin the hash itself, so a change to the mixing steps or to the treatment of signs
// is noticed even when the tables still work.
TEST(AssocTest, StringHashFollowsTheOneAtATimeScheme) {
  EXPECT_EQ(assoc_string_hash_value(""), 0u);
  // Known values: the final hash of "a" is negative as a signed number, so
  // its magnitude is used; bytes above 127 count as negative characters.
  EXPECT_EQ(assoc_string_hash_value("a"), 902917054u);
  EXPECT_EQ(assoc_string_hash_value("abc"), 317513893u);
  // The hexadecimal escape ends before the x, which is not a hexadecimal digit, so the text is two
  // characters long.
  EXPECT_EQ(assoc_string_hash_value("\xe9x"), 206634650u);
  // Equal texts hash alike, different texts (usually) not.
  EXPECT_EQ(assoc_string_hash_value("abc"), assoc_string_hash_value("abc"));
  // The same letters in another order give another hash, so the position of a character matters
  // and not just which characters occur.
  EXPECT_NE(assoc_string_hash_value("abc"), assoc_string_hash_value("acb"));
}

}  // namespace

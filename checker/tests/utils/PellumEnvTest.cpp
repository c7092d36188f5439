// The environment: fixed slots, hashed values, flags, memo tables and name
// counters.
#include "checker/core/cinit/PellumEnv.h"

#include <gtest/gtest.h>

#include "checker/core/cinit/EnvCounters.h"

namespace {

// Checks the environment as a store looked up by text keys. Each fixture test gets a new
// environment from SetUp and loses it in TearDown; the addresses of a and b serve as values, so
// results are compared by pointer identity. The parameterized suite runs the same steps on both
// kinds of key, and the other tests cover slot choice, text comparison, growth, flags, memo tables
// and counters.
class PellumEnvTest : public ::testing::Test {
 protected:
  void SetUp() override { env = PellumEnv_create(); }
  void TearDown() override { PellumEnv_destroy(env); }
  PellumEnv* env = nullptr;
  int a = 1, b = 2;
};

// The same operations behave alike on fixed-slot and hashed keys.
class PellumEnvKeyTest : public PellumEnvTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PellumEnvKeyTest, SetGetRemoveRoundTrip) {
  const char* key = GetParam();
  EXPECT_FALSE(PellumEnv_has_value(env, key));
  EXPECT_EQ(PellumEnv_get_value(env, key), nullptr);
  // Removing a key that was never set is no error: it returns null, just as a plain get does.
  EXPECT_EQ(PellumEnv_remove_value(env, key), nullptr);

  PellumEnv_set_value(env, key, &a);
  EXPECT_TRUE(PellumEnv_has_value(env, key));
  EXPECT_EQ(PellumEnv_get_value(env, key), &a);

  // Replace hands back the value it displaces, here &a, and the remove below does the same with
  // &b, so the caller does not lose track of what it stored.
  EXPECT_EQ(PellumEnv_replace_value(env, key, &b), &a);
  EXPECT_EQ(PellumEnv_get_value(env, key), &b);

  EXPECT_EQ(PellumEnv_remove_value(env, key), &b);
  EXPECT_FALSE(PellumEnv_has_value(env, key));
  EXPECT_EQ(PellumEnv_get_value(env, key), nullptr);
}

TEST_P(PellumEnvKeyTest, NullValueCountsAsAbsent) {
  const char* key = GetParam();
  PellumEnv_set_value(env, key, nullptr);
  EXPECT_FALSE(PellumEnv_has_value(env, key));
  // The null result does not tell a first store from one over a stored null, since both count as
  // absent.
  EXPECT_EQ(PellumEnv_replace_value(env, key, &a), nullptr);
  EXPECT_TRUE(PellumEnv_has_value(env, key));
}

// The tilde in +~ is code 126, the last printable ASCII character, so it tries the top end of the
// slot characters.
INSTANTIATE_TEST_SUITE_P(Keys, PellumEnvKeyTest,
                         ::testing::Values(ENV_DD_MGR, ENV_LOGGER, ENV_MASTER_LOGIC_RECOGNIZER,
                                           "+~", "hash_timers", "preprocessors_list", ""));

TEST_F(PellumEnvTest, FixedSlotIsChosenBySecondCharacterOnly) {
  // Both longer keys have 2 as their second character and so share one slot; the text after it
  // plays no part, and two values stored under such keys would overwrite each other.
  PellumEnv_set_value(env, "+2_dd_manager", &a);
  EXPECT_EQ(PellumEnv_get_value(env, "+2_something_else"), &a);
  EXPECT_EQ(PellumEnv_get_value(env, "+2"), &a);
  EXPECT_EQ(PellumEnv_get_value(env, "+3_dd_vars_hand"), nullptr);
}

TEST_F(PellumEnvTest, HashedKeysCompareByTextNotByBuffer) {
  char k1[] = "my_key";
  char k2[] = "my_key";
  PellumEnv_set_value(env, k1, &a);
  EXPECT_EQ(PellumEnv_get_value(env, k2), &a);
  EXPECT_EQ(PellumEnv_get_value(env, "my_key2"), nullptr);
  // A hashed key never reaches a fixed slot and vice versa.
  EXPECT_EQ(PellumEnv_get_value(env, "+my_key"), nullptr);
}

TEST_F(PellumEnvTest, ManyHashedKeysSurviveTableGrowth) {
  static int values[300];
  for (int i = 0; i < 300; ++i) {
    // The temporary string dies at the end of this statement, so the later look-ups succeed only
    // if the table keeps its own copy of the key.
    PellumEnv_set_value(env, ("key" + std::to_string(i)).c_str(), &values[i]);
  }
  // Removing the even keys from the grown table must not hide the odd ones: key0 then gives null
  // while key1 still gives &values[1].
  for (int i = 0; i < 300; i += 2) PellumEnv_remove_value(env, ("key" + std::to_string(i)).c_str());
  for (int i = 0; i < 300; ++i) {
    const std::string key = "key" + std::to_string(i);
    EXPECT_EQ(PellumEnv_get_value(env, key.c_str()), i % 2 == 0 ? nullptr : &values[i]) << key;
  }
}

TEST_F(PellumEnvTest, Flags) {
  EXPECT_FALSE(PellumEnv_has_flag(env, "f"));
  EXPECT_FALSE(PellumEnv_get_flag(env, "f"));
  EXPECT_FALSE(PellumEnv_remove_flag(env, "f"));

  PellumEnv_set_flag(env, "f", false);
  EXPECT_TRUE(PellumEnv_has_flag(env, "f"));
  EXPECT_FALSE(PellumEnv_get_flag(env, "f"));
  // The result is the value the flag had, not whether it existed: f was present but false, so this
  // returns false and still removes it.
  EXPECT_FALSE(PellumEnv_remove_flag(env, "f"));
  EXPECT_FALSE(PellumEnv_has_flag(env, "f"));

  PellumEnv_set_flag(env, "_pellum_core_init_", true);
  EXPECT_TRUE(PellumEnv_get_flag(env, "_pellum_core_init_"));
  EXPECT_TRUE(PellumEnv_remove_flag(env, "_pellum_core_init_"));
  EXPECT_FALSE(PellumEnv_has_flag(env, "_pellum_core_init_"));

  // Flags and values live in different tables.
  PellumEnv_set_flag(env, "shared_name", true);
  EXPECT_FALSE(PellumEnv_has_value(env, "shared_name"));
}

TEST_F(PellumEnvTest, MemoHashIsCreatedOnceAndOwnedByTheEnvironment) {
  hash_ptr t1 = PellumEnv_get_memo_hash(env, "memo");
  hash_ptr t2 = PellumEnv_get_memo_hash(env, "memo");
  EXPECT_EQ(t1, t2);
  // The memo table is stored as an ordinary value under its name, so memo names and value keys
  // must not collide.
  EXPECT_EQ(PellumEnv_get_value(env, "memo"), t1);
  EXPECT_NE(PellumEnv_get_memo_hash(env, "other"), t1);
  assoc_insert(t1, &a, &b);
  EXPECT_EQ(assoc_find(PellumEnv_get_memo_hash(env, "memo"), &a), &b);
  // TearDown destroys the environment, which frees both tables (checked by
  // the sanitizer build).
}

// Each environment numbers fresh names on its own: a second environment in
// the same process starts again from the initial value.
TEST_F(PellumEnvTest, NameCountersBelongToTheirEnvironment) {
  // The counter comes back as a reference, so ++first changes the environment's own number from
  // 1000 to 1001.
  int& first = PellumEnv_counter(env, "modules", 1000);
  EXPECT_EQ(++first, 1001);
  EXPECT_EQ(PellumEnv_counter(env, "modules", 0), 1001);  // the initial value counts once
  EXPECT_EQ(PellumEnv_counter(env, "other")++, 0);
  EXPECT_EQ(&PellumEnv_counter(env, "modules"), &first);  // stays put as counters are added
  PellumEnv* second = PellumEnv_create();
  EXPECT_EQ(++PellumEnv_counter(second, "modules", 1000), 1001);
  EXPECT_EQ(PellumEnv_counter(env, "modules"), 1001);
  PellumEnv_destroy(second);
}

TEST_F(PellumEnvTest, TypedGetter) {
  PellumEnv_set_value(env, ENV_OPTS_HANDLER, &a);
  EXPECT_EQ(PellumEnv_get<int>(env, ENV_OPTS_HANDLER), &a);
}

TEST(PellumEnvDeathTest, KeyWithoutSlotCharacterStops) {
  PellumEnv* env = PellumEnv_create();
  // The second character of this key is the terminating NUL, and in the next key it is a space;
  // neither selects a slot, so get and set both stop, even when the value to store is null.
  EXPECT_EXIT(PellumEnv_get_value(env, "+"), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(PellumEnv_set_value(env, "+ x", nullptr), ::testing::ExitedWithCode(4),
              "reached invalid code");
  PellumEnv_destroy(env);
}

}  // namespace

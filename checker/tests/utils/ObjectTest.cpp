// The object base records: dispatch of finalize and copy through base
// pointers, and the abstract operations.
#include "checker/core/utils/object.h"

#include <gtest/gtest.h>

#include "checker/core/cinit/PellumEnv.h"

namespace {

// Exercises the object records through base pointers: two small subclasses count their finalize
// calls in the shared g_finalized, and the tests check that destroy and copy reach the overriding
// class. The death tests call operations that a class leaves unimplemented and expect exit status
// 4 with the operation's name in the output. Since the finalizers here end in delete this, their
// records must come from new.
int g_finalized = 0;

class OnlyFinalize : public EnvObject {
 public:
  explicit OnlyFinalize(PellumEnv* env) : EnvObject(env) {}
  void finalize(void*) override {
    ++g_finalized;
    delete this;
  }
};

class Copyable : public EnvObject {
 public:
  Copyable(PellumEnv* env, int v) : EnvObject(env), value(v) {}
  void finalize(void*) override {
    ++g_finalized;
    delete this;
  }
  // The implicit copy constructor carries over the environment pointer as well as value, so
  // original and copy share one environment.
  Object* copy() const override { return new Copyable(*this); }
  int value;
};

TEST(ObjectTest, BareEnvObjectKeepsItsEnvironment) {
  PellumEnv* env = PellumEnv_create();
  EnvObject* obj = EnvObject_create(env);
  EXPECT_EQ(EnvObject_get_environment(obj), env);
  EnvObject_destroy(obj);
  PellumEnv_destroy(env);
}

TEST(ObjectTest, DestroyAndCopyReachTheMostDerivedClass) {
  PellumEnv* env = PellumEnv_create();
  g_finalized = 0;
  Object* original = new Copyable(env, 42);
  Object* copy = Object_copy(original);
  ASSERT_NE(copy, original);
  auto* c = dynamic_cast<Copyable*>(copy);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->value, 42);
  EXPECT_EQ(EnvObject_get_environment(c), env);
  Object_destroy(original, nullptr);
  Object_destroy(copy, nullptr);
  EXPECT_EQ(g_finalized, 2);
  PellumEnv_destroy(env);
}

TEST(ObjectDeathTest, AbstractOperationsStopWithTheirNames) {
  PellumEnv* env = PellumEnv_create();
  EnvObject* bare = EnvObject_create(env);
  // EXPECT_EXIT runs the call in a child process, so bare is still alive in the parent and has to
  // be destroyed below.
  EXPECT_EXIT(Object_copy(bare), ::testing::ExitedWithCode(4),
              "core/utils/object:[0-9]+:object_copy: reached invalid code");
  Object* only = new OnlyFinalize(env);
  EXPECT_EXIT(Object_copy(only), ::testing::ExitedWithCode(4), "object_copy: reached invalid code");
  Object_destroy(only, nullptr);
  EnvObject_destroy(bare);
  PellumEnv_destroy(env);
}

TEST(ObjectDeathTest, ObjectWithoutFinalizerCannotBeDestroyed) {
  class NoFinalize : public Object {
   public:
    // Object_destroy cannot free this class, so the parent process needs another way to delete the
    // record.
    void release() { delete this; }
  };
  auto* obj = new NoFinalize;
  EXPECT_EXIT(Object_destroy(obj, nullptr), ::testing::ExitedWithCode(4),
              "object_finalize: reached invalid code");
  obj->release();
}

}  // namespace

// The word-number package keeps one manager per environment.
#include <gtest/gtest.h>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/WordNumberMgr.h"

namespace {

TEST(WordNumberPkgTest, InitStoresAManagerAndQuitRemovesIt) {
  PellumEnv *env = PellumEnv_create();
  WordNumber_init(env);
  auto *mgr = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
  ASSERT_NE(mgr, nullptr);
  WordNumber *w = WordNumberMgr_parsed_string_to_word_number(mgr, "0uh16_BEEF", nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(WordNumber_get_unsigned_value(w), 0xBEEFu);
  WordNumber_quit(env);
  EXPECT_FALSE(PellumEnv_has_value(env, ENV_WORD_NUMBER_MGR));
  // A second environment lifetime (as after a reset) starts a fresh manager.
  WordNumber_init(env);
  EXPECT_NE(PellumEnv_get_value(env, ENV_WORD_NUMBER_MGR), nullptr);
  WordNumber_quit(env);
  PellumEnv_destroy(env);
}

} // namespace

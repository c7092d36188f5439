// Interning: identity of equal texts, across the table's growth, texts of
// any length, and block accounting.
#include "checker/core/utils/UStringMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"

namespace {

class UStringMgrTest : public ::testing::Test {
 protected:
  void SetUp() override { mgr = UStringMgr_create(); }
  void TearDown() override { UStringMgr_destroy(mgr); }
  UStringMgr* mgr = nullptr;
};

TEST_F(UStringMgrTest, EqualTextsFromDifferentBuffersGiveOneRecord) {
  char a[] = "counter";
  char b[] = "counter";
  UString* s1 = UStringMgr_find_string(mgr, a);
  a[0] = 'X';  // the caller's buffer is not kept
  UString* s2 = UStringMgr_find_string(mgr, b);
  EXPECT_EQ(s1, s2);
  EXPECT_STREQ(UString_get_text(s1), "counter");
  EXPECT_EQ(UStringMgr_get_count(mgr), 1);
}

// Texts are hashed a word at a time, the last bytes in overlapping reads:
// for every short length, a text is one record whatever its buffer holds
// after its end, and texts that differ in one byte only are distinct.
TEST_F(UStringMgrTest, EveryLengthAndEveryBytePosition) {
  for (std::size_t length = 0; length <= 33; ++length) {
    const std::string text(length, 'q');
    std::string a = text + '\0' + "abcdefgh";
    std::string b = text + '\0' + "ABCDEFGH";
    UString* rec = UStringMgr_find_string(mgr, a.c_str());
    EXPECT_EQ(rec, UStringMgr_find_string(mgr, b.c_str())) << length;
    std::vector<UString*> others;
    for (std::size_t at = 0; at < length; ++at) {
      std::string other = text;
      other[at] = 'r';
      others.push_back(UStringMgr_find_string(mgr, other.c_str()));
      EXPECT_STREQ(UString_get_text(others.back()), other.c_str()) << length << " " << at;
      EXPECT_NE(rec, others.back()) << length << " " << at;
    }
    for (std::size_t i = 0; i < others.size(); ++i)
      for (std::size_t j = 0; j < i; ++j) EXPECT_NE(others[i], others[j]) << length << " " << i << " " << j;
  }
  // Each length's text and its one-byte variants, once each.
  int expected = 0;
  for (int length = 0; length <= 33; ++length) expected += 1 + length;
  EXPECT_EQ(UStringMgr_get_count(mgr), expected);
}

TEST_F(UStringMgrTest, DistinctTexts) {
  const char* texts[] = {"", "a", "A", "ab", "ba", "\xe9t\xe9", "x y"};
  UString* recs[std::size(texts)];
  for (std::size_t i = 0; i < std::size(texts); ++i) recs[i] = UStringMgr_find_string(mgr, texts[i]);
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    EXPECT_STREQ(UString_get_text(recs[i]), texts[i]);
    EXPECT_EQ(UStringMgr_find_string(mgr, texts[i]), recs[i]) << i;
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(recs[i], recs[j]);
  }
  EXPECT_EQ(UStringMgr_get_count(mgr), static_cast<int>(std::size(texts)));
}

TEST_F(UStringMgrTest, RecordsSurviveTheTableGrowing) {
  // Many more texts than the first table has buckets (texts that share
  // prefixes and suffixes, as generated signal names do): every record is
  // found again, and kept, after the table has doubled several times.
  std::vector<UString*> recs;
  for (int i = 0; i < 20000; ++i)
    recs.push_back(UStringMgr_find_string(mgr, ("_aiger_a" + std::to_string(i) + "__").c_str()));
  EXPECT_EQ(UStringMgr_get_count(mgr), 20000);
  for (int i = 0; i < 20000; ++i) {
    const std::string text = "_aiger_a" + std::to_string(i) + "__";
    ASSERT_EQ(UStringMgr_find_string(mgr, text.c_str()), recs[static_cast<std::size_t>(i)]) << text;
    ASSERT_STREQ(UString_get_text(recs[static_cast<std::size_t>(i)]), text.c_str());
  }
  EXPECT_EQ(UStringMgr_get_count(mgr), 20000);
}

// A look-up finds the record of every text interned, across the table's
// growth, and nothing for a text that is not, which it leaves uninterned
// (texts one byte away, a prefix, an extension, the empty text).
TEST_F(UStringMgrTest, LookUpFindsInternedTextsOnlyAndInternsNothing) {
  std::vector<UString*> recs;
  for (int i = 0; i < 3000; ++i) recs.push_back(UStringMgr_find_string(mgr, ("e" + std::to_string(i)).c_str()));
  for (int i = 0; i < 3000; ++i) {
    const std::string text = "e" + std::to_string(i);
    ASSERT_EQ(UStringMgr_lookup_string(mgr, text.c_str()), recs[static_cast<std::size_t>(i)]) << text;
    for (const std::string& other : {text + "_TRUE_PROBABILITY", "f" + text.substr(1), text + "x", std::string("")})
      ASSERT_EQ(UStringMgr_lookup_string(mgr, other.c_str()), nullptr) << other;
  }
  EXPECT_EQ(UStringMgr_lookup_string(mgr, "e"), nullptr);
  EXPECT_EQ(UStringMgr_get_count(mgr), 3000);
}

// A reserve takes the bucket count that interning the texts one by one
// reaches, before or between texts, and every record is found again.
TEST_F(UStringMgrTest, ReserveTakesTheBucketCountGrowthReaches) {
  struct Case {
    int before, reserved, interned;
  };
  const Case cases[] = {{0, 1024, 1024}, {0, 1025, 1025}, {300, 5000, 5000}, {2000, 10, 4000}, {0, 20000, 19000}};
  for (const Case& c : cases) {
    UStringMgr* grown = UStringMgr_create();
    UStringMgr* reserved = UStringMgr_create();
    auto text = [](int i) { return "_aiger_l" + std::to_string(i) + "__"; };
    std::vector<UString*> recs;
    unsigned long at_reserve = 0;
    for (int i = 0; i < c.interned; ++i) {
      if (i == c.before) {
        UStringMgr_reserve(reserved, static_cast<unsigned long>(c.reserved));
        at_reserve = UStringMgr_get_bucket_count(reserved);
      }
      UStringMgr_find_string(grown, text(i).c_str());
      recs.push_back(UStringMgr_find_string(reserved, text(i).c_str()));
    }
    const std::string what = std::to_string(c.before) + "/" + std::to_string(c.reserved);
    const unsigned long reached = UStringMgr_get_bucket_count(grown);
    if (c.before + c.reserved == c.interned) {
      EXPECT_EQ(at_reserve, reached) << what;  // at once, and no more
      EXPECT_EQ(UStringMgr_get_bucket_count(reserved), reached) << what;
    } else {
      EXPECT_GE(UStringMgr_get_bucket_count(reserved), reached) << what;
    }
    for (int i = 0; i < c.interned; ++i)
      ASSERT_EQ(UStringMgr_find_string(reserved, text(i).c_str()), recs[static_cast<std::size_t>(i)]) << what;
    EXPECT_EQ(UStringMgr_get_count(reserved), c.interned) << what;
    UStringMgr_destroy(grown);
    UStringMgr_destroy(reserved);
  }
}

TEST_F(UStringMgrTest, TextsKeptWhateverTheirLengths) {
  // Texts of every length up to past a chunk (a chunk of their own), short
  // ones between them: each keeps its text, also once others follow it.
  std::vector<std::pair<std::string, UString*>> kept;
  for (std::size_t length : {1, 200, 16383, 16384, 16385, 40000, 65535, 65536, 70000, 3}) {
    for (int copy = 0; copy < 3; ++copy) {
      std::string text(length, static_cast<char>('a' + copy));
      text += std::to_string(length);
      kept.emplace_back(text, UStringMgr_find_string(mgr, text.c_str()));
      const std::string small = "s" + std::to_string(kept.size());
      kept.emplace_back(small, UStringMgr_find_string(mgr, small.c_str()));
    }
  }
  for (const auto& [text, rec] : kept) {
    ASSERT_EQ(UString_get_text(rec), text) << text.size();
    ASSERT_EQ(UStringMgr_find_string(mgr, text.c_str()), rec) << text.size();
  }
}

TEST_F(UStringMgrTest, RecordsComeFromBlocksOf1022) {
  EXPECT_EQ(UStringMgr_get_memory_in_use(mgr), 0);
  UStringMgr_find_string(mgr, "first");
  EXPECT_EQ(UStringMgr_get_memory_in_use(mgr), 8184);
  for (int i = 1; i < 1023; ++i) UStringMgr_find_string(mgr, std::string("s").append(std::to_string(i)).c_str());
  EXPECT_EQ(UStringMgr_get_count(mgr), 1023);
  EXPECT_EQ(UStringMgr_get_memory_in_use(mgr), 16368);
  EXPECT_STREQ(UString_get_text(UStringMgr_find_string(mgr, "s1022")), "s1022");
}

TEST(UStringMgrPkgTest, InitStoresAndQuitRemoves) {
  PellumEnv* env = PellumEnv_create();
  UStringMgr_Pkg_init(env);
  EXPECT_TRUE(PellumEnv_has_value(env, ENV_USTRING_MANAGER));
  UStringMgr_Pkg_quit(env);
  EXPECT_FALSE(PellumEnv_has_value(env, ENV_USTRING_MANAGER));
  PellumEnv_destroy(env);
}

}  // namespace

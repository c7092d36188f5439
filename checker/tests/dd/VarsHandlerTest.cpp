// The DD variables handler: reservation (fresh, shared, nested, conflicts),
// release and dissolution of groups, levels after reordering, and the
// package blocks that keep a group together.
#include <string>
#include <vector>

#include "checker/core/utils/OStream.h"
#include "checker/tests/dd/DdTestEnv.h"

namespace {

class VarsHandlerTest : public DdTestEnv {
 protected:
  std::string forest() {
    std::FILE* f = std::tmpfile();
    VarsHandler_print(handler, f);
    std::string text = take(f);
    std::fclose(f);
    return text;
  }
};

TEST_F(VarsHandlerTest, FirstReservationSkipsIndexZero) {
  for (int level : {-1, 0}) {
    int obtained = -7;
    GroupInfo* t = VarsHandler_reserve_group(handler, level, 3, 1, false, &obtained);
    EXPECT_EQ(obtained, 1) << level;
    EXPECT_EQ(t->low, 1);
    EXPECT_EQ(t->high, 3);
    EXPECT_EQ(dd_get_size(dd), 4);
    EXPECT_EQ(forest(), "P 1-3 idx:1 chunk:1 (1 users: 0)\n");
    EXPECT_TRUE(VarsHandler_release_group(handler, t));
    TearDown();  // a fresh environment for the next request
    SetUp();
  }
}

TEST_F(VarsHandlerTest, SharedReservationsCountUsers) {
  int low = 0;
  GroupInfo* a = VarsHandler_reserve_group(handler, 1, 2, 2, true, &low);
  GroupInfo* b = VarsHandler_reserve_group(handler, 1, 2, 2, true, &low);
  EXPECT_EQ(low, 1);
  EXPECT_NE(a->id, b->id);
  EXPECT_EQ(forest(), "P 1-2 idx:1 chunk:2 (2 users: 0 1)\n");
  EXPECT_FALSE(VarsHandler_release_group(handler, a));
  EXPECT_EQ(forest(), "P 1-2 idx:1 chunk:2 (1 users: 1)\n");
  EXPECT_TRUE(VarsHandler_release_group(handler, b));
  EXPECT_EQ(forest(), "");
  // The package block is gone: a block across its border is possible now.
  dd_block* block = dd_new_var_block(dd, 2, 1);
  EXPECT_NE(block, nullptr);
}

TEST_F(VarsHandlerTest, NestingAndConflicts) {
  int low = 0;
  GroupInfo* outer = VarsHandler_reserve_group(handler, 1, 4, 1, true, &low);
  ASSERT_EQ(low, 1);
  struct Case {
    int level, size, chunk;
    bool can;
  };
  const Case cases[] = {
      {2, 2, 1, true},   // strictly inside, same chunk: nesting
      {1, 4, 1, true},   // exact
      {2, 2, 2, false},  // inside, another chunk
      {3, 4, 1, false},  // partial overlap
      {6, 2, 1, true},   // disjoint
  };
  for (const Case& c : cases)
    EXPECT_EQ(VarsHandler_can_group(handler, c.level, c.size, c.chunk), c.can) << c.level;

  GroupInfo* inner = VarsHandler_reserve_group(handler, 2, 2, 1, true, &low);
  EXPECT_EQ(low, 2);
  GroupInfo* other = VarsHandler_reserve_group(handler, 2, 2, 2, true, &low);
  EXPECT_EQ(low, 5);  // no free place: new variables at the bottom
  EXPECT_EQ(forest(),
            "P 1-4 idx:1 chunk:1 (1 users: 0)\n"
            "  L 2-3 idx:2 chunk:1 (1 users: 1)\n"
            "P 5-6 idx:5 chunk:2 (1 users: 2)\n");
  // The last user of the outer group leaves: the subgroup moves up.
  EXPECT_TRUE(VarsHandler_release_group(handler, outer));
  EXPECT_EQ(forest(),
            "L 2-3 idx:2 chunk:1 (1 users: 1)\n"
            "P 5-6 idx:5 chunk:2 (1 users: 2)\n");
  EXPECT_EQ(inner->low, 2);
  EXPECT_TRUE(VarsHandler_release_group(handler, inner));
  EXPECT_TRUE(VarsHandler_release_group(handler, other));
  EXPECT_EQ(forest(), "");
}

TEST_F(VarsHandlerTest, ManyGroupsMatchTheOneAtTheirLevels) {
  // Forty groups of two levels in a row, then one freed in the middle: a
  // shared request finds the group at its levels among all the others (and
  // nests inside one), a fresh request at a taken level goes past every
  // group in the way, and one at the freed levels takes them.
  std::vector<GroupInfo*> groups;
  int low = 0;
  for (int i = 0; i < 40; ++i) groups.push_back(VarsHandler_reserve_group(handler, -1, 2, 1, false, &low));
  EXPECT_EQ(low, 79);
  GroupInfo* again = VarsHandler_reserve_group(handler, 51, 2, 1, true, &low);
  EXPECT_EQ(low, 51);
  EXPECT_EQ(again->low, groups[25]->low);
  GroupInfo* inside = VarsHandler_reserve_group(handler, 61, 1, 1, true, &low);
  EXPECT_EQ(low, 61);
  EXPECT_TRUE(VarsHandler_can_group(handler, 33, 2, 1));
  EXPECT_FALSE(VarsHandler_can_group(handler, 34, 2, 1));       // across two groups
  EXPECT_FALSE(VarsHandler_can_group(handler, 33, 2, 2));       // another chunk
  EXPECT_TRUE(VarsHandler_release_group(handler, groups[10]));  // frees 21-22
  GroupInfo* taken = VarsHandler_reserve_group(handler, 5, 2, 1, false, &low);
  EXPECT_EQ(low, 21);
  GroupInfo* bottom = VarsHandler_reserve_group(handler, 23, 3, 1, false, &low);
  EXPECT_EQ(low, 81);
  EXPECT_EQ(dd_get_size(dd), 84);
  for (GroupInfo* t : {again, inside, taken, bottom}) VarsHandler_release_group(handler, t);
  for (int i = 0; i < 40; ++i)
    if (i != 10) VarsHandler_release_group(handler, groups[static_cast<size_t>(i)]);
  EXPECT_EQ(forest(), "");
}

TEST_F(VarsHandlerTest, FreeLevelsAreReused) {
  int low = 0;
  GroupInfo* a = VarsHandler_reserve_group(handler, -1, 2, 1, false, &low);  // 1-2
  GroupInfo* b = VarsHandler_reserve_group(handler, -1, 2, 1, false, &low);  // 3-4
  EXPECT_EQ(low, 3);
  EXPECT_TRUE(VarsHandler_release_group(handler, a));
  GroupInfo* c = VarsHandler_reserve_group(handler, 1, 2, 1, false, &low);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(dd_get_size(dd), 5);
  VarsHandler_release_group(handler, b);
  VarsHandler_release_group(handler, c);
}

TEST_F(VarsHandlerTest, DissolvePromotesSubgroupsAndInvalidatesTokens) {
  int low = 0;
  GroupInfo* outer = VarsHandler_reserve_group(handler, 1, 6, 1, true, &low);
  GroupInfo* shared = VarsHandler_reserve_group(handler, 1, 6, 1, true, &low);
  GroupInfo* mid = VarsHandler_reserve_group(handler, 2, 4, 1, true, &low);
  GroupInfo* deep = VarsHandler_reserve_group(handler, 3, 2, 1, true, &low);
  GroupInfo* deep2 = VarsHandler_reserve_group(handler, 3, 2, 1, true, &low);
  EXPECT_EQ(forest(),
            "P 1-6 idx:1 chunk:1 (2 users: 0 1)\n"
            "  L 2-5 idx:2 chunk:1 (1 users: 2)\n"
            "    L 3-4 idx:3 chunk:1 (2 users: 3 4)\n");
  VarsHandler_dissolve_group(handler, deep);
  // Every group on the way down is dissolved; the groups below the path
  // would get blocks of their own; the target and its users go.
  EXPECT_EQ(forest(), "");
  for (GroupInfo* t : {outer, shared, mid, deep2}) {
    EXPECT_EQ(t->low, -1);
    EXPECT_EQ(t->high, -1);
  }
  for (GroupInfo* t : {outer, shared, mid, deep2})
    EXPECT_FALSE(VarsHandler_release_group(handler, t));
}

TEST_F(VarsHandlerTest, DissolveKeepsSiblingsAsPhysicalGroups) {
  int low = 0;
  GroupInfo* outer = VarsHandler_reserve_group(handler, 1, 6, 1, true, &low);
  GroupInfo* left = VarsHandler_reserve_group(handler, 2, 2, 1, true, &low);
  GroupInfo* right = VarsHandler_reserve_group(handler, 4, 2, 1, true, &low);
  VarsHandler_dissolve_group(handler, left);
  EXPECT_EQ(forest(), "P 4-5 idx:4 chunk:1 (1 users: 2)\n");
  EXPECT_EQ(outer->low, -1);
  EXPECT_EQ(right->low, 4);
  VarsHandler_release_group(handler, outer);
  EXPECT_TRUE(VarsHandler_release_group(handler, right));
}

TEST_F(VarsHandlerTest, LevelsFollowReordering) {
  int low = 0;
  GroupInfo* a = VarsHandler_reserve_group(handler, -1, 2, 1, false, &low);  // idx 1-2
  GroupInfo* b = VarsHandler_reserve_group(handler, -1, 2, 1, false, &low);  // idx 3-4
  // Move the second block above the first; each block stays together.
  int order[] = {0, 3, 4, 1, 2};
  ASSERT_EQ(dd_set_order(dd, order), 1);
  VarsHandler_update_levels(handler);
  EXPECT_EQ(a->low, 3);
  EXPECT_EQ(a->high, 4);
  EXPECT_EQ(b->low, 1);
  EXPECT_EQ(b->high, 2);
  EXPECT_EQ(forest(),
            "P 1-2 idx:3 chunk:1 (1 users: 1)\n"
            "P 3-4 idx:1 chunk:1 (1 users: 0)\n");
  // An order that splits a block is refused by the package.
  int split[] = {0, 3, 1, 4, 2};
  EXPECT_EQ(dd_set_order(dd, split), 0);
  VarsHandler_release_group(handler, a);
  VarsHandler_release_group(handler, b);
}

// A batch of tokens given back after a reordering that nothing has read
// yet: the groups are found at their new levels, and exactly the batch's
// go, those of a nested token with every group on its way down.
TEST_F(VarsHandlerTest, DissolvingABatchAfterAReorderingFindsEveryGroupAtItsLevels) {
  int low = 0;
  GroupInfo* a = VarsHandler_reserve_group(handler, -1, 2, 1, false, &low);  // idx 1-2
  GroupInfo* b = VarsHandler_reserve_group(handler, -1, 2, 1, false, &low);  // idx 3-4
  GroupInfo* c = VarsHandler_reserve_group(handler, -1, 4, 1, false, &low);  // idx 5-8
  GroupInfo* inner = VarsHandler_reserve_group(handler, 6, 2, 1, true, &low);
  GroupInfo* d = VarsHandler_reserve_group(handler, -1, 2, 1, false, &low);  // idx 9-10
  int order[] = {0, 9, 10, 5, 6, 7, 8, 3, 4, 1, 2};
  ASSERT_EQ(dd_set_order(dd, order), 1);
  GroupInfo* batch[] = {a, inner, d};
  VarsHandler_dissolve_groups(handler, batch);
  EXPECT_EQ(forest(), "P 7-8 idx:3 chunk:1 (1 users: 1)\n");
  EXPECT_EQ(b->low, 7);
  EXPECT_EQ(c->low, -1) << "the group holding the nested one goes with it";
  VarsHandler_release_group(handler, c);
  EXPECT_TRUE(VarsHandler_release_group(handler, b));
}

// Shared reservations made small first and wide later leave a subgroup
// list sorted by low level whose high levels are not: the wide sibling
// (1-4) holds the group reserved after it (4), while the small ones (2,
// then 4) end before or at it. Giving that group back, one by one or in a
// batch, must find it inside the wide sibling and leave nothing behind.
TEST_F(VarsHandlerTest, AGroupInsideAWideSiblingOfSmallerOnesIsFound) {
  for (const bool batch : {false, true}) {
    int low = 0;
    GroupInfo* outer = VarsHandler_reserve_group(handler, 1, 5, 1, true, &low);
    GroupInfo* two = VarsHandler_reserve_group(handler, 2, 1, 1, true, &low);
    GroupInfo* four = VarsHandler_reserve_group(handler, 4, 1, 1, true, &low);
    GroupInfo* wide = VarsHandler_reserve_group(handler, 1, 4, 1, true, &low);
    GroupInfo* inner = VarsHandler_reserve_group(handler, 4, 1, 1, true, &low);
    ASSERT_EQ(forest(),
              "P 1-5 idx:1 chunk:1 (1 users: 0)\n"
              "  L 1-4 idx:1 chunk:1 (1 users: 3)\n"
              "    L 4-4 idx:4 chunk:1 (1 users: 4)\n"
              "  L 2-2 idx:2 chunk:1 (1 users: 1)\n"
              "  L 4-4 idx:4 chunk:1 (1 users: 2)\n")
        << "batch " << batch;
    if (batch) {
      GroupInfo* tokens[] = {inner};
      VarsHandler_dissolve_groups(handler, tokens);
      // The groups on the way down go with it; the siblings below get
      // blocks of their own.
      EXPECT_EQ(forest(),
                "P 2-2 idx:2 chunk:1 (1 users: 1)\n"
                "P 4-4 idx:4 chunk:1 (1 users: 2)\n");
      for (GroupInfo* t : {outer, wide}) EXPECT_EQ(t->low, -1);
    } else {
      EXPECT_TRUE(VarsHandler_release_group(handler, inner));
      EXPECT_EQ(forest(),
                "P 1-5 idx:1 chunk:1 (1 users: 0)\n"
                "  L 1-4 idx:1 chunk:1 (1 users: 3)\n"
                "  L 2-2 idx:2 chunk:1 (1 users: 1)\n"
                "  L 4-4 idx:4 chunk:1 (1 users: 2)\n");
    }
    for (GroupInfo* t : {wide, four, two, outer}) VarsHandler_release_group(handler, t);
    EXPECT_EQ(forest(), "") << "batch " << batch;
    TearDown();
    SetUp();
  }
}

TEST_F(VarsHandlerTest, LogsAboveNine) {
  OStream* log = Logger_get_ostream(PellumEnv_get<Logger>(env, ENV_LOGGER));
  std::FILE* kept = OStream_release_stream(log);
  std::FILE* capture = std::tmpfile();
  OStream_set_stream(log, capture);
  set_verbose_level(opts, 10);
  int low = 0;
  GroupInfo* t = VarsHandler_reserve_group(handler, -1, 2, 1, false, &low);
  VarsHandler_release_group(handler, t);
  const std::string text = take(capture);
  EXPECT_NE(text.find("VarsHandler: creating physical var block at index 1, size 2\n"),
            std::string::npos);
  EXPECT_NE(text.find("VarsHandler: freeing group: id=0 low=1, len=2\n"), std::string::npos);
  EXPECT_NE(text.find("VarsHandler: removing physical group at level 1, size 2\n"),
            std::string::npos);
  OStream_release_stream(log);
  OStream_set_stream(log, kept);
  std::fclose(capture);
}

}  // namespace

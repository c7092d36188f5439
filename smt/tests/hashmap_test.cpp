// HashMap growth along the primes, node pools, iteration and key hashes.
#include "smt/utils/HashMap.h"
#include "smt/utils/Memory.h"

#include <gtest/gtest.h>
#include <string>

using qsol::HashMap;
using qsol::HashSet;

TEST(HashMap, GrowsAtLoadAboveSevenTenths)
{
    HashSet<unsigned> s;
    EXPECT_EQ(s.bucket_count(), 31u);
    // The growth check sees the size before the insertion: the 22nd key finds 21 / 31 = 0.68 and
    // leaves the table at 31 buckets.
    for (unsigned i = 0; i < 22; ++i) {
        s.insert_unique(i);
    }
    EXPECT_EQ(s.bucket_count(), 31u);
    // Re-inserting a present key runs the growth check too.
    auto r = s.insert_unique(5);
    EXPECT_FALSE(r.second);
    // With 22 keys stored the load is 22 / 31 = 0.71, so even a rejected duplicate moves the table
    // to 73 buckets.
    EXPECT_EQ(s.bucket_count(), 73u);
    EXPECT_EQ(s.size(), 22u);
    // Key 51 finds 51 / 73 = 0.699 and changes nothing; key 52, the last, finds 52 / 73 = 0.712
    // and triggers the growth to 151.
    for (unsigned i = 22; i < 53; ++i) {
        s.insert_unique(i);
    }
    EXPECT_EQ(s.bucket_count(), 151u);
    for (unsigned i = 0; i < 53; ++i) {
        EXPECT_TRUE(s.contains(i));
    }
}

TEST(HashMap, PoolBlocksDoubleAndClearRecyclesNodes)
{
    HashMap<unsigned, int> m;
    m[1] = 1;
    EXPECT_EQ(m.pool().block_count(), 1u);
    for (unsigned i = 2; i <= 16; ++i) {
        m[i] = static_cast<int>(i);
    }
    EXPECT_EQ(m.pool().block_count(), 1u);
    m[17] = 17;
    EXPECT_EQ(m.pool().block_count(), 2u);
    // Blocks of 16 and 32 nodes hold 48 entries, so it is key 49 that opens the third block.
    for (unsigned i = 18; i <= 49; ++i) {
        m[i] = 0;
    }
    EXPECT_EQ(m.pool().block_count(), 3u);
    std::size_t buckets = m.bucket_count();
    m.clear();
    EXPECT_EQ(m.size(), 0u);
    EXPECT_EQ(m.bucket_count(), buckets);
    // The 49 new entries take the nodes that clear gave back; had they been lost, the block count
    // would rise above 3.
    for (unsigned i = 0; i < 49; ++i) {
        m[i + 100] = 1;
    }
    EXPECT_EQ(m.pool().block_count(), 3u);
}

TEST(HashMap, FindEraseAndValueInitialisation)
{
    HashMap<std::string, int> m;
    EXPECT_TRUE(m.find("x") == m.end());
    EXPECT_EQ(m["x"], 0);
    m["x"] = 4;
    m["y"] = 5;
    EXPECT_EQ(m.find("x")->second, 4);
    EXPECT_TRUE(m.erase("x"));
    EXPECT_FALSE(m.erase("x"));
    EXPECT_TRUE(m.find("x") == m.end());
    EXPECT_EQ(m.size(), 1u);

    HashMap<std::string, int> copy(m);
    EXPECT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy.find("y")->second, 5);
    int n = 0;
    for (auto &e : copy) {
        EXPECT_EQ(e.first, "y");
        ++n;
    }
    EXPECT_EQ(n, 1);
}

TEST(HashMap, KeyHashes)
{
    EXPECT_EQ(qsol::hash_text(""), 0u);
    EXPECT_EQ(qsol::hash_text("ab"), 5u * 97u + 98u);
    // The character counts as signed here, so 0x80 contributes -128, which wraps to a huge size_t.
    EXPECT_EQ(qsol::hash_text("\x80"), static_cast<std::size_t>(-128L));
    // 196615 is 3 * 65536 + 7.
    EXPECT_EQ((qsol::DefaultHash<std::pair<unsigned, unsigned>>()({3, 7})), 196615u);
}

TEST(Pool, FixedBlocksAndCheckedMalloc)
{
    qsol::Pool p(16, 4, 1.0f, 0);
    void *first = p.allocate();
    for (int i = 0; i < 3; ++i) {
        p.allocate();
    }
    EXPECT_EQ(p.block_count(), 1u);
    p.allocate();
    EXPECT_EQ(p.block_count(), 2u);
    EXPECT_EQ(p.next_block_size(), 4u);
    p.release(first);
    EXPECT_EQ(p.allocate(), first);

    qsol::Pool capped(8, 16, 2.0f, 8192);
    // Blocks doubling from 16 to 8192 hold 16368 slots together, so 20000 requests need one more
    // block, and the next size must still be the cap.
    for (int i = 0; i < 20000; ++i) {
        capped.allocate();
    }
    EXPECT_EQ(capped.next_block_size(), 8192u);

    // Plain malloc may return null for size 0; the checked version must give a distinct block that
    // can be freed.
    void *a = qsol::checked_malloc(0);
    void *b = qsol::checked_malloc(0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    std::free(a);
    std::free(b);
}
